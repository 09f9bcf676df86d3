#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Conversions between the program's UTF-8 and GB18030, the superset of GBK (code page 936) that keeps every
// GBK character byte-identical and can also hold the rest of Unicode, so nothing is lost on the way.
namespace tavrin::text {

// Outcome of a conversion that stops at the first byte it cannot convert. `text` holds everything
// converted before that byte; `badOffset` is the byte offset of it in the input, or empty on success.
struct ConvertResult {
    std::string text;
    std::optional<std::size_t> badOffset;

    bool ok() const { return !badOffset.has_value(); }
};

ConvertResult utf8ToGb18030Checked(std::string_view utf8);
ConvertResult gb18030ToUtf8Checked(std::string_view gb);

// nullopt when the input holds an invalid or truncated sequence.
std::optional<std::string> utf8ToGb18030(std::string_view utf8);
std::optional<std::string> gb18030ToUtf8(std::string_view gb);

// Never fails: each byte that does not start a valid GB18030 character becomes U+FFFD.
std::string gb18030ToUtf8Lossy(std::string_view gb);
// The character of one double-byte code (lead 0x81-0xFE, trail 0x40-0x7E or 0x80-0xFE, as an index
// (lead - 0x81) * 190 + trail position), or 0 when the code names none. Straight from the table, for
// callers that need a few codes without the converter's tables being built.
char32_t gbDoubleByteCodePoint(std::size_t index);

// Converts a long text piece by piece with a constant amount of memory (whole files).
class StreamConverter {
public:
    enum class Direction { Utf8ToGb18030, Gb18030ToUtf8 };
    explicit StreamConverter(Direction direction);
    ~StreamConverter();
    StreamConverter(const StreamConverter&) = delete;
    StreamConverter& operator=(const StreamConverter&) = delete;

    // Converts the whole characters of `in`, appending to `out`, and returns how many bytes of `in` it used.
    // It stops early at a sequence that is cut off by the end of `in` (pass it again with more bytes) or
    // that is invalid (`invalid` is set; it starts at the returned offset). With `last`, a cut-off
    // sequence counts as invalid.
    std::size_t convert(std::string_view in, std::string& out, bool last, bool& invalid);

private:
    bool m_toGb;
};

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);

// Length of `bytes` without a UTF-8 sequence cut off at its end (which then waits for the next piece of a
// stream); other bytes, valid or not, are left to the caller's check.
std::size_t utf8WholeLength(std::string_view bytes);

// Byte length of the GB18030 character that starts at `pos`: 1 for ASCII and any byte that does not start a
// complete double-byte or four-byte character (so a truncated or broken sequence is never swallowed),
// 2 for a double-byte character, 4 for a four-byte one. 0 when `pos` is at or past the end.
std::size_t gbCharLength(std::string_view bytes, std::size_t pos);

// File names. A name that is valid UTF-8 is converted to GB18030 (a character without a GB18030 code takes a
// four-byte escape code that names no character, one character long like any other); any other name is
// taken as GB18030 bytes as they stand, so the name on disk is never altered just by reading it.
std::string toGbBytes(std::string_view name);

// The inverse for writing a name back. `originalWasUtf8` tells how the name was read (isValidUtf8 of the
// original). A name read as raw bytes goes back as raw bytes; a UTF-8 name goes back as UTF-8, or as raw
// bytes when the edited bytes no longer decode.
std::string fromGbBytes(std::string_view gbBytes, bool originalWasUtf8);

}  // namespace tavrin::text
