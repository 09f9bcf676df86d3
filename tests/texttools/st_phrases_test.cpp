#include "texttools/st_phrases.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/verbs.h"

namespace tavrin::texttools {
namespace {

constexpr auto kS2t = ScriptDirection::SimplifiedToTraditional;
constexpr auto kT2s = ScriptDirection::TraditionalToSimplified;

TEST(StPhrasesTest, WordsThatCharactersAloneGetWrongConvertBothWays) {
    struct Case {
        const char *simplified, *byCharacters, *traditional;
    };
    const Case cases[] = {
        {"时钟", "時鍾", "時鐘"}, {"复杂", "復雜", "複雜"}, {"尽管", "盡管", "儘管"},
        {"头发", "頭發", "頭髮"}, {"干杯", "幹杯", "乾杯"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.simplified);
        EXPECT_EQ(convertText(c.simplified, kS2t, ConversionMode::Characters), c.byCharacters);
        EXPECT_EQ(convertText(c.simplified, kS2t, ConversionMode::Words), c.traditional);
        EXPECT_EQ(convertText(c.traditional, kT2s, ConversionMode::Words), c.simplified);
    }
    // Longest word from the left, characters between the words, everything else untouched.
    EXPECT_EQ(convertWords("他的头发和时钟座，ASCII 😀 复杂。", kS2t), "他的頭髮和時鐘座，ASCII 😀 複雜。");
    EXPECT_EQ(convertWords("", kS2t), "");
}

// A short text is looked up in the sorted word table and a long one goes through the trie built from it: both
// must take the same words. Every word of both tables, eight at a time run together.
TEST(StPhrasesTest, ShortAndLongTextsTakeTheSameWords) {
    for (ScriptDirection d : {kS2t, kT2s}) {
        const auto [text, pairs, count] = detail::phraseTable(d);
        // The look-ups need the table in strict order.
        for (std::size_t i = 1; i < count; ++i)
            ASSERT_LT(std::strcmp(text + pairs[i - 1].from, text + pairs[i].from), 0) << text + pairs[i].from;
        std::string all, alone, line;
        for (std::size_t i = 0; i < count; ++i) {
            line += text + pairs[i].from;
            if (i % 8 == 7 || i + 1 == count) {
                line += "\n";
                all += line;
                alone += *convertWords(line, d);
                line.clear();
            }
        }
        // Long enough for the trie (the Traditional table is short).
        std::string whole = all, expected = alone;
        while (whole.size() < 64 * 1024) whole += all, expected += alone;
        EXPECT_TRUE(*convertWords(whole, d) == expected);
    }
}

// Words that begin with a shorter word (一发之差 begins with 一发): the longest word must win. The expected
// texts are OpenCC's own output (tests/data/texttools/prefix-words.tsv, tools/st_tables/gen_prefix_words.py),
// each word alone (the sorted-table look-up) and all of them in one long text (the trie).
TEST(StPhrasesTest, TheLongestWordWinsOverAShorterOneItBeginsWith) {
    std::ifstream in(TAVRIN_TEST_DATA "/texttools/prefix-words.tsv");
    std::string all[2], expected[2];
    int rows = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const std::size_t tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
        ASSERT_NE(tab2, std::string::npos) << line;
        const std::string direction = line.substr(0, tab1), word = line.substr(tab1 + 1, tab2 - tab1 - 1);
        const std::string opencc = line.substr(tab2 + 1);
        const ScriptDirection d = direction == "s2t" ? kS2t : kT2s;
        EXPECT_EQ(convertWords(word, d), opencc) << direction << " " << word;
        all[d == kT2s] += word + "\n";
        expected[d == kT2s] += opencc + "\n";
        ++rows;
    }
    EXPECT_GT(rows, 700);
    for (int t2s = 0; t2s < 2; ++t2s) {
        if (all[t2s].empty()) continue;  // the Traditional table has no such word today
        std::string whole = all[t2s], wanted = expected[t2s];
        while (whole.size() < 64 * 1024) whole += all[t2s], wanted += expected[t2s];
        EXPECT_TRUE(convertWords(whole, t2s ? kT2s : kS2t) == wanted) << (t2s ? "t2s" : "s2t");
    }
}

TEST(StPhrasesTest, CharacterModeIsTheCharacterTableByteForByte) {
    const std::string text = "简体中文的网站模板：头发、时钟，发展与体育 {dede:field.title/} 😀\r\n繁體網站";
    for (ScriptDirection d : {kS2t, kT2s})
        EXPECT_EQ(convertText(text, d, ConversionMode::Characters), convertText(text, d));
}

TEST(StPhrasesTest, PiecesGiveTheSameTextAsTheWhole) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "我们的头发复杂，时钟座尽管干杯。abc\n";
    const std::string whole = *convertWords(text, kS2t);
    for (std::size_t pieceSize : {1u, 7u, 64u, 1000u}) {
        SCOPED_TRACE(pieceSize);
        std::string out, held;
        for (std::size_t at = 0; at < text.size(); at += pieceSize) {
            held += text.substr(at, pieceSize);
            const bool last = at + pieceSize >= text.size();
            std::size_t used = 0;
            // Cuts inside a character are fine too: the bytes near the end are left for the next call.
            const auto converted = convertWords(held, kS2t, nullptr, last ? nullptr : &used);
            ASSERT_TRUE(converted);
            out += *converted;
            held.erase(0, last ? held.size() : used);
        }
        EXPECT_EQ(out, whole);
    }
}

TEST(StPhrasesTest, RefusesInvalidUtf8AndCliTakesThePhrasesOption) {
    std::size_t bad = 99;
    EXPECT_FALSE(convertWords("头发\xFF", kS2t, &bad));
    EXPECT_EQ(bad, 6u);

    auto run = [](const CliArgs& args, const std::string& input) {
        std::istringstream in(input);
        std::ostringstream out, err;
        CliContext ctx{in, out, err, {}};
        const int status = cli::runConvertVerb(args, ctx);
        return std::pair{status, out.str()};
    };
    EXPECT_EQ(run({"--phrases", "s2t"}, "头发").second, "頭髮");
    EXPECT_EQ(run({"s2t", "--phrases"}, "头发").second, "頭髮");
    EXPECT_EQ(run({"s2t"}, "头发").second, "頭發");
    EXPECT_EQ(run({"--phrases", "t2s"}, "頭髮").second, "头发");
    for (const CliArgs& wrong : std::vector<CliArgs>{{"--phrases"}, {"--phrases", "--phrases", "s2t"}, {"x"}})
        EXPECT_EQ(run(wrong, "").first, 2);
}

}  // namespace
}  // namespace tavrin::texttools
