#include "shell/qt/keyboard.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextEdit>

namespace tavrin::shell {

namespace {

bool isInputControl(QWidget* w) {
    if (qobject_cast<QLineEdit*>(w)) {
        // The edit part of a drop-down list or spin box is named with its owner.
        QWidget* p = w->parentWidget();
        return !(qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p));
    }
    return qobject_cast<QComboBox*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w) ||
           qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QAbstractItemView*>(w);
}

// True when the button shows no word a screen reader could say (a symbol such as "×" or nothing at all).
bool hasNoReadableText(const QAbstractButton* b) {
    for (QChar c : b->text())
        if (c.isLetterOrNumber()) return false;
    return true;
}

QLabel* labelBefore(QWidget* control) {
    QWidget* parent = control->parentWidget();
    if (!parent) return {};
    const QRect field = control->geometry();
    QLabel* onLine = nullptr;
    QLabel* above = nullptr;
    for (QObject* o : parent->children()) {
        auto* label = qobject_cast<QLabel*>(o);
        if (!label || label->text().trimmed().isEmpty() || !label->pixmap().isNull()) continue;
        const QRect r = label->geometry();
        // On the same line and ending at or before the field's left edge: the nearest one wins.
        const bool sameLine = r.center().y() >= field.top() && r.center().y() <= field.bottom();
        if (sameLine && r.right() <= field.left() + 2) {
            if (!onLine || r.right() > onLine->geometry().right()) onLine = label;
        }
        // Just above the field, starting near its left edge.
        if (r.bottom() <= field.top() + 2 && field.top() - r.bottom() <= 30 &&
            std::abs(r.left() - field.left()) <= 20)
            if (!above || r.bottom() > above->geometry().bottom()) above = label;
    }
    return onLine ? onLine : above;
}

}  // namespace

void nameControlsForScreenReaders(QWidget* root) {
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->accessibleName().isEmpty()) continue;
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (hasNoReadableText(button) && !button->toolTip().isEmpty())
                w->setAccessibleName(button->toolTip());
            continue;
        }
        if (!isInputControl(w)) continue;
        if (QLabel* label = labelBefore(w)) {
            w->setAccessibleName(label->text().remove(QLatin1Char('&')).trimmed());
            // Screen readers on Linux announce a drop-down list by its current item and take its label
            // from this relation.
            label->setBuddy(w);
        }
    }
}

void dropHiddenFocusStops(QWidget* root) {
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!(w->focusPolicy() & Qt::TabFocus)) continue;
        for (QWidget* c = w; c != root && c->parentWidget(); c = c->parentWidget()) {
            if (!c->parentWidget()->rect().intersects(c->geometry())) {
                w->setFocusPolicy(Qt::NoFocus);
                break;
            }
        }
    }
}

QTabWidget* tabControlOf(QWidget* w) {
    for (; w; w = w->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) return tabs;
    return nullptr;
}

void stepTabPage(QTabWidget* tabs, int step) {
    const int n = tabs ? tabs->count() : 0;
    for (int i = 1; i < n; ++i) {
        const int page = ((tabs->currentIndex() + step * i) % n + n) % n;
        if (tabs->isTabEnabled(page) && tabs->isTabVisible(page)) {
            tabs->setCurrentIndex(page);
            return;
        }
    }
}

}  // namespace tavrin::shell
