// tavrin-cli build: types, chooses and clicks on a tag page, then prints its output box.

#include <ostream>

#include "cli/command.h"
#include "cli/tag_page.h"
#include "cli/verbs.h"
#include "tags/catalogue.h"

namespace tavrin::cli {

namespace {

// The one usage form: a page name, then any number of steps.
constexpr std::string_view kForms[] = {"页面 [步骤...]"};
constexpr std::string_view kPages[] = {"首页标签", "系统标签", "列表标签", "内容标签", "其他标签"};
constexpr std::string_view kDetails =
    "  页面   首页标签 | 系统标签 | 列表标签 | 内容标签 | 其他标签\n"
    "  步骤   名字=文字  在编辑框“名字”中输入文字, 或选择下拉列表“名字”的第 文字 项 (从 0 起)\n"
    "         名字       点击按钮、单选框或复选框“名字”\n"
    "最后一步之后原样输出该页输出框的内容 (UTF-8, 保留 CR LF, 不附加任何字符)。\n"
    "窗口中会显示的提示写到标准错误。\n";

}  // namespace

constinit const VerbSpec kBuildVerb{
    .name = "build",
    .summary = "在标签页上操作并输出该页输出框的内容",
    .forms = kForms,
    .details = kDetails,
    .words = kPages,
    .rest = Offer::Steps,
    .run = runBuildVerb,
};

// Reads the options, takes the first argument as the page name and hands the remaining arguments
// to runOnTagPage as its steps. No arguments prints the usage. An unknown page is a usage error
// (status 2) whose message lists the five pages instead of printing the full help.
int runBuildVerb(const CliArgs& cliArgs, CliContext& ctx) {
    Command command(ctx, kBuildVerb);
    ParsedArgs parsed;
    if (const auto done = command.parse(cliArgs, parsed)) return *done;
    const CliArgs& args = parsed.arguments;
    if (args.empty()) return command.usage();
    const tags::TagPageInfo* page = tags::findPageByName(args[0]);
    if (!page)
        return command.usage(
            "没有这个页面: " + args[0] + " (首页标签 | 系统标签 | 列表标签 | 内容标签 | 其他标签)", false);
    return runOnTagPage(page->page, {args.begin() + 1, args.end()}, kBuildVerb, parsed, ctx);
}

}  // namespace tavrin::cli
