/*
 * Declares the entry points of the convert, transcode and password command-line verbs.
 */
#pragma once
#include "text/cli_context.h"
namespace tavrin::texttools {
int runConvertVerb(const CliArgs& args, CliContext& ctx);
int runTranscodeVerb(const CliArgs& args, CliContext& ctx);
int runPasswordVerb(const CliArgs& args, CliContext& ctx);
}  // namespace tavrin::texttools
