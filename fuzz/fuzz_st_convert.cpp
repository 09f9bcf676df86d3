// Simplified/Traditional conversion of any text, by characters and by words. A short text and a long one take
// different paths (binary search against tables built for the purpose): both must give the same text.
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "text/codec.h"
#include "texttools/st_phrases.h"

using namespace tavrin;

namespace {

std::size_t codePoints(std::string_view utf8) {
    std::size_t n = 0;
    for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tavrin::fuzz::Input in(data, size);
    const unsigned mode = in.byte();
    const std::string_view text = in.rest();
    const auto direction = mode & 1 ? texttools::ScriptDirection::TraditionalToSimplified
                                    : texttools::ScriptDirection::SimplifiedToTraditional;
    const auto how = mode & 2 ? texttools::ConversionMode::Words : texttools::ConversionMode::Characters;
    std::size_t bad = size + 1;
    const auto converted = texttools::convertText(text, direction, how, &bad);
    FUZZ_CHECK(converted.has_value() == text::isValidUtf8(text));
    if (!converted) {
        // The first bad byte: everything before it is whole characters.
        FUZZ_CHECK(bad < text.size() && text::isValidUtf8(text.substr(0, bad)));
        return 0;
    }
    FUZZ_CHECK(codePoints(*converted) == codePoints(text));
    // Behind enough spaces the converters take their long-text path; spaces start no word.
    const std::string pad(64 * 1024, ' ');
    const auto padded = texttools::convertText(pad + std::string(text), direction, how);
    FUZZ_CHECK(padded && padded->compare(0, pad.size(), pad) == 0 &&
               std::string_view(*padded).substr(pad.size()) == *converted);
    return 0;
}
