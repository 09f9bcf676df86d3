/*
 * Table tests for textBetween, fieldBetween and findIgnoreCase. textBetween finds left from a
 * 1-based start, then finds right after it, and returns what lies between; it returns empty when
 * either is missing. The token #引号 in a marker matches a double quote there, while fieldBetween
 * uses its markers literally. findIgnoreCase folds only ASCII letters.
 */
#include "text/text_between.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrin::text {
namespace {

TEST(TextBetweenTest, Table) {
    struct Case {
        std::string text, left, right;
        long long start;
        bool caseInsensitive;
        std::string expected;
    };
    // Starts count bytes from 1. In <b>x</b><b>y</b> the second <b> begins at byte 9, so starts 2
    // through 9 give y and start 10 gives empty.
    const std::vector<Case> cases = {
        {"Set-Cookie: a=1; path=/", "Set-Cookie:", ";", 1, false, " a=1"},
        {"<b>x</b><b>y</b>", "<b>", "</b>", 1, false, "x"},
        {"<b>x</b><b>y</b>", "<b>", "</b>", 2, false, "y"},  // start is 1-based: byte 2 is past the first <b>
        {"<b>x</b><b>y</b>", "<b>", "</b>", 9, false, "y"},  // left found exactly at the start position
        {"<b>x</b><b>y</b>", "<b>", "</b>", 10, false, ""},
        {"<b>x</b>", "<b>", "</b>", 0, false, "x"},  // below 1 searches from the beginning
        {"<b>x</b>", "<b>", "</b>", -5, false, "x"},
        {"<b>x</b>", "<b>", "</b>", 100, false, ""},
        {"no markers", "<", ">", 1, false, ""},
        {"<only left", "<", ">", 1, false, ""},
        {"only right>", "<", ">", 1, false, ""},
        {"x>y<z>", "<", ">", 1, false, "z"},  // right is searched after left only
        {"<>", "<", ">", 1, false, ""},
        {"aXa", "a", "a", 1, false, "X"},  // right does not reuse left's bytes
        {"aa", "aa", "a", 1, false, ""},
        {"value=\"42\";", "value=#引号", "#引号", 1, false, "42"},
        {"#引号x#引号", "#引号", "#引号", 1, false, ""},  // the token is never matched literally
        {"<TITLE>Hi</Title>", "<title>", "</title>", 1, false, ""},
        {"<TITLE>Hi</Title>", "<title>", "</title>", 1, true, "Hi"},
        {"<TITLE>Ä</Title>", "<title>", "</TITLE>", 1, true, "Ä"},
        {"标题：你好。", "标题：", "。", 1, false, "你好"},
        {"abc", "", "c", 1, false, "ab"},  // an empty marker is found where the search starts
        {"abc", "a", "", 1, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " | " + c.left + " | " + c.right + " | " + std::to_string(c.start));
        EXPECT_EQ(textBetween(c.text, c.left, c.right, c.start, c.caseInsensitive), c.expected);
    }
}

TEST(TextBetweenTest, DefaultsSearchFromTheStartCaseSensitively) {
    EXPECT_EQ(textBetween("[A][a]", "[", "]"), "A");
    // The default is case sensitive, so lowercase a misses the A and the result is empty.
    EXPECT_EQ(textBetween("xAy", "a", "y"), "");
}

TEST(TextBetweenTest, FieldBetweenCutsAnnouncementItems) {
    // An item packs several fields with no separator; each field ends where the next field's name
    // begins.
    const std::string item = "文字=新版发布网址=http://example.test/a颜色=255;";
    const std::vector<std::tuple<std::string, std::string, std::string, std::string>> cases = {
        {item, "文字=", "网址=", "新版发布"},
        {item, "网址=", "颜色=", "http://example.test/a"},
        {item, "颜色=", ";", "255"},
        {"文字=abc", "文字=", "网址=", ""},       // missing end marker
        {"网址=x颜色=1;", "文字=", "网址=", ""},  // missing start marker
        {"间隔=2000!rest!", "间隔=", "!", "2000"},
        {"q=#引号x#引号", "q=#引号", "#引号", "x"},  // markers are literal here
        {"q=\"x\"", "q=#引号", "#引号", ""},
        {"a=1;b=2;", "b=", ";", "2"},
    };
    for (const auto& [text, first, second, expected] : cases) {
        SCOPED_TRACE(text + " | " + first + " | " + second);
        EXPECT_EQ(fieldBetween(text, first, second), expected);
    }
}

TEST(TextBetweenTest, FindIgnoreCaseFoldsAsciiOnly) {
    EXPECT_EQ(findIgnoreCase("x SET-cookie: a", "Set-Cookie"), 2u);
    // Offset 1 skips the first abc, so the match is the uppercase one at 3.
    EXPECT_EQ(findIgnoreCase("abcABC", "abc", 1), 3u);
    EXPECT_EQ(findIgnoreCase("abc", "abcd"), std::string_view::npos);
    // Ä and ä differ in bytes outside ASCII, so they do not match.
    EXPECT_EQ(findIgnoreCase("ÄB", "äb"), std::string_view::npos);
    // An empty needle matches at the offset while the offset is within the text: 3 equals the size
    // and matches, and 4 is past it.
    EXPECT_EQ(findIgnoreCase("abc", "", 3), 3u);
    EXPECT_EQ(findIgnoreCase("abc", "", 4), std::string_view::npos);
}

}  // namespace
}  // namespace tavrin::text
