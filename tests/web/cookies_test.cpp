/*
 * Tests the cookie helpers on fixed strings. mergeCookies folds the fresh cookies into the old
 * string in place, rewrites the fresh string too, and returns the merge. normaliseSetCookie and
 * cookiesFromHeaders work on a raw header block.
 */
#include "web/cookies.h"

#include <gtest/gtest.h>

namespace tavrin::web {
namespace {

// From the rows: fresh values replace old ones of the same name and come first, pairs set to
// "deleted" leave the merge, repeats collapse, and spaces go. The fresh string loses the space
// after ';' but keeps its repeats.
TEST(MergeCookies, NewWinsOldStaysDeletedAndRepeatsGo) {
    struct Case {
        const char* old;
        const char* fresh;
        const char* merged;
        const char* freshAfter;
    };
    const Case cases[] = {
        {"a=1; c=3", "a=2; b=deleted", "a=2; c=3", "a=2;b=deleted"},
        {"", "a=1; a=1", "a=1", "a=1;a=1"},
        {"a=1; b=2", "", "a=1; b=2", ""},
        {"b=deleted; a=1;  a=1", "", "a=1", ""},  // what a failed request does to the cookies
        {"x=1", "b=2", "b=2; x=1", "b=2"},
        {"s= 1 \xE3\x80\x80; t=2", "", "s=1; t=2", ""},       // half- and full-width spaces go everywhere
        {"a=1;;b=2;", "", "a=1; b=2", ""},                    // empty items are no cookies
        {"flag; a=1", "flag=on", "flag=on; a=1", "flag=on"},  // a bare name matches name=value
        {"a=1; b=deleted", "a=deleted", "", "a=deleted"},
    };
    for (const Case& c : cases) {
        std::string cookies = c.old;
        std::string fresh = c.fresh;
        EXPECT_EQ(mergeCookies(cookies, fresh), c.merged) << c.old << " + " << c.fresh;
        EXPECT_EQ(cookies, c.merged);
        EXPECT_EQ(fresh, c.freshAfter);
    }
}

TEST(ResponseCookies, TakesThePairOfEachSetCookieLine) {
    const std::string block =
        "Content-Type: text/html\r\n"
        "Set-Cookie: a=1; path=/\r\n"
        "set-cookie: b=2\r\n"
        "SET-COOKIE:c=3;HttpOnly\r\n"
        "X-Note: no set-cookie here; really\r\n";
    // Every spelling of the name becomes "Set-Cookie", even inside another header's value. Only
    // real Set-Cookie lines give cookies, each cut at its first ';'.
    const std::string normalised = normaliseSetCookie(block);
    EXPECT_EQ(normalised,
              "Content-Type: text/html\r\nSet-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\n"
              "Set-Cookie:c=3;HttpOnly\r\nX-Note: no Set-Cookie here; really\r\n");
    EXPECT_EQ(cookiesFromHeaders(block), "a=1; b=2; c=3");
    EXPECT_EQ(cookiesFromHeaders("Content-Length: 0\r\n"), "");
}

}  // namespace
}  // namespace tavrin::web
