#pragma once
// Pages 1 to 4 of `vipjj`, one file each: site cloner (withdrawn), transcoding and conversion, passwords,
// article rewriter (withdrawn).

#include "ui/tool_page.h"

namespace tavrin::texttools {

void setUpTextToolPages(ui::ToolPageContext& ctx);
// One of those pages alone (a window that builds each page when it is first shown).
void setUpTextToolPage(ui::ToolPageContext& ctx, ui::ToolPage page);

}  // namespace tavrin::texttools
