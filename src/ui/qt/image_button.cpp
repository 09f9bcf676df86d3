/*
 * Draws a button as one of four pictures chosen by its draw state, in place of its own painting,
 * while the button still handles its own clicks. An ImageButton is a child object of its button
 * and watches the button's events: mouse, key, focus and enabled changes move it between Normal,
 * Hot, Pressed and Disabled, and each change triggers a repaint. Paint events draw the picture for
 * the current state, decoded the first time it is needed, falling back to the normal picture.
 * setButtonImages creates the object only once per button, which imageButtonOf finds again by its
 * object name, then replaces the pictures.
 */
#include "ui/qt/image_button.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "ui/qt/pictures.h"

namespace tavrin::ui {

ImageButton::ImageButton(QAbstractButton* button) : QObject(button), m_button(button) {
    // imageButtonOf searches for exactly this name among the button's direct children, so the two
    // strings must stay equal.
    setObjectName(QStringLiteral("PngControl"));
    // Hover must be seen without a pressed button, so that a click's normal look ends on the next move.
    button->setMouseTracking(true);
    button->setAttribute(Qt::WA_NoSystemBackground);
    button->setAutoFillBackground(false);
    // A button disabled before this point sends no EnabledChange later, so the starting state is
    // taken from it here.
    if (!button->isEnabled()) m_state = DrawState::Disabled;
    button->installEventFilter(this);
}

void ImageButton::setPictures(std::array<std::string, 4> pictures) {
    // Each state goes back to undecoded bytes, which drops any earlier decoded pixmap; the repaint
    // then decodes the pictures it needs.
    for (std::size_t i = 0; i < pictures.size(); ++i) m_pictures[i] = {std::move(pictures[i]), {}, false};
    m_button->update();
}

const QPixmap& ImageButton::decoded(DrawState state) const {
    Picture& picture = m_pictures[static_cast<std::size_t>(state)];
    // `done` is set even when decoding fails, so bad or empty bytes are tried once and the state
    // then stays null; the bytes are freed either way.
    if (!picture.done) {
        picture.decoded = decodePicture(picture.bytes);
        picture.done = true;
        picture.bytes = {};
    }
    return picture.decoded;
}

const QPixmap& ImageButton::pictureFor(DrawState state) const {
    const QPixmap& own = decoded(state);
    // Hot with no picture of its own draws the normal one; when the normal one is null too, the
    // result is null and paint draws nothing.
    return own.isNull() ? decoded(DrawState::Normal) : own;
}

void ImageButton::setState(DrawState state) {
    m_state = state;
    // The state is also exposed on the button as a dynamic property, as its integer value 0 to 3.
    m_button->setProperty("Comet_DrawState", static_cast<int>(state));
    m_button->update();
}

bool ImageButton::eventFilter(QObject* watched, QEvent* e) {
    if (watched != m_button) return false;
    switch (e->type()) {
        case QEvent::Paint: {
            QPainter p(m_button);
            const QPixmap& picture = pictureFor(m_state);
            if (!picture.isNull()) p.drawPixmap(0, 0, picture);  // own size, not scaled
            if (m_button->hasFocus() && m_button->focusPolicy() != Qt::NoFocus) {
                // Keyboard focus shows as a light frame over the picture.
                p.setPen(QPen(kFocusFrameColour, 1, Qt::DotLine));
                p.drawRect(m_button->rect().adjusted(1, 1, -2, -2));
            }
            // Consuming Paint keeps the button's own painting from drawing over the picture.
            return true;
        }
        case QEvent::Enter:
        case QEvent::MouseMove:
            // The Hot and Pressed checks avoid a repaint on every move. A move with a mouse button
            // held, such as a drag that started elsewhere, leaves the look as it is.
            if (m_button->isEnabled() && m_state != DrawState::Hot && m_state != DrawState::Pressed &&
                !static_cast<QSinglePointEvent*>(e)->buttons())
                setState(DrawState::Hot);
            break;
        case QEvent::Leave:
            // Leaving also ends a Pressed look while the button is still held down.
            if (m_button->isEnabled()) setState(DrawState::Normal);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (m_button->isEnabled() && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
                setState(DrawState::Pressed);
            break;
        case QEvent::MouseButtonRelease:
            // The click ends in the normal look; the next mouse move makes the button hot again.
            if (m_button->isEnabled() && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
                setState(DrawState::Normal);
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            // Space and Enter press the button as the mouse does, with the same look.
            auto* key = static_cast<QKeyEvent*>(e);
            const bool space = key->key() == Qt::Key_Space;
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            // Only bare Space, Return or Enter count; for example, Ctrl+Enter passes through
            // untouched.
            if ((!space && !enter) || key->modifiers() != Qt::NoModifier || !m_button->isEnabled()) break;
            if (e->type() == QEvent::KeyPress) {
                if (!key->isAutoRepeat()) setState(DrawState::Pressed);
                break;
            }
            if (key->isAutoRepeat()) break;
            // After a key press the focused button goes Hot, not Normal, so it looks the same as
            // after a mouse click followed by a move.
            setState(m_button->hasFocus() ? DrawState::Hot : DrawState::Normal);
            // Space clicks on release by itself; Enter only on dialogs' default buttons.
            auto* push = qobject_cast<QPushButton*>(m_button);
            // Consuming the release means the button sees no second click from it; Enter on a
            // default button is left to the dialog.
            if (enter && !(push && (push->autoDefault() || push->isDefault()))) {
                m_button->click();
                return true;
            }
            break;
        }
        case QEvent::FocusIn:
            // Focus does not change the picture except to end a Pressed look; the update adds or
            // removes the focus frame drawn in Paint.
            if (m_state == DrawState::Pressed) setState(DrawState::Hot);
            m_button->update();
            break;
        case QEvent::FocusOut:
            if (m_state == DrawState::Hot) setState(DrawState::Normal);
            m_button->update();
            break;
        case QEvent::EnabledChange:
            // Any change of enabled state resets the look, so a button enabled again starts at
            // Normal, even if it is under the mouse.
            setState(m_button->isEnabled() ? DrawState::Normal : DrawState::Disabled);
            break;
        default:
            break;
    }
    return false;
}

ImageButton* imageButtonOf(QAbstractButton* button) {
    return button ? button->findChild<ImageButton*>(QStringLiteral("PngControl"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

ImageButton* setButtonImages(QAbstractButton* button, const std::string& normal, const std::string& hot,
                             const std::string& pressed, const std::string& disabled) {
    if (!button) return nullptr;
    ImageButton* image = imageButtonOf(button);
    if (!image) image = new ImageButton(button);
    image->setPictures({normal, hot, pressed, disabled});
    return image;
}

}  // namespace tavrin::ui
