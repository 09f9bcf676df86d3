#include "ui/qt/shadow.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "ui/look.h"
#include "ui/qt/colour.h"
#include "ui/qt/x11_desktop.h"

namespace tavrin::ui {

namespace {

QColor fromBgr(int bgr, int alpha = 255) {
    return toQColor(Colour::fromBgr(bgr), alpha);
}

}  // namespace

QImage shadowImage(QSize ownerSize, int colour, int size, int darkness) {
    const int w = ownerSize.width() + 2 * size, h = ownerSize.height() + 2 * size;
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    if (size <= 0 || ownerSize.isEmpty()) return img;
    const int step = shadowAlphaStep(size, darkness);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRegion clip(0, 0, w, h);
    p.setClipRegion(clip.subtracted(QRegion(size, size, w - 2 * size, h - 2 * size)));
    p.setBrush(Qt::NoBrush);
    for (int i = 1; i <= size; ++i) {
        p.setPen(QPen(fromBgr(colour, std::min(255, step * i)), 1));
        // Half-pixel offsets put each one-pixel ring on whole pixels, ring i on row and column i - 1.
        p.drawRoundedRect(QRectF(i - 0.5, i - 0.5, w - 2 * i + 1, h - 2 * i + 1), 4, 4);
    }
    return img;
}

WindowShadow::WindowShadow(QWidget* owner, int colour, int size, int darkness)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                         Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      m_owner(owner),
      m_colour(colour),
      m_size(size),
      m_darkness(darkness) {
    setObjectName(QStringLiteral("Comet.WndShadow"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A helper window: one task-list entry per program window.
    winId();
    keepOutOfTaskList(this);
    owner->installEventFilter(this);
}

void WindowShadow::setLook(int colour, int size, int darkness) {
    m_colour = colour;
    m_size = size;
    m_darkness = darkness;
    place();
}

void WindowShadow::place() {
    if (!m_owner->isVisible() || m_owner->isMaximized() || m_owner->isMinimized()) {
        hide();
        return;
    }
    const QRect frame = m_owner->frameGeometry();
    if (frame.isEmpty()) return;
    m_image = shadowImage(frame.size(), m_colour, m_size, m_darkness);
    setGeometry(frame.adjusted(-m_size, -m_size, m_size, m_size));
    // Only the rim belongs to the shadow window, so the owner is never covered, even on a desktop that
    // does not blend see-through windows.
    const QRect all(QPoint(0, 0), frame.size() + QSize(2 * m_size, 2 * m_size));
    setMask(QRegion(all).subtracted(QRegion(all.adjusted(m_size, m_size, -m_size, -m_size))));
    // The window manager iconifies the shadow with its owner; shown again in that state it would be mapped
    // iconic and take the owner back down with it.
    if (windowState() & Qt::WindowMinimized) setWindowState(windowState() & ~Qt::WindowMinimized);
    if (isHidden()) show();
    update();
}

bool WindowShadow::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_owner) {
        switch (e->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::WindowStateChange:
                place();
                break;
            default:
                break;
        }
    }
    return false;
}

void WindowShadow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, m_image);
}

WindowShadow* shadowOf(QWidget* owner) {
    return owner ? owner->findChild<WindowShadow*>(QStringLiteral("Comet.WndShadow"),
                                                   Qt::FindDirectChildrenOnly)
                 : nullptr;
}

namespace {

// Without a compositor a see-through window paints black: a one-pixel frame along the window's edge
// stands in for the shadow.
class WindowFrame : public QWidget {
public:
    explicit WindowFrame(QWidget* owner) : QWidget(owner) {
        setObjectName(QStringLiteral("Comet.WndFrame"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        owner->installEventFilter(this);
        follow();
        show();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == parent() &&
            (e->type() == QEvent::Resize || e->type() == QEvent::Show || e->type() == QEvent::ChildAdded))
            follow();
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(kWindowFrameColour);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    void follow() {
        setGeometry(parentWidget()->rect());
        raise();
    }
};

}  // namespace

QWidget* windowFrameOf(QWidget* owner) {
    return owner ? owner->findChild<QWidget*>(QStringLiteral("Comet.WndFrame"), Qt::FindDirectChildrenOnly)
                 : nullptr;
}

WindowShadow* attachShadow(QWidget* owner, int colour, int size, int darkness) {
    if (!owner || !owner->isWindow()) return nullptr;
    if (!desktopComposites()) {
        if (!windowFrameOf(owner)) new WindowFrame(owner);
        return nullptr;
    }
    if (WindowShadow* existing = shadowOf(owner)) {
        existing->setLook(colour, size, darkness);
        return existing;
    }
    auto* shadow = new WindowShadow(owner, colour, size, darkness);
    shadow->place();
    return shadow;
}

namespace {

// The one-pixel frame, drawn by a see-through child laid over the whole control.
class EdgeFrame : public QWidget {
public:
    EdgeFrame(QWidget* control, int colour, int focusColour)
        : QWidget(control), m_control(control), m_colour(colour), m_focusColour(focusColour) {
        setObjectName(QStringLiteral("Border_hProc"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(control->rect());
        raise();
        show();
    }
    void setColours(int colour, int focusColour) {
        m_colour = colour;
        m_focusColour = focusColour;
        update();
    }
    int currentColour() const { return m_control->hasFocus() ? m_focusColour : m_colour; }
    void follow() {
        setGeometry(m_control->rect());
        raise();
        update();
        // A scroll area raises its scroll bars when it lays them out, after this runs: stay above them.
        QMetaObject::invokeMethod(this, &QWidget::raise, Qt::QueuedConnection);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // One device pixel on the outermost pixels, whatever the scale: a one-unit line at a fractional
        // scale would straddle pixels that the control's own viewport paints over.
        const qreal px = 1.0 / devicePixelRatioF();
        QPainter p(this);
        p.setPen(QPen(fromBgr(currentColour()), px));
        p.drawRect(QRectF(px / 2, px / 2, width() - px, height() - px));
    }

private:
    QWidget* m_control;
    int m_colour;
    int m_focusColour;
};

class EdgeWatcher : public QObject {
public:
    EdgeWatcher(QWidget* control, EdgeFrame* frame) : QObject(control), m_control(control), m_frame(frame) {
        control->installEventFilter(this);
        for (QObject* child : control->children()) watchChild(child);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // A part of the control raised over the frame (a scroll area lays out its scroll bars so, whenever it
        // lays them out): the frame goes back on top.
        if (watched != m_control) {
            if (e->type() == QEvent::ZOrderChange) m_frame->raise();
            return false;
        }
        if (e->type() == QEvent::ChildAdded) watchChild(static_cast<QChildEvent*>(e)->child());
        switch (e->type()) {
            case QEvent::FocusIn:
            case QEvent::FocusOut:
            case QEvent::Resize:
            case QEvent::ChildAdded:
            case QEvent::Show:
            case QEvent::LayoutRequest:
                m_frame->follow();
                break;
            default:
                break;
        }
        return false;
    }

private:
    void watchChild(QObject* child) {
        if (child != m_frame && child->isWidgetType()) child->installEventFilter(this);
    }

    QWidget* m_control;
    EdgeFrame* m_frame;
};

EdgeFrame* edgeOf(QWidget* control) {
    return dynamic_cast<EdgeFrame*>(
        control->findChild<QWidget*>(QStringLiteral("Border_hProc"), Qt::FindDirectChildrenOnly));
}

bool takesEdge(QWidget* w) {
    if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QPlainTextEdit*>(w) && !qobject_cast<QTextEdit*>(w) &&
        !qobject_cast<QAbstractItemView*>(w))
        return false;
    // Parts of compound controls (a drop-down's list, a spin box's edit) keep their owner's look.
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p)) return false;
    return true;
}

void border(QWidget* w, int colour, int focusColour) {
    if (EdgeFrame* existing = edgeOf(w)) {
        existing->setColours(colour, focusColour);
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        line->setFrame(false);
        line->setTextMargins(3, 0, 3, 0);
    } else if (auto* frame = qobject_cast<QFrame*>(w)) {
        frame->setFrameShape(QFrame::NoFrame);
        frame->setContentsMargins(1, 1, 1, 1);
    }
    new EdgeWatcher(w, new EdgeFrame(w, colour, focusColour));
}

}  // namespace

void attachEditBorders(QWidget* root, int colour, int focusColour) {
    if (!root) return;
    if (takesEdge(root)) border(root, colour, focusColour);
    for (QWidget* child : root->findChildren<QWidget*>()) {
        if (dynamic_cast<EdgeFrame*>(child)) continue;
        if (takesEdge(child)) border(child, colour, focusColour);
    }
}

int editBorderColour(QWidget* control) {
    EdgeFrame* frame = control ? edgeOf(control) : nullptr;
    return frame ? frame->currentColour() : -1;
}

}  // namespace tavrin::ui
