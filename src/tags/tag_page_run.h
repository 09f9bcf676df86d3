#pragma once
// A tag page driven without a window, step by step, as the command line does it: the page is built
// on a model form from its layout, wired, and its output box read after the last step.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tags/catalogue.h"
#include "ui/form.h"
#include "ui/platform.h"

namespace tavrin::tags {

// One step on a page: "NAME=TEXT" types TEXT into edit box NAME (text-changed fires) or chooses item
// TEXT (0-based) of list NAME; "NAME" clicks button, radio button or check box NAME.
// Returns what is wrong with the step (nothing is done then), empty when it was applied.
std::string applyStep(ui::Form& form, const std::string& step);

struct TagPageRun {
    bool ok = false;
    std::string output;  // the page's output box after the last step, exactly
    std::string error;   // the first bad step, when !ok
};

// Builds `page` on a model form, wires it and applies `steps` in order; messages go to `platform`.
TagPageRun runTagPage(TagPage page, const std::vector<std::string>& steps, ui::Platform& platform);

// One line per catalogue entry: page button, control (list=item for drop-down entries), label; TABs
// between, LF after.
std::string catalogueListing();

}  // namespace tavrin::tags
