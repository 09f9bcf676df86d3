#include "texttools/st_tables.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "text/codec.h"

namespace tavrin::texttools {

namespace {

// Writes `c` as UTF-8 at `out` and returns its length.
std::size_t putUtf8(char32_t c, unsigned char* out) {
    if (c < 0x80) {
        out[0] = static_cast<unsigned char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | c >> 6);
        out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | c >> 12);
        out[1] = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | c >> 18);
    out[1] = static_cast<unsigned char>(0x80 | (c >> 12 & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 4;
}

// A direction's character pairs, looked up by binary search; a text long enough to pay for it goes through
// a table of every three-byte character instead, built the first time one comes along. A short text, such
// as the command line converting one line, never builds the table.
class CodePointMap {
public:
    explicit CodePointMap(std::span<const detail::CodePointPair> pairs) : m_changed(pairs) {}

    // What `c` becomes, or 0 when it stays.
    char32_t find(char32_t c) const {
        const auto it =
            std::lower_bound(m_changed.begin(), m_changed.end(), c,
                             [](const detail::CodePointPair& p, char32_t x) { return p.from < x; });
        return it != m_changed.end() && it->from == c ? it->to : 0;
    }

    // For each character of three UTF-8 bytes: the bytes of what it becomes (itself when unchanged) from
    // the lowest, and their count in the top byte; 0 when it becomes a four-byte character. Every one has
    // its entry, changed or not, so the converter never branches on that.
    const std::uint32_t* threeByteTable() const {
        std::call_once(m_built, [this] {
            m_threeByte = std::make_unique_for_overwrite<std::uint32_t[]>(0x10000);
            std::fill(m_threeByte.get(), m_threeByte.get() + 0x800, 0);
            // The same as bytesOf(c) for every c from U+0800, written out so the compiler can vectorise it.
            for (std::uint32_t c = 0x800; c < 0x10000; ++c)
                m_threeByte[c] =
                    (0xE0 | c >> 12) | (0x80 | (c >> 6 & 0x3F)) << 8 | (0x80 | (c & 0x3F)) << 16 | 3u << 24;
            for (const auto& [c, mapped] : m_changed)
                if (c >= 0x800 && c < 0x10000) m_threeByte[c] = mapped < 0x10000 ? bytesOf(mapped) : 0;
        });
        return m_threeByte.get();
    }

private:
    static std::uint32_t bytesOf(char32_t c) {
        unsigned char bytes[4] = {};
        const std::size_t len = putUtf8(c, bytes);
        return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
               static_cast<std::uint32_t>(len) << 24;
    }

    std::span<const detail::CodePointPair> m_changed;
    mutable std::once_flag m_built;
    mutable std::unique_ptr<std::uint32_t[]> m_threeByte;
};

// Below this many bytes a text is converted by binary search: building the table (256 KB, every page of it
// touched) costs more than the searches save.
constexpr std::size_t kTableWorthIt = 16 * 1024;

GbCodeTable buildTable(const detail::GbCodePair* pairs, std::size_t count) {
    GbCodeTable table{};
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail)
            if (const int i =
                    gbCodeIndex(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
                i >= 0)
                table[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(lead << 8 | trail);
    for (std::size_t k = 0; k < count; ++k) {
        const int i = gbCodeIndex(static_cast<unsigned char>(pairs[k].from >> 8),
                                  static_cast<unsigned char>(pairs[k].from & 0xFF));
        if (i >= 0) table[static_cast<std::size_t>(i)] = pairs[k].to;
    }
    return table;
}

}  // namespace

char32_t decodeUtf8(std::string_view s, std::size_t pos, std::size_t& len) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    const unsigned char b0 = p[pos];
    len = 0;
    if (b0 < 0x80) {
        len = 1;
        return b0;
    }
    // Bounds of the second byte exclude overlong forms, surrogates and code points above U+10FFFF.
    std::size_t need;
    unsigned char lo = 0x80, hi = 0xBF;
    char32_t c;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 2, c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 3, c = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 4, c = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (n - pos < need || p[pos + 1] < lo || p[pos + 1] > hi) return 0;
    for (std::size_t k = 1; k < need; ++k) {
        if (k > 1 && (p[pos + k] < 0x80 || p[pos + k] > 0xBF)) return 0;
        c = c << 6 | (p[pos + k] & 0x3F);
    }
    len = need;
    return c;
}

int gbCodeIndex(unsigned char lead, unsigned char trail) {
    if (lead < 0x81 || lead > 0xFE) return -1;
    int position;
    if (trail >= 0x40 && trail <= 0x7E)
        position = trail - 0x40;
    else if (trail >= 0x80 && trail <= 0xFE)
        position = trail - 0x80 + 63;
    else
        return -1;
    return (lead - 0x81) * 190 + position;
}

// Each direction's tables are built the first time that direction is used, not both at once.
const GbCodeTable& conversionTable(ScriptDirection direction) {
    if (direction == ScriptDirection::SimplifiedToTraditional) {
        static const GbCodeTable s2t =
            buildTable(detail::kSimplifiedToTraditional, detail::kSimplifiedToTraditionalCount);
        return s2t;
    }
    static const GbCodeTable t2s =
        buildTable(detail::kTraditionalToSimplified, detail::kTraditionalToSimplifiedCount);
    return t2s;
}

std::string convertGbBytes(std::string_view gb, ScriptDirection direction) {
    const GbCodeTable& table = conversionTable(direction);
    std::string out(gb);
    const std::size_t n = out.size();
    std::size_t pos = 0;
    while (pos < n) {
        const auto lead = static_cast<unsigned char>(out[pos]);
        if (lead < 0x80) {
            ++pos;
            continue;
        }
        const std::size_t len = text::gbCharLength(out, pos);
        if (len == 2) {
            const int i = gbCodeIndex(lead, static_cast<unsigned char>(out[pos + 1]));
            const std::uint16_t code = table[static_cast<std::size_t>(i)];
            out[pos] = static_cast<char>(code >> 8);
            out[pos + 1] = static_cast<char>(code & 0xFF);
        }
        pos += len;
    }
    return out;
}

namespace {

const CodePointMap& codePointMap(ScriptDirection direction) {
    if (direction == ScriptDirection::SimplifiedToTraditional) {
        static const CodePointMap s2t(characterPairs(direction));
        return s2t;
    }
    static const CodePointMap t2s(characterPairs(direction));
    return t2s;
}

}  // namespace

std::span<const detail::CodePointPair> characterPairs(ScriptDirection direction) {
    if (direction == ScriptDirection::SimplifiedToTraditional)
        return {detail::kSimplifiedToTraditionalChars, detail::kSimplifiedToTraditionalCharsCount};
    return {detail::kTraditionalToSimplifiedChars, detail::kTraditionalToSimplifiedCharsCount};
}

char32_t convertCodePoint(char32_t c, ScriptDirection direction) {
    return codePointMap(direction).find(c);
}

std::optional<std::string> convertText(std::string_view utf8, ScriptDirection direction,
                                       std::size_t* badOffset) {
    std::string out;
    const auto length = convertTextInto(utf8, direction, out, badOffset);
    if (!length) return std::nullopt;
    out.resize(*length);
    return out;
}

std::optional<std::size_t> convertTextInto(std::string_view utf8, ScriptDirection direction,
                                           std::string& buffer, std::size_t* badOffset) {
    const CodePointMap& map = codePointMap(direction);
    const std::uint32_t* const table = utf8.size() >= kTableWorthIt ? map.threeByteTable() : nullptr;
    const auto* const begin = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = begin + utf8.size();
    // A character at most doubles (two bytes of UTF-8 to four); 4 spare bytes for whole-word copies.
    if (buffer.size() < 2 * utf8.size() + 4) buffer.resize(2 * utf8.size() + 4);
    auto* const first = reinterpret_cast<unsigned char*>(buffer.data());
    auto* o = first;
    const unsigned char* p = begin;
    while (p < end) {
        if (*p < 0x80) {
            // Runs of ASCII eight bytes at a time.
            while (end - p >= 8) {
                std::uint64_t word;
                std::memcpy(&word, p, 8);
                if (word & 0x8080808080808080ull) break;
                std::memcpy(o, p, 8);
                o += 8, p += 8;
            }
            while (p < end && *p < 0x80) *o++ = *p++;
            continue;
        }
        if (std::endian::native == std::endian::little && table) {
            // Runs of three-byte characters (nearly all of a Chinese text): one load and one store each; the
            // fourth byte stored is overwritten next (the output has 4 spare bytes). Four at a time, so their
            // table look-ups overlap instead of each store waiting for the length of the one before.
            const auto entry = [table](const unsigned char* at) -> std::uint32_t {
                std::uint32_t w;
                std::memcpy(&w, at, 4);
                const std::uint32_t lead = w & 0xFF;
                if (lead < 0xE1 || lead > 0xEF || lead == 0xED || (w & 0xC0C000) != 0x808000) return 0;
                return table[(lead & 0x0F) << 12 | (w >> 2 & 0xFC0) | (w >> 16 & 0x3F)];
            };
            while (end - p >= 13) {
                const std::uint32_t t0 = entry(p), t1 = entry(p + 3), t2 = entry(p + 6), t3 = entry(p + 9);
                if (t0 == 0 || t1 == 0 || t2 == 0 || t3 == 0) break;
                std::memcpy(o, &t0, 4);
                o += t0 >> 24;
                std::memcpy(o, &t1, 4);
                o += t1 >> 24;
                std::memcpy(o, &t2, 4);
                o += t2 >> 24;
                std::memcpy(o, &t3, 4);
                o += t3 >> 24, p += 12;
            }
            while (end - p >= 4) {
                const std::uint32_t to = entry(p);
                if (to == 0) break;
                std::memcpy(o, &to, 4);
                o += to >> 24, p += 3;
            }
            if (p == end) break;
            if (*p < 0x80) continue;
        }
        char32_t c;
        std::size_t len;
        // Most Chinese text is three-byte characters from U+1000 on, whose second byte needs no bounds check
        // (those of 0xE0 and 0xED go the long way).
        if (*p >= 0xE1 && *p != 0xED && *p <= 0xEF && end - p >= 3 && (p[1] & 0xC0) == 0x80 &&
            (p[2] & 0xC0) == 0x80) {
            c = static_cast<char32_t>((p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
            // Without a branch on whether the character changes: that is next to random in real text.
            if (const std::uint32_t to = table ? table[c] : 0) {
                o[0] = static_cast<unsigned char>(to), o[1] = static_cast<unsigned char>(to >> 8);
                o[2] = static_cast<unsigned char>(to >> 16);
                o += to >> 24, p += 3;
                continue;
            }
            len = 3;
        } else {
            c = decodeUtf8(utf8, static_cast<std::size_t>(p - begin), len);
            if (len == 0) {
                if (badOffset) *badOffset = static_cast<std::size_t>(p - begin);
                return std::nullopt;
            }
        }
        if (const char32_t to = map.find(c)) {
            o += putUtf8(to, o);
        } else {
            std::memcpy(o, p, len);
            o += len;
        }
        p += len;
    }
    return static_cast<std::size_t>(o - first);
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace tavrin::texttools
