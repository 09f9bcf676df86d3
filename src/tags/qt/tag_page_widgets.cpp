/*
 * Builds a tag page by computing its layout with captions measured in the given font, then having
 * the form place the controls and wiring them to the platform.
 */
#include "tags/qt/tag_page_widgets.h"

#include "tags/tag_pages.h"

namespace tavrin::tags {

ui::TextWidth fontTextWidth(const QFontMetrics& metrics) {
    // The metrics are captured by copy, so the returned width function stays usable after the
    // caller's metrics object is gone.
    return [metrics](std::string_view text) { return metrics.horizontalAdvance(ui::qs(text)); };
}

void buildTagPage(TagPage page, ui::WidgetForm& form, const std::string& pageName,
                  const QFontMetrics& metrics, ui::Platform& platform) {
    form.build(tagPageLayout(page, pageName, fontTextWidth(metrics)));
    wireTagPage(page, form, platform);
}

}  // namespace tavrin::tags
