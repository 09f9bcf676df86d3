#pragma once
// A style's standard icon that is asked of the style only when first drawn: the style decodes every size it
// has at once, and a toolbar may be built at idle, before it is first shown, if ever.

#include <QIcon>
#include <QStyle>

namespace tavrin::ui {

// `style` may go away first; the application's style is asked then.
QIcon deferredStandardIcon(QStyle* style, QStyle::StandardPixmap which);

}  // namespace tavrin::ui
