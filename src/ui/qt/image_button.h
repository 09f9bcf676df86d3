#pragma once
// Buttons drawn as pictures with alpha over whatever lies behind them, one picture per draw state.
// Clicks still reach the button's own handlers.

#include <QColor>
#include <QObject>
#include <QPixmap>
#include <array>
#include <string>

class QAbstractButton;

namespace tavrin::ui {

inline constexpr QColor kFocusFrameColour{255, 236, 190};

enum class DrawState { Normal = 0, Hot = 1, Pressed = 2, Disabled = 3 };

class ImageButton : public QObject {
    Q_OBJECT
public:
    explicit ImageButton(QAbstractButton* button);

    // Picture file bytes per state, decoded when the state is first drawn: most buttons are never hovered
    // or pressed, and the start draws only the normal pictures.
    void setPictures(std::array<std::string, 4> pictures);
    DrawState state() const { return m_state; }
    // The picture drawn in `state`: its own, else the normal one (may be null: nothing is drawn).
    const QPixmap& pictureFor(DrawState state) const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void setState(DrawState state);

    struct Picture {
        std::string bytes;
        QPixmap decoded;
        bool done = false;
    };
    const QPixmap& decoded(DrawState state) const;

    QAbstractButton* m_button;
    mutable std::array<Picture, 4> m_pictures;
    DrawState m_state = DrawState::Normal;
};

// Makes `button` an image button (once) and replaces its four pictures, given as picture file bytes;
// empty or undecodable bytes leave that state without a picture of its own.
ImageButton* setButtonImages(QAbstractButton* button, const std::string& normal, const std::string& hot,
                             const std::string& pressed, const std::string& disabled = {});

// The image button behaviour of `button`, or nullptr when it has none.
ImageButton* imageButtonOf(QAbstractButton* button);

}  // namespace tavrin::ui
