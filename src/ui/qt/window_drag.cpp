/*
 * An event filter on the handle turns a left-button press into a move of the handle's window. It
 * first asks the platform for a system move. When the platform refuses, the filter tracks the drag
 * itself from the press offset until the button is released.
 */
#include "ui/qt/window_drag.h"

#include <QMouseEvent>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace tavrin::ui {

namespace {

class WindowDrag : public QObject {
public:
    explicit WindowDrag(QWidget* handle) : QObject(handle), m_handle(handle) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != m_handle) return false;
        QWidget* window = m_handle->window();
        switch (e->type()) {
            case QEvent::MouseButtonPress: {
                auto* me = static_cast<QMouseEvent*>(e);
                if (me->button() != Qt::LeftButton) break;
                // When the platform takes over the move, the press is consumed and no manual
                // tracking starts.
                if (window->windowHandle() && window->windowHandle()->startSystemMove()) return true;
                m_dragging = true;
                // This is the cursor's offset from the frame's top-left corner. A press at (500,
                // 300) with the frame at (400, 250) gives (100, 50), and a later move to (520,
                // 310) puts the frame at (420, 260).
                m_offset = me->globalPosition().toPoint() - window->frameGeometry().topLeft();
                break;
            }
            case QEvent::MouseMove: {
                auto* me = static_cast<QMouseEvent*>(e);
                if (m_dragging && (me->buttons() & Qt::LeftButton))
                    window->move(me->globalPosition().toPoint() - m_offset);
                break;
            }
            case QEvent::MouseButtonRelease:
                m_dragging = false;
                break;
            default:
                break;
        }
        return false;
    }

private:
    QWidget* m_handle;
    QPoint m_offset;
    bool m_dragging = false;
};

}  // namespace

void dragWindowBy(QWidget* handle) {
    // A second helper would move the window twice per step.
    if (handle->property("tavrinWindowDrag").toBool()) return;
    handle->setProperty("tavrinWindowDrag", true);
    handle->installEventFilter(new WindowDrag(handle));
}

}  // namespace tavrin::ui
