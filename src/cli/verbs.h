#pragma once
// The verbs of tavrin-cli, one file each: each gets the arguments after its name and returns the exit status.

#include "text/cli_context.h"
#include "web/lookup.h"

namespace tavrin::cli {

int runBuildVerb(const CliArgs& args, CliContext& ctx);
int runEmitVerb(const CliArgs& args, CliContext& ctx);
int runListVerb(const CliArgs& args, CliContext& ctx);
int runTagsVerb(const CliArgs& args, CliContext& ctx);
int runConvertVerb(const CliArgs& args, CliContext& ctx);
int runTranscodeVerb(const CliArgs& args, CliContext& ctx);
// convert|verify: a whole DedeCMS site to UTF-8.
int runSiteVerb(const CliArgs& args, CliContext& ctx);
int runPasswordVerb(const CliArgs& args, CliContext& ctx);
int runRenameVerb(const CliArgs& args, CliContext& ctx);
int runLookupVerb(const CliArgs& args, CliContext& ctx);
// The same with the resolver used when no IP service is configured.
int runLookupVerb(const CliArgs& args, CliContext& ctx, const web::Resolver& resolver);
// keygen|sign|reply|decode: the publishing side of the update format.
int runReleaseVerb(const CliArgs& args, CliContext& ctx);
int runLintVerb(const CliArgs& args, CliContext& ctx);
// The language server for templates, on the process's standard input and output.
int runLspVerb(const CliArgs& args, CliContext& ctx);
// get|set|keys: the settings of both INI files, checked as the settings window checks them.
int runConfigVerb(const CliArgs& args, CliContext& ctx);

}  // namespace tavrin::cli
