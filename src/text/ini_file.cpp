#include "text/ini_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

#include "text/atomic_file.h"
#include "text/codec.h"
#include "text/numbers.h"
#include "text/system_error.h"

namespace tavrin::text {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool isWhite(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimWhite(std::string_view s) {
    while (!s.empty() && isWhite(s.front())) s.remove_prefix(1);
    while (!s.empty() && isWhite(s.back())) s.remove_suffix(1);
    return s;
}

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    }
    return true;
}

std::string_view unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        return v.substr(1, v.size() - 2);
    }
    return v;
}

enum class LineKind { Other, Section, Key };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    std::string_view name;
    std::string_view value;
};

ParsedLine parseLine(std::string_view line) {
    const std::string_view t = trimWhite(line);
    if (t.empty() || t.front() == ';') return {};
    if (t.front() == '[') {
        const std::size_t close = t.rfind(']');
        if (close == std::string_view::npos) return {};
        return {LineKind::Section, trimWhite(t.substr(1, close - 1)), {}};
    }
    const std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) return {};
    return {LineKind::Key, trimWhite(t.substr(0, eq)), unquote(trimWhite(t.substr(eq + 1)))};
}

// A line as it stands in the file, with its own terminator ("\r\n", "\n", or "" for an unterminated last
// line), so untouched lines are written back exactly.
struct Line {
    std::string text;
    std::string eol;
};

std::vector<Line> splitLines(std::string_view s) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < s.size()) {
        const std::size_t nl = s.find('\n', pos);
        if (nl == std::string_view::npos) {
            lines.push_back({std::string(s.substr(pos)), ""});
            break;
        }
        const bool cr = nl > pos && s[nl - 1] == '\r';
        lines.push_back({std::string(s.substr(pos, nl - pos - (cr ? 1 : 0))), cr ? "\r\n" : "\n"});
        pos = nl + 1;
    }
    return lines;
}

bool isAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// The lines with their terminators.
std::vector<std::string_view> rawLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    for (std::size_t pos = 0; pos < bytes.size();) {
        std::size_t end = bytes.find('\n', pos);
        end = end == std::string_view::npos ? bytes.size() : end + 1;
        lines.push_back(bytes.substr(pos, end - pos));
        pos = end;
    }
    return lines;
}

// Length of the valid UTF-8 sequence at `p`, 0 when none starts there.
std::size_t utf8SequenceAt(std::string_view s, std::size_t p) {
    const auto lead = static_cast<unsigned char>(s[p]);
    std::size_t len = 0;
    if (lead < 0x80)
        len = 1;
    else if (lead >= 0xC2 && lead <= 0xDF)
        len = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        len = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        len = 4;
    if (len == 0 || p + len > s.size() || !isValidUtf8(s.substr(p, len))) return 0;
    return len;
}

// A UTF-8 line holding some other bytes (a GBK value written by another program): the UTF-8 stays, each
// run of stray bytes is read as GB18030.
std::string mixedToUtf8(std::string_view line) {
    std::string out;
    std::size_t p = 0;
    while (p < line.size()) {
        if (const std::size_t len = utf8SequenceAt(line, p)) {
            out.append(line.substr(p, len));
            p += len;
            continue;
        }
        const std::size_t from = p;
        while (p < line.size() && utf8SequenceAt(line, p) == 0) ++p;
        out += gb18030ToUtf8Lossy(line.substr(from, p - from));
    }
    return out;
}

struct DecodedText {
    std::string utf8;
    bool hadBom = false;
};

DecodedText decode(std::string_view bytes) {
    DecodedText d;
    if (bytes.starts_with(kBom)) {
        d.hadBom = true;
        bytes.remove_prefix(kBom.size());
    }
    if (isValidUtf8(bytes)) {
        d.utf8 = std::string(bytes);
        return d;
    }
    // Not all UTF-8: a GBK file, or a UTF-8 file with a stray line. The lines with text beyond ASCII
    // decide which, so one bad value cannot turn every Chinese section and key into nonsense.
    const std::vector<std::string_view> lines = rawLines(bytes);
    std::size_t utf8Lines = 0, otherLines = 0;
    for (std::string_view line : lines) {
        if (isAscii(line)) continue;
        ++(isValidUtf8(line) ? utf8Lines : otherLines);
    }
    if (otherLines > utf8Lines && !d.hadBom) {
        d.utf8 = gb18030ToUtf8Lossy(bytes);
        return d;
    }
    d.utf8.reserve(bytes.size() * 3 / 2);
    for (std::string_view line : lines) d.utf8 += isValidUtf8(line) ? std::string(line) : mixedToUtf8(line);
    return d;
}

std::string errnoText(const std::string& what, const fs::path& path) {
    return what + " " + path.string() + "：" + systemErrorText(errno);
}

enum class ReadStatus { Ok, Missing, Failed };

ReadStatus readFile(const fs::path& path, std::string& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? ReadStatus::Missing : ReadStatus::Failed;
    out.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int saved = errno;
            ::close(fd);
            errno = saved;
            return ReadStatus::Failed;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ReadStatus::Ok;
}

// Readers see the old file or the new one, never a part.
Status writeAtomically(const fs::path& target, std::string_view data) {
    std::string failure = writeFileAtomically(target, data);
    if (!failure.empty()) return Failure{std::move(failure)};
    return {};
}

bool hasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

IniFile IniFile::load(const fs::path& path) {
    std::string bytes;
    if (readFile(path, bytes) != ReadStatus::Ok) return {};
    IniFile ini = parse(bytes);
    ini.m_fileRead = true;
    return ini;
}

IniFile IniFile::parse(std::string_view bytes) {
    IniFile ini;
    // Keys above the first section header belong to a nameless section, as on Windows.
    ini.m_sections.push_back({});
    const DecodedText decoded = decode(bytes);
    for (const Line& line : splitLines(decoded.utf8)) {
        const ParsedLine parsed = parseLine(line.text);
        if (parsed.kind == LineKind::Section) {
            ini.m_sections.push_back({std::string(parsed.name), {}});
        } else if (parsed.kind == LineKind::Key) {
            ini.m_sections.back().keys.emplace_back(parsed.name, parsed.value);
        }
    }
    return ini;
}

const IniFile::Section* IniFile::findSection(std::string_view name) const {
    for (const Section& section : m_sections) {
        if (equalsIgnoreCase(section.name, name)) return &section;
    }
    return nullptr;
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
    const Section* s = findSection(section);
    if (!s) return std::nullopt;
    for (const auto& [name, value] : s->keys) {
        if (equalsIgnoreCase(name, key)) return value;
    }
    return std::nullopt;
}

std::string IniFile::value(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const {
    std::optional<std::string> v = value(section, key);
    return v ? std::move(*v) : std::string(defaultValue);
}

int IniFile::intValue(std::string_view section, std::string_view key, int defaultValue) const {
    // An empty value stands for the default, as a missing one does.
    const std::optional<std::string> v = value(section, key);
    return v && !trimWhite(*v).empty() ? leadingInt(*v) : defaultValue;
}

namespace {

// Where `key` of `section` goes in `lines`, as lookups see it: the first section of that name, and within it
// the first key of that name. Returns false when the key is there and `onlyIfMissing` keeps it.
bool applyEntry(std::vector<Line>& lines, const std::string& eolStyle, std::string_view section,
                std::string_view key, std::string_view value, bool onlyIfMissing) {
    std::optional<std::size_t> sectionLine;
    std::optional<std::size_t> keyLine;
    std::size_t lastKeyLine = 0;  // where a new key goes: after the section's last key, or its header
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ParsedLine parsed = parseLine(lines[i].text);
        if (parsed.kind == LineKind::Section) {
            if (sectionLine) break;
            if (equalsIgnoreCase(parsed.name, section)) {
                sectionLine = i;
                lastKeyLine = i;
            }
            continue;
        }
        if (!sectionLine) continue;
        if (parsed.kind != LineKind::Key) continue;
        if (equalsIgnoreCase(parsed.name, key)) {
            keyLine = i;
            break;
        }
        lastKeyLine = i;
    }

    if (keyLine) {
        if (onlyIfMissing) return false;
        // Keep the key's spelling from the file.
        lines[*keyLine].text = std::string(parseLine(lines[*keyLine].text).name) + "=" + std::string(value);
    } else if (sectionLine) {
        Line& before = lines[lastKeyLine];
        if (before.eol.empty()) before.eol = eolStyle;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastKeyLine + 1),
                     Line{std::string(key) + "=" + std::string(value), eolStyle});
    } else {
        if (!lines.empty()) {
            if (lines.back().eol.empty()) lines.back().eol = eolStyle;
            if (!trimWhite(lines.back().text).empty()) lines.push_back({"", eolStyle});
        }
        lines.push_back({"[" + std::string(section) + "]", eolStyle});
        lines.push_back({std::string(key) + "=" + std::string(value), eolStyle});
    }
    return true;
}

// Why an entry cannot be written so that it reads back as written; empty when it can.
std::string refusal(const IniFile::Entry& e) {
    const std::string_view section = trimWhite(e.section);
    const std::string_view key = trimWhite(e.key);
    if (section.empty() || hasLineBreak(e.section) || e.section.find(']') != std::string::npos ||
        !isValidUtf8(e.section))
        return "节名无效（空白、含换行或“]”、或不是 UTF-8 文字）";
    if (key.empty() || hasLineBreak(e.key) || e.key.find('=') != std::string::npos || !isValidUtf8(e.key) ||
        key.front() == ';' || key.front() == '[')
        return "键名无效（空白、含换行或“=”、以“;”或“[”开头、或不是 UTF-8 文字）";
    // A value that is not UTF-8 would make the file read as GBK, and a line break would start new lines.
    if (!isValidUtf8(e.value) || hasLineBreak(e.value))
        return "“" + std::string(key) + "”的值不是一行 UTF-8 文字";
    return {};
}

// The advisory lock that makes writers of one settings file take turns. The lock file is removed by the
// holder when it is done; a writer that waited on a lock file removed meanwhile takes the new one, so two
// writers never hold the lock at once.
class WriterLock {
public:
    static constexpr auto kPatience = std::chrono::seconds(10);

    ~WriterLock() {
        if (m_fd < 0) return;
        ::unlink(m_path.c_str());
        ::close(m_fd);
    }

    // Empty on success, else the message.
    std::string take(const fs::path& target) {
        m_path = target;
        m_path += ".lock";
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        auto pause = std::chrono::milliseconds(1);
        for (;;) {
            const int fd = ::open(m_path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
            if (fd < 0) {
                if (errno == EINTR) continue;
                return errnoText("无法保存", target);
            }
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                struct stat held {
                }, named{};
                if (::fstat(fd, &held) == 0 && ::stat(m_path.c_str(), &named) == 0 &&
                    held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
                    m_fd = fd;
                    return {};
                }
                ::close(fd);  // removed by the writer before: take the one that is there now
                continue;
            }
            const int saved = errno;
            ::close(fd);
            if (saved != EWOULDBLOCK && saved != EINTR) {
                errno = saved;
                return errnoText("无法锁定", m_path);
            }
            if (std::chrono::steady_clock::now() >= deadline)
                return "无法保存 " + target.string() + "：另一个程序正在写这个文件，请稍后再试";
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(20));
        }
    }

private:
    fs::path m_path;
    int m_fd = -1;
};

}  // namespace

Status IniFile::writeValue(const fs::path& path, std::string_view section, std::string_view key,
                           std::string_view value) {
    return writeValues(path, {{std::string(section), std::string(key), std::string(value)}});
}

Status IniFile::writeValues(const fs::path& path, const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
        if (std::string why = refusal(e); !why.empty()) {
            return Failure{"无法保存 " + path.string() + "：" + why};
        }
    }

    // Write through a symbolic link to the file it names, not over the link.
    std::error_code ec;
    fs::path target = path;
    if (fs::is_symlink(path, ec)) {
        target = fs::weakly_canonical(path, ec);
        if (ec) {
            return Failure{"无法解析链接 " + path.string() + "：" + systemErrorText(ec)};
        }
    }

    WriterLock lock;
    if (std::string failure = lock.take(target); !failure.empty()) {
        return Failure{std::move(failure)};
    }
    // Read under the lock, so what other writers stored before is kept.
    std::string bytes;
    const ReadStatus status = readFile(target, bytes);
    if (status == ReadStatus::Failed) {
        return Failure{errnoText("无法读取", target)};
    }
    const DecodedText decoded = decode(bytes);
    std::vector<Line> lines = splitLines(decoded.utf8);

    std::string eolStyle = "\r\n";
    for (const Line& line : lines) {
        if (!line.eol.empty()) {
            eolStyle = line.eol;
            break;
        }
    }

    bool changed = status == ReadStatus::Missing;
    std::size_t added = 0;
    for (const Entry& e : entries) {
        if (applyEntry(lines, eolStyle, trimWhite(e.section), trimWhite(e.key), e.value, e.onlyIfMissing)) {
            changed = true;
            added += e.section.size() + e.key.size() + e.value.size() + 8;
        }
    }
    if (!changed) return {};  // every key there already: the file stays as it is

    std::string out;
    out.reserve(decoded.utf8.size() + added + 8);
    if (decoded.hadBom) out += kBom;
    for (const Line& line : lines) {
        out += line.text;
        out += line.eol;
    }
    return writeAtomically(target, out);
}

}  // namespace tavrin::text
