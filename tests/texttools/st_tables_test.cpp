/*
 * Tests the conversion between simplified and traditional Chinese characters. Each direction has a
 * table of 16-bit GBK codes, and gbCodeIndex gives a double-byte code's position in that table.
 * convertText works on UTF-8 text and convertGbBytes works on GBK bytes. The tests check that the
 * two agree, that only double-byte characters ever change, that runs of characters convert the
 * same as single characters, and that invalid UTF-8 is refused with the offset of the first bad
 * byte.
 */
#include "texttools/st_tables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "text/codec.h"

namespace tavrin::texttools {
namespace {

constexpr auto kS2t = ScriptDirection::SimplifiedToTraditional;
constexpr auto kT2s = ScriptDirection::TraditionalToSimplified;

// Positions skip trail 0x7F: 0x40–0x7E give 0–62 and 0x80–0xFE give 63–189, so the index is (lead
// − 0x81) × 190 + position. For 0xFE 0xFE that is 125 × 190 + 189 = 23939, and a lead or trail
// outside those ranges gives −1.
TEST(StTablesTest, IndexesDoubleByteCodesAsLeadTimesTrailPositions) {
    struct Case {
        unsigned char lead, trail;
        int index;
    };
    const std::vector<Case> cases = {
        {0x81, 0x40, 0},   {0x81, 0x7E, 62},    {0x81, 0x80, 63}, {0x81, 0xFE, 189},
        {0x82, 0x40, 190}, {0xFE, 0xFE, 23939}, {0x81, 0x7F, -1}, {0x81, 0xFF, -1},
        {0x81, 0x3F, -1},  {0x80, 0x40, -1},    {0xFF, 0x40, -1}, {0x81, 0x30, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lead) + "," + std::to_string(c.trail));
        EXPECT_EQ(gbCodeIndex(c.lead, c.trail), c.index);
    }
}

TEST(StTablesTest, ConvertsKnownCharactersBothWays) {
    struct Case {
        std::string from, to;
        ScriptDirection direction;
    };
    // The last row checks that a character with no entry, or one already in the target script,
    // passes through as it is.
    const std::vector<Case> cases = {
        {"简", "簡", kS2t}, {"发", "發", kS2t}, {"体", "體", kS2t}, {"简体中文", "簡體中文", kS2t},
        {"簡", "简", kT2s}, {"體", "体", kT2s}, {"發", "发", kT2s}, {"繁體網站", "繁体网站", kT2s},
        {"中", "中", kS2t}, {"中", "中", kT2s}, {"簡", "簡", kS2t}, {"简", "简", kT2s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(convertText(c.from, c.direction), c.to);
    }
}

TEST(StTablesTest, PassesEverythingOutsideTheTableUnchangedAndKeepsTheGbkLength) {
    const std::vector<std::string> texts = {
        "",
        "plain ASCII text, {dede:field/}\r\n\t~",
        "\xF0\xA0\x80\x80 \xF0\x9F\x98\x80 \xC3\x80",  // four-byte characters: U+20000, an emoji, U+00C0
        "简体字：发展、体育 😀 and ASCII",
    };
    for (const std::string& t : texts) {
        SCOPED_TRACE(t);
        for (ScriptDirection d : {kS2t, kT2s}) {
            const auto converted = convertText(t, d);
            ASSERT_TRUE(converted);
            // The GBK length can only stay equal if each swap replaces one double-byte code with
            // another double-byte code.
            EXPECT_EQ(text::utf8ToGb18030(*converted)->size(), text::utf8ToGb18030(t)->size());
            // Nothing but GBK double-byte characters may change.
            const std::string gbIn = *text::utf8ToGb18030(t), gbOut = *text::utf8ToGb18030(*converted);
            // Stepping by gbCharLength keeps a four-byte GB18030 sequence whole, so it is never
            // misread as two double-byte pairs.
            for (std::size_t pos = 0; pos < gbIn.size();) {
                const std::size_t len = text::gbCharLength(gbIn, pos);
                if (len != 2) {
                    EXPECT_EQ(gbOut.substr(pos, len), gbIn.substr(pos, len)) << "at " << pos;
                }
                pos += len;
            }
        }
    }
    EXPECT_EQ(convertText("简体字：发展、体育 😀 and ASCII", kS2t), "簡體字：發展、體育 😀 and ASCII");
}

TEST(StTablesTest, EveryEntryIsAValidCodeOfAnotherSingleCharacter) {
    for (ScriptDirection d : {kS2t, kT2s}) {
        const GbCodeTable& table = conversionTable(d);
        int changed = 0;
        for (std::size_t i = 0; i < table.size(); ++i) {
            // An entry holds the lead byte in its high byte and the trail byte in its low byte.
            const auto lead = static_cast<unsigned char>(table[i] >> 8),
                       trail = static_cast<unsigned char>(table[i]);
            ASSERT_GE(gbCodeIndex(lead, trail), 0) << "entry " << i;
            // An entry that points back to its own index stands for a character the table leaves
            // unchanged.
            if (static_cast<std::size_t>(gbCodeIndex(lead, trail)) == i) continue;
            ++changed;
            const auto utf8 =
                text::gb18030ToUtf8(std::string{static_cast<char>(lead), static_cast<char>(trail)});
            ASSERT_TRUE(utf8) << "entry " << i;
        }
        EXPECT_GT(changed, 2000);  // the dictionaries cover a few thousand characters
    }
}

TEST(StTablesTest, TextConversionAgreesWithTheTablesOnEveryDoubleByteCode) {
    std::string gb;
    // Builds all 126 × 190 = 23940 double-byte codes, each followed by a space so that
    // neighbouring codes cannot join.
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail)
            if (trail != 0x7F) gb += {static_cast<char>(lead), static_cast<char>(trail), ' '};
    const auto utf8 = text::gb18030ToUtf8(gb);
    ASSERT_TRUE(utf8);
    // Converting the UTF-8 text must give the same result as converting the raw GBK bytes and
    // decoding them afterwards.
    for (ScriptDirection d : {kS2t, kT2s})
        EXPECT_EQ(convertText(*utf8, d), text::gb18030ToUtf8(convertGbBytes(gb, d)));
}

// Runs of characters without anything between them go through the converter's fast path several at a time;
// each must come out as it does alone, whatever the length of the run and wherever it ends.
TEST(StTablesTest, RunsOfCharactersConvertAsEachCharacterAlone) {
    std::vector<std::string> characters;
    // Only codes that decode are kept, so each element is exactly one UTF-8 character.
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail)
            if (trail != 0x7F)
                if (const auto c =
                        text::gb18030ToUtf8(std::string{static_cast<char>(lead), static_cast<char>(trail)}))
                    characters.push_back(*c);
    for (ScriptDirection d : {kS2t, kT2s}) {
        std::string run, expected;
        // The comma operator appends to both strings in one statement.
        for (const auto& c : characters) run += c, expected += *convertText(c, d);
        EXPECT_EQ(convertText(run, d), expected);
        // Every length up to a few times the fast path's step, from a stretch where most characters change,
        // in a short text and after enough ASCII to make the converter build its table.
        const std::string sample = "后发乾隆简体转换测试汉字繁體轉換測試漢字";
        for (const std::string& pad : {std::string(), std::string(64 * 1024, ' ')})
            for (std::size_t chars = 0; chars * 3 <= sample.size(); ++chars) {
                // Each sample character is three bytes in UTF-8, so chars × 3 always cuts on a
                // character boundary.
                const std::string text = sample.substr(0, chars * 3);
                std::string alone;
                for (std::size_t i = 0; i < text.size(); i += 3) alone += *convertText(text.substr(i, 3), d);
                EXPECT_EQ(convertText(pad + text, d), pad + alone) << chars;
                // A trailing ASCII byte ends the run inside the same call, which tests the path
                // where a run stops before the end of the text.
                EXPECT_EQ(convertText(pad + text + "a", d), pad + alone + "a") << chars;
            }
    }
}

TEST(StTablesTest, RefusesInvalidUtf8AndNamesTheFirstBadByte) {
    // Expected offsets: 简 takes 3 bytes before 0xFF; C0 80 is an overlong form at 2; ED A0 80
    // encodes a surrogate at 0; F4 90 goes past U+10FFFF; and E4 BD is cut short after 简.
    const std::vector<std::pair<std::string, std::size_t>> cases = {
        {"简\xFF体", 3}, {"ab\xC0\x80", 2}, {"\xED\xA0\x80", 0}, {"体\xF4\x90\x80\x80", 3}, {"简\xE4\xBD", 3},
    };
    // Alone, and after enough ASCII to make the converter build its table.
    for (const std::string& pad : {std::string(), std::string(64 * 1024, ' ')})
        for (const auto& [input, offset] : cases) {
            // The starting value 99 matches no expected offset, so the check below shows that the
            // converter did write the offset.
            std::size_t bad = 99;
            EXPECT_FALSE(convertText(pad + input, kS2t, &bad)) << input;
            // The offset counts from the start of the whole input, padding included.
            EXPECT_EQ(bad, pad.size() + offset) << input;
        }
}

}  // namespace
}  // namespace tavrin::texttools
