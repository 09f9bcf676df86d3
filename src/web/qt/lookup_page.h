#pragma once
#include "ui/tool_page.h"
namespace tavrin::web {
// Page 6 of `vipjj`: site look-ups. The request runs off the event thread, so the window stays responsive;
// only the reply of the latest look-up is shown.
void setUpLookupPage(ui::ToolPageContext& ctx);
}  // namespace tavrin::web
