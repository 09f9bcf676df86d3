#pragma once
#include "text/cli_context.h"
namespace tavrin::update {
// tavrin-cli release keygen|sign|reply|decode: the publishing side of the update format.
int runReleaseVerb(const CliArgs& args, CliContext& ctx);
}  // namespace tavrin::update
