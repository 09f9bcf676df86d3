/*
 * Pins down the rename rules through worked examples: the counter of the general page, replace and
 * delete, insert, and letter case. It also covers where a name splits into a name part and an
 * extension, and how many rows get computed. Names with multi-byte characters, in UTF-8 or as raw
 * GB18030/GBK bytes, must come through without any character being split. Each table case changes
 * some fields of a default RuleSettings through a lambda and lists old names with their expected
 * new names. The main table runs through computeNewNames over all rows, and the multi-byte table
 * through PreparedRule::newName with index 0.
 */
#include "renamer/rename_rules.h"

#include <gtest/gtest.h>

#include <functional>

#include "text/codec.h"

namespace tavrin::renamer {
namespace {

using Names = std::vector<std::string>;

// what labels the SCOPED_TRACE. set changes a default-constructed RuleSettings, so a case states
// only the fields it needs.
struct RuleCase {
    const char* what;
    std::function<void(RuleSettings&)> set;
    Names oldNames;
    Names expected;
};

// Pads each counter value to three digits with zeros, so values must have at most three digits.
// numbered("img_", 8, 11, ".jpg") gives img_008.jpg through img_018.jpg.
Names numbered(const std::string& prefix, int from, int count, const std::string& ext) {
    Names out;
    for (int i = 0; i < count; ++i) {
        std::string n = std::to_string(from + i);
        out.push_back(prefix + std::string(3 - n.size(), '0') + n + ext);
    }
    return out;
}

Names eleven(const std::string& ext) {
    Names out;
    // The old names only supply a count and an extension, because the counter rule replaces the
    // whole name part.
    for (int i = 0; i < 11; ++i) out.push_back("f" + std::to_string(i) + ext);
    return out;
}

const std::vector<RuleCase>& cases() {
    // Built once on first use and shared by every run of WorkedExamples.
    static const std::vector<RuleCase> table = {
        // General page
        {"defaults count from 0", [](RuleSettings&) {}, {"a.txt", "b.txt"}, {"0.txt", "1.txt"}},
        {"prefix, three digits, start 8",
         [](RuleSettings& s) {
             s.general.namePrefix = "img_";
             // Counts, start and increment are strings, as typed into edit boxes, and the rule
             // parses them itself. Here eleven rows count from 8, so the last counter value, 18,
             // still fits in three digits.
             s.general.nameDigits = "3";
             s.general.start = "8";
         },
         eleven(".jpg"), numbered("img_", 8, 11, ".jpg")},
        {"growing counter keeps the width",
         [](RuleSettings& s) {
             s.general.nameDigits = "3";
             // The width is a minimum: 9 and 10 both pad to three characters, giving 009 and 010.
             s.general.start = "9";
         },
         {"a", "b"},
         {"009", "010"}},
        {"empty digit count still counts",
         [](RuleSettings& s) {
             s.general.mainName = "p";
             // An empty digit count adds no padding but still appends the counter after the main
             // name.
             s.general.nameDigits = "";
         },
         {"a.txt", "b.txt"},
         {"p0.txt", "p1.txt"}},
        {"shrinking counter padded every time, sign first",
         [](RuleSettings& s) {
             s.general.nameDigits = "3";
             s.general.start = "10";
             // Each value is padded on its own, so counting down from 10 gives 010, 009, 008.
             s.general.increment = "-1";
         },
         {"a", "b", "c"},
         {"010", "009", "008"}},
        {"negative values",
         [](RuleSettings& s) {
             s.general.nameDigits = "3";
             // The sign counts toward the width: -1 pads to "-01", followed by 000 and 001.
             s.general.start = "-1";
         },
         {"a", "b", "c"},
         {"-01", "000", "001"}},
        {"start 1.9 counts from 1, increment abc is 0",
         [](RuleSettings& s) {
             // Parsing stops at the first non-digit, so "1.9" gives 1. "abc" gives 0, so both rows
             // get 1.txt; computeNewNames returns such duplicates as they are.
             s.general.start = "1.9";
             s.general.increment = "abc";
         },
         {"a.txt", "b.txt"},
         {"1.txt", "1.txt"}},
        {"leading dot of the name part survives",
         [](RuleSettings&) {},
         {".a.txt", ".htaccess", "a."},
         {".0.txt", "1.htaccess", "2."}},
        {"extension: all boxes empty removes it",
         [](RuleSettings& s) { s.general.scope = Scope::Extension; },
         {"a.txt", "b"},
         {"a", "b"}},
        {"extension: new extension without counter",
         [](RuleSettings& s) {
             s.general.scope = Scope::Extension;
             // With no counter digits set, only the extension is replaced, and a name without one
             // gains ".bak".
             s.general.newExt = "bak";
         },
         {"a.txt", "README"},
         {"a.bak", "README.bak"}},
        {"extension: counted, joined without a dot when there was none",
         [](RuleSettings& s) {
             s.general.scope = Scope::Extension;
             s.general.newExt = "v";
             s.general.extDigits = "2";
             // A counted extension starts at 1 with two digits. README had no dot, so the counter
             // text is appended directly, giving READMEv02.
             s.general.start = "1";
         },
         {"a.txt", "README"},
         {"a.v01", "READMEv02"}},
        {"both parts share start and increment",
         [](RuleSettings& s) {
             s.general.scope = Scope::Both;
             s.general.mainName = "n";
             s.general.newExt = "e";
             // Both parts use the same counter value per row, so row 1 gets 1 in the name and in
             // the extension.
             s.general.extDigits = "0";
         },
         {"a.txt", "b.txt"},
         {"n0.e0", "n1.e1"}},
        {"huge digit count is capped, not allocated",
         [](RuleSettings& s) { s.general.nameDigits = "99999999999"; },
         {"a"},
         {std::string(255, '0')}},

        // Replace / delete page
        {"delete txt everywhere leaves an empty name",
         [](RuleSettings& s) {
             s.rule = Rule::Replace;
             s.replace.find = "txt";
             // With both parts searched, "txt" is removed from each side and nothing remains, not
             // even the dot. The run rejects this empty name, as rename_run_test shows.
             s.replace.scope = Scope::Both;
         },
         {"txt.txt"},
         {""}},
        {"case-insensitive by default, name only",
         [](RuleSettings& s) {
             s.rule = Rule::Replace;
             // The default scope is the name part only, so the upper-case extension ANA is kept.
             // The default match ignores case, so the lower-case a's in banana are removed.
             s.replace.find = "A";
         },
         {"banana.ANA"},
         {"bnn.ANA"}},
        {"case-sensitive",
         [](RuleSettings& s) {
             s.rule = Rule::Replace;
             s.replace.find = "A";
             s.replace.replacement = "o";
             // Only the exact-case "A" is replaced; the lower-case a's stay.
             s.replace.caseSensitive = true;
         },
         {"bAnana.ANA"},
         {"bonana.ANA"}},
        {"parts are searched apart",
         [](RuleSettings& s) {
             s.rule = Rule::Replace;
             s.replace.find = "a.t";
             // "a.t" spans the dot, and each part is searched on its own, so it never matches.
             s.replace.scope = Scope::Both;
         },
         {"data.txt"},
         {"data.txt"}},
        {"extension only never touches the dot",
         [](RuleSettings& s) {
             s.rule = Rule::Replace;
             s.replace.find = ".";
             s.replace.replacement = "_";
             // The extension is searched without its leading dot, so only "c" is searched and the
             // dots stay.
             s.replace.scope = Scope::Extension;
         },
         {"a.b.c"},
         {"a.b.c"}},
        {"matches do not overlap",
         [](RuleSettings& s) {
             s.rule = Rule::Replace;
             s.replace.find = "aa";
             // Matching goes left to right and resumes after each match: aaaaa gives aa, aa, then
             // a leftover a, hence bba.
             s.replace.replacement = "b";
         },
         {"aaaaa.x"},
         {"bba.x"}},
        {"empty find changes nothing", [](RuleSettings& s) { s.rule = Rule::Replace; }, {"a.txt"}, {"a.txt"}},

        // Insert page
        {"name position 2",
         [](RuleSettings& s) {
             s.rule = Rule::Insert;
             s.insert.nameText = "X";
             // The position counts characters before the insert point, so 2 puts X after "ab".
             s.insert.namePosition = "2";
         },
         {"abc.txt"},
         {"aXbc.txt"}},
        {"name position 0",
         [](RuleSettings& s) {
             s.rule = Rule::Insert;
             s.insert.nameText = "X";
             s.insert.namePosition = "0";
         },
         {"abc.txt"},
         {"Xabc.txt"}},
        {"a hugely negative name position saturates to the start",
         [](RuleSettings& s) {
             s.rule = Rule::Insert;
             s.insert.nameText = "X";
             // A position too large for any integer saturates rather than wrapping, and then
             // clamps to the start.
             s.insert.namePosition = "-99999999999999999999";
         },
         {"a"},
         {"Xa"}},
        {"name position past the end",
         [](RuleSettings& s) {
             s.rule = Rule::Insert;
             s.insert.nameText = "X";
             // A position past the end of the name part clamps to its end, just before the dot.
             s.insert.namePosition = "99";
         },
         {"abc.txt"},
         {"abcX.txt"}},
        {"name end",
         [](RuleSettings& s) {
             s.rule = Rule::Insert;
             s.insert.nameText = "X";
             s.insert.nameAtEnd = true;
         },
         {"abc.txt"},
         {"abcX.txt"}},
        {"extension position 1",
         [](RuleSettings& s) {
             s.rule = Rule::Insert;
             // The default extension position is 1, right after the dot. A name without an
             // extension gains a dot and the text, so README becomes README.Y.
             s.insert.extText = "Y";
         },
         {"a.txt", "README"},
         {"a.Ytxt", "README.Y"}},
        {"extension position 0 goes before the dot",
         [](RuleSettings& s) {
             s.rule = Rule::Insert;
             s.insert.extText = "Y";
             // Position 0 puts the text before the dot, which in effect appends it to the name
             // part.
             s.insert.extPosition = "0";
         },
         {"a.txt"},
         {"aY.txt"}},
        {"extension end",
         [](RuleSettings& s) {
             s.rule = Rule::Insert;
             s.insert.extText = "Y";
             // At the end, a name without an extension also gains the dot first, so b becomes b.Y.
             s.insert.extAtEnd = true;
         },
         {"a.txt", "b"},
         {"a.txtY", "b.Y"}},

        // Case page
        {"defaults: all upper",
         [](RuleSettings& s) { s.rule = Rule::Case; },
         {"Read me.txt"},
         {"READ ME.TXT"}},
        {"first letters",
         [](RuleSettings& s) {
             s.rule = Rule::Case;
             s.letterCase.name = LetterCase::FirstUpper;
             // FirstUpper changes the first letter and skips the non-letters "_2". FirstLower
             // lowers only the first letter of TXT. ".X" is all extension, so its X counts as the
             // first extension letter.
             s.letterCase.ext = LetterCase::FirstLower;
         },
         {"_2abc.TXT", "123", ".X"},
         {"_2Abc.tXT", "123", ".x"}},
        {"all lower",
         [](RuleSettings& s) {
             s.rule = Rule::Case;
             s.letterCase.name = LetterCase::AllLower;
             s.letterCase.ext = LetterCase::AllLower;
         },
         {"ABC.TXT"},
         {"abc.txt"}},
    };
    return table;
}

TEST(RenameRules, WorkedExamples) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.what);
        RuleSettings s;
        c.set(s);
        // Passing the list size as the count asks for every row to be computed.
        EXPECT_EQ(computeNewNames(s, c.oldNames, c.oldNames.size()), c.expected);
    }
}

TEST(RenameRules, SplitsAtTheLastDot) {
    // The split is at the last dot, and the dot stays with the extension. A name whose only dot
    // comes first is all extension, which is why ".htaccess" gets a counter in front, becoming
    // 1.htaccess.
    const std::vector<std::pair<std::string, NameParts>> table = {{"a.b.txt", {"a.b", ".txt"}},
                                                                  {".htaccess", {"", ".htaccess"}},
                                                                  {"a.", {"a", "."}},
                                                                  {"README", {"README", ""}}};
    for (const auto& [name, parts] : table) {
        const auto got = splitName(name);
        EXPECT_EQ(got.name, parts.name) << name;
        EXPECT_EQ(got.ext, parts.ext) << name;
    }
}

TEST(RenameRules, ComputesOnlyTheRequestedRows) {
    // The third argument caps the rows computed: 2 of 3 gives two names, and 5 for one name gives
    // just one.
    EXPECT_EQ(computeNewNames(RuleSettings{}, {"a", "b", "c"}, 2), (Names{"0", "1"}));
    EXPECT_EQ(computeNewNames(RuleSettings{}, {"a"}, 5), (Names{"0"}));
}

std::string gb(const std::string& utf8) {
    // Turns a UTF-8 literal into GB18030 bytes, so a case can start from a raw, non-UTF-8 name.
    return *text::utf8ToGb18030(utf8);
}

// Names with multi-byte characters: UTF-8 names come back as UTF-8, raw GBK names as GBK bytes, and no
// character is ever split or altered.
TEST(RenameRules, MultiByteNamesStayWhole) {
    // "丄" is 81 41 and "乤" 81 61 in GBK: trail bytes in the letter range. "𠀀" (U+20000) takes four bytes.
    struct Case {
        const char* what;
        std::function<void(RuleSettings&)> set;
        std::string oldName, expected;
    };
    const std::vector<Case> table = {
        {"upper case leaves the trail byte 0x41 alone", [](RuleSettings& s) { s.rule = Rule::Case; },
         "丄a.txt", "丄A.TXT"},
        {"lower case leaves the trail byte alone on a raw GBK name",
         [](RuleSettings& s) {
             s.rule = Rule::Case;
             s.letterCase.name = LetterCase::AllLower;
         },
         gb("丄Ab.TXT"), gb("丄ab.TXT")},
        {"first letter steps over a character whose trail byte is a letter",
         [](RuleSettings& s) {
             s.rule = Rule::Case;
             s.letterCase.name = LetterCase::FirstLower;
         },
         "丄Ab.TXT", "丄ab.TXT"},
        {"a find text never matches inside a character",
         [](RuleSettings& s) {
             s.rule = Rule::Replace;
             // The ignore-case match removes both A and a, yet 0x61 and 0x41 inside the two
             // double-byte characters are not touched.
             s.replace.find = "a";  // 0x61, the trail byte of some characters
         },
         gb("丄乤Aa"), gb("丄乤")},
        {"Chinese find and replace",
         [](RuleSettings& s) {
             s.rule = Rule::Replace;
             s.replace.find = "文";
             // Both 文 are replaced, and the result stays UTF-8.
             s.replace.replacement = "图";
         },
         "中文文件.txt", "中图图件.txt"},
        {"Chinese replace on a raw GBK name writes GBK",
         [](RuleSettings& s) {
             s.rule = Rule::Replace;
             s.replace.find = "文";
             // On a raw GBK name the replacement is written in GBK too, so the name is never
             // converted to UTF-8.
             s.replace.replacement = "图";
         },
         gb("中文.txt"), gb("中图.txt")},
        {"insert inside a character moves to its end",
         [](RuleSettings& s) {
             s.rule = Rule::Insert;
             s.insert.nameText = "X";
             // Position 2 falls inside 中 and moves forward to its end, giving the same result as
             // position 3 in the next case.
             s.insert.namePosition = "2";
         },
         "中文.txt", "中X文.txt"},
        {"insert at position 3 is after the first double-byte character",
         [](RuleSettings& s) {
             s.rule = Rule::Insert;
             s.insert.nameText = "X";
             s.insert.namePosition = "3";
         },
         "中文.txt", "中X文.txt"},
        {"a four-byte character is one unit",
         [](RuleSettings& s) {
             s.rule = Rule::Insert;
             s.insert.nameText = "X";
             // The four-byte character counts as one unit that takes up positions 0 to 3, so X
             // lands after it.
             s.insert.namePosition = "3";
         },
         "𠀀b.txt", "𠀀Xb.txt"},
        {"a private-use character without a GB18030 code stays itself beside inserted Chinese",
         [](RuleSettings& s) {
             s.rule = Rule::Insert;
             s.insert.nameText = "图";
             // A private-use character with no GB18030 code is kept as it was, beside Chinese text
             // that is being inserted.
             s.insert.namePosition = "3";
         },
         "\uE78Dt.txt", "\uE78D图t.txt"},
        {"counter keeps a Chinese extension", [](RuleSettings& s) { s.general.mainName = "图"; }, "照片.相册",
         "图0.相册"},
        {"rules leave the rest of a raw name byte for byte",
         [](RuleSettings& s) {
             s.general.scope = Scope::Extension;
             // The name bytes before the extension pass through unchanged; only the extension is
             // replaced.
             s.general.newExt = "bak";
         },
         std::string("\xD6\xD0\xCE\xC4\xFF.txt"), std::string("\xD6\xD0\xCE\xC4\xFF.bak")},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.what);
        RuleSettings s;
        c.set(s);
        // Index 0 is the row's place in the batch, which the counter uses.
        EXPECT_EQ(PreparedRule(s).newName(c.oldName, 0), c.expected);
    }
}

}  // namespace
}  // namespace tavrin::renamer
