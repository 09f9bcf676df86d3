/*
 * Cuts out the text between two markers. textBetween turns a 1-based start into a byte offset and
 * rewrites the quote token in both markers. It then calls between, which finds the left marker and
 * then the right marker after it, searching exactly or ignoring ASCII case through findIgnoreCase.
 * fieldBetween uses the same helper from offset 0, with literal markers and exact search.
 */
#include "text/text_between.h"

#include <algorithm>

namespace tavrin::text {

namespace {

constexpr std::string_view kQuoteToken = "#引号";

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Replaces tokens left to right without overlap. Example: "a#引号b#引号" becomes "a\"b\""; a marker
// without the token comes back unchanged.
std::string replaceQuoteToken(std::string_view marker) {
    std::string out;
    out.reserve(marker.size());
    std::size_t pos = 0;
    for (;;) {
        const std::size_t hit = marker.find(kQuoteToken, pos);
        if (hit == std::string_view::npos) break;
        out.append(marker.substr(pos, hit - pos));
        out += '"';
        pos = hit + kQuoteToken.size();
    }
    out.append(marker.substr(pos));
    return out;
}

std::string between(std::string_view text, std::string_view left, std::string_view right, std::size_t from,
                    bool caseInsensitive) {
    const auto find = [&](std::string_view needle, std::size_t pos) {
        return caseInsensitive ? findIgnoreCase(text, needle, pos) : text.find(needle, pos);
    };
    // The right marker is searched from the end of the left one, so the two never overlap.
    // Example: for "x=[5]" with "[" and "]", leftAt is 2, begin is 3, rightAt is 4, and the result
    // is "5". An empty left marker matches at `from`.
    const std::size_t leftAt = find(left, from);
    if (leftAt == std::string_view::npos) return {};
    const std::size_t begin = leftAt + left.size();
    const std::size_t rightAt = find(right, begin);
    if (rightAt == std::string_view::npos) return {};
    return std::string(text.substr(begin, rightAt - begin));
}

}  // namespace

std::size_t findIgnoreCase(std::string_view haystack, std::string_view needle, std::size_t from) {
    // Offset `from` may equal the size, which leaves only an empty needle to match there; anything
    // past the end would build an iterator beyond end().
    if (from > haystack.size()) return std::string_view::npos;
    const auto it =
        std::search(haystack.begin() + static_cast<std::ptrdiff_t>(from), haystack.end(), needle.begin(),
                    needle.end(), [](char a, char b) { return asciiLower(a) == asciiLower(b); });
    // For an empty needle std::search returns its first iterator, which is begin()+from, so the
    // result is `from`. That iterator can equal end() when from equals the size, which is why
    // end() alone does not mean "not found".
    if (it == haystack.end() && !needle.empty()) return std::string_view::npos;
    return static_cast<std::size_t>(it - haystack.begin());
}

std::string textBetween(std::string_view text, std::string_view left, std::string_view right, long long start,
                        bool caseInsensitive) {
    // A start of 1 or less gives offset 0, and a start of 5 gives offset 4. A start more than one
    // past the last byte returns "".
    const std::size_t from = start > 1 ? static_cast<std::size_t>(start - 1) : 0;
    if (from > text.size()) return {};
    return between(text, replaceQuoteToken(left), replaceQuoteToken(right), from, caseInsensitive);
}

std::string fieldBetween(std::string_view text, std::string_view first, std::string_view second) {
    return between(text, first, second, 0, false);
}

}  // namespace tavrin::text
