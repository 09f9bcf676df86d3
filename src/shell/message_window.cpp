#include "shell/message_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "ui/qt/image_button.h"
#include "ui/qt/shadow.h"
#include "ui/qt/window_drag.h"

namespace tavrin::shell {

using ui::Kind;

namespace {

const char* const kStyle = R"(
#messageWindow { background: white; border: 1px solid #9fb3c8; }
#标题内容 { color: #1a5fb4; font-weight: bold; font-size: 13px; }
QPushButton#关闭 { border: none; background: transparent; color: #666; font-size: 15px; }
QPushButton#关闭:hover { background: #e04343; color: white; }
QPushButton#确定 { border: none; border-top: 1px solid #d3dbe6; background: #eef3f9; color: #1a5fb4;
                   font-size: 13px; font-weight: bold; }
QPushButton#确定:hover { background: #dde8f5; }
QPushButton#确定:pressed { background: #c9daef; }
)";

}  // namespace

MessageWindow::MessageWindow(MessageRequest request, std::function<void()> endProcess, QWidget* parent,
                             const ui::pack::ImagePack* pictures)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_request(std::move(request)),
      m_endProcess(std::move(endProcess)) {
    setObjectName(QStringLiteral("messageWindow"));
    setModal(true);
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
    m_form->setTextColor("主体内容", effectiveColour(m_request.colour));
    auto* body = m_form->as<QLabel>("主体内容");
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_form->widget("关闭")->setFocusPolicy(Qt::NoFocus);
    m_form->onClicked("关闭", [this] { closeMessage(); });
    m_form->onClicked("确定", [this] { closeMessage(); });
    m_form->as<QPushButton>("确定")->setDefault(true);
    m_form->setFocus("确定");
    setStyleSheet(QString::fromUtf8(kStyle));
    ui::attachShadow(this, 0, 3, 30);
    ui::dragWindowBy(this);
    if (pictures && !pictures->empty()) {
        ui::setButtonImages(m_form->as<QPushButton>("确定"), pictures->getImage("xxkz"),
                            pictures->getImage("xxkr"), pictures->getImage("xxka"));
        ui::setButtonImages(m_form->as<QPushButton>("关闭"), pictures->getImage("close_normal"),
                            pictures->getImage("close_hover"), pictures->getImage("close_active"));
    }
}

MessageWindow::~MessageWindow() = default;

void MessageWindow::closeMessage() {
    if (m_request.endProgram && m_endProcess) {
        m_endProcess();
        return;
    }
    done(QDialog::Accepted);
}

void MessageWindow::closeEvent(QCloseEvent* e) {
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
