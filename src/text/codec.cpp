#include "text/codec.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace tavrin::text {

namespace {

bool inRange(unsigned char b, unsigned char lo, unsigned char hi) {
    return b >= lo && b <= hi;
}

// Codes of GB18030-2005 that the system converter refuses. It follows the later edition, which gave the
// two-byte codes of 24 private-use code points to standard characters: those code points are left with no
// code at all, and the 18 four-byte codes the standard characters had are no longer read. Both keep their
// 2005 meaning here, so every text and file of that edition converts. The two-byte codes still read as the
// standard characters, so those four-byte codes come back as two-byte ones, naming the same character, as
// the converter already does for six others.
struct PrivateUseCode {
    char32_t codePoint;
    unsigned char gb[2];
};
constexpr PrivateUseCode kPrivateUse[] = {
    {0xE78D, {0xA6, 0xD9}}, {0xE78E, {0xA6, 0xDA}}, {0xE78F, {0xA6, 0xDB}}, {0xE790, {0xA6, 0xDC}},
    {0xE791, {0xA6, 0xDD}}, {0xE792, {0xA6, 0xDE}}, {0xE793, {0xA6, 0xDF}}, {0xE794, {0xA6, 0xEC}},
    {0xE795, {0xA6, 0xED}}, {0xE796, {0xA6, 0xF3}}, {0xE816, {0xFE, 0x51}}, {0xE817, {0xFE, 0x52}},
    {0xE818, {0xFE, 0x53}}, {0xE81E, {0xFE, 0x59}}, {0xE826, {0xFE, 0x61}}, {0xE82B, {0xFE, 0x66}},
    {0xE82C, {0xFE, 0x67}}, {0xE831, {0xFE, 0x6C}}, {0xE832, {0xFE, 0x6D}}, {0xE83B, {0xFE, 0x76}},
    {0xE843, {0xFE, 0x7E}}, {0xE854, {0xFE, 0x90}}, {0xE855, {0xFE, 0x91}}, {0xE864, {0xFE, 0xA0}},
};

// Four-byte codes are numbered in order; in the 2005 edition these two runs named U+9FB4-9FBB and
// U+FE10-FE19.
struct FourByteRun {
    std::uint32_t firstIndex;
    char32_t firstCodePoint;
    std::uint32_t count;
};
constexpr FourByteRun kFourByteRuns[] = {{19057, 0x9FB4, 8}, {39076, 0xFE10, 10}};

void appendUtf8(char32_t cp, std::string& out) {
    if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
    } else {
        if (cp >= 0x10000) {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
        }
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (cp & 0x3F));
}

// At a sequence the converter refused: appends its conversion and returns the bytes it takes, or 0 when it
// is not one of the characters above.
std::size_t convertRefused(bool toGb, std::string_view in, std::string& out) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(in[i]); };
    if (toGb) {
        // The private-use code points all take three bytes in UTF-8.
        if (in.size() < 3 || at(0) != 0xEE || (at(1) & 0xC0) != 0x80 || (at(2) & 0xC0) != 0x80) return 0;
        const char32_t cp = 0xE000 | ((at(1) & 0x3F) << 6) | (at(2) & 0x3F);
        for (const PrivateUseCode& p : kPrivateUse)
            if (p.codePoint == cp) {
                out += static_cast<char>(p.gb[0]);
                out += static_cast<char>(p.gb[1]);
                return 3;
            }
        return 0;
    }
    if (in.size() < 4 || !inRange(at(0), 0x81, 0xFE) || !inRange(at(1), 0x30, 0x39) ||
        !inRange(at(2), 0x81, 0xFE) || !inRange(at(3), 0x30, 0x39))
        return 0;
    const std::uint32_t index =
        (((at(0) - 0x81u) * 10 + (at(1) - 0x30u)) * 126 + (at(2) - 0x81u)) * 10 + (at(3) - 0x30u);
    for (const FourByteRun& run : kFourByteRuns)
        if (index >= run.firstIndex && index < run.firstIndex + run.count) {
            appendUtf8(run.firstCodePoint + (index - run.firstIndex), out);
            return 4;
        }
    return 0;
}

// Runs iconv over `in`, appending to `out`, and returns the number of input bytes consumed; `stop` is the
// errno it stopped at (EILSEQ invalid, EINVAL cut off at the end), 0 when all of it converted. With
// `mapRefused`, the characters above are converted where the converter refuses them.
std::size_t runIconv(iconv_t cd, bool toGb, bool mapRefused, std::string_view in, std::string& out,
                     int& stop) {
    stop = 0;
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    std::size_t used = out.size();
    // Enough for most text in one go (GB18030 -> UTF-8 grows by at most half); doubled on demand.
    out.resize(used + in.size() + in.size() / 2 + 16);
    for (;;) {
        char* outPtr = out.data() + used;
        std::size_t outLeft = out.size() - used;
        const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        used = static_cast<std::size_t>(outPtr - out.data());
        if (rc != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) {
            out.resize(out.size() + std::max<std::size_t>(out.size(), 64));
            continue;
        }
        const int error = errno;
        if (error == EILSEQ && mapRefused) {
            out.resize(used);
            if (const std::size_t taken = convertRefused(toGb, std::string_view(inPtr, inLeft), out)) {
                used = out.size();
                inPtr += taken;
                inLeft -= taken;
                out.resize(used + inLeft + inLeft / 2 + 16);
                continue;
            }
        }
        stop = error;
        break;
    }
    out.resize(used);
    return in.size() - inLeft;
}

// One open converter per direction and thread: file names are converted one at a time in long runs, and
// iconv_open is far dearer than resetting the state of an open descriptor.
class Converter {
public:
    Converter(const char* to, const char* from)
        : m_cd(iconv_open(to, from)), m_toGb(std::string_view(to) == "GB18030") {}
    ~Converter() {
        if (valid()) iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts `in` and appends to `out`. Returns the number of input bytes consumed: in.size() when all
    // of it converted, else the offset of the first byte that is invalid or starts a truncated sequence.
    std::size_t convertAppend(std::string_view in, std::string& out, bool mapRefused = true) {
        if (!valid()) return 0;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        int stop = 0;
        return runIconv(m_cd, m_toGb, mapRefused, in, out, stop);
    }

private:
    iconv_t m_cd;
    bool m_toGb;
};

Converter& toGbConverter() {
    thread_local Converter converter("GB18030", "UTF-8");
    return converter;
}

Converter& fromGbConverter() {
    thread_local Converter converter("UTF-8", "GB18030");
    return converter;
}

bool isAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

ConvertResult convert(Converter& converter, std::string_view in) {
    ConvertResult result;
    // Both encodings keep ASCII as it is.
    if (isAscii(in)) {
        result.text.assign(in);
        return result;
    }
    const std::size_t consumed = converter.convertAppend(in, result.text);
    if (consumed != in.size()) result.badOffset = consumed;
    return result;
}

}  // namespace

StreamConverter::StreamConverter(Direction direction)
    : m_cd(direction == Direction::Utf8ToGb18030 ? iconv_open("GB18030", "UTF-8")
                                                 : iconv_open("UTF-8", "GB18030")),
      m_toGb(direction == Direction::Utf8ToGb18030) {}

StreamConverter::~StreamConverter() {
    if (m_cd != reinterpret_cast<void*>(-1)) iconv_close(static_cast<iconv_t>(m_cd));
}

std::size_t StreamConverter::convert(std::string_view in, std::string& out, bool last, bool& invalid) {
    invalid = false;
    if (m_cd == reinterpret_cast<void*>(-1)) {
        invalid = !in.empty();
        return 0;
    }
    int stop = 0;
    const std::size_t used = runIconv(static_cast<iconv_t>(m_cd), m_toGb, true, in, out, stop);
    // EILSEQ: invalid here; EINVAL: cut off by the end of the piece.
    invalid = stop == EILSEQ || (stop == EINVAL && last);
    return used;
}

ConvertResult utf8ToGb18030Checked(std::string_view utf8) {
    return convert(toGbConverter(), utf8);
}

ConvertResult gb18030ToUtf8Checked(std::string_view gb) {
    return convert(fromGbConverter(), gb);
}

std::optional<std::string> utf8ToGb18030(std::string_view utf8) {
    ConvertResult result = utf8ToGb18030Checked(utf8);
    if (!result.ok()) return std::nullopt;
    return std::move(result.text);
}

std::optional<std::string> gb18030ToUtf8(std::string_view gb) {
    ConvertResult result = gb18030ToUtf8Checked(gb);
    if (!result.ok()) return std::nullopt;
    return std::move(result.text);
}

std::string gb18030ToUtf8Lossy(std::string_view gb) {
    if (isAscii(gb)) return std::string(gb);
    Converter& converter = fromGbConverter();
    std::string out;
    out.reserve(gb.size() + gb.size() / 2);
    std::size_t pos = 0;
    while (pos < gb.size()) {
        pos += converter.convertAppend(gb.substr(pos), out);
        if (pos < gb.size()) {
            out += "\xEF\xBF\xBD";
            ++pos;
        }
    }
    return out;
}

bool isValidUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b0 = p[i];
        if (b0 < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        // Bounds of the second byte exclude overlong forms, surrogates and code points above U+10FFFF.
        unsigned char lo = 0x80, hi = 0xBF;
        if (inRange(b0, 0xC2, 0xDF)) {
            len = 2;
        } else if (inRange(b0, 0xE0, 0xEF)) {
            len = 3;
            if (b0 == 0xE0) lo = 0xA0;
            if (b0 == 0xED) hi = 0x9F;
        } else if (inRange(b0, 0xF0, 0xF4)) {
            len = 4;
            if (b0 == 0xF0) lo = 0x90;
            if (b0 == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (n - i < len) return false;
        if (!inRange(p[i + 1], lo, hi)) return false;
        for (std::size_t k = 2; k < len; ++k) {
            if (!inRange(p[i + k], 0x80, 0xBF)) return false;
        }
        i += len;
    }
    return true;
}

std::size_t gbCharLength(std::string_view bytes, std::size_t pos) {
    const std::size_t n = bytes.size();
    if (pos >= n) return 0;
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (!inRange(byteAt(pos), 0x81, 0xFE) || pos + 1 >= n) return 1;
    const unsigned char b1 = byteAt(pos + 1);
    if (inRange(b1, 0x40, 0x7E) || inRange(b1, 0x80, 0xFE)) return 2;
    if (inRange(b1, 0x30, 0x39) && pos + 3 < n && inRange(byteAt(pos + 2), 0x81, 0xFE) &&
        inRange(byteAt(pos + 3), 0x30, 0x39)) {
        return 4;
    }
    return 1;
}

std::string toGbBytes(std::string_view name) {
    if (isAscii(name)) return std::string(name);
    if (isValidUtf8(name)) {
        // Private-use characters are not given their two-byte codes here: those read back as other
        // characters, and a name must never change just by being read.
        std::string gb;
        if (toGbConverter().convertAppend(name, gb, false) == name.size()) return gb;
    }
    return std::string(name);
}

std::string fromGbBytes(std::string_view gbBytes, bool originalWasUtf8) {
    if (originalWasUtf8) {
        if (auto utf8 = gb18030ToUtf8(gbBytes)) return std::move(*utf8);
    }
    return std::string(gbBytes);
}

}  // namespace tavrin::text
