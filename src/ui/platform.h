#pragma once
// Services of the desktop that pages and windows use, behind one interface so that tests and the
// command line can stand in for the desktop.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tavrin::ui {

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };
// What closing the program's message window does.
enum class OnClose { Return, EndProgram };
// Whether runOnEventThread returns at once or once the work has run.
enum class Wait { No, UntilDone };

struct FileFilter {
    std::string label;     // e.g. "网页文件"
    std::string patterns;  // e.g. "*.htm;*.html"
};

class Platform {
public:
    virtual ~Platform() = default;

    // Plain text on the clipboard. Failures are silent.
    virtual void setClipboardText(const std::string& text) = 0;

    // The program's message window: modal, returns when closed. colour is 0x00BBGGRR, <= 0 default.
    virtual void showMessage(const std::string& title, const std::string& text, int colour = 0,
                             OnClose onClose = OnClose::Return) = 0;

    // The system message box.
    virtual MessageAnswer systemMessageBox(const std::string& caption, const std::string& text,
                                           MessageIcon icon, MessageButtons buttons) = 0;

    virtual bool openUrl(const std::string& url) = 0;
    virtual bool openFile(const std::filesystem::path& file) = 0;
    virtual bool startProgram(const std::filesystem::path& program, const std::vector<std::string>& args) = 0;
    // Ends the program's own process at once. A stand-in for tests records the call and returns.
    virtual void endProcess(int exitCode) = 0;

    // Dialogs; an empty result means cancelled.
    virtual std::vector<std::filesystem::path> openFilesDialog(const std::string& title,
                                                               const std::filesystem::path& startFolder,
                                                               const std::vector<FileFilter>& filters) = 0;
    virtual std::filesystem::path saveFileDialog(const std::string& title,
                                                 const std::filesystem::path& suggested,
                                                 const std::vector<FileFilter>& filters) = 0;
    virtual std::filesystem::path folderDialog(const std::string& title) = 0;

    virtual void setWaitCursor(bool on) = 0;

    // From any thread: run `work` on the event thread; with Wait::UntilDone, return only after it ran.
    virtual void runOnEventThread(std::function<void()> work, Wait wait) = 0;
};

}  // namespace tavrin::ui
