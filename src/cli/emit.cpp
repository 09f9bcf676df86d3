// tavrin-cli emit: clicks one control of the catalogue and prints its page's output box.

#include "cli/command.h"
#include "cli/tag_page.h"
#include "cli/verbs.h"
#include "tags/tag_pages.h"

namespace tavrin::cli {

namespace {

// Takes exactly one control name and finds the tag page that holds it. It then hands the page, a
// list holding just that control, the parsed arguments and the context to runOnTagPage, which
// produces the output and the exit status. An unknown control ends in a usage message.
constexpr std::string_view kForms[] = {"控件"};
constexpr std::string_view kDetails = "在控件所在的标签页上点击它, 并输出该页输出框的内容。\n";

}  // namespace

constinit const VerbSpec kEmitVerb{
    .name = "emit",
    .summary = "点击控件所在标签页上的该控件并输出输出框的内容",
    .forms = kForms,
    .details = kDetails,
    .first = Offer::Controls,
    .run = runEmitVerb,
};

int runEmitVerb(const CliArgs& cliArgs, CliContext& ctx) {
    Command command(ctx, kEmitVerb);
    ParsedArgs parsed;
    if (const auto done = command.parse(cliArgs, parsed)) return *done;
    const CliArgs& args = parsed.arguments;
    if (args.size() != 1) return command.usage();
    const auto page = tags::tagPageOfControl(args[0]);
    if (!page) return command.usage("没有这个控件: " + args[0], false);
    return runOnTagPage(*page, {args[0]}, kEmitVerb, parsed, ctx);
}

}  // namespace tavrin::cli
