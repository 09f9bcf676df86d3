#include "shell/app_style.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>

namespace tavrin::shell {

void applyAppStyle(QApplication& app) {
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"),
                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("sans-serif")});
    font.setPixelSize(12);
    app.setFont(font);
}

}  // namespace tavrin::shell
