#pragma once
// The desktop as tavrin-cli stands in for it: no person to answer, no clipboard, no windows.

#include <optional>
#include <ostream>

#include "cli/command.h"
#include "cli/verb.h"
#include "ui/platform.h"

namespace tavrin::cli {

// Messages go to stderr. A question (a Yes/No message box) is answered by the verb's rule
// (VerbSpec::questions) and both the question and the answer taken are printed to stderr, so a script's log
// shows what was decided. The clipboard is left alone; opening an address, a file or a program and the file
// dialogs are refused with a word on stderr (a dialog counts as cancelled). Work for the event thread runs at
// once.
class CliPlatform final : public ui::Platform {
public:
    CliPlatform(std::ostream& err, const VerbSpec& verb, const ParsedArgs& given);

    void setClipboardText(const std::string&) override {}
    void showMessage(const std::string& title, const std::string& text, int colour,
                     ui::OnClose onClose) override;
    ui::MessageAnswer systemMessageBox(const std::string& caption, const std::string& text,
                                       ui::MessageIcon icon, ui::MessageButtons buttons) override;
    bool openUrl(const std::string& url) override;
    bool openFile(const std::filesystem::path& file) override;
    bool startProgram(const std::filesystem::path& program, const std::vector<std::string>& args) override;
    void endProcess(int exitCode) override { m_endedWith = exitCode; }
    std::vector<std::filesystem::path> openFilesDialog(const std::string& title, const std::filesystem::path&,
                                                       const std::vector<ui::FileFilter>&) override;
    std::filesystem::path saveFileDialog(const std::string& title, const std::filesystem::path&,
                                         const std::vector<ui::FileFilter>&) override;
    std::filesystem::path folderDialog(const std::string& title) override;
    void setWaitCursor(bool) override {}
    void runOnEventThread(std::function<void()> work, ui::Wait) override { work(); }

    // The status a page asked to end the program with, if it did.
    std::optional<int> endedWith() const { return m_endedWith; }

private:
    void refuse(const std::string& what, const std::string& which);

    std::ostream& m_err;
    std::string m_prefix;
    bool m_yes;
    std::string m_rule;  // how the answer was chosen, for the log
    std::optional<int> m_endedWith;
};

}  // namespace tavrin::cli
