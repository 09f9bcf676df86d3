/*
 * Builds a row of sunken, plain-text labels, one per requested width, inside this frame. text and
 * setText reach a pane through pane(), which uses vector::at, so a bad pane number throws
 * std::out_of_range.
 */
#include "ui/qt/status_panes.h"

#include <QHBoxLayout>
#include <QLabel>

namespace tavrin::ui {

StatusPanes::StatusPanes(QWidget* parent, std::initializer_list<int> widths) : QFrame(parent) {
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(2, 0, 2, 0);
    box->setSpacing(2);
    for (const int width : widths) {
        auto* pane = new QLabel(this);
        pane->setFrameShape(QFrame::StyledPanel);
        pane->setFrameShadow(QFrame::Sunken);
        pane->setTextFormat(Qt::PlainText);
        if (width) pane->setFixedWidth(width);
        // A fixed pane gets stretch 0 and keeps its width. Each zero-width pane gets stretch 1, so
        // those panes split whatever room the fixed ones leave.
        box->addWidget(pane, width ? 0 : 1);
        m_panes.push_back(pane);
    }
}

QString StatusPanes::text(int pane) const {
    return this->pane(pane)->text();
}

void StatusPanes::setText(int pane, const QString& text) {
    this->pane(pane)->setText(text);
}

}  // namespace tavrin::ui
