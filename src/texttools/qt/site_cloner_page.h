#pragma once
// Page 1 of `vipjj`: the site cloner, withdrawn; its controls and its message are left.

#include "ui/layout.h"
#include "ui/tool_page.h"

namespace tavrin::texttools {

// The page's controls, children of toolPageName(ToolPage::SiteCloner).
ui::Layout siteClonerLayout();
void setUpSiteClonerPage(ui::ToolPageContext& ctx);

}  // namespace tavrin::texttools
