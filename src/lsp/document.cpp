/*
 * Holds a text with the byte offset of every line start, and converts byte offsets to and from LSP
 * positions counted in UTF-8, UTF-16 or UTF-32 units. setText and replace both rebuild the line
 * table through index, so positions always match the current text. Sequence lengths come from lead
 * bytes alone; continuation bytes are not validated.
 */
#include "lsp/document.h"

#include <algorithm>
#include <cstring>

namespace tavrin::lsp {

std::size_t utf8SequenceLength(unsigned char lead) {
    // A stray continuation byte (0x80–0xBF) or a byte of 0xF8 and up counts as a one-byte
    // character. For example, 0xE4 gives 3.
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    if (lead < 0xF8) return 4;
    return 1;
}

namespace {

std::size_t units(std::size_t seqLen, PositionEncoding enc) {
    switch (enc) {
        case PositionEncoding::Utf8:
            return seqLen;
        case PositionEncoding::Utf16:
            // Only four-byte sequences lie beyond the Basic Multilingual Plane and need a UTF-16
            // surrogate pair.
            return seqLen == 4 ? 2 : 1;
        case PositionEncoding::Utf32:
            return 1;
    }
    return 1;
}

}  // namespace

Document::Document(std::string text) : m_text(std::move(text)) {
    index();
}

void Document::setText(std::string text) {
    m_text = std::move(text);
    index();
}

// "a\nb" gives {0,2}. A trailing newline adds a start equal to the size, which is an empty last
// line.
void Document::index() {
    m_starts.clear();
    m_starts.push_back(0);
    const char* base = m_text.data();
    const char* p = base;
    const char* end = base + m_text.size();
    while (p < end) {
        const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        if (!nl) break;
        p = static_cast<const char*>(nl) + 1;
        m_starts.push_back(static_cast<std::size_t>(p - base));
    }
}

std::size_t Document::lineEnd(std::size_t line) const {
    std::size_t e = line + 1 < m_starts.size() ? m_starts[line + 1] - 1 : m_text.size();
    if (line + 1 < m_starts.size() && e > m_starts[line] && m_text[e - 1] == '\r') --e;
    return e;
}

std::size_t Document::nextChar(std::size_t offset) const {
    if (offset >= m_text.size()) return m_text.size();
    return std::min(m_text.size(), offset + utf8SequenceLength(static_cast<unsigned char>(m_text[offset])));
}

std::optional<std::size_t> Document::offsetAt(Position p, PositionEncoding enc) const {
    if (p.line >= m_starts.size()) return std::nullopt;
    const std::size_t end = lineEnd(p.line);
    std::size_t i = m_starts[p.line];
    std::size_t counted = 0;
    while (i < end && counted < p.character) {
        const std::size_t len = utf8SequenceLength(static_cast<unsigned char>(m_text[i]));
        const std::size_t u = units(len, enc);
        // A position inside a surrogate pair stays at that character's start. A character count
        // past the line's end stops at the line end.
        if (counted + u > p.character) break;  // inside this character
        counted += u;
        i = std::min(end, i + len);
    }
    return i;
}

Position Document::positionAt(std::size_t offset, PositionEncoding enc) const {
    offset = std::min(offset, m_text.size());
    // m_starts[0] is 0, so the last start not above offset always exists.
    const auto it = std::upper_bound(m_starts.begin(), m_starts.end(), offset) - 1;
    Position p;
    p.line = static_cast<std::size_t>(it - m_starts.begin());
    for (std::size_t i = *it; i < offset;) {
        const std::size_t len = utf8SequenceLength(static_cast<unsigned char>(m_text[i]));
        // An offset inside a multi-byte character counts only the characters before it.
        if (i + len > offset) break;
        p.character += units(len, enc);
        i += len;
    }
    return p;
}

void Document::replace(std::size_t begin, std::size_t end, std::string_view with) {
    m_text.replace(begin, end - begin, with);
    index();
}

}  // namespace tavrin::lsp
