#pragma once
// tavrin-cli: the tag pages and tools without a window.

#include <string_view>

#include "text/cli_context.h"

namespace tavrin::cli {

// args: everything after the program name. Returns the exit status.
int runCli(const CliArgs& args, CliContext& ctx);

// Whether `verb` reads or writes the files of the program folder. The others run without it, so scripts
// that call them in a loop neither look for nor create the data folder.
bool usesDataFolder(std::string_view verb);

}  // namespace tavrin::cli
