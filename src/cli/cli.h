#pragma once
// tavrin-cli: the tag pages and tools without a window. Needs a QApplication (any platform plugin).

#include "text/cli_context.h"

namespace tavrin::shell {

// args: everything after the program name.
int runCli(const CliArgs& args, CliContext& ctx);

}  // namespace tavrin::shell
