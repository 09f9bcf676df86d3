#pragma once
// Page 3 of `vipjj`: random passwords of a chosen strength and length.

#include "ui/layout.h"
#include "ui/tool_page.h"

namespace tavrin::texttools {

// The page's controls, children of toolPageName(ToolPage::Password).
ui::Layout passwordLayout();
void setUpPasswordPage(ui::ToolPageContext& ctx);

// Writes a new password into `随机密码显示` and onto the clipboard.
void generatePasswordOnPage(ui::WidgetForm& form, ui::Platform& platform);

}  // namespace tavrin::texttools
