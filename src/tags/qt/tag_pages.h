#pragma once
// The five tag pages: their layouts, the output rule and the handlers of every catalogue row and builder.

#include <QFontMetrics>
#include <string>
#include <string_view>

#include "ui/form.h"
#include "ui/layout.h"
#include "ui/platform.h"

namespace tavrin::tags {

// The output rule: replace the box's text, read it back, put what was read on the clipboard.
void emitTag(ui::Form& form, ui::Platform& platform, std::string_view box, const std::string& text);

// Controls of tag page `page` (0..4), children of the control `pageName`.
ui::Layout tagPageLayout(int page, const std::string& pageName, const QFontMetrics& metrics);

// Connects every catalogue row, drop-down catalogue and builder of the page.
void wireTagPage(int page, ui::Form& form, ui::Platform& platform);

// The home page's clear operation (button 清空).
void clearHomePage(ui::Form& form);

// Page (0..4) whose layout holds `control`; -1 when none does.
int tagPageOfControl(std::string_view control, const QFontMetrics& metrics);

}  // namespace tavrin::tags
