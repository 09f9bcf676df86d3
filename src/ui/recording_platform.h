/*
 * A Platform that performs no desktop action. Each call is appended to a public list for the test
 * to inspect. Each dialog or question takes its reply from a public queue that the test fills
 * beforehand, and falls back to a neutral default once that queue is empty. Everything runs at
 * once on the caller's thread, so a test can call the code under test and then check the lists and
 * counters straight away.
 */
#pragma once
// A platform that records what the program asks of the desktop and answers from a script.
// Used by tests.

#include <deque>
#include <optional>

#include "ui/platform.h"

namespace tavrin::ui {

class RecordingPlatform : public Platform {
public:
    struct Message {
        std::string title, text;
        int colour;
        bool endProgram;
    };

    // Every text that was successfully set, oldest first; clipboard() treats the last one as the
    // current clipboard and gives an empty text when nothing was ever set.
    std::vector<std::string> clipboardHistory;
    std::vector<Message> messages;
    std::vector<std::string> systemBoxes;
    std::vector<std::string> openedUrls;
    std::vector<std::filesystem::path> openedFiles;
    std::vector<std::filesystem::path> startedPrograms;
    std::deque<MessageAnswer> systemBoxAnswers;  // default answer: Yes / Ok
    std::deque<std::vector<std::filesystem::path>> openFilesAnswers;
    std::deque<std::filesystem::path> saveFileAnswers;
    std::deque<std::filesystem::path> folderAnswers;
    std::optional<int> endedWith;  // exit code of the last endProcess call
    // Raised by setWaitCursor(true) and lowered by setWaitCursor(false), so balanced calls leave
    // it at 0 and an extra "off" shows as a negative value.
    int waitCursorDepth = 0;
    // While true, setClipboardText drops the text, so clipboard() keeps its earlier value as if
    // writing the clipboard had failed.
    bool clipboardFails = false;

    std::string clipboard() const {
        return clipboardHistory.empty() ? std::string() : clipboardHistory.back();
    }

    void setClipboardText(const std::string& text) override {
        if (!clipboardFails) clipboardHistory.push_back(text);
    }
    void showMessage(const std::string& title, const std::string& text, int colour,
                     OnClose onClose) override {
        const bool endProgram = onClose == OnClose::EndProgram;
        messages.push_back({title, text, colour, endProgram});
        // A message that closes the program also goes through endProcess with exit code 0, so
        // endedWith is set while the test itself keeps running.
        if (endProgram) endProcess(0);
    }
    MessageAnswer systemMessageBox(const std::string& caption, const std::string& text, MessageIcon,
                                   MessageButtons buttons) override {
        systemBoxes.push_back(caption + "\n" + text);
        if (!systemBoxAnswers.empty()) {
            auto a = systemBoxAnswers.front();
            systemBoxAnswers.pop_front();
            return a;
        }
        // With no scripted answer the box behaves as if the user accepted: Yes for a Yes/No box,
        // Ok for any other buttons.
        return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
    }
    bool openUrl(const std::string& url) override {
        openedUrls.push_back(url);
        return true;
    }
    bool openFile(const std::filesystem::path& file) override {
        openedFiles.push_back(file);
        return true;
    }
    bool startProgram(const std::filesystem::path& program, const std::vector<std::string>&) override {
        startedPrograms.push_back(program);
        return true;
    }
    void endProcess(int exitCode) override { endedWith = exitCode; }
    std::vector<std::filesystem::path> openFilesDialog(const std::string&, const std::filesystem::path&,
                                                       const std::vector<FileFilter>&) override {
        return pop(openFilesAnswers);
    }
    std::filesystem::path saveFileDialog(const std::string&, const std::filesystem::path&,
                                         const std::vector<FileFilter>&) override {
        return pop(saveFileAnswers);
    }
    std::filesystem::path folderDialog(const std::string&) override { return pop(folderAnswers); }
    void setWaitCursor(bool on) override { waitCursorDepth += on ? 1 : -1; }
    // Runs the work at once on the calling thread, whatever the wait mode, so its effects are
    // visible as soon as the call returns.
    void runOnEventThread(std::function<void()> work, Wait) override { work(); }

private:
    template <typename T>
    static T pop(std::deque<T>& q) {
        // An empty queue gives a default-constructed answer, which is an empty path or an empty
        // list of files.
        if (q.empty()) return T{};
        T v = std::move(q.front());
        q.pop_front();
        return v;
    }
};

}  // namespace tavrin::ui
