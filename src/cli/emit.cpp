// tavrin-cli emit: clicks one control of the catalogue and prints its page's output box.

#include "cli/command.h"
#include "cli/tag_page.h"
#include "cli/verbs.h"
#include "tags/tag_pages.h"

namespace tavrin::cli {

namespace {

const char* const kHelp =
    "用法: tavrin-cli emit 控件\n"
    "在控件所在的标签页上点击它, 并输出该页输出框的内容。\n";

}  // namespace

int runEmitVerb(const CliArgs& args, CliContext& ctx) {
    Command command(ctx, "tavrin-cli", kHelp);
    if (Command::wantsHelp(args)) return command.help();
    if (args.size() != 1) return command.usage();
    const auto page = tags::tagPageOfControl(args[0]);
    if (!page) return command.usage("没有这个控件: " + args[0], false);
    return runOnTagPage(*page, {args[0]}, ctx);
}

}  // namespace tavrin::cli
