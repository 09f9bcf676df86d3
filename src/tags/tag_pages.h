#pragma once
// The five tag pages: their layouts, the output rule and the handlers of every catalogue row and builder.
// Written against the form interface, so the window and the command line run the same code.

#include <optional>
#include <string>
#include <string_view>

#include "tags/catalogue.h"
#include "ui/form.h"
#include "ui/layout.h"
#include "ui/platform.h"

namespace tavrin::tags {

// The output rule: replace the box's text, read it back, put what was read on the clipboard.
void emitTag(ui::Form& form, ui::Platform& platform, std::string_view box, const std::string& text);

// Controls of tag page `page`, children of the control `pageName`; captions are sized by `textWidth`.
ui::Layout tagPageLayout(TagPage page, const std::string& pageName, const ui::TextWidth& textWidth);

// Connects every catalogue row, drop-down catalogue and builder of the page.
void wireTagPage(TagPage page, ui::Form& form, ui::Platform& platform);

// The home page's clear operation (button 清空).
void clearHomePage(ui::Form& form);

// Page whose layout holds `control`; none when no page does.
std::optional<TagPage> tagPageOfControl(std::string_view control);

// A stand-in for font metrics where nothing is drawn: which controls exist never depends on it.
int nominalTextWidth(std::string_view text);

}  // namespace tavrin::tags
