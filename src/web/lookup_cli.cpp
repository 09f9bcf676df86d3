/*
 * Writes on stderr that the lookup verb is not available and returns status 2.
 */
#include "web/lookup_cli.h"
#include <ostream>
namespace tavrin::web {
int runLookupVerb(const CliArgs&, CliContext& ctx) { ctx.err << "tavrin-cli: not available yet\n"; return 2; }
}  // namespace tavrin::web
