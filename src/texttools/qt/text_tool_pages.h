#pragma once
#include <filesystem>
#include <vector>

#include "ui/layout.h"
#include "ui/tool_page.h"

namespace tavrin::texttools {

// Pages 1 to 4 of `vipjj`: site cloner and article rewriter (withdrawn), conversion and transcoding,
// passwords.
void setUpTextToolPages(ui::ToolPageContext& ctx);
// One of those pages alone (a window that builds each page when it is first shown).
void setUpTextToolPage(ui::ToolPageContext& ctx, ui::ToolPage page);

// The controls of those pages, children of toolPageName(1..4).
ui::Layout textToolPagesLayout();

// What a drop of files on the panel `no22` does: each file is transcoded in the chosen direction and saved
// where the user says, one save dialog after another.
void transcodeDroppedFiles(ui::WidgetForm& form, ui::Platform& platform,
                           const std::vector<std::filesystem::path>& files);

// Writes a new password into `随机密码显示` and onto the clipboard.
void generatePasswordOnPage(ui::WidgetForm& form, ui::Platform& platform);

}  // namespace tavrin::texttools
