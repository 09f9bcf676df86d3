#pragma once
// Files whose loss would hurt are written through a temporary file in the same folder, flushed to disk and
// renamed over the target, so readers see the old file or the new one, never a part of either.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tavrin::text {

// Replace: the target is replaced as a whole. CreateNew: the target is made only when there is none; an
// existing file (or link) of that name is never touched.
enum class AtomicMode { Replace, CreateNew };

class AtomicFile {
public:
    // Opens the temporary file; a target that exists passes its permissions on. A target that is a
    // symbolic link stands for the file it points to, which is replaced in its own folder (the link stays).
    // A target that exists and is no regular file (a device, a pipe) is written directly: it cannot be
    // replaced. Where the file system allows, the temporary file has no name until it is complete, so a
    // writer that is killed leaves nothing behind; otherwise such leftovers are removed by the next writer
    // in that folder.
    explicit AtomicFile(const std::filesystem::path& target, AtomicMode mode = AtomicMode::Replace);
    ~AtomicFile();  // without a successful commit, the temporary file goes and the target is untouched
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // The first failure, empty while all is well.
    const std::string& error() const { return m_error; }
    bool write(std::string_view bytes);
    // Flushes, closes and renames over the target. Returns the error text, empty on success.
    std::string commit();

private:
    bool openNamedTemporary(bool existed, mode_t mode);
    bool nameTemporary();

    std::filesystem::path m_target, m_dir, m_tmp;
    int m_fd = -1;
    bool m_direct = false;     // the target itself is written
    bool m_anonymous = false;  // the temporary file has no name yet
    bool m_createNew = false;
    bool m_committed = false;
    std::uint64_t m_written = 0, m_queued = 0;  // bytes written; bytes handed to the disk before commit
    std::string m_error;
};

// Makes every AtomicFile of the process write as on a file system without unnamed temporary files (a named
// temporary file, linked or renamed at commit), so tests run that path on any file system. Off by default.
void useNamedTemporariesOnly(bool on);

// The whole of `bytes` as the new content of `path`. Returns the error text, empty on success.
std::string writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                AtomicMode mode = AtomicMode::Replace);

}  // namespace tavrin::text
