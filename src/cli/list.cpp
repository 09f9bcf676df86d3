// tavrin-cli list: every catalogue entry, in the form build takes as a step.

#include <ostream>

#include "cli/command.h"
#include "cli/verbs.h"
#include "tags/tag_page_run.h"

namespace tavrin::cli {

namespace {

const char* const kHelp =
    "用法: tavrin-cli list\n"
    "每个目录项一行: 页面、控件、说明, 以 TAB 分隔。下拉列表的项写作 列表=序号,\n"
    "可直接用作 build 的步骤。\n";

}  // namespace

int runListVerb(const CliArgs& args, CliContext& ctx) {
    Command command(ctx, "tavrin-cli", kHelp);
    if (Command::wantsHelp(args)) return command.help();
    ctx.out << tags::catalogueListing();
    return kOk;
}

}  // namespace tavrin::cli
