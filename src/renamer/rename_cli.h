/*
 * Declares the rename verb, which takes parsed arguments and the output context.
 */
#pragma once
#include "text/cli_context.h"
namespace tavrin::renamer {
int runRenameVerb(const CliArgs& args, CliContext& ctx);
}  // namespace tavrin::renamer
