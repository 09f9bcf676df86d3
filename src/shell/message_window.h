#pragma once
// The program's message window: title, text in a colour, one button that closes it or ends the program.

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "ui/image_pack.h"
#include "ui/qt/widget_form.h"

namespace tavrin::shell {

struct MessageRequest {
    std::string title;
    std::string text;
    int colour = 0;           // 0x00BBGGRR; 0 or less: grey 0x808080
    bool endProgram = false;  // closing ends the process
};

class MessageWindow : public QDialog {
    Q_OBJECT
public:
    // `endProcess` is called instead of closing when the request asks to end the program. `pictures`
    // (the dialog pack) gives the buttons their pictures; without it they are drawn plainly.
    MessageWindow(MessageRequest request, std::function<void()> endProcess, QWidget* parent = nullptr,
                  const ui::pack::ImagePack* pictures = nullptr);
    ~MessageWindow() override;

    ui::WidgetForm& form() { return *m_form; }
    static int effectiveColour(int colour) { return colour > 0 ? colour : 0x808080; }

    // The closing step of both buttons and the close request.
    void closeMessage();

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    MessageRequest m_request;
    std::function<void()> m_endProcess;
    std::unique_ptr<ui::WidgetForm> m_form;
};

}  // namespace tavrin::shell
