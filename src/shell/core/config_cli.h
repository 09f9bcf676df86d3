#pragma once
#include "text/cli_context.h"

namespace tavrin::shell {
// tavrin-cli config get|set|keys: the settings of both INI files, checked as the settings window checks them.
int runConfigVerb(const CliArgs& args, CliContext& ctx);
}  // namespace tavrin::shell
