/*
 * Builds the article rewriter page's controls. Only the generate button gets a handler here, and
 * it shows a fixed message instead of rewriting; the text boxes, radios and word-list button are
 * not connected in this file.
 */
#include "texttools/qt/rewriter_page.h"

namespace tavrin::texttools {

using ui::Kind;

ui::Layout rewriterLayout() {
    const std::string page = ui::toolPageName(ui::ToolPage::Rewriter);
    return {
        {Kind::Panel, "no24", page, 8, 6, 756, 332, "文章伪原创"},
        {Kind::ScrollBox, "原始文章", "no24", 14, 26, 360, 262},
        {Kind::ScrollBox, "伪原创文章", "no24", 382, 26, 360, 262},
        {Kind::Radio, "在线伪原创", "no24", 14, 294, 110, 28, "在线伪原创"},
        {Kind::Radio, "本地伪原创", "no24", 130, 294, 110, 28, "本地伪原创", {}, true},
        {Kind::Button, "生成伪原创", "no24", 562, 293, 84, 30, "生成"},
        {Kind::Button, "编辑词库", "no24", 656, 293, 86, 30, "编辑词库"},
    };
}

void setUpRewriterPage(ui::ToolPageContext& ctx) {
    ui::Platform& platform = ctx.platform;
    ctx.form.build(rewriterLayout());
    ctx.form.onClicked("生成伪原创",
                       [&platform] { platform.showMessage("", "无人问津，删除，以减小体积……"); });
}

}  // namespace tavrin::texttools
