#pragma once
// Simplified/Traditional conversion over GBK double-byte codes: one fixed table per direction.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tavrin::texttools {

enum class ScriptDirection { SimplifiedToTraditional, TraditionalToSimplified };

// 126 lead bytes (0x81..0xFE) x 190 trail bytes (0x40..0x7E, 0x80..0xFE).
inline constexpr std::size_t kGbCodeCount = 126 * 190;
using GbCodeTable = std::array<std::uint16_t, kGbCodeCount>;

// Index of a double-byte code in a table, or -1 when the bytes are not one.
int gbCodeIndex(unsigned char lead, unsigned char trail);

// The full table of a direction; each entry is a two-byte code (lead << 8 | trail).
const GbCodeTable& conversionTable(ScriptDirection direction);

// Converts GB18030 bytes in place of the table: every double-byte character is replaced by its entry,
// single bytes and four-byte characters pass unchanged, so the byte length stays the same.
std::string convertGbBytes(std::string_view gb, ScriptDirection direction);

// Converts UTF-8 text as if through GB18030 and convertGbBytes. Characters outside GBK pass unchanged.
// nullopt when the input is not valid UTF-8 (badOffset, when given, receives the offset of the first bad
// byte).
std::optional<std::string> convertText(std::string_view utf8, ScriptDirection direction,
                                       std::size_t* badOffset = nullptr);
// The same, written from the start of `buffer`, which only grows (so a caller converting piece after piece
// reuses one buffer instead of allocating and clearing one per piece). Returns the converted length.
std::optional<std::size_t> convertTextInto(std::string_view utf8, ScriptDirection direction,
                                           std::string& buffer, std::size_t* badOffset = nullptr);

// The character table on code points: the counterpart of `c`, or 0 when `c` maps to itself.
char32_t convertCodePoint(char32_t c, ScriptDirection direction);

// One strict UTF-8 character at `pos`: its code point, with `len` its byte length, or len 0 when the bytes
// there are not a valid character (overlong forms, surrogates and values above U+10FFFF included).
char32_t decodeUtf8(std::string_view s, std::size_t pos, std::size_t& len);
void appendUtf8(std::string& out, char32_t c);

namespace detail {
struct GbCodePair {
    std::uint16_t from, to;
};
extern const GbCodePair kSimplifiedToTraditional[];
extern const std::size_t kSimplifiedToTraditionalCount;
extern const GbCodePair kTraditionalToSimplified[];
extern const std::size_t kTraditionalToSimplifiedCount;

// The same pairs on code points, sorted by `from` (all in the Basic Multilingual Plane).
struct CodePointPair {
    char32_t from, to;
};
extern const CodePointPair kSimplifiedToTraditionalChars[];
extern const std::size_t kSimplifiedToTraditionalCharsCount;
extern const CodePointPair kTraditionalToSimplifiedChars[];
extern const std::size_t kTraditionalToSimplifiedCharsCount;
}  // namespace detail

// The character pairs of a direction on code points, sorted by `from`: every character not listed stays.
std::span<const detail::CodePointPair> characterPairs(ScriptDirection direction);

}  // namespace tavrin::texttools
