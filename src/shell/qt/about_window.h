#pragma once
// The animated About card: a background, a slow and a fast layer scrolling left, a foreground, and four
// picture buttons that open the addresses the caller gives. It closes itself after 500 ticks.

#include <QDialog>
#include <QImage>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "ui/qt/widget_form.h"

class QTimer;

namespace tavrin::shell {

// Pictures of the card as picture file bytes; empty ones are not drawn.
struct AboutArt {
    std::string background, foreground;
    std::array<std::string, 2> slow, fast;
    std::array<std::string, 8> buttons;  // normal and hot picture of each of the four buttons
};

class AboutWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTickMs = 20;
    static constexpr int kTicks = 500;

    AboutWindow(const AboutArt& art, std::array<std::string, 4> addresses,
                std::function<void(const std::string&)> openUrl, QWidget* parent = nullptr);
    ~AboutWindow() override;

    ui::WidgetForm& form() { return *m_form; }
    // One animation step; the timer calls it every 20 ms. Returns false once the card has closed.
    bool tick();
    int fastOffset() const { return m_x; }
    double slowOffset() const { return m_y; }
    const QImage& frame() const { return m_frame; }
    bool animating() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void drawLayer(QPainter& p, const QImage& picture, double x);

    std::unique_ptr<ui::WidgetForm> m_form;
    std::array<std::string, 4> m_addresses;
    QImage m_background, m_foreground;
    std::array<QImage, 2> m_slow, m_fast;
    QImage m_frame;
    QTimer* m_timer;
    int m_x = 0;
    double m_y = 0;
};

}  // namespace tavrin::shell
