/*
 * Walks one PHP serialize() value with a cursor over UTF-8 text and copies it into a new string
 * token by token. Every token is copied unchanged except a string's length and an object's
 * class-name length, which are written again as UTF-8 byte counts. A source length N is used up
 * character by character: each character costs its size in the counted encoding, or its UTF-8 size
 * when none is given, so a string ends exactly where N runs out. A wrong count, an unknown type
 * letter, nesting deeper than 64 or leftover text makes reserializeUtf8 give nullopt.
 */
#include "site/php_serialized.h"

#include <cctype>

namespace tavrin::site {

namespace {

class Reader {
public:
    Reader(std::string_view text, std::optional<SiteEncoding> countedIn)
        : m_text(text), m_counted(countedIn) {}

    bool value(std::string& out, int depth) {
        // Depth caps the recursion through members. Two bytes must remain to see a kind letter and
        // its colon; "N;" is the one form with no colon after its letter, so it is tested before
        // the colon check.
        if (depth > 64 || m_pos + 1 >= m_text.size()) return false;
        const char kind = m_text[m_pos];
        if (kind == 'N') return literal("N;", out);
        if (m_text[m_pos + 1] != ':') return false;
        switch (kind) {
            case 'b':
            case 'i':
            case 'd':
            case 'r':
            case 'R':
                return scalar(out);
            case 's':
                return string(out);
            case 'a': {
                std::size_t count = 0;
                // An array such as a:3:{ is copied as it stands, and its count of 3 becomes 3
                // key/value pairs for members.
                if (!literal("a:", out) || !number(count, out) || !literal(":{", out)) return false;
                return members(count, out, depth);
            }
            case 'O': {
                std::string name;
                std::size_t count = 0;
                // The class name is read with the counted lengths and its prefix is written again
                // below from its UTF-8 size: a two-character GBK name declared as 4 is written as
                // 6.
                if (!literal("O:", out) || !counted(name) || !skip(":")) return false;
                out += std::to_string(name.size()) + ":\"" + name + "\":";
                if (!number(count, out) || !literal(":{", out)) return false;
                return members(count, out, depth);
            }
            default:
                return false;
        }
    }

    bool atEnd() const { return m_pos == m_text.size(); }

private:
    bool literal(std::string_view what, std::string& out) {
        if (m_text.substr(m_pos, what.size()) != what) return false;
        out += what;
        m_pos += what.size();
        return true;
    }

    bool number(std::size_t& n, std::string& out) {
        const std::size_t start = m_pos;
        n = 0;
        // At most 12 digits are read; a longer number leaves a digit behind, which then fails the
        // literal that follows it.
        while (m_pos < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_pos])) &&
               m_pos - start < 12)
            n = n * 10 + static_cast<std::size_t>(m_text[m_pos++] - '0');
        if (m_pos == start) return false;
        out.append(m_text, start, m_pos - start);
        return true;
    }

    // b:1; i:-5; d:0.5; r:2; R:2; — kept as they are.
    bool scalar(std::string& out) {
        const std::size_t end = m_text.find(';', m_pos);
        if (end == std::string_view::npos) return false;
        // Everything between the colon and the next ';' must be letters, digits, a sign or a dot,
        // and it must not be empty, so "b:;" is rejected.
        for (std::size_t k = m_pos + 2; k < end; ++k) {
            const char c = m_text[k];
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '+' && c != '.')
                return false;
        }
        if (end == m_pos + 2) return false;
        out.append(m_text, m_pos, end + 1 - m_pos);
        m_pos = end + 1;
        return true;
    }

    // N:"..." with N in counted bytes; `content` gets the characters.
    bool counted(std::string& content) {
        std::size_t n = 0;
        std::string digits;
        if (!number(n, digits) || !skip(":\"")) return false;
        std::size_t have = 0;
        const std::size_t start = m_pos;
        // Whole characters are consumed until their counted cost reaches N. If a character's cost
        // steps past N, `have` ends above it and the check below rejects the count. In GBK a
        // Chinese character costs 2, so s:4 covers two of them, which are 6 UTF-8 bytes.
        while (have < n) {
            if (m_pos >= m_text.size()) return false;
            std::size_t len = 1;
            const char32_t cp = utf8CharAt(m_text, m_pos, len);
            have += m_counted ? siteByteLength(*m_counted, cp) : len;
            m_pos += len;
        }
        if (have != n) return false;
        content.assign(m_text, start, m_pos - start);
        return skip("\"");
    }

    bool string(std::string& out) {
        std::string content;
        // Skips "s:"; value() has already checked the colon.
        m_pos += 2;
        if (!counted(content) || !skip(";")) return false;
        // The new length is content.size(), the UTF-8 bytes of the characters just read.
        out += "s:" + std::to_string(content.size()) + ":\"" + content + "\";";
        return true;
    }

    bool members(std::size_t count, std::string& out, int depth) {
        // A count of n gives 2n values: even positions are keys, which must start with i or s, and
        // odd positions are their values.
        for (std::size_t k = 0; k < 2 * count; ++k) {
            // Keys are integers or strings.
            if (k % 2 == 0 && m_pos < m_text.size() && m_text[m_pos] != 'i' && m_text[m_pos] != 's')
                return false;
            if (!value(out, depth + 1)) return false;
        }
        return literal("}", out);
    }

    bool skip(std::string_view what) {
        if (m_text.substr(m_pos, what.size()) != what) return false;
        m_pos += what.size();
        return true;
    }

    std::string_view m_text;
    std::optional<SiteEncoding> m_counted;
    std::size_t m_pos = 0;
};

}  // namespace

std::optional<std::string> reserializeUtf8(std::string_view utf8, std::optional<SiteEncoding> countedIn) {
    Reader reader(utf8, countedIn);
    std::string out;
    out.reserve(utf8.size() + 16);
    // The whole input must be used up; text after one complete value means it is not one value.
    if (!reader.value(out, 0) || !reader.atEnd()) return std::nullopt;
    return out;
}

}  // namespace tavrin::site
