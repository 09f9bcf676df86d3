/*
 * Table tests for leadingNumber, leadingInt and the three trim functions. leadingNumber reads the
 * number at the front of the text, including a decimal point and an exponent with digits. It
 * truncates toward zero and clamps to the long long range; leadingInt clamps further to int. The
 * trims strip only the ASCII space and the full-width space, never tabs or line breaks.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "text/numbers.h"
#include "text/trim.h"

namespace tavrin::text {
namespace {

TEST(NumberTest, LeadingNumberTable) {
    // The rows cover the edges. Leading blanks are skipped, but a sign must touch its digits. Hex,
    // inf and nan read as 0, and huge magnitudes clamp instead of overflowing; for example, 1.5E1
    // gives 15 and 5e-1 truncates to 0.
    const std::vector<std::pair<std::string, long long>> cases = {
        {"", 0},
        {"abc", 0},
        {"12abc", 12},
        {"2.9", 2},
        {"-2.9", -2},
        {"-0.5", 0},
        {"+7", 7},
        {"  \t42 ", 42},
        {"1e2", 100},
        {"1.5E1x", 15},
        {"-2.99e1", -29},
        {"5e-1", 0},
        {"3e", 3},  // exponent without digits is not part of the number
        {"3e+", 3},
        {".5e1", 5},
        {".", 0},
        {"-", 0},
        {"- 5", 0},
        {"1 2", 1},
        {"0x1F", 0},
        {"inf", 0},
        {"nan", 0},
        {"007", 7},
        {"9223372036854775807", LLONG_MAX},
        {"99999999999999999999999", LLONG_MAX},
        {"-9223372036854775808", LLONG_MIN},
        {"-99999999999999999999999.9", LLONG_MIN},
        {"1e400", LLONG_MAX},
        {"-1e400", LLONG_MIN},
        {"1e-400", 0},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(leadingNumber(text), expected);
    }
}

TEST(NumberTest, LeadingIntClampsToInt) {
    EXPECT_EQ(leadingInt("2147483648"), INT_MAX);
    EXPECT_EQ(leadingInt("-2147483649"), INT_MIN);
    // -12.7 truncates toward zero to -12, and the trailing px is ignored.
    EXPECT_EQ(leadingInt("-12.7px"), -12);
}

TEST(TrimTest, TrimsHalfAndFullWidthSpacesOnly) {
    // These are the three bytes of one full-width space. The half-width case below keeps only the
    // first two of them, which must not be trimmed.
    const std::string full = "\xE3\x80\x80";
    struct Case {
        std::string text, both, left, right;
    };
    const std::vector<Case> cases = {
        {"", "", "", ""},
        {"   ", "", "", ""},
        {full + " a b " + full + full, "a b", "a b " + full + full, full + " a b"},
        {"\ta\t", "\ta\t", "\ta\t", "\ta\t"},  // TAB is not a space here
        {"\r\nx ", "\r\nx", "\r\nx ", "\r\nx"},
        {"\xE3\x80"
         " x",
         "\xE3\x80"
         " x",
         "\xE3\x80"
         " x",
         "\xE3\x80"
         " x"},  // half a full-width space
        {"中", "中", "中", "中"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        EXPECT_EQ(trimSpaces(c.text), c.both);
        EXPECT_EQ(trimLeft(c.text), c.left);
        EXPECT_EQ(trimRight(c.text), c.right);
    }
}

}  // namespace
}  // namespace tavrin::text
