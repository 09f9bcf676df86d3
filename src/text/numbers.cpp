/*
 * Reads the decimal number at the start of a text and truncates it toward zero. Text with no
 * exponent is read exactly from its integer digits, and the fraction is dropped. Text with an
 * exponent goes through from_chars as a double. Results past the range saturate, first to long
 * long, then to int in leadingInt.
 */
#include "text/numbers.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <system_error>

namespace tavrin::text {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A double-to-integer cast is only defined inside the target range, so ±2^63 and beyond saturate
// first; -2^63 itself gives LLONG_MIN.
long long clampedTruncate(double value) {
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (value >= kLimit) return LLONG_MAX;
    if (value <= -kLimit) return LLONG_MIN;
    return static_cast<long long>(value);  // the cast truncates toward zero
}

}  // namespace

long long leadingNumber(std::string_view text) {
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n && isBlank(text[i])) ++i;

    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t mantissaStart = i;
    while (i < n && isDigit(text[i])) ++i;
    const std::size_t intEnd = i;
    bool fractionDigits = false;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && isDigit(text[i])) {
            ++i;
            fractionDigits = true;
        }
    }
    // Neither integer nor fraction digits, as in "", "+", "." or "-.e5", reads as 0.
    if (intEnd == mantissaStart && !fractionDigits) return 0;

    // An exponent counts only when digits follow it: "3e" and "3e+" read as 3.
    bool negativeExponent = false;
    std::size_t end = i;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-')) {
            negativeExponent = text[j] == '-';
            ++j;
        }
        if (j < n && isDigit(text[j])) {
            while (j < n && isDigit(text[j])) ++j;
            end = j;
        }
    }

    if (end == i) {
        // No exponent: the integer digits alone decide the truncated value, read exactly.
        unsigned long long magnitude = 0;
        // A negative magnitude may reach 2^63, one more than LLONG_MAX, so that LLONG_MIN can be
        // read.
        const unsigned long long limit = negative ? 0x8000000000000000ULL : LLONG_MAX;
        for (std::size_t k = mantissaStart; k < intEnd; ++k) {
            const unsigned digit = static_cast<unsigned>(text[k] - '0');
            // This tests magnitude*10+digit > limit without overflowing. For
            // "9223372036854775808", the last step compares 922337203685477580 with
            // 922337203685477579 and saturates to LLONG_MAX.
            if (magnitude > (limit - digit) / 10) {
                magnitude = limit;
                break;
            }
            magnitude = magnitude * 10 + digit;
        }
        if (!negative) return static_cast<long long>(magnitude);
        return magnitude == 0x8000000000000000ULL ? LLONG_MIN : -static_cast<long long>(magnitude);
    }

    // from_chars ignores the locale, unlike strtod, whose decimal point follows the user's locale.
    double value = 0;
    // Parsing starts after the sign, which is applied separately below.
    const char* first = text.data() + mantissaStart;
    const auto [ptr, ec] = std::from_chars(first, text.data() + end, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // A value out of range with a negative exponent is an underflow, such as "1e-999", and
        // truncates to 0.
        if (negativeExponent) return 0;
        return negative ? LLONG_MIN : LLONG_MAX;
    }
    if (ec != std::errc()) return 0;
    return clampedTruncate(negative ? -value : value);
}

int leadingInt(std::string_view text) {
    const long long value = leadingNumber(text);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace tavrin::text
