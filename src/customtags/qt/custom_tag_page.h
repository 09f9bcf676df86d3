#pragma once
#include "ui/tool_page.h"
namespace tavrin::customtags {
// Page 0 of `vipjj`: the user's own tags.
void setUpCustomTagPage(ui::ToolPageContext& ctx);
}  // namespace tavrin::customtags
