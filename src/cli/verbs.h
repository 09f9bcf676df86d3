#pragma once
// The verbs of tavrin-cli, one file each: each file holds the verb's row (cli/verb.h) and its run function,
// which gets the arguments after the verb's name and returns the exit status.

#include "cli/verb.h"
#include "text/cli_context.h"
#include "web/lookup.h"

namespace tavrin::cli {

extern const VerbSpec kBuildVerb;
extern const VerbSpec kEmitVerb;
extern const VerbSpec kListVerb;
extern const VerbSpec kTagsVerb;
extern const VerbSpec kConvertVerb;
extern const VerbSpec kTranscodeVerb;
extern const VerbSpec kSiteVerb;
extern const VerbSpec kPasswordVerb;
extern const VerbSpec kRenameVerb;
extern const VerbSpec kLookupVerb;
extern const VerbSpec kConfigVerb;
extern const VerbSpec kReleaseVerb;
extern const VerbSpec kLintVerb;
extern const VerbSpec kLspVerb;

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
