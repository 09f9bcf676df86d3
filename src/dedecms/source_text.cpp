/*
 * Decides and names a template's encoding, converts its bytes to UTF-8, and maps byte offsets to
 * editor lines and columns. LineIndex records each line's start once. place then finds the line by
 * binary search and counts characters in the file's encoding. lineSpan returns a line without its
 * break. LineIndex keeps only a view, so the bytes must outlive it.
 */
#include "dedecms/source_text.h"

#include <algorithm>
#include <cstring>

#include "text/codec.h"

namespace tavrin::dedecms {

Encoding detectEncoding(std::string_view bytes) {
    return text::isValidUtf8(bytes) ? Encoding::Utf8 : Encoding::Gb18030;
}

// ASCII case-insensitive; on an unknown name `out` is left unchanged.
bool parseEncodingName(std::string_view name, std::optional<Encoding>& out) {
    std::string n(name);
    for (char& c : n)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (n == "auto")
        out.reset();
    else if (n == "gbk" || n == "gb18030" || n == "gb2312")
        out = Encoding::Gb18030;
    else if (n == "utf-8" || n == "utf8")
        out = Encoding::Utf8;
    else
        return false;
    return true;
}

std::string toUtf8(std::string_view bytes, Encoding enc) {
    if (enc == Encoding::Gb18030) return text::gb18030ToUtf8Lossy(bytes);
    return std::string(bytes);
}

// A line starts at 0 and after each '\n', so text ending in '\n' has a last, empty line.
LineIndex::LineIndex(std::string_view bytes, Encoding enc) : m_bytes(bytes), m_enc(enc) {
    m_starts.push_back(0);
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p < end) {
        const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        if (!nl) break;
        p = static_cast<const char*>(nl) + 1;
        m_starts.push_back(static_cast<std::size_t>(p - bytes.data()));
    }
}

Place LineIndex::place(std::size_t offset) const {
    offset = std::min(offset, m_bytes.size());
    const auto it = std::upper_bound(m_starts.begin(), m_starts.end(), offset) - 1;
    Place pl;
    pl.line = static_cast<std::size_t>(it - m_starts.begin()) + 1;
    std::size_t i = *it;
    // An editor does not show the byte order mark as a character.
    if (i == 0 && m_enc == Encoding::Utf8 && m_bytes.substr(0, 3) == "\xEF\xBB\xBF" && offset >= 3) i = 3;
    std::size_t chars = 0;
    if (m_enc == Encoding::Utf8) {
        for (; i < offset; ++i)
            if ((static_cast<unsigned char>(m_bytes[i]) & 0xC0) != 0x80) ++chars;
    } else {
        while (i < offset) {
            i += text::gbCharLength(m_bytes, i);
            ++chars;
        }
    }
    pl.column = chars + 1;
    return pl;
}

std::pair<std::size_t, std::size_t> LineIndex::lineSpan(std::size_t line) const {
    if (line == 0 || line > m_starts.size()) return {m_bytes.size(), m_bytes.size()};
    const std::size_t b = m_starts[line - 1];
    std::size_t e = line < m_starts.size() ? m_starts[line] - 1 : m_bytes.size();
    if (e > b && m_bytes[e - 1] == '\r') --e;
    return {b, e};
}

}  // namespace tavrin::dedecms
