/*
 * Declares the `tags` command-line verb; it returns the process status.
 */
#pragma once
#include "text/cli_context.h"
namespace tavrin::customtags {
int runTagsVerb(const CliArgs& args, CliContext& ctx);
}  // namespace tavrin::customtags
