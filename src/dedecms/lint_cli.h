/*
 * Declares the `lint` command-line verb; it returns the process status.
 */
#pragma once
#include "text/cli_context.h"
namespace tavrin::dedecms {
int runLintVerb(const CliArgs& args, CliContext& ctx);
}  // namespace tavrin::dedecms
