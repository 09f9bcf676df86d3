#include "text/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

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

void setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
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
bool writeAtomically(const fs::path& target, std::string_view data, std::string* error) {
    const std::string failure = writeFileAtomically(target, data);
    if (!failure.empty()) setError(error, failure);
    return failure.empty();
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
    const std::optional<std::string> v = value(section, key);
    return v ? leadingInt(*v) : defaultValue;
}

bool IniFile::writeValue(const fs::path& path, std::string_view section, std::string_view key,
                         std::string_view value, std::string* error) {
    // Names that could not be read back as written are refused.
    const std::string_view trimmedSection = trimWhite(section);
    const std::string_view trimmedKey = trimWhite(key);
    if (trimmedSection.empty() || hasLineBreak(section) || section.find(']') != std::string_view::npos ||
        !isValidUtf8(section)) {
        setError(error, "invalid section name");
        return false;
    }
    if (trimmedKey.empty() || hasLineBreak(key) || key.find('=') != std::string_view::npos ||
        !isValidUtf8(key) || trimmedKey.front() == ';' || trimmedKey.front() == '[') {
        setError(error, "invalid key name");
        return false;
    }
    // A value that is not UTF-8 would make the file read as GBK, and a line break would start new lines.
    if (!isValidUtf8(value) || hasLineBreak(value)) {
        setError(error, "value is not one line of UTF-8 text");
        return false;
    }

    // Write through a symbolic link to the file it names, not over the link.
    std::error_code ec;
    fs::path target = path;
    if (fs::is_symlink(path, ec)) {
        target = fs::weakly_canonical(path, ec);
        if (ec) {
            setError(error, "无法解析链接 " + path.string() + "：" + systemErrorText(ec));
            return false;
        }
    }

    std::string bytes;
    const ReadStatus status = readFile(target, bytes);
    if (status == ReadStatus::Failed) {
        setError(error, errnoText("无法读取", target));
        return false;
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

    // The first section of that name, and within it the first key of that name, as lookups see them.
    std::optional<std::size_t> sectionLine;
    std::optional<std::size_t> keyLine;
    std::size_t lastKeyLine = 0;  // where a new key goes: after the section's last key, or its header
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ParsedLine parsed = parseLine(lines[i].text);
        if (parsed.kind == LineKind::Section) {
            if (sectionLine) break;
            if (equalsIgnoreCase(parsed.name, trimmedSection)) {
                sectionLine = i;
                lastKeyLine = i;
            }
            continue;
        }
        if (!sectionLine) continue;
        if (parsed.kind != LineKind::Key) continue;
        if (equalsIgnoreCase(parsed.name, trimmedKey)) {
            keyLine = i;
            break;
        }
        lastKeyLine = i;
    }

    if (keyLine) {
        // Keep the key's spelling from the file.
        lines[*keyLine].text = std::string(parseLine(lines[*keyLine].text).name) + "=" + std::string(value);
    } else if (sectionLine) {
        Line& before = lines[lastKeyLine];
        if (before.eol.empty()) before.eol = eolStyle;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastKeyLine + 1),
                     Line{std::string(trimmedKey) + "=" + std::string(value), eolStyle});
    } else {
        if (!lines.empty()) {
            if (lines.back().eol.empty()) lines.back().eol = eolStyle;
            if (!trimWhite(lines.back().text).empty()) lines.push_back({"", eolStyle});
        }
        lines.push_back({"[" + std::string(trimmedSection) + "]", eolStyle});
        lines.push_back({std::string(trimmedKey) + "=" + std::string(value), eolStyle});
    }

    std::string out;
    out.reserve(decoded.utf8.size() + value.size() + section.size() + key.size() + 16);
    if (decoded.hadBom) out += kBom;
    for (const Line& line : lines) {
        out += line.text;
        out += line.eol;
    }
    return writeAtomically(target, out, error);
}

}  // namespace tavrin::text
