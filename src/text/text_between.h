#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Cutting a piece out of a text by the markers around it, as web replies and header blocks are read.
namespace tavrin::text {

// Position of the first `needle` in `haystack` at or after `from`, comparing ASCII letters without regard
// to case; std::string_view::npos when there is none. Bytes of multi-byte UTF-8 characters are never
// letters, so they compare exactly.
std::size_t findIgnoreCase(std::string_view haystack, std::string_view needle, std::size_t from = 0);

// The text strictly between the first `left` found from the 1-based byte position `start` (a start below 1
// searches from the beginning) and the first `right` after it; "" when either is missing. Every "#引号" in
// either marker stands for a double quote, so a quote can be written inside a marker.
std::string textBetween(std::string_view text, std::string_view left, std::string_view right,
                        long long start = 1, bool caseInsensitive = false);

// The text after the first occurrence of `first` up to, not including, the next occurrence of `second`;
// "" when either marker is missing. Markers are taken literally and compared exactly.
std::string fieldBetween(std::string_view text, std::string_view first, std::string_view second);

}  // namespace tavrin::text
