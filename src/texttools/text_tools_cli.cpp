#include "texttools/text_tools_cli.h"
#include <ostream>
namespace tavrin::texttools {
int runConvertVerb(const CliArgs&, CliContext& ctx) { ctx.err << "tavrin-cli: not available yet\n"; return 2; }
int runTranscodeVerb(const CliArgs&, CliContext& ctx) { ctx.err << "tavrin-cli: not available yet\n"; return 2; }
int runPasswordVerb(const CliArgs&, CliContext& ctx) { ctx.err << "tavrin-cli: not available yet\n"; return 2; }
}  // namespace tavrin::texttools
