/*
 * Completes the program folder's settings files once through program::ensureSettingsFiles, either
 * on a thread started by completeInBackground or inline in finish, and keeps the failure text. The
 * mutex guards the started flag, the thread and that text, and the destructor calls finish so a
 * running writer is joined.
 */
#include "shell/settings_files.h"

#include "program/settings.h"

namespace tavrin::shell {

SettingsFiles::SettingsFiles(std::filesystem::path programFolder) : m_folder(std::move(programFolder)) {}

SettingsFiles::~SettingsFiles() {
    finish();
}

void SettingsFiles::completeInBackground(std::function<void(const std::string&)> failed) {
    std::lock_guard lock(m_mutex);
    if (m_started) return;
    m_started = true;
    m_thread = std::thread([this, failed = std::move(failed)] {
        std::string failure = program::ensureSettingsFiles(m_folder);
        if (!failure.empty() && failed) failed(failure);
        std::lock_guard done(m_mutex);
        m_failure = std::move(failure);
    });
}

std::string SettingsFiles::finish() {
    std::unique_lock lock(m_mutex);
    if (!m_started) {
        m_started = true;
        m_failure = program::ensureSettingsFiles(m_folder);
        return m_failure;
    }
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) {
        std::thread writer = std::move(m_thread);
        // The writer locks the same mutex to store its failure, so holding it across join would
        // deadlock.
        lock.unlock();
        writer.join();
        lock.lock();
    }
    return m_failure;
}

}  // namespace tavrin::shell
