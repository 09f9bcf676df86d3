/*
 * Strips half-width spaces and the UTF-8 full-width space from either end of a view. Each side
 * loops, so a mixed run of both kinds goes in one call. The results are views into the caller's
 * text and are valid only while that text lives.
 */
#include "text/trim.h"

namespace tavrin::text {

namespace {

constexpr std::string_view kFullWidthSpace = "\xE3\x80\x80";

}  // namespace

std::string_view trimLeft(std::string_view text) {
    for (;;) {
        if (text.starts_with(' ')) {
            text.remove_prefix(1);
        } else if (text.starts_with(kFullWidthSpace)) {
            text.remove_prefix(kFullWidthSpace.size());
        } else {
            return text;
        }
    }
}

std::string_view trimRight(std::string_view text) {
    for (;;) {
        if (text.ends_with(' ')) {
            text.remove_suffix(1);
        } else if (text.ends_with(kFullWidthSpace)) {
            text.remove_suffix(kFullWidthSpace.size());
        } else {
            return text;
        }
    }
}

std::string_view trimSpaces(std::string_view text) {
    // An all-space input is emptied by trimLeft, and trimRight then returns it empty at once.
    return trimRight(trimLeft(text));
}

}  // namespace tavrin::text
