#include "shell/shell_platform.h"

#include "shell/message_window.h"

namespace tavrin::shell {

void ShellPlatform::showMessage(const std::string& title, const std::string& text, int colour,
                                bool endProgram) {
    runOnEventThread(
        [&] {
            MessageWindow window(
                {title, text, colour, endProgram}, [this] { endProcess(0); }, owner(), &m_dialogPack.get());
            window.exec();
        },
        true);
}

}  // namespace tavrin::shell
