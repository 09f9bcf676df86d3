#pragma once

#include <string_view>

// Trimming of half-width (' ') and full-width (U+3000) spaces, the two kinds a Chinese user types.
// Other white space (TAB, line breaks) is kept.
namespace tavrin::text {

std::string_view trimLeft(std::string_view text);
std::string_view trimRight(std::string_view text);
std::string_view trimSpaces(std::string_view text);

}  // namespace tavrin::text
