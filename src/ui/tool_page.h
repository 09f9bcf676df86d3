#pragma once
// What a page of the tools tab control `vipjj` gets from the main window when it is set up.

#include <filesystem>
#include <functional>
#include <string>

#include "ui/form.h"
#include "ui/platform.h"

namespace tavrin::ui {

struct ToolPageContext {
    Form& form;
    Platform& platform;
    std::filesystem::path programFolder;
    // Registers a step run each time the tools page (button 辅助工具) is selected.
    std::function<void(std::function<void()>)> whenToolsPageShown = [](std::function<void()>) {};
    // Registers a step run when the main window closes, before the process ends.
    std::function<void(std::function<void()>)> whenClosing = [](std::function<void()>) {};
};

// Name of page `index` (0..7) of `vipjj`; controls of that page are its children.
inline std::string toolPageName(int index) {
    return "vippage" + std::to_string(index);
}

}  // namespace tavrin::ui
