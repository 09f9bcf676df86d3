#include "text/codec.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "text/gb18030_tables.h"

namespace tavrin::text {

namespace {

bool inRange(unsigned char b, unsigned char lo, unsigned char hi) {
    return b >= lo && b <= hi;
}

// Where a conversion stopped: at the end, at an invalid sequence, or at one cut off by the end of the input.
enum class Stop { None, Invalid, CutOff };

constexpr std::uint32_t kFourByteBmpCount = 39420;
constexpr std::uint32_t kFourByteBeyondBmpFirst = ((0x90 - 0x81) * 10 * 126) * 10;  // index of 0x90308130
// Four-byte codes past U+10FFFF name no character. File names use the first 65,536 of them for BMP
// characters that have no code, so that such a name survives editing as GB18030 and reads back the same.
constexpr std::uint32_t kNameEscapeFirst = kFourByteBeyondBmpFirst + 0x110000 - 0x10000;

std::uint32_t fourByteIndex(const unsigned char* p) {
    return (((p[0] - 0x81u) * 10 + (p[1] - 0x30u)) * 126 + (p[2] - 0x81u)) * 10 + (p[3] - 0x30u);
}

void putFourByte(std::uint32_t index, unsigned char* out) {
    out[3] = static_cast<unsigned char>(0x30 + index % 10), index /= 10;
    out[2] = static_cast<unsigned char>(0x81 + index % 126), index /= 126;
    out[1] = static_cast<unsigned char>(0x30 + index % 10), index /= 10;
    out[0] = static_cast<unsigned char>(0x81 + index);
}

// Writes `cp` as UTF-8 at `out` and returns its length.
std::size_t putUtf8(char32_t cp, unsigned char* out) {
    if (cp < 0x80) {
        out[0] = static_cast<unsigned char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 4;
}

// The generated tables unpacked for speed, once, on first use: each double-byte code's UTF-8 bytes, each
// BMP four-byte code's code point, and the GB18030 bytes of every BMP code point.
struct Tables {
    // Index of a trail byte among the 190 (0x40-0x7E, 0x80-0xFE), or -1.
    std::array<std::int16_t, 256> trailIndex{};
    std::array<std::array<unsigned char, 4>, detail::kGbDoubleByteCount> doubleUtf8{};
    std::array<unsigned char, detail::kGbDoubleByteCount> doubleLength{};             // 0: no character
    std::vector<char16_t> fourByteBmp = std::vector<char16_t>(kFourByteBmpCount, 0);  // 0: no character
    // Per BMP code point: 0 none, up to 0xFFFF a double-byte code, else four bytes (first byte highest).
    std::vector<std::uint32_t> bmpCode = std::vector<std::uint32_t>(0x10000, 0);
    std::vector<std::pair<char32_t, std::uint16_t>> wideDoubleByte;  // beyond the BMP, double-byte coded
    std::array<bool, 0x900> privateUse{};  // U+E000-E8FF: written with a code that reads as another

    Tables() {
        trailIndex.fill(-1);
        for (int t = 0x40; t <= 0x7E; ++t) trailIndex[t] = static_cast<std::int16_t>(t - 0x40);
        for (int t = 0x80; t <= 0xFE; ++t) trailIndex[t] = static_cast<std::int16_t>(t - 0x80 + 63);
        for (std::size_t i = 0; i < detail::kGbDoubleByteCount; ++i) {
            const char32_t cp = detail::kGbDoubleByte[i];
            if (cp == 0) continue;
            doubleLength[i] = static_cast<unsigned char>(putUtf8(cp, doubleUtf8[i].data()));
            const unsigned lead = 0x81 + static_cast<unsigned>(i / 190), position = i % 190;
            const std::uint32_t code = lead << 8 | (position < 63 ? 0x40 + position : 0x80 + position - 63);
            if (cp >= 0x10000)
                wideDoubleByte.emplace_back(cp, static_cast<std::uint16_t>(code));
            else if (bmpCode[cp] == 0)
                bmpCode[cp] = code;
        }
        for (std::size_t r = 0; r + 1 < detail::kGbFourByteRunCount; ++r) {
            const detail::GbFourByteRun run = detail::kGbFourByteRuns[r];
            if (run.firstCodePoint == 0) continue;
            for (std::uint32_t i = run.firstIndex; i < detail::kGbFourByteRuns[r + 1].firstIndex; ++i) {
                const char32_t cp = run.firstCodePoint + (i - run.firstIndex);
                fourByteBmp[i] = static_cast<char16_t>(cp);
                if (bmpCode[cp] != 0) continue;
                unsigned char b[4];
                putFourByte(i, b);
                bmpCode[cp] = std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | b[2] << 8 | b[3];
            }
        }
        for (std::size_t k = 0; k < detail::kGbPrivateUseCount; ++k) {
            const detail::GbPrivateUseCode& p = detail::kGbPrivateUse[k];
            bmpCode[p.codePoint] = p.code;
            privateUse[p.codePoint - 0xE000] = true;
        }
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

// Length of the run of ASCII bytes at the start of [p, end).
std::size_t asciiRun(const unsigned char* p, const unsigned char* end) {
    const unsigned char* q = p;
    while (end - q >= 8) {
        std::uint64_t word;
        std::memcpy(&word, q, 8);
        if (word & 0x8080808080808080ull) break;
        q += 8;
    }
    while (q < end && *q < 0x80) ++q;
    return static_cast<std::size_t>(q - p);
}

// GB18030 to UTF-8, appending to `out`; returns the bytes of `in` converted.
std::size_t decodeGb(std::string_view in, std::string& out, Stop& stop) {
    stop = Stop::None;
    const Tables& t = tables();
    const auto* const begin = reinterpret_cast<const unsigned char*>(in.data());
    const auto* const end = begin + in.size();
    const std::size_t start = out.size();
    // At most twice as long: six double-byte codes name characters beyond the BMP, four bytes in UTF-8.
    // 4 spare bytes for whole-word stores.
    out.resize(start + 2 * in.size() + 4);
    auto* o = reinterpret_cast<unsigned char*>(out.data()) + start;
    const unsigned char* p = begin;
    while (p < end) {
        if (*p < 0x80) {
            const std::size_t n = asciiRun(p, end);
            std::memcpy(o, p, n);
            o += n, p += n;
            continue;
        }
        if (*p == 0x80 || *p == 0xFF) {
            stop = Stop::Invalid;
            break;
        }
        if (end - p < 2) {
            stop = Stop::CutOff;
            break;
        }
        if (const int trail = t.trailIndex[p[1]]; trail >= 0) {
            const std::size_t i =
                static_cast<std::size_t>(p[0] - 0x81) * 190 + static_cast<std::size_t>(trail);
            const unsigned char len = t.doubleLength[i];
            if (len == 0) {
                stop = Stop::Invalid;
                break;
            }
            std::memcpy(o, t.doubleUtf8[i].data(), 4);
            o += len, p += 2;
            continue;
        }
        if (!inRange(p[1], 0x30, 0x39) || (end - p >= 3 && !inRange(p[2], 0x81, 0xFE))) {
            stop = Stop::Invalid;
            break;
        }
        if (end - p < 4) {
            stop = Stop::CutOff;
            break;
        }
        if (!inRange(p[3], 0x30, 0x39)) {
            stop = Stop::Invalid;
            break;
        }
        const std::uint32_t index = fourByteIndex(p);
        char32_t cp = 0;
        if (index < kFourByteBmpCount)
            cp = t.fourByteBmp[index];
        else if (index >= kFourByteBeyondBmpFirst && index - kFourByteBeyondBmpFirst < 0x100000)
            cp = 0x10000 + (index - kFourByteBeyondBmpFirst);
        if (cp == 0) {
            stop = Stop::Invalid;
            break;
        }
        o += putUtf8(cp, o), p += 4;
    }
    out.resize(static_cast<std::size_t>(o - reinterpret_cast<unsigned char*>(out.data())));
    return static_cast<std::size_t>(p - begin);
}

// UTF-8 to GB18030, appending to `out`; returns the bytes of `in` converted. Without `privateUse`, the
// private-use code points whose codes read back as other characters count as having no code.
std::size_t encodeGb(std::string_view in, std::string& out, bool privateUse, Stop& stop) {
    stop = Stop::None;
    const Tables& t = tables();
    const auto* const begin = reinterpret_cast<const unsigned char*>(in.data());
    const auto* const end = begin + in.size();
    const std::size_t start = out.size();
    // At most twice as long (two bytes of UTF-8 may take four).
    out.resize(start + 2 * in.size() + 4);
    auto* o = reinterpret_cast<unsigned char*>(out.data()) + start;
    const unsigned char* p = begin;
    while (p < end) {
        const unsigned char b0 = *p;
        if (b0 < 0x80) {
            const std::size_t n = asciiRun(p, end);
            std::memcpy(o, p, n);
            o += n, p += n;
            continue;
        }
        // Bounds of the second byte exclude overlong forms, surrogates and code points above U+10FFFF.
        std::size_t len;
        unsigned char lo = 0x80, hi = 0xBF;
        char32_t cp;
        if (inRange(b0, 0xC2, 0xDF)) {
            len = 2, cp = b0 & 0x1F;
        } else if (inRange(b0, 0xE0, 0xEF)) {
            len = 3, cp = b0 & 0x0F;
            if (b0 == 0xE0) lo = 0xA0;
            if (b0 == 0xED) hi = 0x9F;
        } else if (inRange(b0, 0xF0, 0xF4)) {
            len = 4, cp = b0 & 0x07;
            if (b0 == 0xF0) lo = 0x90;
            if (b0 == 0xF4) hi = 0x8F;
        } else {
            stop = Stop::Invalid;
            break;
        }
        const std::size_t have = std::min<std::size_t>(len, static_cast<std::size_t>(end - p));
        bool bad = have > 1 && !inRange(p[1], lo, hi);
        for (std::size_t k = 2; k < have && !bad; ++k) bad = !inRange(p[k], 0x80, 0xBF);
        if (bad || have < len) {
            stop = bad ? Stop::Invalid : Stop::CutOff;
            break;
        }
        for (std::size_t k = 1; k < len; ++k) cp = cp << 6 | (p[k] & 0x3F);
        if (cp < 0x10000) {
            const std::uint32_t code = t.bmpCode[cp];
            if (code == 0 || (!privateUse && inRange(static_cast<unsigned char>(cp >> 8), 0xE0, 0xE8) &&
                              t.privateUse[cp - 0xE000])) {
                stop = Stop::Invalid;
                break;
            }
            if (code > 0xFFFF) {
                o[0] = static_cast<unsigned char>(code >> 24), o[1] = static_cast<unsigned char>(code >> 16);
                o[2] = static_cast<unsigned char>(code >> 8), o[3] = static_cast<unsigned char>(code);
                o += 4;
            } else {
                o[0] = static_cast<unsigned char>(code >> 8), o[1] = static_cast<unsigned char>(code);
                o += 2;
            }
        } else {
            const auto wide = std::find_if(t.wideDoubleByte.begin(), t.wideDoubleByte.end(),
                                           [cp](const auto& w) { return w.first == cp; });
            if (wide != t.wideDoubleByte.end()) {
                o[0] = static_cast<unsigned char>(wide->second >> 8);
                o[1] = static_cast<unsigned char>(wide->second);
                o += 2;
            } else {
                putFourByte(kFourByteBeyondBmpFirst + (cp - 0x10000), o);
                o += 4;
            }
        }
        p += len;
    }
    out.resize(static_cast<std::size_t>(o - reinterpret_cast<unsigned char*>(out.data())));
    return static_cast<std::size_t>(p - begin);
}

bool isAscii(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    return asciiRun(p, p + bytes.size()) == bytes.size();
}

ConvertResult convert(bool toGb, std::string_view in) {
    ConvertResult result;
    // Both encodings keep ASCII as it is.
    if (isAscii(in)) {
        result.text.assign(in);
        return result;
    }
    Stop stop;
    const std::size_t consumed =
        toGb ? encodeGb(in, result.text, true, stop) : decodeGb(in, result.text, stop);
    if (consumed != in.size()) result.badOffset = consumed;
    return result;
}

}  // namespace

StreamConverter::StreamConverter(Direction direction) : m_toGb(direction == Direction::Utf8ToGb18030) {}

StreamConverter::~StreamConverter() = default;

std::size_t StreamConverter::convert(std::string_view in, std::string& out, bool last, bool& invalid) {
    Stop stop;
    const std::size_t used = m_toGb ? encodeGb(in, out, true, stop) : decodeGb(in, out, stop);
    invalid = stop == Stop::Invalid || (stop == Stop::CutOff && last);
    return used;
}

ConvertResult utf8ToGb18030Checked(std::string_view utf8) {
    return convert(true, utf8);
}

ConvertResult gb18030ToUtf8Checked(std::string_view gb) {
    return convert(false, gb);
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

char32_t gbDoubleByteCodePoint(std::size_t index) {
    return index < detail::kGbDoubleByteCount ? detail::kGbDoubleByte[index] : 0;
}

std::string gb18030ToUtf8Lossy(std::string_view gb) {
    if (isAscii(gb)) return std::string(gb);
    std::string out;
    out.reserve(gb.size() + gb.size() / 2);
    std::size_t pos = 0;
    while (pos < gb.size()) {
        Stop stop;
        pos += decodeGb(gb.substr(pos), out, stop);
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
            // ASCII, eight bytes at a time.
            ++i;
            for (std::uint64_t word; n - i >= 8; i += 8) {
                std::memcpy(&word, p + i, 8);
                if (word & 0x8080808080808080u) break;
            }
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

std::size_t utf8WholeLength(std::string_view bytes) {
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if (byte < 0x80) break;
        if (byte >= 0xC0) {
            const std::size_t need = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
            return need > back ? bytes.size() - back : bytes.size();
        }
    }
    return bytes.size();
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
    if (isAscii(name) || !isValidUtf8(name)) return std::string(name);
    // Private-use characters are not given their two-byte codes here: those read back as other characters,
    // and a name must never change just by being read. They, and any other character without a code, take
    // an escape code instead, which fromGbBytes turns back into the same character.
    std::string gb;
    std::string_view rest = name;
    while (!rest.empty()) {
        Stop stop;
        rest.remove_prefix(encodeGb(rest, gb, false, stop));
        if (rest.empty()) break;
        const auto* p = reinterpret_cast<const unsigned char*>(rest.data());
        // Valid UTF-8, and everything beyond the BMP has a code: this is a three-byte character.
        const char32_t cp = (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
        unsigned char code[4];
        putFourByte(kNameEscapeFirst + cp, code);
        gb.append(reinterpret_cast<const char*>(code), 4);
        rest.remove_prefix(3);
    }
    return gb;
}

std::string fromGbBytes(std::string_view gbBytes, bool originalWasUtf8) {
    if (!originalWasUtf8) return std::string(gbBytes);
    std::string utf8;
    bool ok = true;
    std::size_t segment = 0;
    const auto decodeUpTo = [&](std::size_t until) {
        Stop stop;
        const std::string_view piece = gbBytes.substr(segment, until - segment);
        ok = ok && decodeGb(piece, utf8, stop) == piece.size();
    };
    for (std::size_t pos = 0; pos < gbBytes.size() && ok;) {
        const std::size_t len = gbCharLength(gbBytes, pos);
        if (len == 4) {
            const std::uint32_t index =
                fourByteIndex(reinterpret_cast<const unsigned char*>(gbBytes.data()) + pos);
            if (index >= kNameEscapeFirst && index - kNameEscapeFirst < 0x10000) {
                decodeUpTo(pos);
                unsigned char buf[4];
                utf8.append(reinterpret_cast<const char*>(buf), putUtf8(index - kNameEscapeFirst, buf));
                segment = pos + 4;
            }
        }
        pos += len;
    }
    decodeUpTo(gbBytes.size());
    return ok ? utf8 : std::string(gbBytes);
}

}  // namespace tavrin::text
