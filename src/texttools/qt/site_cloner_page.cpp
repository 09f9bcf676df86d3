/*
 * Builds the site cloner page: a status box above a panel holding the address field, which starts
 * filled with the product site, and the clone and stop buttons. Only the clone button gets a
 * handler here, and it shows a fixed message. The status box is made read-only, and the stop
 * button and the status label stay as laid out.
 */
#include "texttools/qt/site_cloner_page.h"

#include <QPlainTextEdit>

#include "ui/product_site.h"
#include "ui/qt/look_style.h"

namespace tavrin::texttools {

using ui::Kind;

ui::Layout siteClonerLayout() {
    const std::string page = ui::toolPageName(ui::ToolPage::SiteCloner);
    return {
        {Kind::ScrollBox, "克隆状态", page, 8, 8, 756, 248},
        {Kind::Panel, "no21", page, 8, 262, 756, 74, "网站地址"},
        {Kind::Edit, "克隆网址", "no21", 14, 30, 500, 28, ui::kProductSite},
        {Kind::Button, "克隆", "no21", 524, 29, 72, 30, "克隆"},
        {Kind::Button, "停止克隆", "no21", 604, 29, 72, 30, "停止"},
        {Kind::Label, "克隆信息", "no21", 686, 30, 64, 28, "未开始"},
    };
}

void setUpSiteClonerPage(ui::ToolPageContext& ctx) {
    ui::WidgetForm& form = ctx.form;
    ui::Platform& platform = ctx.platform;
    form.build(siteClonerLayout());
    ui::setTextColour(form.widget("克隆信息"), ui::kGreyTextColour);
    form.as<QPlainTextEdit>("克隆状态")->setReadOnly(true);
    form.onClicked("克隆", [&platform] {
        platform.showMessage("", "一点都不好玩，没人赞助！要这个功能有何用？删掉吧！");
    });
}

}  // namespace tavrin::texttools
