#pragma once

#include <string>
#include <string_view>

// Cookie bookkeeping for HttpClient: cookie texts are "name=value" pairs joined by "; ".
namespace tavrin::web {

// Merges the cookies a response set into the ones held so far and returns the result, which is also
// written into `cookies`. Half- and full-width spaces are first removed from both texts (`newCookies` is
// written back without them too). New values win over old ones of the same name and come first; old ones
// the response did not touch follow; a cookie set to "deleted" disappears; repeated pairs appear once.
std::string mergeCookies(std::string& cookies, std::string& newCookies);

// Rewrites every "Set-Cookie", in any letter case, as "Set-Cookie".
std::string normaliseSetCookie(std::string_view headerBlock);

// The cookies set by a response header block (lines separated by CR LF), as "a=1; b=2": of each
// Set-Cookie line the pair before its first ";", without the attributes.
std::string cookiesFromHeaders(std::string_view headerBlock);

}  // namespace tavrin::web
