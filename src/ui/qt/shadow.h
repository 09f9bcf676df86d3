#pragma once
// A soft rim of S rings around a frameless top-level window, drawn by a see-through window that follows
// its owner; and flat one-pixel frames on edit boxes, list boxes, tree and list views.

#include <QImage>
#include <QWidget>

namespace tavrin::ui {

// The rim for a window of `ownerSize`: an image S pixels larger on every side, ring i (1 = outermost)
// in `colour` (0x00BBGGRR) at alpha step * i, corners rounded with radius 4; the owner's area stays clear.
QImage shadowImage(QSize ownerSize, int colour, int size, int darkness);

class WindowShadow : public QWidget {
    Q_OBJECT
public:
    WindowShadow(QWidget* owner, int colour, int size, int darkness);
    void setLook(int colour, int size, int darkness);
    // Follows the owner: hidden while it is hidden, maximised or minimised.
    void place();
    const QImage& image() const { return m_image; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QWidget* m_owner;
    int m_colour;
    int m_size;
    int m_darkness;
    QImage m_image;
};

// Gives `owner` its shadow (once; a second call changes the look). Returns the shadow window. Without a
// compositor no shadow window is made: the owner gets a one-pixel frame instead and nullptr is returned.
WindowShadow* attachShadow(QWidget* owner, int colour = 0, int size = 3, int darkness = 50);
WindowShadow* shadowOf(QWidget* owner);
// The frame that stands in for the shadow, or nullptr.
QWidget* windowFrameOf(QWidget* owner);
inline constexpr QColor kWindowFrameColour{0x6b, 0x77, 0x85};

inline constexpr int kBorderColour = 0xB6B0AE;       // RGB 174, 176, 182
inline constexpr int kBorderFocusColour = 0xE59D56;  // RGB 86, 157, 229

// Frames every edit box, list box, tree and list view inside `root` that exists now.
void attachEditBorders(QWidget* root, int colour = kBorderColour, int focusColour = kBorderFocusColour);
// The colour the frame of `control` shows now; -1 when it has none.
int editBorderColour(QWidget* control);

}  // namespace tavrin::ui
