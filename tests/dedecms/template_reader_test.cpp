// Every text of parser-cases.jsonl must give exactly what DedeCMS registered for it: names, byte offsets,
// attributes in order, inner texts and where it stopped.
#include "dedecms/template_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "dedecms/tag_json.h"

namespace tavrin::dedecms {
namespace {

using nlohmann::ordered_json;

std::vector<ordered_json> loadCases() {
    std::ifstream in(TAVRIN_TEST_DATA "/dedecms/parser-cases.jsonl");
    std::vector<ordered_json> cases;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) cases.push_back(ordered_json::parse(line));
    return cases;
}

void expectCase(const ordered_json& c, const std::string& text) {
    const bool field = c.value("namespace", "dede") == "field";
    const ReadResult r = readTags(text, field ? kFieldSyntax : kDedeSyntax);
    ordered_json tags = ordered_json::array();
    for (const auto& t : r.tags) tags.push_back(tagToJson(t, text, Encoding::Utf8));
    EXPECT_EQ(tags, c["tags"]) << tags.dump();
    const ordered_json stopped = r.stop == Stop::NoEnd ? ordered_json(r.stopPos) : ordered_json(nullptr);
    EXPECT_EQ(stopped, c["stopped_at"]);
}

TEST(TemplateReader, ParserCases) {
    const auto cases = loadCases();
    ASSERT_EQ(cases.size(), 58u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c["id"].get<std::string>());
        expectCase(c, c["text"]);
    }
}

// From 4,096 bytes on the reader remembers its closing-tag searches: the same cases followed by plain markup
// (no brace or bracket, so nothing in it can end or start a tag) must read the same.
TEST(TemplateReader, ParserCasesPastFourKilobytes) {
    std::string padding;
    while (padding.size() < 4200) padding += "<p>plain text of a long page</p>\n";
    for (const auto& c : loadCases()) {
        SCOPED_TRACE(c["id"].get<std::string>());
        expectCase(c, c["text"].get<std::string>() + padding);
    }
}

// A long page with two loops of the same tag: the second one's closing tag lies past the first one's.
TEST(TemplateReader, TheSameClosingTagTwiceInALongText) {
    const std::string loop = "{dede:arclist row='5'}<li>[field:title/]</li>{/dede:arclist}";
    std::string text = "<ul>" + loop + "</ul>";
    while (text.size() < 5000) text += "<p>plain text of a long page</p>\n";
    const std::size_t second = text.size() + 4;
    text += "<ul>" + loop + "</ul>";
    const ReadResult r = readTags(text);
    EXPECT_EQ(r.stop, Stop::None);
    ASSERT_EQ(r.tags.size(), 2u);
    EXPECT_EQ(r.tags[0].start, 4u);
    EXPECT_EQ(r.tags[0].end, 4 + loop.size());
    EXPECT_EQ(r.tags[1].start, second);
    EXPECT_EQ(r.tags[1].end, second + loop.size());
    for (const Tag& t : r.tags) EXPECT_EQ(innerText(text, t), "<li>[field:title/]</li>");
}

// The closing tag is searched by the first 64 bytes of the name as written; the name the tag is registered
// under is the whole first word.
TEST(TemplateReader, NamesOfSixtyFourAndSixtyFiveBytesWithClosingTags) {
    const std::string n64(64, 'n'), n65(65, 'n');
    {
        const std::string text = "{dede:" + n64 + " row='1'}in{/dede:" + n64 + "}";
        const ReadResult r = readTags(text);
        ASSERT_EQ(r.tags.size(), 1u);
        EXPECT_EQ(r.tags[0].name, n64);
        EXPECT_EQ(r.tags[0].end, text.size());
        EXPECT_EQ(innerText(text, r.tags[0]), "in");
    }
    {
        // Written in full, the closing tag of a 65-byte name is never found: reading stops there.
        const std::string text = "{dede:" + n65 + " row='1'}in{/dede:" + n65 + "}";
        const ReadResult r = readTags(text);
        EXPECT_TRUE(r.tags.empty());
        EXPECT_EQ(r.stop, Stop::NoEnd);
        EXPECT_EQ(r.stopPos, 0u);
    }
    {
        // A closing tag with the first 64 bytes of it closes it.
        const std::string text = "{dede:" + n65 + " row='1'}in{/dede:" + n64 + "}<p>";
        const ReadResult r = readTags(text);
        ASSERT_EQ(r.tags.size(), 1u);
        EXPECT_EQ(r.tags[0].name, n65);
        EXPECT_EQ(r.tags[0].end, text.size() - 3);
        EXPECT_EQ(innerText(text, r.tags[0]), "in");
    }
}

// Names and values point into the text and into the result's own store (a lower-cased name, an area whose
// white space was collapsed): they must stay right when the result is moved, and a later read must not
// overwrite them.
TEST(TemplateReader, NamesAndValuesOutliveAMoveAndTheNextRead) {
    const std::string text =
        "{dede:ArcList  Row='5'\n TitleLen=30 function='a\\]'}[field:title/]{/dede:ArcList}"
        "{dede:field.Title/}";
    ReadResult moved = readTags(text);
    const ReadResult r = std::move(moved);
    const ReadResult other = readTags("{dede:OTHER  NAME='x'\t/}{dede:LIST TYPE='y'/}");
    ASSERT_EQ(r.tags.size(), 2u);
    const Tag& t = r.tags[0];
    EXPECT_EQ(t.name, "arclist");
    EXPECT_EQ(t.searchName, "ArcList");
    ASSERT_EQ(t.attrs.size(), 4u);
    const std::pair<std::string_view, std::string_view> expected[] = {
        {"tagname", "arclist"}, {"row", "5"}, {"titlelen", "30"}, {"function", "a]"}};
    for (std::size_t i = 0; i < t.attrs.size(); ++i) {
        EXPECT_EQ(t.attrs[i].name, expected[i].first);
        EXPECT_EQ(t.attrs[i].value, expected[i].second);
    }
    EXPECT_EQ(t.attrs[1].namePos, text.find("Row"));
    EXPECT_EQ(r.tags[1].name, "field");
    ASSERT_NE(r.tags[1].attr("name"), nullptr);
    EXPECT_EQ(r.tags[1].attr("name")->value, "Title");
    ASSERT_EQ(other.tags.size(), 2u);
    EXPECT_EQ(other.tags[0].attr("name")->value, "x");
    EXPECT_EQ(other.tags[1].name, "list");
}

}  // namespace
}  // namespace tavrin::dedecms
