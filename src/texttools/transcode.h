#pragma once
// Whole-file transcoding between GBK and UTF-8, with the charset names in the text swapped to match.

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "text/atomic_file.h"
#include "text/result.h"

namespace tavrin::texttools {

enum class TranscodeDirection { GbkToUtf8, Utf8ToGbk };

struct TranscodeResult {
    std::string bytes;
    std::optional<std::size_t> badOffset;  // offset in the file of the first byte that cannot be converted
    char32_t noGbkCode = 0;  // UTF-8 to GBK: the valid character at badOffset that has no GBK code, if so

    bool ok() const { return !badOffset.has_value(); }
};

// The file's text is its bytes up to the first zero byte. GBK to UTF-8: "gbk" and then "gb2312", in any
// letter case, become "utf-8"; UTF-8 to GBK: "utf-8" becomes "gbk". GBK is read and written as GB18030, its
// superset, so no GBK file is refused for characters outside GB2312. A leading UTF-8 byte-order mark is
// dropped on the way to GBK, where it has no meaning.
TranscodeResult transcode(std::string_view fileBytes, TranscodeDirection direction);

struct AsciiReplacement {
    std::string_view from;  // lower-case ASCII, starting with a letter
    std::string_view to;
};

// Replaces every occurrence of each `from`, in any letter case, by its `to`, left to right; at one place the
// first replacement that matches wins. With `gbText`, matches are looked for only at character starts of
// GB18030 text, so a trail byte is never taken for a letter.
std::string replaceAsciiIgnoringCase(std::string text, std::initializer_list<AsciiReplacement> replacements,
                                     bool gbText);

// The message shown when a file cannot be converted: a byte that is not valid in the source encoding, or
// (with `noGbkCode`) a valid character that GBK cannot hold.
std::string transcodeFailureMessage(TranscodeDirection direction, std::size_t badOffset,
                                    char32_t noGbkCode = 0);

// Why GBK to UTF-8 refuses a file that is UTF-8 already.
inline constexpr const char* kAlreadyUtf8 = "文件已是 UTF-8 编码";

struct FileTranscodeResult {
    std::string error;                     // reading or writing failed: the message
    std::optional<std::size_t> badOffset;  // the file cannot be converted: offset of the first bad byte
    char32_t noGbkCode = 0;                // as in TranscodeResult
    bool alreadyUtf8 = false;              // GBK to UTF-8 of a file that is UTF-8 already: refused

    bool ok() const { return error.empty() && !badOffset && !alreadyUtf8; }
    // What to tell the user when not ok().
    std::string message(TranscodeDirection direction) const;
};

// The same transcoding from file to file, in pieces, so a file of any size needs little memory. `out` is
// written through a temporary file renamed over it, and only when the whole file converted. GBK to UTF-8
// refuses a file whose text is valid UTF-8 with non-ASCII characters (it would come out garbled), unless
// `force`.
FileTranscodeResult transcodeFile(const std::filesystem::path& in, const std::filesystem::path& out,
                                  TranscodeDirection direction, bool force = false);
// Only whether the file converts, without writing anything.
FileTranscodeResult checkTranscodable(const std::filesystem::path& in, TranscodeDirection direction,
                                      bool force = false);

// Whether the file's text (up to its first zero byte) is valid UTF-8 holding more than ASCII.
bool isUtf8TextFile(const std::filesystem::path& in);

// Whole-file reading, and writing through a temporary file renamed over the target, so the target is never
// left empty or half-written (the writer returns an error text on failure, empty on success).
text::Result<std::string> readWholeFile(const std::filesystem::path& path);
using text::writeFileAtomically;

}  // namespace tavrin::texttools
