// What a web server sends back: header lines and the cookies they set, merged into the ones held.
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "text/codec.h"
#include "web/cookies.h"
#include "web/http_request.h"

using namespace tavrin::web;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tavrin::fuzz::Input in(data, size);
    const std::string_view headers = in.piece();
    for (const HeaderLine& line : parseHeaderLines(headers)) (void)line.name.size();
    (void)normaliseSetCookie(headers);
    std::string fresh = cookiesFromHeaders(headers);
    const bool utf8 = tavrin::text::isValidUtf8(in.rest()) && tavrin::text::isValidUtf8(fresh);
    std::string held(in.rest());
    const std::string merged = mergeCookies(held, fresh);
    FUZZ_CHECK(merged == held);
    // Merging the same cookies again changes nothing. Not asked of other bytes: dropping a space from
    // "\xE3 \x80\x80" leaves a full-width space that the next merge drops in turn.
    if (utf8) {
        std::string again = fresh;
        FUZZ_CHECK(mergeCookies(held, again) == merged);
    }
    return 0;
}
