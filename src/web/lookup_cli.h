#pragma once
#include "text/cli_context.h"
namespace tavrin::web {
int runLookupVerb(const CliArgs& args, CliContext& ctx);
}  // namespace tavrin::web
