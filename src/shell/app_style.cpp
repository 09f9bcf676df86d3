/*
 * Gives the application the `ui::LookStyle` style and a 12-pixel default font, trying a list of
 * Chinese-capable families in order before the generic sans-serif.
 */
#include "shell/app_style.h"

#include <QApplication>
#include <QFont>

#include "ui/qt/look_style.h"

namespace tavrin::shell {

void applyAppStyle(QApplication& app) {
    app.setStyle(new ui::LookStyle);
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"),
                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("sans-serif")});
    font.setPixelSize(12);
    app.setFont(font);
}

}  // namespace tavrin::shell
