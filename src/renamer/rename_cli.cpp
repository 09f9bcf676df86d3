/*
 * Rename verb of the command line: writes a message to the error stream and returns exit status 2.
 */
#include "renamer/rename_cli.h"
#include <ostream>
namespace tavrin::renamer {
int runRenameVerb(const CliArgs&, CliContext& ctx) { ctx.err << "tavrin-cli: not available yet\n"; return 2; }
}  // namespace tavrin::renamer
