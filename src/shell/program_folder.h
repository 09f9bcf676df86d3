#pragma once
#include <filesystem>

namespace tavrin::shell {

// The folder the program keeps its files in (dat/, config.ini, dir.txt, 更新记录.txt): the executable's
// folder, or the per-user data folder when that is not writable (an installation for all users).
std::filesystem::path programFolder();

}  // namespace tavrin::shell
