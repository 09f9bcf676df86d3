#pragma once
#include <filesystem>

namespace tavrin::shell {

// The folder both programs keep their files in (dat/, config.ini, dir.txt, 更新记录.txt): the executable's
// folder, or $XDG_DATA_HOME/tavrin when that is not writable (an installation for all users).
std::filesystem::path programFolder();

}  // namespace tavrin::shell
