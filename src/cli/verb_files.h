#pragma once
// The files made from the verb table when tavrin-cli is built: its bash and zsh completions and the
// synopsis of its man page (tavrin-verb-files writes them into the build tree; CMake installs them).

#include <string>

namespace tavrin::cli {

std::string bashCompletion();
std::string zshCompletion();
// troff lines: each verb's ways to be called and its options.
std::string manSynopsis();

}  // namespace tavrin::cli
