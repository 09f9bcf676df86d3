#pragma once
// The tag pages as widgets: captions measured in the window's font, controls placed from the layout.

#include <QFontMetrics>
#include <string>

#include "tags/catalogue.h"
#include "ui/layout.h"
#include "ui/platform.h"
#include "ui/qt/widget_form.h"

namespace tavrin::tags {

ui::TextWidth fontTextWidth(const QFontMetrics& metrics);

// Places the controls of `page` under the control `pageName` of `form` and wires them.
void buildTagPage(TagPage page, ui::WidgetForm& form, const std::string& pageName,
                  const QFontMetrics& metrics, ui::Platform& platform);

}  // namespace tavrin::tags
