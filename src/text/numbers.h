#pragma once

#include <string_view>

// How numbers typed into fields and read from settings are taken.
namespace tavrin::text {

// The decimal number at the start of the text, truncated toward zero: leading blanks, optional sign,
// digits, optional fraction, optional exponent. 0 when the text does not start with a number; clamped to
// the range of the result. "12abc" -> 12, "-2.9" -> -2, "1e2" -> 100, "abc" -> 0.
long long leadingNumber(std::string_view text);

// leadingNumber clamped to the range of int.
int leadingInt(std::string_view text);

}  // namespace tavrin::text
