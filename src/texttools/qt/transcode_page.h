#pragma once
// Page 2 of `vipjj`: files transcoded between GBK and UTF-8 by dropping them on the page, and text
// converted between Simplified and Traditional Chinese.

#include <filesystem>
#include <vector>

#include "ui/layout.h"
#include "ui/tool_page.h"

namespace tavrin::texttools {

// The page's controls, children of toolPageName(ToolPage::Transcode).
ui::Layout transcodeLayout();
void setUpTranscodePage(ui::ToolPageContext& ctx);

// What a drop of files on the panel `no22` does: each file is transcoded in the chosen direction and saved
// where the user says, one save dialog after another.
void transcodeDroppedFiles(ui::WidgetForm& form, ui::Platform& platform,
                           const std::vector<std::filesystem::path>& files);

}  // namespace tavrin::texttools
