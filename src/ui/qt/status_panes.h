#pragma once
// A status bar of sunken text panes side by side, each of a fixed width or sharing the room left.

#include <QFrame>
#include <QString>
#include <initializer_list>
#include <vector>

class QLabel;

namespace tavrin::ui {

class StatusPanes : public QFrame {
public:
    // One pane per width, left to right; a width of 0 takes what the fixed ones leave.
    StatusPanes(QWidget* parent, std::initializer_list<int> widths);

    QString text(int pane) const;
    void setText(int pane, const QString& text);
    QLabel* pane(int pane) const { return m_panes.at(static_cast<std::size_t>(pane)); }

private:
    std::vector<QLabel*> m_panes;
};

}  // namespace tavrin::ui
