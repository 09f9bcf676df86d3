// Code-page conversion of names and whole files, both ways, on any bytes.
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "text/codec.h"
#include "texttools/transcode.h"

using namespace tavrin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tavrin::fuzz::Input in(data, size);
    const unsigned mode = in.byte();
    const std::string_view bytes = in.rest();
    switch (mode % 4) {
        case 0: {
            const auto gb = text::utf8ToGb18030Checked(bytes);
            if (gb.ok()) FUZZ_CHECK(text::isValidUtf8(bytes));
            const auto back = text::gb18030ToUtf8Checked(bytes);
            if (back.ok()) FUZZ_CHECK(text::isValidUtf8(back.text));
            FUZZ_CHECK(text::isValidUtf8(text::gb18030ToUtf8Lossy(bytes)));
            break;
        }
        case 1: {
            // Stepping over GB characters always moves forward and ends at the end.
            std::size_t p = 0, steps = 0;
            while (p < bytes.size()) {
                const std::size_t len = text::gbCharLength(bytes, p);
                FUZZ_CHECK(len >= 1 && len <= 4 && p + len <= bytes.size());
                p += len;
                ++steps;
            }
            FUZZ_CHECK(p == bytes.size() && steps <= bytes.size());
            break;
        }
        case 2: {
            // A file name read and written back unchanged stays byte for byte.
            const bool wasUtf8 = text::isValidUtf8(bytes);
            FUZZ_CHECK(text::fromGbBytes(text::toGbBytes(bytes), wasUtf8) == bytes);
            break;
        }
        default: {
            const auto direction = mode & 4 ? texttools::TranscodeDirection::GbkToUtf8
                                            : texttools::TranscodeDirection::Utf8ToGbk;
            const auto result = texttools::transcode(bytes, direction);
            if (result.badOffset) FUZZ_CHECK(*result.badOffset <= bytes.size());
            break;
        }
    }
    return 0;
}
