/*
 * A plain-text label with a hand cursor that underlines its font while the pointer is over it,
 * emits clicked on a left press, and still passes each event on to QLabel.
 */
#include "ui/widgets.h"

#include <QMouseEvent>

namespace tavrin::ui {

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) {
    setCursor(Qt::PointingHandCursor);
    setTextFormat(Qt::PlainText);
}

void LinkLabel::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) emit clicked();
    QLabel::mousePressEvent(e);
}

void LinkLabel::enterEvent(QEnterEvent* e) {
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    QLabel::enterEvent(e);
}

void LinkLabel::leaveEvent(QEvent* e) {
    QFont f = font();
    f.setUnderline(false);
    setFont(f);
    QLabel::leaveEvent(e);
}

}  // namespace tavrin::ui
