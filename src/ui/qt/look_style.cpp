/*
 * A proxy of Fusion that changes group box frames and titles, check and radio caption spacing, and
 * the base colour of plain text edits, each only for widgets marked through dynamic properties.
 * setPanelLook marks a window, and hasPanelLook walks up a widget's parents to find that mark, so
 * everything inside a marked window and its child windows takes the look. The other setters mark
 * single widgets or change their palette or font. paintBackground and setFlatButtonLook install
 * event filters owned by the widget they paint, so they are deleted along with it.
 */
#include "ui/qt/look_style.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyleFactory>
#include <QStyleOptionGroupBox>
#include <tuple>

namespace tavrin::ui {

namespace {

const char* const kPanelLookProperty = "tavrinPanelLook";
const char* const kCompactProperty = "tavrinCompact";
const char* const kTitleColourProperty = "tavrinTitleColour";

// Frame of a titled panel: this far below the panel's top, the title's middle on it.
constexpr int kPanelFrameTop = 7;
constexpr int kPanelTitleLeft = 8;
constexpr int kPanelTitlePadding = 3;
// The title's room is this much wider than its text, which sits in the middle of it.
constexpr int kPanelTitleExtra = 3;
constexpr int kPanelRadius = 3;
constexpr int kCompactSpacing = 2;
constexpr QColor kTextBoxBase{0xfc, 0xfd, 0xff};

// Whether `w` lies inside a window marked with setPanelLook (child windows inherit the mark, as the look of
// a window's controls is the look of the windows it opens).
bool hasPanelLook(const QWidget* w) {
    for (; w; w = w->parentWidget())
        if (w->property(kPanelLookProperty).toBool()) return true;
    return false;
}

QRect panelTitleRect(const QStyleOptionGroupBox& box) {
    if (box.text.isEmpty()) return {};
    // Example: a text 40 px wide gives 40 + 3 + 2 × 3 = 49 px, starting 8 px in from the box's
    // left edge and as tall as a line of the font.
    const int width = box.fontMetrics.horizontalAdvance(box.text) + kPanelTitleExtra + 2 * kPanelTitlePadding;
    return QRect(box.rect.left() + kPanelTitleLeft, box.rect.top(), width, box.fontMetrics.height());
}

// A one-pixel frame with rounded corners: straight edges between the corners, each corner two eighths of a
// circle through the middle of its pixels.
void drawPanelFrame(QPainter* p, const QRect& frame) {
    const QRectF r(frame);
    const qreal radius = kPanelRadius;
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(kPanelBorderColour);
    // QRectF's bottom and right are one past the last pixel, so subtracting 1 places these edges
    // on the last pixel row and column. Each straight edge stops `radius` short of the corners.
    p->drawRect(QRectF(r.left() + radius, r.bottom() - 1, r.width() - 2 * radius, 1));
    p->drawRect(QRectF(r.right() - 1, r.top() + radius, 1, r.height() - 2 * radius));
    p->drawRect(QRectF(r.left(), r.top() + radius, 1, r.height() - 2 * radius));
    p->drawRect(QRectF(r.left() + radius, r.top(), r.width() - 2 * radius, 1));
    QPen pen(kPanelBorderColour, 1, Qt::SolidLine, Qt::SquareCap);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    // With radius 3, each corner arc spans a 5 px box whose corner sits at the pixel middle
    // (+0.5). For a frame 100 px wide starting at x = 0, the right arcs' box starts at x = 94.5.
    const qreal d = 2 * radius - 1;
    const qreal left = r.left() + 0.5, top = r.top() + 0.5;
    const qreal right = r.left() + r.width() - 2 * radius + 0.5,
                bottom = r.top() + r.height() - 2 * radius + 0.5;
    // Each corner as its two edges draw it: top left, top right, bottom left, bottom right.
    for (const auto& [x, y, first, second] :
         {std::tuple{left, top, 90, 180}, std::tuple{right, top, 0, 90}, std::tuple{left, bottom, 180, 270},
          std::tuple{right, bottom, 270, 360}}) {
        // Arc angles are in sixteenths of a degree. Each corner is drawn as two 45° arcs: the
        // first half next to one edge, the rest up to `second`.
        p->drawArc(QRectF(x, y, d, d), first * 16, 45 * 16);
        p->drawArc(QRectF(x, y, d, d), (first + 45) * 16, (second - first - 45) * 16);
    }
}

}  // namespace

LookStyle::LookStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QRect LookStyle::subControlRect(ComplexControl cc, const QStyleOptionComplex* opt, SubControl sc,
                                const QWidget* w) const {
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(opt);
    // Panels outside a marked window, and any call that is not for a group box, keep Fusion's
    // geometry.
    if (cc != CC_GroupBox || !box || !hasPanelLook(w)) return QProxyStyle::subControlRect(cc, opt, sc, w);
    switch (sc) {
        case SC_GroupBoxFrame:
            return box->rect.adjusted(0, kPanelFrameTop, 0, 0);
        case SC_GroupBoxContents:
            // Contents sit inside the frame's one-pixel line on every side, starting one pixel
            // below its top line.
            return box->rect.adjusted(1, kPanelFrameTop + 1, -1, -1);
        case SC_GroupBoxLabel:
            return panelTitleRect(*box);
        default:
            return QProxyStyle::subControlRect(cc, opt, sc, w);
    }
}

void LookStyle::drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p,
                                   const QWidget* w) const {
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(opt);
    if (cc != CC_GroupBox || !box || !hasPanelLook(w)) {
        QProxyStyle::drawComplexControl(cc, opt, p, w);
        return;
    }
    const QRect title = subControlRect(cc, opt, SC_GroupBoxLabel, w);
    if (box->subControls & SC_GroupBoxFrame) {
        // The frame runs behind the title but is not drawn there.
        p->save();
        // Cutting the title's rect out of the clip leaves a gap in the frame line under the title.
        // With no title the rect is empty, and the whole frame is drawn.
        p->setClipRegion(QRegion(box->rect) - title);
        drawPanelFrame(p, subControlRect(cc, opt, SC_GroupBoxFrame, w));
        p->restore();
    }
    if ((box->subControls & SC_GroupBoxLabel) && !box->text.isEmpty()) {
        p->save();
        // An unset property yields an invalid colour, which falls back to the accent colour, as
        // does a null widget.
        const QColor colour = w ? w->property(kTitleColourProperty).value<QColor>() : QColor();
        p->setPen(colour.isValid() ? colour : kAccentTextColour);
        // Centred up and down as well: the text is a fraction of a pixel taller than its whole-pixel room,
        // and on a scaled screen that fraction shows.
        int flags = Qt::TextShowMnemonic | Qt::AlignHCenter | Qt::AlignVCenter | int(box->textAlignment);
        // Shortcut underlines are hidden unless the style hint asks for them.
        if (!styleHint(SH_UnderlineShortcut, opt, w)) flags |= Qt::TextHideMnemonic;
        // Removing the padding on both sides keeps the text centred in the title's room, clear of
        // the frame line's ends.
        drawItemText(p, title.adjusted(kPanelTitlePadding, 0, -kPanelTitlePadding, 0), flags, box->palette,
                     box->state & State_Enabled, box->text, QPalette::NoRole);
        p->restore();
    }
}

int LookStyle::pixelMetric(PixelMetric metric, const QStyleOption* opt, const QWidget* w) const {
    // Compact spacing applies only to widgets marked by setCompactCaption; all other metrics come
    // from Fusion.
    if ((metric == PM_CheckBoxLabelSpacing || metric == PM_RadioButtonLabelSpacing) && w &&
        w->property(kCompactProperty).toBool())
        return kCompactSpacing;
    return QProxyStyle::pixelMetric(metric, opt, w);
}

void LookStyle::polish(QWidget* w) {
    QProxyStyle::polish(w);
    // The base colour is set only when a widget is polished, so a mark added after polishing does
    // not reach text boxes that are already polished.
    if (qobject_cast<QPlainTextEdit*>(w) && hasPanelLook(w)) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::Base, kTextBoxBase);
        w->setPalette(palette);
    }
}

void setPanelLook(QWidget* root) {
    root->setProperty(kPanelLookProperty, true);
}

void setPanelTitleColour(QWidget* panel, const QColor& colour) {
    panel->setProperty(kTitleColourProperty, colour);
    // Repaints so that the new title colour shows at once.
    panel->update();
}

void setCompactCaption(QWidget* button) {
    button->setProperty(kCompactProperty, true);
}

void setFontSize(QWidget* w, int pixelSize, bool bold) {
    QFont font = w->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    w->setFont(font);
}

namespace {

// Paints a brush, a border and a top line under the control's own drawing, as set up by
// paintBackground.
class BackgroundPainter : public QObject {
public:
    BackgroundPainter(QWidget* control, QBrush brush, QColor border, QColor topLine)
        : QObject(control), m_brush(std::move(brush)), m_border(border), m_topLine(topLine) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            auto* control = static_cast<QWidget*>(watched);
            QPainter p(control);
            const QRect r = control->rect();
            p.fillRect(r, m_brush);
            if (m_border.isValid()) {
                // Filled, not stroked: a pen centred on the edge loses its outer half on a scaled screen.
                p.fillRect(QRect(0, 0, r.width(), 1), m_border);
                p.fillRect(QRect(0, r.height() - 1, r.width(), 1), m_border);
                p.fillRect(QRect(0, 0, 1, r.height()), m_border);
                p.fillRect(QRect(r.width() - 1, 0, 1, r.height()), m_border);
            }
            // Drawn after the border, so the top line covers the border's top row.
            if (m_topLine.isValid()) p.fillRect(QRect(0, 0, r.width(), 1), m_topLine);
        }
        // Returning false lets the control paint after this, over the background.
        return false;
    }

private:
    QBrush m_brush;
    QColor m_border;
    QColor m_topLine;
};

// Paints a flat button from its FlatButtonLook, with colours chosen by hover and pressed state,
// and takes the button's place in painting.
class FlatButtonPainter : public QObject {
public:
    FlatButtonPainter(QAbstractButton* button, const FlatButtonLook& look) : QObject(button), m_look(look) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        auto* button = static_cast<QAbstractButton*>(watched);
        switch (e->type()) {
            case QEvent::Enter:
            case QEvent::Leave:
                // The colours depend on underMouse, so entering or leaving must trigger a repaint.
                button->update();
                return false;
            case QEvent::Paint:
                break;
            default:
                return false;
        }
        const bool hover = button->isEnabled() && button->underMouse();
        const bool pressed = button->isDown();
        QColor background = m_look.background;
        if (hover && m_look.hoverBackground.isValid()) background = m_look.hoverBackground;
        // Example: with no pressed colour but a hover colour set, a pressed button keeps the hover
        // colour. With neither set, it keeps the plain background.
        if (pressed) {
            if (m_look.pressedBackground.isValid())
                background = m_look.pressedBackground;
            else if (m_look.hoverBackground.isValid())
                background = m_look.hoverBackground;
        }
        const QColor text = (hover || pressed) && m_look.hoverText.isValid() ? m_look.hoverText : m_look.text;
        QPainter p(button);
        const QRect r = button->rect();
        if (background.isValid()) p.fillRect(r, background);
        if (m_look.topLine.isValid()) p.fillRect(QRect(0, 0, r.width(), 1), m_look.topLine);
        p.setFont(button->font());
        p.setPen(button->isEnabled() ? text
                                     : button->palette().color(QPalette::Disabled, QPalette::ButtonText));
        p.drawText(r, Qt::AlignCenter | Qt::TextShowMnemonic, button->text());
        // Consuming Paint keeps the button's own painting from drawing over this one.
        return true;
    }

private:
    FlatButtonLook m_look;
};

}  // namespace

void paintBackground(QWidget* control, const QBrush& brush, QColor border, QColor topLine) {
    control->installEventFilter(new BackgroundPainter(control, brush, border, topLine));
}

void setFlatButtonLook(QAbstractButton* button, const FlatButtonLook& look) {
    button->setAttribute(Qt::WA_Hover);
    // Filters installed later see events first, so an ImageButton added after this painter takes
    // Paint before it does.
    button->installEventFilter(new FlatButtonPainter(button, look));
}

void setTextColour(QWidget* w, const QColor& colour) {
    QPalette palette = w->palette();
    // All three roles are set because labels, text boxes and buttons draw their text in different
    // ones.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, colour);
    w->setPalette(palette);
}

}  // namespace tavrin::ui
