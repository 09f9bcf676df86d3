// Serialized PHP values as found in a site's settings and database rows: any bytes are read without harm,
// and a value that reads under some counting comes out with UTF-8 lengths that read again unchanged.
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_input.h"
#include "site/php_serialized.h"

using namespace tavrin::site;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tavrin::fuzz::Input in(data, size);
    const unsigned mode = in.byte() % 3;
    const std::optional<SiteEncoding> countedIn =
        mode == 0 ? std::nullopt
                  : std::optional<SiteEncoding>(mode == 1 ? SiteEncoding::Gbk : SiteEncoding::Big5);
    const std::string text(in.rest());
    const std::optional<std::string> out = reserializeUtf8(text, countedIn);
    if (!out) return 0;
    // What was written with UTF-8 lengths is a whole value under UTF-8 counting and stays as it is.
    const std::optional<std::string> again = reserializeUtf8(*out, std::nullopt);
    FUZZ_CHECK(again && *again == *out);
    FUZZ_CHECK(isSerializedUtf8(*out));
    return 0;
}
