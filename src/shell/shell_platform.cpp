/*
 * Shows a message in the program's MessageWindow, run modally on the event thread while the caller
 * waits. It passes whether closing the window should end the program, together with a callback
 * that ends the process with code 0.
 */
#include "shell/shell_platform.h"

#include "shell/message_window.h"

namespace tavrin::shell {

void ShellPlatform::showMessage(const std::string& title, const std::string& text, int colour,
                                ui::OnClose onClose) {
    runOnEventThread(
        [&] {
            MessageWindow window(
                {title, text, colour, onClose == ui::OnClose::EndProgram}, [this] { endProcess(0); }, owner(),
                &m_dialogPack.get());
            window.exec();
        },
        ui::Wait::UntilDone);
}

}  // namespace tavrin::shell
