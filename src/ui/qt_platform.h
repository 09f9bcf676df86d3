/*
 * The Platform desktop services carried out with Qt widgets and dialogs. The only state the class
 * keeps is the window its modal dialogs open over, and it is held weakly, so the services stay
 * usable after that window is gone.
 */
#pragma once
// The desktop services on Qt.

#include <QPointer>
#include <QWidget>

#include "ui/platform.h"

namespace tavrin::ui {

class QtPlatform : public Platform {
public:
    // Modal windows open over `owner` (may be null).
    void setOwner(QWidget* owner) { m_owner = owner; }
    QWidget* owner() const { return m_owner; }

    void setClipboardText(const std::string& text) override;
    void showMessage(const std::string& title, const std::string& text, int colour, OnClose onClose) override;
    MessageAnswer systemMessageBox(const std::string& caption, const std::string& text, MessageIcon icon,
                                   MessageButtons buttons) override;
    bool openUrl(const std::string& url) override;
    bool openFile(const std::filesystem::path& file) override;
    bool startProgram(const std::filesystem::path& program, const std::vector<std::string>& args) override;
    void endProcess(int exitCode) override;
    std::vector<std::filesystem::path> openFilesDialog(const std::string& title,
                                                       const std::filesystem::path& startFolder,
                                                       const std::vector<FileFilter>& filters) override;
    std::filesystem::path saveFileDialog(const std::string& title, const std::filesystem::path& suggested,
                                         const std::vector<FileFilter>& filters) override;
    std::filesystem::path folderDialog(const std::string& title) override;
    void setWaitCursor(bool on) override;
    void runOnEventThread(std::function<void()> work, Wait wait) override;

private:
    // QPointer resets itself to null when the widget it tracks is destroyed, so owner() never
    // returns a dangling pointer after the owner window closes.
    QPointer<QWidget> m_owner;
};

}  // namespace tavrin::ui
