#include "customtags/tags_cli.h"
#include <ostream>
namespace tavrin::customtags {
int runTagsVerb(const CliArgs&, CliContext& ctx) { ctx.err << "tavrin-cli: not available yet\n"; return 2; }
}  // namespace tavrin::customtags
