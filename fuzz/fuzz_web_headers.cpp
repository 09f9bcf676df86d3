// What a web server sends back: header lines and the cookies they set, merged into the ones held.
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "web/cookies.h"
#include "web/http_request.h"

using namespace tavrin::web;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tavrin::fuzz::Input in(data, size);
    const std::string_view headers = in.piece();
    for (const HeaderLine& line : parseHeaderLines(headers)) (void)line.name.size();
    (void)normaliseSetCookie(headers);
    std::string fresh = cookiesFromHeaders(headers);
    std::string held(in.rest());
    const std::string merged = mergeCookies(held, fresh);
    FUZZ_CHECK(merged == held);
    // Merging the same cookies again changes nothing.
    std::string again = fresh;
    FUZZ_CHECK(mergeCookies(held, again) == merged);
    return 0;
}
