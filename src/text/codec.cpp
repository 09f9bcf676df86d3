#include "text/codec.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace tavrin::text {

namespace {

// One open converter per direction and thread: file names are converted one at a time in long runs, and
// iconv_open is far dearer than resetting the state of an open descriptor.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (valid()) iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts `in` and appends to `out`. Returns the number of input bytes consumed: in.size() when all
    // of it converted, else the offset of the first byte that is invalid or starts a truncated sequence.
    std::size_t convertAppend(std::string_view in, std::string& out) {
        if (!valid()) return 0;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);

        char* inPtr = const_cast<char*>(in.data());
        std::size_t inLeft = in.size();
        std::size_t used = out.size();
        // Enough for most text in one go (GB18030 -> UTF-8 grows by at most half); doubled on demand.
        out.resize(used + in.size() + in.size() / 2 + 16);
        for (;;) {
            char* outPtr = out.data() + used;
            std::size_t outLeft = out.size() - used;
            const std::size_t rc = iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft);
            used = static_cast<std::size_t>(outPtr - out.data());
            if (rc != static_cast<std::size_t>(-1)) break;
            if (errno != E2BIG) break;  // EILSEQ or EINVAL: stop at that byte
            out.resize(out.size() + std::max<std::size_t>(out.size(), 64));
        }
        out.resize(used);
        return in.size() - inLeft;
    }

private:
    iconv_t m_cd;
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

bool inRange(unsigned char b, unsigned char lo, unsigned char hi) {
    return b >= lo && b <= hi;
}

}  // namespace

StreamConverter::StreamConverter(Direction direction)
    : m_cd(direction == Direction::Utf8ToGb18030 ? iconv_open("GB18030", "UTF-8")
                                                 : iconv_open("UTF-8", "GB18030")) {}

StreamConverter::~StreamConverter() {
    if (m_cd != reinterpret_cast<void*>(-1)) iconv_close(static_cast<iconv_t>(m_cd));
}

std::size_t StreamConverter::convert(std::string_view in, std::string& out, bool last, bool& invalid) {
    invalid = false;
    if (m_cd == reinterpret_cast<void*>(-1)) {
        invalid = !in.empty();
        return 0;
    }
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    std::size_t used = out.size();
    out.resize(used + in.size() * 2 +
               16);  // GB18030 -> UTF-8 grows by at most half; UTF-8 -> GB18030 shrinks
    for (;;) {
        char* outPtr = out.data() + used;
        std::size_t outLeft = out.size() - used;
        const std::size_t rc = iconv(static_cast<iconv_t>(m_cd), &inPtr, &inLeft, &outPtr, &outLeft);
        used = static_cast<std::size_t>(outPtr - out.data());
        if (rc != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // EILSEQ: invalid here; EINVAL: cut off by the end of the piece.
        invalid = errno == EILSEQ || last;
        break;
    }
    out.resize(used);
    return in.size() - inLeft;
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
    if (isValidUtf8(name)) {
        if (auto gb = utf8ToGb18030(name)) return std::move(*gb);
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
