#pragma once
// The settings files of the program folder, completed once the window is up rather than before it: a first
// start writes every key of each file and syncs it, which need not keep the window waiting. The files are
// replaced whole (never left half written), so a start cut short leaves them complete or not there yet, and
// the next start completes them.

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tavrin::shell {

class SettingsFiles {
public:
    explicit SettingsFiles(std::filesystem::path programFolder);
    ~SettingsFiles();  // waits for the writing
    SettingsFiles(const SettingsFiles&) = delete;
    SettingsFiles& operator=(const SettingsFiles&) = delete;

    // Completes the files on a thread of its own (once); `failed` is called on that thread with the reason
    // when a file could not be written.
    void completeInBackground(std::function<void(const std::string&)> failed);
    // Waits for the writing, or completes the files now when it never started (the program closed before
    // its window was drawn). Returns why a file could not be written, or an empty text.
    std::string finish();

private:
    std::filesystem::path m_folder;
    std::mutex m_mutex;
    std::thread m_thread;
    bool m_started = false;
    std::string m_failure;
};

}  // namespace tavrin::shell
