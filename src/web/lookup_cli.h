#pragma once
#include "text/cli_context.h"
#include "web/lookup.h"
namespace tavrin::web {
int runLookupVerb(const CliArgs& args, CliContext& ctx);
// The same with the resolver used when no IP service is configured.
int runLookupVerb(const CliArgs& args, CliContext& ctx, const Resolver& resolver);
}  // namespace tavrin::web
