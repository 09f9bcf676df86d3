/*
 * Runs one tag page without a window, with prompts answered through a CliPlatform, and copies the
 * page's raw output bytes to stdout unchanged.
 */
#include "cli/tag_page.h"

#include <ostream>

#include "cli/cli_platform.h"
#include "tags/tag_page_run.h"

namespace tavrin::cli {

int runOnTagPage(tags::TagPage page, const std::vector<std::string>& steps, const VerbSpec& verb,
                 const ParsedArgs& given, CliContext& ctx) {
    CliPlatform platform(ctx.err, verb, given);
    const tags::TagPageRun run = tags::runTagPage(page, steps, platform);
    // A failed run reports its error as a usage error.
    if (!run.ok) return Command(ctx, verb).usage(run.error, false);
    ctx.out.write(run.output.data(), static_cast<std::streamsize>(run.output.size()));
    ctx.out.flush();
    return 0;
}

}  // namespace tavrin::cli
