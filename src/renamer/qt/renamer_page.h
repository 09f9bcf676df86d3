#pragma once
#include "ui/tool_page.h"
namespace tavrin::renamer {
// Page 5 of `vipjj`: the batch file renamer.
void setUpRenamerPage(ui::ToolPageContext& ctx);
}  // namespace tavrin::renamer
