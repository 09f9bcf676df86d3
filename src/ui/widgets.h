#pragma once
// Small widget kinds that Qt lacks as such.

#include <QLabel>

namespace tavrin::ui {

// Hyperlink label: underlined on hover, reports a left click.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
};

}  // namespace tavrin::ui
