// The program's tag and function knowledge against the knowledge file taken from DedeCMS's source.
#include "dedecms/tag_knowledge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

namespace tavrin::dedecms {
namespace {

// nlohmann::json::parse throws when the file is missing or malformed, so a bad data path fails the
// test with an exception instead of comparing against an empty object.
nlohmann::json knowledgeFile() {
    std::ifstream in(TAVRIN_TEST_DATA "/dedecms/tag-knowledge.json");
    return nlohmann::json::parse(in);
}

// Turns the table's attribute views into a set of strings, so order and repeats in the table do
// not matter when compared with a JSON array read as a set.
std::set<std::string> sorted(const std::vector<std::string_view>& v) {
    return {v.begin(), v.end()};
}

// Maps a knowledge-file key to the single version bit it names; an unknown key records a failure
// and returns 0, so the comparison that uses it fails too while the test runs on.
VersionSet bitsOf(std::string_view key) {
    if (key == "only_from_5.7.8x") return versionBit(DedeVersion::V578x);
    if (key == "only_in_sp2") return versionBit(DedeVersion::V57Sp2);
    if (key == "only_in_20111015") return versionBit(DedeVersion::V57);
    ADD_FAILURE() << "unknown version key " << key;
    return 0;
}

TEST(TagKnowledge, MatchesTheKnowledgeFile) {
    const nlohmann::json k = knowledgeFile();

    // Every tag with an attribute list in the file must be known, carry exactly those attributes
    // and be flagged as having a list.
    for (const auto& [name, attrs] : k["attrs"].items()) {
        const TagInfo* info = tagInfo(name);
        ASSERT_NE(info, nullptr) << name;
        EXPECT_EQ(sorted(info->attrs), attrs.get<std::set<std::string>>()) << name;
        EXPECT_TRUE(info->hasAttrList) << name;
    }
    for (const std::string name : k["verified_by_reading"]) EXPECT_TRUE(tagInfo(name)->verified) << name;
    // An alias is checked two ways: the handler stored in its TagInfo and the handler aliasOf
    // returns must both be the one the file names.
    for (const auto& [alias, handler] : k["aliases"].items()) {
        ASSERT_NE(tagInfo(alias), nullptr) << alias;
        EXPECT_EQ(tagInfo(alias)->handler, handler.get<std::string>());
        EXPECT_EQ(aliasOf(alias), handler.get<std::string>());
    }
    // Each dead attribute in the file must be reported dead, and the file's total must equal
    // data::kDeadCount.
    std::size_t deadCount = 0;
    for (const auto& [handler, attrs] : k["dead"].items())
        for (const std::string a : attrs) {
            EXPECT_TRUE(isDeadAttr(handler, a)) << handler << " " << a;
            ++deadCount;
        }
    EXPECT_EQ(deadCount, data::kDeadCount);

    // Only the tag names matter here; the file lists stored as values are not read.
    for (const auto& [name, files] : k["page_tags"].items()) {
        ASSERT_NE(tagInfo(name), nullptr) << name;
        EXPECT_TRUE(tagInfo(name)->pageTag) << name;
    }
    for (const auto& [name, entry] : k["page_tag_attrs"].items())
        for (const std::string a : entry["attrs"]) {
            const auto& attrs = tagInfo(name)->attrs;
            EXPECT_NE(std::find(attrs.begin(), attrs.end(), a), attrs.end()) << name << " " << a;
        }
    for (const std::string name : k["engine_tags"]) EXPECT_NE(tagInfo(name), nullptr) << name;

    // Handlers that read their inner text: the file's list, and loop, whose handler calls GetInnertext()
    // (PHP's method names ignore case), and the list page's list.
    std::set<std::string> expected = k["reads_inner_text"].get<std::set<std::string>>();
    expected.insert({"loop", "list"});
    std::set<std::string> reading;
    // Only names for which aliasOf is empty are collected, so just handlers are compared and an
    // alias is not counted next to its handler.
    for (std::string_view name : knownTagNames())
        if (aliasOf(name).empty() && tagInfo(name)->readsInnerText) reading.insert(std::string(name));
    EXPECT_EQ(reading, expected);

    // Keys not starting with "only_" are skipped. A tag the file also lists under "attrs" is
    // checked attribute by attribute; any other tag is version-limited as a whole, so its version
    // set and full attribute set are compared instead.
    for (const auto& [key, tags] : k["versions"].items()) {
        if (!key.starts_with("only_")) continue;
        for (const auto& [tag, attrs] : tags.items()) {
            const TagInfo* info = tagInfo(tag);
            ASSERT_NE(info, nullptr) << tag;
            if (k["attrs"].contains(tag)) {
                for (const std::string a : attrs)
                    EXPECT_EQ(info->attrVersionSet(a), bitsOf(key)) << tag << " " << a;
            } else {
                EXPECT_EQ(info->versions, bitsOf(key)) << tag;
                EXPECT_EQ(sorted(info->attrs), attrs.get<std::set<std::string>>()) << tag;
            }
        }
    }
    // What every build reads stays unmarked.
    EXPECT_EQ(tagInfo("arclist")->attrVersionSet("titlelen"), kAllVersions);
    // The tag itself is not limited to any build either.
    EXPECT_EQ(tagInfo("arclist")->versions, kAllVersions);
}

// Field templates: only the handlers that read their inner text fill [field:...] from it.
TEST(TagKnowledge, FieldTemplatesAreTheInnerTextsHandlersRead) {
    // These tags fill [field:...] templates from their inner text.
    for (const char* name : {"infolink", "infoguide", "memberinfos", "json", "loop", "list", "arclist"})
        EXPECT_TRUE(tagInfo(name)->fieldLoop) << name;
    // None of these is treated as a field loop.
    for (const char* name : {"vote", "hotwords", "booklist", "bookcontentlist", "channelartlist", "php"})
        EXPECT_FALSE(tagInfo(name)->fieldLoop) << name;
    EXPECT_TRUE(tagInfo("channelartlist")->ownTemplate);
}

// Names from both lists must be found as written and in upper case, so the lookup ignores letter
// case.
TEST(TagKnowledge, EveryListedFunctionIsFoundInAnyLetterCase) {
    std::size_t lines = 0;
    for (const char* file : {"/dedecms/functions-dedecms-5.7.88.txt", "/dedecms/functions-php-8.2.txt"}) {
        std::ifstream in(std::string(TAVRIN_TEST_DATA) + file);
        for (std::string line; std::getline(in, line);) {
            // Blank lines and lines starting with '#' are skipped.
            if (line.empty() || line[0] == '#') continue;
            // The name is the text before the first tab; a line with no tab is taken whole, since
            // find returns npos.
            const std::string name = line.substr(0, line.find('\t'));
            std::string upper = name;
            // The cast to unsigned char keeps toupper defined for bytes above 127.
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            EXPECT_NE(findFunction(name), nullptr) << name;
            EXPECT_NE(findFunction(upper), nullptr) << upper;
            ++lines;
        }
    }
    // A file that failed to open would give zero lines and let the loop pass, so a lower bound on
    // the count is required.
    EXPECT_GT(lines, 1700u);
    struct Case {
        const char* name;
        bool found, dedecms;
        const char* optionalPackage;
        const char* deprecated;
    };
    // Empty text and a name with a trailing bracket are not found, because the lookup takes a bare
    // name. For mb_substr the package is reported, and for strftime and utf8_encode the PHP
    // version that deprecated them.
    for (const Case& c :
         {Case{"ClearHtml", false, false, "", ""}, Case{"Html2Text", true, true, "", ""},
          Case{"cn_substr", true, true, "", ""}, Case{"mb_substr", true, false, "php-mbstring", ""},
          Case{"imagecreate", true, false, "php-gd", ""}, Case{"strftime", true, false, "", "8.1"},
          Case{"utf8_encode", true, false, "", "8.2"}, Case{"date", true, false, "", ""},
          Case{"mysqli_query", true, false, "", ""}, Case{"", false, false, "", ""},
          Case{"cn_substr(", false, false, "", ""}}) {
        const FunctionInfo* f = findFunction(c.name);
        ASSERT_EQ(f != nullptr, c.found) << c.name;
        // The remaining fields are checked only when the function was found.
        if (!f) continue;
        EXPECT_EQ(f->dedecms, c.dedecms) << c.name;
        EXPECT_EQ(f->optionalPackage(), c.optionalPackage) << c.name;
        EXPECT_EQ(f->deprecated, c.deprecated) << c.name;
    }
}

TEST(TagKnowledge, VersionNames) {
    // Each version's id must parse back to the same version.
    for (DedeVersion v : kDedeVersions) EXPECT_EQ(parseDedeVersion(dedeVersionId(v)), v);
    // The upper-case SP2 form is accepted as well.
    EXPECT_EQ(parseDedeVersion("5.7SP2"), DedeVersion::V57Sp2);
    // Near misses, such as a missing final "x", a missing "5.7" or an inner space, are rejected.
    for (const char* bad : {"", "5.7.8", "sp2", "5.7 sp2", "V5.7.8x"})
        EXPECT_FALSE(parseDedeVersion(bad)) << bad;
    EXPECT_EQ(versionsPhrase(versionBit(DedeVersion::V578x)), "从 V5.7.8x 起才有");
    EXPECT_EQ(versionsPhrase(versionBit(DedeVersion::V57Sp2)), "只在 DedeCMS 5.7 SP2 中有");
}

}  // namespace
}  // namespace tavrin::dedecms
