// tavrin-cli list: every catalogue entry, in the form build takes as a step.

#include <ostream>

#include "cli/command.h"
#include "cli/verbs.h"
#include "tags/catalogue.h"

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
    for (const auto& row : tags::catalogueRows())
        ctx.out << tags::findPage(tags::pageOfPanel(row.panel))->button << '\t' << row.control << '\t'
                << row.label << '\n';
    for (const auto& row : tags::comboRows())
        ctx.out << tags::findPage(4)->button << '\t' << row.list << '=' << row.item << '\t' << row.shown
                << '\n';
    return kOk;
}

}  // namespace tavrin::cli
