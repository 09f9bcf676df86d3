/*
 * Plays the About card as an animation composed off screen. Each timer tick repaints a whole frame
 * image from the decoded layers, and paintEvent only copies that image to the window. Opening
 * resets both offsets and starts the timer. The card closes itself once the fast pair has scrolled
 * 500 px, or at once on a double click. Each of the four buttons passes one of the given addresses
 * to the caller's callback.
 */
#include "shell/qt/about_window.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include "shell/branding.h"
#include "ui/qt/image_button.h"
#include "ui/qt/pictures.h"
#include "ui/qt/window_drag.h"

namespace tavrin::shell {

using ui::Kind;

namespace {

// Layers are converted to the frame's premultiplied format; a picture that cannot be decoded
// becomes a null image, which drawLayer skips.
QImage decodeImage(const std::string& bytes) {
    const QPixmap pixmap = ui::decodePicture(bytes);
    return pixmap.isNull() ? QImage() : pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

AboutWindow::AboutWindow(const AboutArt& art, std::array<std::string, 4> addresses,
                         std::function<void(const std::string&)> openUrl, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_addresses(std::move(addresses)) {
    setObjectName(QStringLiteral("aboutWindow"));
    setWindowTitle(QStringLiteral("关于 %1 (%2)").arg(ui::qs(kProductName), ui::qs(kOfficialSite)));
    setModal(true);
    setFixedSize(500, 320);
    setAttribute(Qt::WA_OpaquePaintEvent);
    ui::dragWindowBy(this);
    m_form = std::make_unique<ui::WidgetForm>(this);
    const char* names[] = {"官网按", "联系按", "意见按", "关注按"};
    const char* captions[] = {"官方网站", "联系我们", "意见反馈", "关注我们"};
    for (int k = 0; k < 4; ++k) {
        m_form->add({Kind::Button, names[k], "", 79 + 90 * k, 230, 70, 18, captions[k]});
        auto* button = m_form->as<QPushButton>(names[k]);
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::PointingHandCursor);
        // The hot picture is reused for the pressed state.
        ui::setButtonImages(button, art.buttons[2 * k], art.buttons[2 * k + 1], art.buttons[2 * k + 1]);
        m_form->onClicked(names[k], [this, k, openUrl] {
            if (openUrl) openUrl(m_addresses[k]);
        });
    }
    m_background = decodeImage(art.background);
    m_foreground = decodeImage(art.foreground);
    for (int i = 0; i < 2; ++i) {
        m_slow[i] = decodeImage(art.slow[i]);
        m_fast[i] = decodeImage(art.fast[i]);
    }
    // Composed at the screen's density, so the layers drawn for scaled screens stay sharp.
    const qreal dpr = m_background.isNull() ? 1.0 : m_background.devicePixelRatio();
    m_frame = QImage(QSize(500, 320) * dpr, QImage::Format_ARGB32_Premultiplied);
    m_frame.setDevicePixelRatio(dpr);
    m_frame.fill(QColor(0x1a, 0x5f, 0xb4));
    m_timer = new QTimer(this);
    m_timer->setInterval(kTickMs);
    connect(m_timer, &QTimer::timeout, this, [this] { tick(); });
}

AboutWindow::~AboutWindow() = default;

bool AboutWindow::animating() const {
    return m_timer->isActive();
}

void AboutWindow::showEvent(QShowEvent* e) {
    // Every opening starts the animation from the beginning.
    m_x = 0;
    m_y = 0;
    tick();
    m_timer->start();
    QDialog::showEvent(e);
}

void AboutWindow::drawLayer(QPainter& p, const QImage& picture, double x) {
    if (!picture.isNull()) p.drawImage(QRectF(x, 0, 500, 320), picture);
}

bool AboutWindow::tick() {
    QPainter p(&m_frame);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_background.isNull())
        m_frame.fill(QColor(0x1a, 0x5f, 0xb4));
    else
        drawLayer(p, m_background, 0);
    // The slow pair moves 0.5 px per tick, so when the fast pair stops after 500 ticks it has only
    // reached −250.
    if (m_y != -500) {
        drawLayer(p, m_slow[0], m_y);
        // Each pair is two 500 px pictures side by side: at offset −200 the first covers −200..300
        // and the second 300..800, so the card's 0..500 stays filled.
        drawLayer(p, m_slow[1], m_y + 500);
        m_y -= 0.5;
    }
    // The end is tested before drawing: offsets 0 to −499 are drawn, and the next tick stops the
    // timer and closes the card if it is shown.
    if (m_x == -500) {
        p.end();
        m_timer->stop();
        if (isVisible()) done(QDialog::Accepted);
        return false;
    }
    drawLayer(p, m_fast[0], m_x);
    drawLayer(p, m_fast[1], m_x + 500);
    m_x -= 1;
    drawLayer(p, m_foreground, 0);
    p.end();
    update();
    return true;
}

void AboutWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, m_frame);
}

void AboutWindow::mouseDoubleClickEvent(QMouseEvent*) {
    m_timer->stop();
    done(QDialog::Accepted);
}

}  // namespace tavrin::shell
