#pragma once
// A program colour (ui::Colour) as Qt draws it.

#include <QColor>

#include "ui/colour.h"

namespace tavrin::ui {

inline QColor toQColor(Colour c, int alpha = 255) {
    return QColor(c.red(), c.green(), c.blue(), alpha);
}

}  // namespace tavrin::ui
