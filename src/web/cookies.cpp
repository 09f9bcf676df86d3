/*
 * Keeps a session's cookie text up to date. cookiesFromHeaders pulls "name=value" pairs out of
 * Set-Cookie lines once normaliseSetCookie has fixed the header's letter case. mergeCookies then
 * folds those pairs into the cookies held so far. Both split their text with splitItems, and
 * merging matches cookies by the trimmed name before '='.
 */
#include "web/cookies.h"

#include <algorithm>
#include <vector>

#include "text/text_between.h"
#include "text/trim.h"

namespace tavrin::web {

namespace {

constexpr std::string_view kFullWidthSpace = "\xE3\x80\x80";
constexpr std::string_view kSetCookie = "Set-Cookie";

// Removes every space, inside values too, so "a = 1" becomes "a=1".
std::string withoutSpaces(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
        } else if (text.substr(i).starts_with(kFullWidthSpace)) {
            i += kFullWidthSpace.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

// Splits at `separator`; an empty text has no items, and empty items (from ";;" or a trailing ";") are
// not cookies, so they are dropped.
std::vector<std::string> splitItems(std::string_view text, std::string_view separator) {
    std::vector<std::string> items;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find(separator, pos);
        if (end == std::string_view::npos) end = text.size();
        if (end > pos) items.emplace_back(text.substr(pos, end - pos));
        pos = end + separator.size();
    }
    return items;
}

// An item without '=' uses its whole trimmed text as its name.
std::string_view cookieName(std::string_view item) {
    const std::size_t eq = item.find('=');
    return text::trimSpaces(eq == std::string_view::npos ? item : item.substr(0, eq));
}

}  // namespace

std::string mergeCookies(std::string& cookies, std::string& newCookies) {
    const std::string old = withoutSpaces(cookies);
    newCookies = withoutSpaces(newCookies);

    // New pairs go in first, so when an old pair shares a name with one of them, the old pair is
    // skipped.
    std::vector<std::string> merged = splitItems(newCookies, ";");
    for (std::string& item : splitItems(old, ";")) {
        const std::string_view name = cookieName(item);
        const bool taken = std::any_of(merged.begin(), merged.end(),
                                       [&](const std::string& m) { return cookieName(m) == name; });
        if (!taken) merged.push_back(std::move(item));
    }

    std::vector<std::string> kept;
    for (std::string& item : merged) {
        // Runs after merging, so a new "name=deleted" both disappears itself and has already
        // pushed out the old value of that name.
        if (std::string_view(item).ends_with("=deleted")) continue;
        // Only exact duplicate pairs are removed here; differing values of the same name were
        // already settled by the name check above.
        if (std::find(kept.begin(), kept.end(), item) == kept.end()) kept.push_back(std::move(item));
    }

    std::string result;
    for (const std::string& item : kept) {
        if (!result.empty()) result += "; ";
        result += item;
    }
    cookies = result;
    return result;
}

// The replacement has the same length as the text it replaces, so the next search can start right
// after it without shifting positions.
std::string normaliseSetCookie(std::string_view headerBlock) {
    std::string out(headerBlock);
    for (std::size_t at = text::findIgnoreCase(out, kSetCookie); at != std::string::npos;
         at = text::findIgnoreCase(out, kSetCookie, at + kSetCookie.size())) {
        out.replace(at, kSetCookie.size(), kSetCookie);
    }
    return out;
}

std::string cookiesFromHeaders(std::string_view headerBlock) {
    const std::string block = normaliseSetCookie(headerBlock);
    std::string result;
    for (const std::string& line : splitItems(block, "\r\n")) {
        // Only a Set-Cookie header counts: another header that merely mentions the word sets nothing.
        if (!std::string_view(line).starts_with("Set-Cookie:")) continue;
        std::string cookie;
        // Without ';' everything after "Set-Cookie:" is taken. With one, only the pair up to the
        // first ';' is kept: "Set-Cookie: a=1; Path=/" gives "a=1".
        if (line.find(';') == std::string::npos) {
            cookie = text::trimSpaces(std::string_view(line).substr(kSetCookie.size() + 1));
        } else {
            cookie = text::trimSpaces(text::textBetween(line, "Set-Cookie:", ";"));
        }
        // A Set-Cookie line with nothing after the colon adds nothing and no stray separator.
        if (cookie.empty()) continue;
        if (!result.empty()) result += "; ";
        result += cookie;
    }
    return result;
}

}  // namespace tavrin::web
