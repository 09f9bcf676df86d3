#include "text/codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrin::text {
namespace {

struct RoundTrip {
    std::string utf8;
    std::string gb;
};

TEST(CodecTest, ConvertsBothWaysByteExactly) {
    const std::vector<RoundTrip> cases = {
        {"", ""},
        {"plain ascii\r\n", "plain ascii\r\n"},
        {"你好", "\xC4\xE3\xBA\xC3"},
        {"é", "\xA8\xA6"},                         // in GBK
        {"À", "\x81\x30\x86\x38"},                 // outside GBK: four bytes
        {"\xF0\x9F\x98\x80", "\x94\x39\xFC\x36"},  // beyond the BMP
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(utf8ToGb18030(c.utf8), c.gb);
        EXPECT_EQ(gb18030ToUtf8(c.gb), c.utf8);
    }
}

struct BadInput {
    std::string input;
    std::string convertedPart;
    std::size_t badOffset;
};

TEST(CodecTest, Utf8InputStopsAtFirstInvalidByte) {
    const std::vector<BadInput> cases = {
        {"ab\xFF"
         "cd",
         "ab", 2},
        {"\xC4\xE3", "", 0},            // GBK bytes are not UTF-8
        {"你\xE5\xA5", "\xC4\xE3", 3},  // truncated at the end
        {"x\xED\xA0\x80", "x", 1},      // encoded surrogate
    };
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.input);
        const ConvertResult r = utf8ToGb18030Checked(c.input);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.text, c.convertedPart);
        EXPECT_EQ(r.badOffset, c.badOffset);
        EXPECT_EQ(utf8ToGb18030(c.input), std::nullopt);
    }
}

TEST(CodecTest, GbInputStopsAtFirstInvalidByte) {
    const std::vector<BadInput> cases = {
        {"\xC4\xE3\xFF", "你", 2},
        {"ok\xC4", "ok", 2},      // lead byte without its trail
        {"\x81\x30\x86", "", 0},  // truncated four-byte character
    };
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.input);
        const ConvertResult r = gb18030ToUtf8Checked(c.input);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.text, c.convertedPart);
        EXPECT_EQ(r.badOffset, c.badOffset);
        EXPECT_EQ(gb18030ToUtf8(c.input), std::nullopt);
    }
}

TEST(CodecTest, LossyDecodeReplacesEachBadByteAndKeepsTheRest) {
    EXPECT_EQ(gb18030ToUtf8Lossy("a\xFF\xC4\xE3z\xC4"), "a\xEF\xBF\xBD你z\xEF\xBF\xBD");
    EXPECT_EQ(gb18030ToUtf8Lossy("\xFF\xFF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(CodecTest, LargeInputRoundTripsWhenOutputOutgrowsTheFirstBuffer) {
    // "À" doubles in size, beyond the first guess of the output buffer.
    std::string utf8;
    for (int i = 0; i < 200000; ++i) utf8 += (i % 3 == 0) ? "À" : (i % 3 == 1 ? "中x" : "\xF0\x9F\x98\x80");
    const std::optional<std::string> gb = utf8ToGb18030(utf8);
    ASSERT_TRUE(gb.has_value());
    EXPECT_EQ(gb18030ToUtf8(*gb), utf8);
}

TEST(CodecTest, ValidatesUtf8Strictly) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", true},
        {"ascii", true},
        {"你好\xF0\x9F\x98\x80", true},
        {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
        {"\xC0\xAF", false},          // overlong '/'
        {"\xE0\x80\xAF", false},      // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xE4\xBD", false},          // truncated
        {"\x80", false},              // stray continuation byte
        {"\xC4\xE3", false},          // GBK
    };
    for (const auto& [bytes, valid] : cases) {
        SCOPED_TRACE(::testing::PrintToString(bytes));
        EXPECT_EQ(isValidUtf8(bytes), valid);
    }
}

TEST(CodecTest, GbCharLengthStepsWholeCharactersOnly) {
    struct Case {
        std::string bytes;
        std::size_t pos;
        std::size_t length;
    };
    const std::vector<Case> cases = {
        {"a", 0, 1},
        {"\xC4\xE3", 0, 2},
        {"\x81\x40", 0, 2},  // lowest trail byte
        {"\xFE\xFE", 0, 2},
        {"\x81\x7F", 0, 1},  // 0x7F is no trail byte
        {"\x81\x30\x86\x38", 0, 4},
        {"\x81\x30\x86", 0, 1},      // four-byte character cut short
        {"\x81\x30\x20\x38", 0, 1},  // bad third byte
        {"\xC4", 0, 1},              // lead byte at the end
        {"\x80", 0, 1},
        {"\xFF\x40", 0, 1},
        {"a\xC4\xE3", 1, 2},
        {"ab", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes) + " at " + std::to_string(c.pos));
        EXPECT_EQ(gbCharLength(c.bytes, c.pos), c.length);
    }
}

TEST(CodecTest, FileNamesRoundTripAndRawNamesStayByteForByte) {
    const std::string utf8Name = "报告 À.txt";
    const std::string gb = toGbBytes(utf8Name);
    EXPECT_EQ(gb, "\xB1\xA8\xB8\xE6 \x81\x30\x86\x38.txt");
    EXPECT_EQ(fromGbBytes(gb, true), utf8Name);

    const std::string rawName = "\xC4\xE3\xFF.txt";  // neither UTF-8 nor clean GBK
    EXPECT_EQ(toGbBytes(rawName), rawName);
    EXPECT_EQ(fromGbBytes(rawName, false), rawName);
    // A raw GBK name that happens to decode still goes back as it was, not as UTF-8.
    EXPECT_EQ(fromGbBytes("\xC4\xE3", false), "\xC4\xE3");
    // Edited bytes that no longer decode are written as they are.
    EXPECT_EQ(fromGbBytes("\xB1\xA8\xB8", true), "\xB1\xA8\xB8");
}

}  // namespace
}  // namespace tavrin::text
