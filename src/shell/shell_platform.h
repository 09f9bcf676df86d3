#pragma once
// The desktop services of the window program: the Qt ones, with messages in the program's message window.

#include "shell/qt/packs.h"
#include "ui/colour.h"
#include "ui/qt_platform.h"

namespace tavrin::shell {

class ShellPlatform : public ui::QtPlatform {
public:
    // From any thread: the window opens on the event thread and the caller waits until it closes.
    void showMessage(const std::string& title, const std::string& text, int colour,
                     ui::OnClose onClose) override;

    // The dialog pack, loading on its own thread from the first call of startLoading (at program start).
    DialogPack& dialogPack() { return m_dialogPack; }

private:
    DialogPack m_dialogPack;
};

}  // namespace tavrin::shell
