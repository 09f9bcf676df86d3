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

TEST(TemplateReader, ParserCases) {
    const auto cases = loadCases();
    ASSERT_EQ(cases.size(), 58u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c["id"].get<std::string>());
        const std::string text = c["text"];
        const bool field = c.value("namespace", "dede") == "field";
        const ReadResult r = readTags(text, field ? kFieldSyntax : kDedeSyntax);
        ordered_json tags = ordered_json::array();
        for (const auto& t : r.tags) tags.push_back(tagToJson(t, text, Encoding::Utf8));
        EXPECT_EQ(tags, c["tags"]) << tags.dump();
        const ordered_json stopped = r.stop == Stop::NoEnd ? ordered_json(r.stopPos) : ordered_json(nullptr);
        EXPECT_EQ(stopped, c["stopped_at"]);
    }
}

}  // namespace
}  // namespace tavrin::dedecms
