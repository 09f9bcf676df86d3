#include "text/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace tavrin::text {

namespace fs = std::filesystem;

namespace {

std::string errnoText(const char* what, const fs::path& path) {
    return std::string(what) + " " + path.string() + "：" + std::strerror(errno);
}

}  // namespace

AtomicFile::AtomicFile(const fs::path& target) : m_target(target) {
    static std::atomic<unsigned> counter{0};
    m_dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    m_tmp = m_dir / ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                     std::to_string(counter.fetch_add(1)));
    struct stat st {};
    const bool existed = ::stat(target.c_str(), &st) == 0;
    m_fd = ::open(m_tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (m_fd < 0)
        m_error = errnoText("无法创建", m_tmp);
    else if (existed && ::fchmod(m_fd, st.st_mode & 07777) != 0)
        m_error = errnoText("无法设置权限", m_tmp);
}

AtomicFile::~AtomicFile() {
    if (m_fd >= 0) ::close(m_fd);
    if (!m_committed) ::unlink(m_tmp.c_str());
}

bool AtomicFile::write(std::string_view bytes) {
    while (m_error.empty() && !bytes.empty()) {
        const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno != EINTR) m_error = errnoText("无法写入", m_tmp);
            continue;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return m_error.empty();
}

std::string AtomicFile::commit() {
    if (m_fd < 0 && m_error.empty()) m_error = "无法写入 " + m_tmp.string();
    if (m_error.empty() && ::fsync(m_fd) != 0) m_error = errnoText("无法写入", m_tmp);
    if (m_fd >= 0 && ::close(m_fd) != 0 && m_error.empty()) m_error = errnoText("无法写入", m_tmp);
    m_fd = -1;
    if (m_error.empty() && ::rename(m_tmp.c_str(), m_target.c_str()) != 0)
        m_error = errnoText("无法替换", m_target);
    if (!m_error.empty()) return m_error;
    m_committed = true;
    // The rename itself is made durable with the folder.
    if (const int dirFd = ::open(m_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

std::string writeFileAtomically(const fs::path& path, std::string_view bytes) {
    AtomicFile file(path);
    file.write(bytes);
    return file.commit();
}

}  // namespace tavrin::text
