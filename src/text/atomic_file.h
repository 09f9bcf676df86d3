#pragma once
// Files whose loss would hurt are written through a temporary file in the same folder, flushed to disk and
// renamed over the target, so readers see the old file or the new one, never a part of either.

#include <filesystem>
#include <string>
#include <string_view>

namespace tavrin::text {

class AtomicFile {
public:
    // Creates the temporary file; a target that exists passes its permissions on.
    explicit AtomicFile(const std::filesystem::path& target);
    ~AtomicFile();  // without a successful commit, the temporary file goes and the target is untouched
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // The first failure, empty while all is well.
    const std::string& error() const { return m_error; }
    bool write(std::string_view bytes);
    // Flushes, closes and renames over the target. Returns the error text, empty on success.
    std::string commit();

private:
    std::filesystem::path m_target, m_dir, m_tmp;
    int m_fd = -1;
    bool m_committed = false;
    std::string m_error;
};

// The whole of `bytes` as the new content of `path`. Returns the error text, empty on success.
std::string writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tavrin::text
