/*
 * Builds the modal message dialog from a four-control layout table and fills it from the request.
 * Every way of closing it (both buttons, the window's close request and Escape) goes through
 * closeMessage. That method either hands control to the end-process callback or finishes the
 * dialog as accepted, so the end-the-program request cannot be skipped.
 */
#include "shell/message_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "ui/qt/image_button.h"
#include "ui/qt/look_style.h"
#include "ui/qt/shadow.h"
#include "ui/qt/window_drag.h"

namespace tavrin::shell {

using ui::Kind;

namespace {

constexpr QColor kWindowBorder{0x9f, 0xb3, 0xc8};

// White with a thin blue-grey edge; the title bold in the accent colour; a flat close mark that turns red
// under the mouse; the answer button a light strip along the bottom.
void setMessageLook(QWidget* window, ui::WidgetForm& f) {
    ui::paintBackground(window, Qt::white, kWindowBorder);
    ui::setTextColour(f.widget("标题内容"), ui::kAccentTextColour);
    ui::setFontSize(f.widget("标题内容"), 13, true);
    ui::setFontSize(f.widget("关闭"), 15);
    ui::setFlatButtonLook(f.as<QPushButton>("关闭"),
                          {{}, QColor(0xe0, 0x43, 0x43), {}, QColor(0x66, 0x66, 0x66), Qt::white, {}});
    ui::setFontSize(f.widget("确定"), 13, true);
    ui::setFlatButtonLook(f.as<QPushButton>("确定"), {QColor(0xee, 0xf3, 0xf9),
                                                      QColor(0xdd, 0xe8, 0xf5),
                                                      QColor(0xc9, 0xda, 0xef),
                                                      ui::kAccentTextColour,
                                                      {},
                                                      QColor(0xd3, 0xdb, 0xe6)});
}

}  // namespace

MessageWindow::MessageWindow(MessageRequest request, std::function<void()> endProcess, QWidget* parent,
                             const ui::pack::ImagePack* pictures)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_request(std::move(request)),
      m_endProcess(std::move(endProcess)) {
    setObjectName(QStringLiteral("messageWindow"));
    setModal(true);
    // The layout below fills this size exactly: the answer strip starts at y 122 and is 41 high,
    // ending on the bottom edge at 163. The close mark ends at x 372, 8 px from the right edge, as
    // it is from the top.
    setFixedSize(380, 163);
    m_form = std::make_unique<ui::WidgetForm>(this);
    m_form->build({
        {Kind::Label, "标题内容", "", 8, 14, 334, 24},
        {Kind::Label, "主体内容", "", 15, 43, 349, 64},
        {Kind::Button, "关闭", "", 352, 8, 20, 20, "×"},
        {Kind::Button, "确定", "", 0, 122, 380, 41, "确 定"},
    });
    setWindowTitle(ui::qs(m_request.title));
    m_form->setText("标题内容", m_request.title);
    m_form->setText("主体内容", m_request.text);
    // A colour of 0 or less becomes grey 0x808080 before it reaches the label.
    m_form->setTextColor("主体内容", effectiveColour(m_request.colour));
    auto* body = m_form->as<QLabel>("主体内容");
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The close mark takes no focus, so Tab and the first focus stay on the answer button, which
    // setDefault also makes the target of Enter.
    m_form->widget("关闭")->setFocusPolicy(Qt::NoFocus);
    m_form->onClicked("关闭", [this] { closeMessage(); });
    m_form->onClicked("确定", [this] { closeMessage(); });
    m_form->as<QPushButton>("确定")->setDefault(true);
    m_form->setFocus("确定");
    setMessageLook(this, *m_form);
    ui::attachShadow(this, 0, 3, 30);
    ui::dragWindowBy(this);
    // Pictures go on the buttons only when a non-empty pack is given; otherwise the flat look set
    // above is all they have.
    if (pictures && !pictures->empty()) {
        ui::setButtonImages(m_form->as<QPushButton>("确定"), pictures->getImage("xxkz"),
                            pictures->getImage("xxkr"), pictures->getImage("xxka"));
        ui::setButtonImages(m_form->as<QPushButton>("关闭"), pictures->getImage("close_normal"),
                            pictures->getImage("close_hover"), pictures->getImage("close_active"));
    }
}

MessageWindow::~MessageWindow() = default;

void MessageWindow::closeMessage() {
    // To end the program, the dialog is not finished here: the callback takes over and the window
    // stays open. With no callback, an end-the-program request falls back to an ordinary accepted
    // close.
    if (m_request.endProgram && m_endProcess) {
        m_endProcess();
        return;
    }
    done(QDialog::Accepted);
}

void MessageWindow::closeEvent(QCloseEvent* e) {
    // The close request is refused and sent through closeMessage, so a close from the window
    // manager keeps the end-the-program mode too.
    e->ignore();
    closeMessage();
}

void MessageWindow::keyPressEvent(QKeyEvent* e) {
    // Escape is a close request like the others; it must not skip the end-the-program mode.
    if (e->key() == Qt::Key_Escape) {
        closeMessage();
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace tavrin::shell
