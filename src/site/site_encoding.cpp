/*
 * Decodes GBK through the text library's GB18030 conversion and BIG5 through a code page 950 table
 * that is built once, on first use, from the C library's iconv converter. It also supplies the
 * single-character helpers the site converter uses around whole texts. appendUtf8 encodes one code
 * point and utf8CharAt decodes one. latin1Bytes walks UTF-8 with utf8CharAt to recover MySQL
 * latin1 bytes, and siteByteLength measures one character in the site's encoding. The BIG5 table
 * is the only shared state and is only read once built.
 */
#include "site/site_encoding.h"

#include <iconv.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace tavrin::site {

namespace {

// BIG5 double-byte codes: lead 0x81-0xFE, trail 0x40-0x7E or 0xA1-0xFE (157 a lead).
constexpr unsigned kBig5Trails = 157;

// Maps a trail byte to its column 0-156: 0x40-0x7E give 0-62 and 0xA1-0xFE give 63-156, so 0xA1 is
// 63 and 0xFE is 156; any other byte gives -1.
int big5TrailIndex(unsigned char trail) {
    if (trail >= 0x40 && trail <= 0x7E) return trail - 0x40;
    if (trail >= 0xA1 && trail <= 0xFE) return trail - 0xA1 + 63;
    return -1;
}

// The table of code page 950, built once from the C library's converter: every double-byte code is asked
// for its character, so what the table holds is exactly what that converter reads.
const std::vector<char32_t>& big5Table() {
    // A static local is initialised once, so the 126 leads times 157 trails (19782 entries) are
    // looked up only on the first call. An entry left at 0 marks a code the converter refused,
    // which decodeSite reads as invalid; if neither converter opens, every entry stays 0.
    static const std::vector<char32_t> table = [] {
        std::vector<char32_t> t((0xFE - 0x81 + 1) * kBig5Trails, 0);
        iconv_t cd = iconv_open("UTF-32LE", "CP950");
        if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open("UTF-32LE", "BIG5");
        if (cd == reinterpret_cast<iconv_t>(-1)) return t;
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
            for (unsigned k = 0; k < kBig5Trails; ++k) {
                // The inverse of big5TrailIndex: column 62 gives 0x7E and column 63 gives 0xA1.
                const unsigned trail = k < 63 ? 0x40 + k : 0xA1 + (k - 63);
                char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                char out[8];
                char* inp = in;
                char* outp = out;
                std::size_t inLeft = 2, outLeft = sizeof out;
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                // A code counts only when both bytes were consumed and exactly one UTF-32 unit
                // (four of the eight output bytes) was written; a code giving two characters or
                // none keeps its 0.
                if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1) ||
                    inLeft != 0 || outLeft != 4)
                    continue;
                char32_t cp;
                std::memcpy(&cp, out, 4);
                t[(lead - 0x81) * kBig5Trails + k] = cp;
            }
        }
        iconv_close(cd);
        return t;
    }();
    return table;
}

// The characters of code page 1252 at 0x80-0x9F, as MySQL's latin1 has them.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

const char* encodingName(SiteEncoding encoding) {
    return encoding == SiteEncoding::Gbk ? "GBK" : "BIG5";
}

std::size_t siteCharLength(SiteEncoding encoding, std::string_view bytes, std::size_t pos) {
    if (encoding == SiteEncoding::Gbk) return text::gbCharLength(bytes, pos);
    if (pos >= bytes.size()) return 0;
    const auto lead = static_cast<unsigned char>(bytes[pos]);
    if (lead < 0x81 || lead == 0xFF || pos + 1 >= bytes.size()) return 1;
    // Only the shape of the pair is checked, not the table: 0xA4 0x40 gives 2, 0xA4 0x30 gives 1,
    // and a lead of 0x80, of 0xFF or at the last byte gives 1.
    return big5TrailIndex(static_cast<unsigned char>(bytes[pos + 1])) >= 0 ? 2 : 1;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

text::ConvertResult decodeSite(SiteEncoding encoding, std::string_view bytes) {
    if (encoding == SiteEncoding::Gbk) return text::gb18030ToUtf8Checked(bytes);
    const std::vector<char32_t>& table = big5Table();
    text::ConvertResult result;
    // A two-byte BIG5 character usually becomes three UTF-8 bytes, so one and a half times the
    // input is reserved.
    result.text.reserve(bytes.size() + bytes.size() / 2);
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[pos]);
        if (lead < 0x80) {
            // A run of ASCII goes across in one piece.
            std::size_t end = pos + 1;
            while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) < 0x80) ++end;
            result.text.append(bytes, pos, end - pos);
            pos = end;
            continue;
        }
        const int trail =
            pos + 1 < bytes.size() ? big5TrailIndex(static_cast<unsigned char>(bytes[pos + 1])) : -1;
        const char32_t cp = lead >= 0x81 && lead <= 0xFE && trail >= 0
                                ? table[(lead - 0x81) * kBig5Trails + static_cast<unsigned>(trail)]
                                : 0;
        // A missing trail, a lead outside 0x81-0xFE or a refused table entry all land here;
        // badOffset is the lead's position and text holds what decoded before it.
        if (cp == 0) {
            result.badOffset = pos;
            return result;
        }
        appendUtf8(result.text, cp);
        pos += 2;
    }
    return result;
}

char32_t utf8CharAt(std::string_view utf8, std::size_t pos, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(utf8[pos]);
    length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A stray continuation byte (0x80-0xBF) is taken as a one-byte character, U+FFFD.
    if (length == 1) return lead < 0x80 ? lead : 0xFFFD;
    // A truncated or invalid sequence is cut to one byte so the caller advances by one: E4 B8 at
    // the end of the input gives U+FFFD, length 1.
    if (pos + length > utf8.size() || !text::isValidUtf8(utf8.substr(pos, length))) {
        length = 1;
        return 0xFFFD;
    }
    char32_t cp = length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
    for (std::size_t k = 1; k < length; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(utf8[pos + k]) & 0x3F);
    return cp;
}

std::optional<std::string> latin1Bytes(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        std::size_t len = 1;
        const char32_t cp = utf8CharAt(utf8, pos, len);
        pos += len;
        // ASCII and U+00A0-U+00FF map to the byte of the same value; anything else must be in
        // kCp1252High, whose index is added to 0x80: U+20AC gives 0x80, U+0081 gives 0x81, and
        // U+0080 or U+FFFD gives nullopt.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        bool found = false;
        for (std::size_t k = 0; k < kCp1252High.size(); ++k)
            if (kCp1252High[k] == cp) {
                out += static_cast<char>(0x80 + k);
                found = true;
                break;
            }
        if (!found) return std::nullopt;
    }
    return out;
}

std::size_t siteByteLength(SiteEncoding encoding, char32_t cp) {
    if (cp < 0x80) return 1;
    // BIG5 counts every non-ASCII character as 2; GBK asks the GB18030 encoder for the real length
    // and falls back to 2 when the character cannot be encoded.
    if (encoding == SiteEncoding::Big5) return 2;
    std::string one;
    appendUtf8(one, cp);
    const auto gb = text::utf8ToGb18030(one);
    return gb ? gb->size() : 2;
}

}  // namespace tavrin::site
