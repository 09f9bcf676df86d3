#include "text/codec.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <set>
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

// GB18030-2005 codes that the system converter refuses: each converts, and what it converts to names
// the same character as the 2005 edition.
TEST(CodecTest, ConvertsTheCodesOfThe2005EditionTheSystemConverterRefuses) {
    // Private-use code points whose only code is a two-byte one. That code reads back as the standard
    // character the later edition gave it.
    struct PrivateUse {
        char32_t codePoint;
        std::string gb, readBack;
    };
    const std::vector<PrivateUse> privateUse = {
        {0xE78D, "\xA6\xD9", "\uFE10"},     {0xE78E, "\xA6\xDA", "\uFE12"},
        {0xE78F, "\xA6\xDB", "\uFE11"},     {0xE790, "\xA6\xDC", "\uFE13"},
        {0xE791, "\xA6\xDD", "\uFE14"},     {0xE792, "\xA6\xDE", "\uFE15"},
        {0xE793, "\xA6\xDF", "\uFE16"},     {0xE794, "\xA6\xEC", "\uFE17"},
        {0xE795, "\xA6\xED", "\uFE18"},     {0xE796, "\xA6\xF3", "\uFE19"},
        {0xE816, "\xFE\x51", "\U00020087"}, {0xE817, "\xFE\x52", "\U00020089"},
        {0xE818, "\xFE\x53", "\U000200CC"}, {0xE81E, "\xFE\x59", "\u9FB4"},
        {0xE826, "\xFE\x61", "\u9FB5"},     {0xE82B, "\xFE\x66", "\u9FB6"},
        {0xE82C, "\xFE\x67", "\u9FB7"},     {0xE831, "\xFE\x6C", "\U000215D7"},
        {0xE832, "\xFE\x6D", "\u9FB8"},     {0xE83B, "\xFE\x76", "\U0002298F"},
        {0xE843, "\xFE\x7E", "\u9FB9"},     {0xE854, "\xFE\x90", "\u9FBA"},
        {0xE855, "\xFE\x91", "\U000241FE"}, {0xE864, "\xFE\xA0", "\u9FBB"},
    };
    for (const PrivateUse& c : privateUse) {
        const std::string utf8 = {static_cast<char>(0xEE),
                                  static_cast<char>(0x80 | ((c.codePoint >> 6) & 0x3F)),
                                  static_cast<char>(0x80 | (c.codePoint & 0x3F))};
        SCOPED_TRACE(static_cast<unsigned>(c.codePoint));
        EXPECT_EQ(utf8ToGb18030("a" + utf8 + "b"), "a" + c.gb + "b");
        EXPECT_EQ(gb18030ToUtf8(c.gb), c.readBack);
        // A file name comes back as the same character, not as the one its two-byte code reads as.
        EXPECT_EQ(toGbBytes(utf8).size(), 4u);
        EXPECT_EQ(fromGbBytes(toGbBytes(utf8), true), utf8);
    }
    // Four-byte codes of characters that also have a two-byte code: each reads as its character, and that
    // is written back with the two-byte code. The first six the converter reads itself; the others it
    // refuses (the later edition gave them to the private-use code points above).
    struct FourByte {
        std::string gb, utf8, writtenBack;
    };
    const std::vector<FourByte> fourByte = {
        {"\x95\x32\x90\x31", "\U00020087", "\xFE\x51"}, {"\x95\x32\x90\x33", "\U00020089", "\xFE\x52"},
        {"\x95\x32\x97\x30", "\U000200CC", "\xFE\x53"}, {"\x95\x36\xB9\x37", "\U000215D7", "\xFE\x6C"},
        {"\x96\x30\xBA\x35", "\U0002298F", "\xFE\x76"}, {"\x96\x35\xB6\x30", "\U000241FE", "\xFE\x91"},
        {"\x82\x35\x90\x37", "\u9FB4", "\xFE\x59"},     {"\x82\x35\x91\x34", "\u9FBB", "\xFE\xA0"},
        {"\x84\x31\x82\x36", "\uFE10", "\xA6\xD9"},     {"\x84\x31\x83\x35", "\uFE19", "\xA6\xF3"},
    };
    for (const FourByte& c : fourByte) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(gb18030ToUtf8("a" + c.gb + "b"), "a" + c.utf8 + "b");
        EXPECT_EQ(utf8ToGb18030(c.utf8), c.writtenBack);
    }
    // Such a double-byte code doubles in UTF-8, past any guess of half as long again.
    std::string manyWide, manyWideUtf8;
    for (int i = 0; i < 5000; ++i) manyWide += "\xFE\x51", manyWideUtf8 += "\U00020087";
    EXPECT_EQ(gb18030ToUtf8(manyWide), manyWideUtf8);
    // The neighbours of the codes read here are still the converter's own.
    EXPECT_EQ(gb18030ToUtf8("\x82\x35\x90\x36\x84\x31\x83\x36"), "\u9FB3\uFE1A");
}

// The system converter on a whole text; nullopt when it refuses any of it.
std::optional<std::string> systemConvert(const char* to, const char* from, const std::string& in) {
    iconv_t cd = iconv_open(to, from);
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string out(in.size() * 2 + 16, '\0');
    char* inPtr = const_cast<char*>(in.data());
    char* outPtr = out.data();
    std::size_t inLeft = in.size(), outLeft = out.size();
    const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1)) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

std::string utf8Of(char32_t cp) {
    std::string s;
    if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    }
    s += static_cast<char>(0x80 | (cp & 0x3F));
    return s;
}

std::string fourByteCode(std::uint32_t index) {
    std::string b(4, '\0');
    b[3] = static_cast<char>(0x30 + index % 10), index /= 10;
    b[2] = static_cast<char>(0x81 + index % 126), index /= 126;
    b[1] = static_cast<char>(0x30 + index % 10), index /= 10;
    b[0] = static_cast<char>(0x81 + index);
    return b;
}

// Byte for byte what the system converter gives, on every code, apart from the 2005 codes it refuses
// (checked above).
TEST(CodecTest, MatchesTheSystemConverterOnEveryCode) {
    std::string doubleByte;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail)
            if (trail != 0x7F) doubleByte += {static_cast<char>(lead), static_cast<char>(trail)};
    std::string fourByte;  // the BMP's four-byte codes
    for (std::uint32_t i = 0; i < 39420; ++i)
        if (!(i >= 19057 && i < 19065) && !(i >= 39076 && i < 39086)) fourByte += fourByteCode(i);
    for (const std::string& gb : {doubleByte, fourByte}) {
        const std::optional<std::string> expected = systemConvert("UTF-8", "GB18030", gb);
        ASSERT_TRUE(expected.has_value());
        EXPECT_TRUE(gb18030ToUtf8(gb) == expected);
    }

    const std::set<char32_t> kRefusedFrom0xE816 = {0xE816, 0xE817, 0xE818, 0xE81E, 0xE826, 0xE82B, 0xE82C,
                                                   0xE831, 0xE832, 0xE83B, 0xE843, 0xE854, 0xE855, 0xE864};
    std::string bmp, beyond;
    for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
        const bool refused = (cp >= 0xE78D && cp <= 0xE796) || kRefusedFrom0xE816.count(cp) == 1;
        if ((cp < 0xD800 || cp > 0xDFFF) && !refused) bmp += utf8Of(cp);
    }
    for (char32_t cp = 0x10000; cp <= 0x10FFFF; ++cp) beyond += utf8Of(cp);
    for (const std::string& utf8 : {bmp, beyond}) {
        const std::optional<std::string> expected = systemConvert("GB18030", "UTF-8", utf8);
        ASSERT_TRUE(expected.has_value());
        EXPECT_TRUE(utf8ToGb18030(utf8) == expected);
        EXPECT_TRUE(gb18030ToUtf8(*expected) == systemConvert("UTF-8", "GB18030", *expected));
    }
    // Four-byte codes past the BMP's and past U+10FFFF name nothing, for both.
    for (const std::string& gb : {fourByteCode(39420), fourByteCode(189000 + 0x100000)}) {
        EXPECT_EQ(systemConvert("UTF-8", "GB18030", gb), std::nullopt);
        EXPECT_EQ(gb18030ToUtf8(gb), std::nullopt);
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

TEST(CodecTest, Utf8WholeLengthHoldsBackOnlyACutOffCharacter) {
    const struct {
        std::string bytes;
        std::size_t whole;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"中", 3},
        {"a\xE4\xB8", 1},
        {"a\xE4", 1},
        {"\xC3", 0},
        {"\xF0\x9F\x98", 0},
        {"\xF0\x9F\x98\x80", 4},
        {"a\x80", 2},  // a stray continuation byte is the caller's check, not held back
        {"\xE4\xB8\xAD\xC3", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8WholeLength(c.bytes), c.whole) << ::testing::PrintToString(c.bytes);
}

TEST(CodecTest, FileNamesRoundTripAndRawNamesStayByteForByte) {
    const std::string utf8Name = "报告 À.txt";
    const std::string gb = toGbBytes(utf8Name);
    EXPECT_EQ(gb, "\xB1\xA8\xB8\xE6 \x81\x30\x86\x38.txt");
    EXPECT_EQ(fromGbBytes(gb, true), utf8Name);

    // Private-use characters that have no code of their own are one four-byte unit and come back as they
    // were.
    for (const std::string name : {"\uE78D", "\uE78Dt", "a\uE864\uE78D报.txt"}) {
        const std::string escaped = toGbBytes(name);
        EXPECT_EQ(gbCharLength(escaped, name[0] == 'a' ? 1 : 0), 4u) << name;
        EXPECT_EQ(fromGbBytes(escaped, true), name);
    }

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
