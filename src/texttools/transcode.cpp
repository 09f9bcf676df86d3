#include "texttools/transcode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "text/atomic_file.h"
#include "text/codec.h"
#include "text/system_error.h"

namespace tavrin::texttools {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool matchesAt(std::string_view text, std::size_t pos, std::string_view lowerFrom) {
    if (text.size() - pos < lowerFrom.size()) return false;
    for (std::size_t k = 0; k < lowerFrom.size(); ++k)
        if (lowerAscii(text[pos + k]) != lowerFrom[k]) return false;
    return true;
}

std::string errnoText(const char* what, const fs::path& path) {
    return std::string(what) + " " + path.string() + "：" + text::systemErrorText(errno);
}

// The code point of the valid UTF-8 character that starts at `pos`, or 0 when none does.
char32_t validCharacterAt(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return 0;
    const auto lead = static_cast<unsigned char>(text[pos]);
    const std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    const std::string_view one = text.substr(pos, len);
    if (one.size() != len || !text::isValidUtf8(one)) return 0;
    char32_t cp = len == 1 ? lead : len == 2 ? (lead & 0x1F) : len == 3 ? (lead & 0x0F) : (lead & 0x07);
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(one[k]) & 0x3F);
    return cp;
}

}  // namespace

namespace {

// The first position in [pos, stop) holding `lower` (a lower-case letter) in either case, or `stop`.
std::size_t findLetter(std::string_view text, std::size_t pos, std::size_t stop, char lower) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    const std::uint64_t pattern = kOnes * static_cast<unsigned char>(lower);
    while (stop - pos >= 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + pos, 8);
        // Setting bit 5 folds the upper-case letter onto the lower-case one; a zero byte marks a match.
        const std::uint64_t x = (word | kOnes * 0x20) ^ pattern;
        if ((x - kOnes) & ~x & kOnes * 0x80) break;
        pos += 8;
    }
    while (pos < stop && (text[pos] | 0x20) != lower) ++pos;
    return pos;
}

// Replaces in text[0, n) and appends the result to `out`. Without `last`, it stops where a pattern could
// still run on into the next piece (always at a character start) and returns how far it got.
std::size_t replaceInto(std::string_view text, std::initializer_list<AsciiReplacement> replacements,
                        bool gbText, bool last, std::string& out) {
    std::size_t longest = 0;
    for (const AsciiReplacement& r : replacements) longest = std::max(longest, r.from.size());
    const std::size_t n = text.size();
    const std::size_t stop = last ? n : (n >= longest ? n - longest + 1 : 0);
    // In UTF-8 every ASCII byte is a character, so with one first letter the search can skip ahead to it.
    char first = replacements.begin()->from[0];
    for (const AsciiReplacement& r : replacements)
        if (r.from[0] != first) first = 0;
    std::size_t done = 0, pos = 0;
    while (pos < stop) {
        if (!gbText && first) {
            pos = findLetter(text, pos, stop, first);
            if (pos >= stop) break;
        }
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
        out.append(text, done, pos - done);
        out.append(hit->to);
        pos += hit->from.size();
        done = pos;
    }
    const std::size_t end = std::min(pos, n);
    out.append(text, done, end - done);
    return end;
}

}  // namespace

std::string replaceAsciiIgnoringCase(std::string text, std::initializer_list<AsciiReplacement> replacements,
                                     bool gbText) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    replaceInto(text, replacements, gbText, true, out);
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
        result.noGbkCode = validCharacterAt(source, *gb.badOffset);
        return result;
    }
    result.bytes = replaceAsciiIgnoringCase(std::move(gb.text), {{"utf-8", "gbk"}}, true);
    return result;
}

std::string transcodeFailureMessage(TranscodeDirection direction, std::size_t badOffset, char32_t noGbkCode) {
    if (noGbkCode != 0) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(noGbkCode));
        return std::string("文件无法转码：第 ") + std::to_string(badOffset) + " 字节处的字符 " + code +
               " 没有 GBK 编码（偏移从 0 起算），未写入任何文件。";
    }
    const char* source = direction == TranscodeDirection::GbkToUtf8 ? "GBK" : "UTF-8";
    return std::string("文件无法转码：第 ") + std::to_string(badOffset) + " 字节处不是有效的 " + source +
           " 编码（偏移从 0 起算），未写入任何文件。";
}

text::Result<std::string> readWholeFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text::Failure{errnoText("无法打开", path)};
    struct stat st {};
    std::string bytes;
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
    if (!failure.empty()) return text::Failure{std::move(failure)};
    return bytes;
}

}  // namespace tavrin::texttools

namespace tavrin::texttools {

namespace {

constexpr std::size_t kPiece = 1 << 20;

// Streams `in` through the conversion and the charset-name replacement into `sink` (null: check only).
FileTranscodeResult streamTranscode(const fs::path& in, TranscodeDirection direction,
                                    text::AtomicFile* sink) {
    FileTranscodeResult result;
    const int fd = ::open(in.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.error = errnoText("无法打开", in);
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        result.error = "不是文件：" + in.string();
        return result;
    }
    const bool toUtf8 = direction == TranscodeDirection::GbkToUtf8;
    text::StreamConverter converter(toUtf8 ? text::StreamConverter::Direction::Gb18030ToUtf8
                                           : text::StreamConverter::Direction::Utf8ToGb18030);
    const std::initializer_list<AsciiReplacement> gbkNames = {{"gbk", "utf-8"}, {"gb2312", "utf-8"}};
    const std::initializer_list<AsciiReplacement> utf8Name = {{"utf-8", "gbk"}};

    std::string input;           // bytes read and not yet converted
    std::string converted;       // converted text not yet replaced
    std::string output;          // text ready to be written
    std::size_t fileOffset = 0;  // file offset of input[0]
    bool atStart = true, sawZero = false, atEnd = false;
    input.reserve(kPiece + 16);
    while (!atEnd) {
        // Read the next piece; the text ends at the file's end or its first zero byte.
        const std::size_t have = input.size();
        input.resize(have + kPiece);
        ssize_t got;
        do got = ::read(fd, input.data() + have, kPiece);
        while (got < 0 && errno == EINTR);
        if (got < 0) {
            result.error = errnoText("无法读取", in);
            break;
        }
        input.resize(have + static_cast<std::size_t>(got));
        if (const auto zero = input.find('\0', have); zero != std::string::npos) {
            input.resize(zero);
            sawZero = true;
        }
        atEnd = got == 0 || sawZero;
        std::size_t skip = 0;
        if (atStart && !toUtf8) {
            if (input.size() < kUtf8Bom.size() && !atEnd) continue;  // too short to tell yet
            if (std::string_view(input).substr(0, kUtf8Bom.size()) == kUtf8Bom) skip = kUtf8Bom.size();
        }
        atStart = false;
        bool invalid = false;
        const std::size_t used =
            skip + converter.convert(std::string_view(input).substr(skip), converted, atEnd, invalid);
        if (invalid) {
            result.badOffset = fileOffset + used;
            if (!toUtf8) result.noGbkCode = validCharacterAt(input, used);
            break;
        }
        input.erase(0, used);
        fileOffset += used;
        const std::size_t replaced =
            replaceInto(converted, toUtf8 ? gbkNames : utf8Name, !toUtf8, atEnd, output);
        converted.erase(0, replaced);
        if (sink && !sink->write(output)) break;
        output.clear();
    }
    ::close(fd);
    return result;
}

}  // namespace

std::string FileTranscodeResult::message(TranscodeDirection direction) const {
    if (alreadyUtf8) return kAlreadyUtf8;
    if (badOffset) return transcodeFailureMessage(direction, *badOffset, noGbkCode);
    return error;
}

bool isUtf8TextFile(const fs::path& in) {
    const int fd = ::open(in.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string piece;
    bool valid = true, nonAscii = false;
    for (bool last = false; valid && !last;) {
        const std::size_t kept = piece.size();  // the start of a character cut off by the last piece
        piece.resize(kept + kPiece);
        ssize_t got;
        do got = ::read(fd, piece.data() + kept, kPiece);
        while (got < 0 && errno == EINTR);
        if (got < 0) {
            valid = false;
            break;
        }
        piece.resize(kept + static_cast<std::size_t>(got));
        if (const auto zero = piece.find('\0', kept); zero != std::string::npos) piece.resize(zero);
        last = got == 0 || piece.size() < kept + static_cast<std::size_t>(got);
        const std::size_t whole = last ? piece.size() : text::utf8WholeLength(piece);
        const std::string_view done(piece.data(), whole);
        valid = text::isValidUtf8(done);
        nonAscii = nonAscii || std::any_of(done.begin(), done.end(),
                                           [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        piece.erase(0, whole);
    }
    ::close(fd);
    return valid && nonAscii;
}

namespace {

// GBK to UTF-8 of a file that is UTF-8 already would garble it.
bool refuseAsUtf8(const fs::path& in, TranscodeDirection direction, bool force) {
    return !force && direction == TranscodeDirection::GbkToUtf8 && isUtf8TextFile(in);
}

}  // namespace

FileTranscodeResult checkTranscodable(const fs::path& in, TranscodeDirection direction, bool force) {
    if (refuseAsUtf8(in, direction, force)) return {{}, std::nullopt, 0, true};
    return streamTranscode(in, direction, nullptr);
}

FileTranscodeResult transcodeFile(const fs::path& in, const fs::path& out, TranscodeDirection direction,
                                  bool force) {
    if (refuseAsUtf8(in, direction, force)) return {{}, std::nullopt, 0, true};
    text::AtomicFile sink(out);
    if (!sink.error().empty()) return {sink.error(), std::nullopt};
    FileTranscodeResult result = streamTranscode(in, direction, &sink);
    if (!result.ok()) return result;  // the temporary file goes; the target is untouched
    if (!sink.error().empty()) return {sink.error(), std::nullopt};
    result.error = sink.commit();
    return result;
}

}  // namespace tavrin::texttools
