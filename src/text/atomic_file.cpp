#include "text/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>

#include "text/system_error.h"

namespace tavrin::text {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTmpMark = ".tmp-";

std::atomic<bool> namedTemporariesOnly{false};

std::string errnoText(const char* what, const fs::path& path) {
    return std::string(what) + " " + path.string() + "：" + systemErrorText(errno);
}

// The file a chain of symbolic links ends at (which need not exist yet). Relative links count from the
// folder of the link. Nothing for a chain through /proc (/dev/stdout and the like): such a link names an
// open file of a process, not a file in a folder, and only the kernel can follow it.
std::optional<fs::path> followLinks(fs::path path) {
    for (int hops = 0; hops < 40; ++hops) {
        if (path.string().rfind("/proc/", 0) == 0) return std::nullopt;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::error_code ec;
        const fs::path next = fs::read_symlink(path, ec);
        if (ec) break;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
}

bool allDigits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// The process id in the name of one of our temporary files (".NAME.tmp-PID-N"), or 0.
pid_t temporaryOwner(std::string_view name) {
    if (name.empty() || name[0] != '.') return 0;
    const auto mark = name.rfind(kTmpMark);
    if (mark == std::string_view::npos) return 0;
    const std::string_view tail = name.substr(mark + kTmpMark.size());
    const auto dash = tail.find('-');
    if (dash == std::string_view::npos || !allDigits(tail.substr(0, dash)) ||
        !allDigits(tail.substr(dash + 1)) || dash > 9)
        return 0;
    return static_cast<pid_t>(std::stol(std::string(tail.substr(0, dash))));
}

// When process `pid` started, in seconds since the epoch; nothing when it is not running or unknown.
std::optional<std::time_t> processStart(pid_t pid) {
    if (::kill(pid, 0) != 0 && errno == ESRCH) return std::nullopt;
    std::ifstream statFile("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(statFile, line)) return std::time_t{0};  // running, start unknown: keep its files
    const auto close = line.rfind(')');
    if (close == std::string::npos) return std::time_t{0};
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    // Fields after the name start with the third; the start time (in clock ticks after boot) is the 22nd.
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    std::ifstream system("/proc/stat");
    long long bootTime = -1;
    for (std::string key; system >> key;) {
        if (key == "btime") {
            system >> bootTime;
            break;
        }
        system.ignore(1 << 20, '\n');
    }
    const long ticks = ::sysconf(_SC_CLK_TCK);
    if (bootTime < 0 || ticks <= 0 || !allDigits(field)) return std::time_t{0};
    return static_cast<std::time_t>(bootTime + std::stoll(field) / ticks);
}

// Removes temporary files of ours in `dir` that a killed writer left: their process is gone, or the
// process now holding that id started after the file was last written.
void removeStaleTemporaries(const fs::path& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    const int dirFd = ::dirfd(d);
    while (const dirent* e = ::readdir(d)) {
        const pid_t owner = temporaryOwner(e->d_name);
        if (owner <= 0) continue;
        struct stat st {};
        if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        const std::optional<std::time_t> started = processStart(owner);
        if (!started || *started > st.st_mtime) ::unlinkat(dirFd, e->d_name, 0);
    }
    ::closedir(d);
}

fs::path temporaryName(const fs::path& dir, const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    return dir / ("." + target.filename().string() + std::string(kTmpMark) + std::to_string(::getpid()) +
                  "-" + std::to_string(counter.fetch_add(1)));
}

}  // namespace

AtomicFile::AtomicFile(const fs::path& target, AtomicMode mode) : m_createNew(mode == AtomicMode::CreateNew) {
    const std::optional<fs::path> resolved = m_createNew ? target : followLinks(target);
    m_target = resolved.value_or(target);
    m_dir = m_target.parent_path().empty() ? fs::path(".") : m_target.parent_path();
    struct stat st {};
    if (m_createNew && ::lstat(m_target.c_str(), &st) == 0) {
        m_error = "文件已经存在：" + m_target.string();
        return;
    }
    const bool existed = ::stat(m_target.c_str(), &st) == 0;
    if (existed && S_ISDIR(st.st_mode)) {
        m_error = "不是文件：" + m_target.string();
        return;
    }
    if (!resolved || (existed && !S_ISREG(st.st_mode))) {
        m_direct = true;
        m_fd = ::open(m_target.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
        if (m_fd < 0) m_error = writeFailureText(m_target, errno);
        return;
    }
    struct stat dirSt {};
    if (::stat(m_dir.c_str(), &dirSt) != 0) {
        m_error = errno == ENOENT ? "文件夹不存在：" + m_dir.string() : errnoText("无法打开文件夹", m_dir);
        return;
    }
    if (!S_ISDIR(dirSt.st_mode)) {
        m_error = "不是文件夹：" + m_dir.string();
        return;
    }
    removeStaleTemporaries(m_dir);
    if (namedTemporariesOnly)
        errno = EOPNOTSUPP;
    else
        m_fd = ::open(m_dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (m_fd >= 0) {
        m_anonymous = true;
        if (existed && ::fchmod(m_fd, st.st_mode & 07777) != 0) m_error = errnoText("无法设置权限", m_target);
        return;
    }
    // Only a file system without unnamed files gets a named one; any other failure is the folder's.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        m_error = writeFailureText(m_target, errno);
        return;
    }
    openNamedTemporary(existed, st.st_mode);
}

bool AtomicFile::openNamedTemporary(bool existed, mode_t mode) {
    m_tmp = temporaryName(m_dir, m_target);
    m_fd = ::open(m_tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        m_tmp.clear();
        m_error = writeFailureText(m_target, errno);
        return false;
    }
    if (existed && ::fchmod(m_fd, mode & 07777) != 0) m_error = errnoText("无法设置权限", m_target);
    return m_error.empty();
}

AtomicFile::~AtomicFile() {
    if (m_fd >= 0) ::close(m_fd);
    if (!m_committed && !m_tmp.empty()) ::unlink(m_tmp.c_str());
}

bool AtomicFile::write(std::string_view bytes) {
    while (m_error.empty() && !bytes.empty()) {
        const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno != EINTR) m_error = writeFailureText(m_target, errno);
            continue;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        m_written += static_cast<std::uint64_t>(n);
    }
    // A large file starts going to disk while the rest is still being written, so the flush at commit has
    // little left to wait for. Only a hint: commit's fsync still decides.
    constexpr std::uint64_t kQueueStep = 8u << 20;
    if (m_error.empty() && !m_direct && m_written - m_queued >= kQueueStep) {
        ::sync_file_range(m_fd, static_cast<off_t>(m_queued), static_cast<off_t>(m_written - m_queued),
                          SYNC_FILE_RANGE_WRITE);
        m_queued = m_written;
    }
    return m_error.empty();
}

// Gives the complete unnamed file a name: the target's own when there is no target yet, else a temporary
// one to rename over it.
bool AtomicFile::nameTemporary() {
    const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
    const auto link = [&](const fs::path& name) {
        return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
               (errno != EEXIST && ::linkat(m_fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0);
    };
    struct stat st {};
    if (m_createNew || (::lstat(m_target.c_str(), &st) != 0 && errno == ENOENT)) {
        if (link(m_target)) return true;
        if (m_createNew || errno != EEXIST) {
            m_error =
                errno == EEXIST ? "文件已经存在：" + m_target.string() : writeFailureText(m_target, errno);
            return false;
        }
    }
    m_tmp = temporaryName(m_dir, m_target);
    if (link(m_tmp)) return true;
    m_tmp.clear();
    m_error = writeFailureText(m_target, errno);
    return false;
}

std::string AtomicFile::commit() {
    if (m_fd < 0 && m_error.empty()) m_error = "无法写入 " + m_target.string();
    // A pipe or terminal cannot be flushed to disk, and need not be.
    if (m_error.empty() && ::fsync(m_fd) != 0 && !(m_direct && (errno == EINVAL || errno == EROFS)))
        m_error = writeFailureText(m_target, errno);
    if (m_error.empty() && m_anonymous) {
        if (nameTemporary() && m_tmp.empty()) {
            m_committed = true;  // linked straight in as the target
        }
    }
    if (m_fd >= 0 && ::close(m_fd) != 0 && m_error.empty()) m_error = writeFailureText(m_target, errno);
    m_fd = -1;
    if (!m_error.empty()) return m_error;
    if (m_direct) {
        m_committed = true;
        return {};
    }
    if (!m_committed && m_createNew) {
        // A link, unlike a rename, never replaces a file that appeared meanwhile.
        if (::link(m_tmp.c_str(), m_target.c_str()) != 0) {
            m_error =
                errno == EEXIST ? "文件已经存在：" + m_target.string() : writeFailureText(m_target, errno);
            return m_error;
        }
        ::unlink(m_tmp.c_str());
        m_tmp.clear();
    } else if (!m_committed && ::rename(m_tmp.c_str(), m_target.c_str()) != 0) {
        m_error = writeFailureText(m_target, errno);
        return m_error;
    }
    m_committed = true;
    // The rename itself is made durable with the folder.
    if (const int dirFd = ::open(m_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

void useNamedTemporariesOnly(bool on) {
    namedTemporariesOnly = on;
}

std::string writeFileAtomically(const fs::path& path, std::string_view bytes, AtomicMode mode) {
    AtomicFile file(path, mode);
    file.write(bytes);
    return file.commit();
}

}  // namespace tavrin::text
