#pragma once
#include "ui/tool_page.h"
namespace tavrin::web {
// Page 6 of `vipjj`: site look-ups.
void setUpLookupPage(ui::ToolPageContext& ctx);
}  // namespace tavrin::web
