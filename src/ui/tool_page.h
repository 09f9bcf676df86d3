#pragma once
// What a page of the tools tab control `vipjj` gets from the main window when it is set up.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ui/layout.h"
#include "ui/platform.h"
#include "ui/qt/widget_form.h"

namespace tavrin::ui {

struct ToolPageContext {
    WidgetForm& form;
    Platform& platform;
    std::filesystem::path programFolder;
    // Registers a step run each time the tools page (button 辅助工具) is selected.
    std::function<void(std::function<void()>)> whenToolsPageShown = [](std::function<void()>) {};
    // Registers a step run when the main window closes, before the process ends.
    std::function<void(std::function<void()>)> whenClosing = [](std::function<void()>) {};
};

// The pages of `vipjj`, in their order.
enum class ToolPage {
    CustomTags = 0,
    SiteCloner = 1,
    Transcode = 2,
    Password = 3,
    Rewriter = 4,
    Renamer = 5,
    SiteLookup = 6,
    More = 7,
    TemplateCheck = 8,
};
inline constexpr int kToolPageCount = 9;

// Name of a page of `vipjj`; controls of that page are its children.
inline std::string toolPageName(ToolPage page) {
    return "vippage" + std::to_string(static_cast<int>(page));
}

// The tools tab control `vipjj` with its nine pages, placed in `parent` (empty: the form's root). The
// captions are the host's; pages without one stay blank.
inline Layout toolTabsLayout(const std::string& parent, int x, int y, int w, int h,
                             const std::vector<std::string>& captions = {}) {
    Layout l{{Kind::Tabs, "vipjj", parent, x, y, w, h}};
    for (int i = 0; i < kToolPageCount; ++i) {
        const std::string caption = i < static_cast<int>(captions.size()) ? captions[i] : std::string();
        l.push_back({Kind::Page, toolPageName(static_cast<ToolPage>(i)), "vipjj", 0, 0, 0, 0, caption});
    }
    return l;
}

}  // namespace tavrin::ui
