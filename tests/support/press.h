#pragma once
// Presses a control the way a user does, for window tests: it must be shown, enabled and on top at the spot
// the mouse goes to (the box of a check box or radio button, the middle of anything else); then a real
// mouse click goes there. QAbstractButton::click() would also work on a hidden, disabled or covered button.

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolButton>
#include <QWidget>

namespace tavrin::testsupport {

// False, with a warning saying why, when a user could not press `w`.
inline bool press(QWidget* w) {
    if (!w) {
        qWarning("press: no such control");
        return false;
    }
    const QByteArray name = w->objectName().toUtf8();
    if (!w->isVisible() || !w->isEnabled()) {
        qWarning("press: %s is %s", name.constData(), w->isVisible() ? "disabled" : "not shown");
        return false;
    }
    QPoint at = w->rect().center();
    if (auto* b = qobject_cast<QAbstractButton*>(w);
        b && (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b))) {
        QStyleOptionButton option;
        option.initFrom(b);
        const auto element =
            qobject_cast<QCheckBox*>(b) ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator;
        at = b->style()->subElementRect(element, &option, b).center();
    }
    QWidget* top = w->window()->childAt(w->mapTo(w->window(), at));
    if (top != w && !w->isAncestorOf(top)) {
        qWarning("press: %s is covered by %s", name.constData(),
                 top ? top->objectName().toUtf8().constData() : "nothing");
        return false;
    }
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
    return true;
}

// The same for a tool bar's action: its button is pressed.
inline bool press(QAction* action) {
    for (QObject* o : action->associatedObjects())
        if (auto* button = qobject_cast<QToolButton*>(o)) return press(button);
    qWarning("press: the action %s has no button", action->text().toUtf8().constData());
    return false;
}

}  // namespace tavrin::testsupport
