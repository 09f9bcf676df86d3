#pragma once
#include "ui/tool_page.h"
namespace tavrin::texttools {
// Pages 1 to 4 of `vipjj`: site cloner and article rewriter (withdrawn), conversion and transcoding, passwords.
void setUpTextToolPages(ui::ToolPageContext& ctx);
}  // namespace tavrin::texttools
