#pragma once
// tavrin-cli: the tag pages and tools without a window.

#include "text/cli_context.h"

namespace tavrin::cli {

// args: everything after the program name. Returns the exit status.
int runCli(const CliArgs& args, CliContext& ctx);

}  // namespace tavrin::cli
