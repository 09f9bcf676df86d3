#include "texttools/transcode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "text/codec.h"

namespace tavrin::texttools {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool matchesAt(const std::string& text, std::size_t pos, std::string_view lowerFrom) {
    if (text.size() - pos < lowerFrom.size()) return false;
    for (std::size_t k = 0; k < lowerFrom.size(); ++k)
        if (lowerAscii(text[pos + k]) != lowerFrom[k]) return false;
    return true;
}

std::string errnoText(const char* what, const fs::path& path) {
    return std::string(what) + " " + path.string() + "：" + std::strerror(errno);
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

std::string replaceAsciiIgnoringCase(std::string text, std::initializer_list<AsciiReplacement> replacements,
                                     bool gbText) {
    std::string out;
    bool replaced = false;
    std::size_t done = 0, pos = 0;
    const std::size_t n = text.size();
    while (pos < n) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (byte >= 0x80) {
            pos += gbText ? text::gbCharLength(text, pos) : 1;
            continue;
        }
        const char lower = static_cast<char>(byte | 0x20);  // the first character of a pattern is a letter
        const AsciiReplacement* hit = nullptr;
        for (const AsciiReplacement& r : replacements)
            if (lower == r.from[0] && matchesAt(text, pos, r.from)) {
                hit = &r;
                break;
            }
        if (!hit) {
            ++pos;
            continue;
        }
        if (!replaced) out.reserve(n + n / 16);
        replaced = true;
        out.append(text, done, pos - done);
        out.append(hit->to);
        pos += hit->from.size();
        done = pos;
    }
    if (!replaced) return text;  // the common case: no copy at all
    out.append(text, done, n - done);
    return out;
}

TranscodeResult transcode(std::string_view fileBytes, TranscodeDirection direction) {
    std::string_view source = fileBytes.substr(0, fileBytes.find('\0'));
    TranscodeResult result;
    if (direction == TranscodeDirection::GbkToUtf8) {
        // Converting first keeps offsets in file terms; the ASCII names are found the same in either text.
        text::ConvertResult utf8 = text::gb18030ToUtf8Checked(source);
        if (!utf8.ok()) {
            result.badOffset = utf8.badOffset;
            return result;
        }
        // One pass does both: neither name can start inside the other, nor inside "utf-8".
        result.bytes =
            replaceAsciiIgnoringCase(std::move(utf8.text), {{"gbk", "utf-8"}, {"gb2312", "utf-8"}}, false);
        return result;
    }
    std::size_t skipped = 0;
    if (source.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
        source.remove_prefix(kUtf8Bom.size());
        skipped = kUtf8Bom.size();
    }
    text::ConvertResult gb = text::utf8ToGb18030Checked(source);
    if (!gb.ok()) {
        result.badOffset = *gb.badOffset + skipped;
        return result;
    }
    result.bytes = replaceAsciiIgnoringCase(std::move(gb.text), {{"utf-8", "gbk"}}, true);
    return result;
}

std::string transcodeFailureMessage(TranscodeDirection direction, std::size_t badOffset) {
    const char* source = direction == TranscodeDirection::GbkToUtf8 ? "GBK" : "UTF-8";
    return std::string("文件无法转码：第 ") + std::to_string(badOffset) + " 字节处不是有效的 " + source +
           " 编码（偏移从 0 起算），未写入任何文件。";
}

std::string readWholeFile(const fs::path& path, std::string& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errnoText("无法打开", path);
    struct stat st {};
    std::string failure;
    if (::fstat(fd, &st) != 0) {
        failure = errnoText("无法读取", path);
    } else if (S_ISDIR(st.st_mode)) {
        failure = "不是文件：" + path.string();
    } else {
        // The size is a hint: a file that grows or shrinks meanwhile is still read to its end.
        // One byte more than the size, so reaching the end needs no growth (and no copy of a large file).
        bytes.resize(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 0);
        std::size_t used = 0;
        for (;;) {
            if (used == bytes.size()) bytes.resize(bytes.size() + 65536);
            const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                failure = errnoText("无法读取", path);
                break;
            }
            if (got == 0) break;
            used += static_cast<std::size_t>(got);
        }
        bytes.resize(used);
    }
    ::close(fd);
    return failure;
}

std::string writeFileAtomically(const fs::path& path, std::string_view bytes) {
    static std::atomic<unsigned> counter{0};
    const fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    const fs::path tmp = dir / ("." + path.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                                std::to_string(counter.fetch_add(1)));
    struct stat st {};
    const bool existed = ::stat(path.c_str(), &st) == 0;
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errnoText("无法创建", tmp);
    std::string failure;
    if (existed && ::fchmod(fd, st.st_mode & 07777) != 0) failure = errnoText("无法设置权限", tmp);
    if (failure.empty() && (!writeAll(fd, bytes) || ::fsync(fd) != 0)) failure = errnoText("无法写入", tmp);
    if (::close(fd) != 0 && failure.empty()) failure = errnoText("无法写入", tmp);
    if (failure.empty() && ::rename(tmp.c_str(), path.c_str()) != 0) failure = errnoText("无法替换", path);
    if (!failure.empty()) {
        ::unlink(tmp.c_str());
        return failure;
    }
    if (const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

}  // namespace tavrin::texttools
