#pragma once
// Page 4 of `vipjj`: the article rewriter, withdrawn; its controls and its message are left.

#include "ui/layout.h"
#include "ui/tool_page.h"

namespace tavrin::texttools {

// The page's controls, children of toolPageName(ToolPage::Rewriter).
ui::Layout rewriterLayout();
void setUpRewriterPage(ui::ToolPageContext& ctx);

}  // namespace tavrin::texttools
