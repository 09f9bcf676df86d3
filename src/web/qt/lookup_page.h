#pragma once
#include "ui/tool_page.h"
#include "web/lookup.h"
namespace tavrin::web {
// Page 6 of `vipjj`: site look-ups. The request runs off the event thread, so the window stays responsive;
// only the reply of the latest look-up is shown.
// Without a configured IP service, `ip地址查询` resolves the host name with `resolver`.
void setUpLookupPage(ui::ToolPageContext& ctx, Resolver resolver = systemResolver());
}  // namespace tavrin::web
