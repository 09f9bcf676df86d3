#pragma once
// Generated GB18030 tables (src/text/gb18030_data.cpp, from tools/gb18030/gen_gb18030_tables.py).

#include <cstddef>
#include <cstdint>

namespace tavrin::text::detail {

// 126 lead bytes (0x81..0xFE) x 190 trail bytes (0x40..0x7E, 0x80..0xFE); 0: no character.
inline constexpr std::size_t kGbDoubleByteCount = 126 * 190;
extern const char32_t kGbDoubleByte[kGbDoubleByteCount];

struct GbFourByteRun {
    std::uint32_t firstIndex;
    char32_t firstCodePoint;  // 0: the run has no characters
};
extern const GbFourByteRun kGbFourByteRuns[];
extern const std::size_t kGbFourByteRunCount;

struct GbPrivateUseCode {
    char32_t codePoint;
    std::uint16_t code;
};
extern const GbPrivateUseCode kGbPrivateUse[];
extern const std::size_t kGbPrivateUseCount;

}  // namespace tavrin::text::detail
