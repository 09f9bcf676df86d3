// tavrin-cli list: every catalogue entry, in the form build takes as a step.

#include <ostream>

#include "cli/command.h"
#include "cli/verbs.h"
#include "tags/tag_page_run.h"

namespace tavrin::cli {

namespace {

constexpr std::string_view kForms[] = {""};
constexpr std::string_view kDetails =
    "每个目录项一行: 页面、控件、说明, 以 TAB 分隔。下拉列表的项写作 列表=序号,\n"
    "可直接用作 build 的步骤。\n";

}  // namespace

constinit const VerbSpec kListVerb{
    .name = "list",
    .summary = "列出全部目录项: 页面、控件、说明 (以 TAB 分隔)",
    .forms = kForms,
    .details = kDetails,
    .looseArgs = true,  // it takes no arguments, and has always ignored them
    .run = runListVerb,
};

int runListVerb(const CliArgs& args, CliContext& ctx) {
    Command command(ctx, kListVerb);
    ParsedArgs parsed;
    if (const auto done = command.parse(args, parsed)) return *done;
    ctx.out << tags::catalogueListing();
    return kOk;
}

}  // namespace tavrin::cli
