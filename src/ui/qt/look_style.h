#pragma once
// The program's style: Fusion, with the house's titled panels and compact captions drawn by the style itself
// rather than by style sheets, whose engine costs megabytes of heap and time at start.

#include <QBrush>
#include <QColor>
#include <QProxyStyle>

class QAbstractButton;

namespace tavrin::ui {

inline constexpr QColor kPanelBorderColour{0xc9, 0xd3, 0xdf};
inline constexpr QColor kAccentTextColour{0x1a, 0x5f, 0xb4};
inline constexpr QColor kGreyTextColour{0x77, 0x77, 0x77};

// Titled panels (group boxes) inside a window marked with `setPanelLook` get a thin rounded frame starting
// 7 px down and the title in the accent colour on the frame, 8 px in; elsewhere Fusion draws them. Check
// boxes and radio buttons marked compact keep 2 px between indicator and caption.
class LookStyle : public QProxyStyle {
    Q_OBJECT
public:
    LookStyle();

    void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p,
                            const QWidget* w = nullptr) const override;
    QRect subControlRect(ComplexControl cc, const QStyleOptionComplex* opt, SubControl sc,
                         const QWidget* w = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* opt = nullptr,
                    const QWidget* w = nullptr) const override;
    void polish(QWidget* w) override;
    using QProxyStyle::polish;
};

// Marks `root` so that the panels and multi-line text boxes inside it, in child windows too, take the house
// look; call before its controls are shown.
void setPanelLook(QWidget* root);
// The title colour of a panel inside a window with the house look; an invalid colour gives the accent colour.
void setPanelTitleColour(QWidget* panel, const QColor& colour);
// Marks a check box or radio button as compact (2 px between indicator and caption).
void setCompactCaption(QWidget* button);
// Sets the text colour of a label or button (every role text is drawn in).
void setTextColour(QWidget* w, const QColor& colour);
// Sets the pixel size of a control's font, and bold or not.
void setFontSize(QWidget* w, int pixelSize, bool bold = false);

// Paints `control`'s background before it draws itself: `brush` over the whole control, then a one-pixel
// `border` around it and a one-pixel `topLine` along its top, each when valid. Unlike a palette, this does
// not pass on to the controls inside.
void paintBackground(QWidget* control, const QBrush& brush, QColor border = {}, QColor topLine = {});

// A flat push button: a colour per state, a line along its top, its caption centred. Set before picture
// buttons, whose pictures are then drawn instead.
struct FlatButtonLook {
    QColor background;         // invalid: see-through
    QColor hoverBackground;    // invalid: as background
    QColor pressedBackground;  // invalid: as hoverBackground
    QColor text;
    QColor hoverText;  // invalid: as text
    QColor topLine;    // invalid: none
};
void setFlatButtonLook(QAbstractButton* button, const FlatButtonLook& look);

}  // namespace tavrin::ui
