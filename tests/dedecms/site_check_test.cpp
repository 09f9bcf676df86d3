// A template inside its site: the settings file, rules switched off in the template, missing-include, and
// lint reading all of it.
#include "dedecms/site_check.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/verbs.h"
#include "support/files.h"

namespace tavrin::dedecms {
namespace {

namespace fs = std::filesystem;
using testsupport::TempFolder;
using testsupport::writeFile;

// Turns each finding into "rule@line", so a single vector comparison checks the rules, the lines
// and their order.
std::vector<std::string> rules(const std::vector<Finding>& found) {
    std::vector<std::string> out;
    for (const auto& f : found) out.push_back(f.rule + "@" + std::to_string(f.place.line));
    return out;
}

TEST(SiteCheck, SettingsFileValuesAndFaults) {
    struct Case {
        std::string json;
        bool ok;
    };
    // The first case sets every key; the rest each break one rule: a non-object, broken JSON,
    // unknown version or encoding, empty root, a style with .., a disable list that is not a list
    // of strings, or an unknown key.
    const Case cases[] = {
        {R"({"dedecms": "5.7SP2", "encoding": "gbk", "root": "site", "style": "blue", "disable": ["php-tag"]})",
         true},
        {"{}", true},
        {"[1]", false},
        {"{", false},
        {R"({"dedecms": "6.0"})", false},
        {R"({"encoding": "latin1"})", false},
        {R"({"root": ""})", false},
        {R"({"style": "../x"})", false},
        {R"({"disable": "php-tag"})", false},
        {R"({"disable": [1]})", false},
        {R"({"colour": "red"})", false},
    };
    for (const auto& c : cases) {
        const auto s = parseCheckSettings(c.json, "/base");
        EXPECT_EQ(s.ok(), c.ok) << c.json;
        if (!c.ok) {
            EXPECT_FALSE(s.message().empty()) << c.json;
        }
    }
    const auto parsed = parseCheckSettings(cases[0].json, "/base");
    ASSERT_TRUE(parsed) << parsed.message();
    const CheckSettings& file = *parsed;
    // The version is lowercased, and the root is joined onto the base folder passed in.
    EXPECT_EQ(file.dedecms, "5.7sp2");
    EXPECT_EQ(file.root, fs::path("/base/site"));

    // The higher source wins where it says something; switched-off rules add up.
    CheckSettings editor;
    editor.dedecms = "5.7";
    editor.style = "red";
    editor.disabled = {"unknown-tag"};
    // The file's values beat the editor's version 5.7 and style red; the disable lists are joined,
    // the editor's entries first.
    const CheckSettings merged = overlay(file, editor);
    EXPECT_EQ(merged.dedecms, "5.7sp2");
    EXPECT_EQ(merged.style, "blue");
    EXPECT_EQ(merged.disabled, (std::vector<std::string>{"unknown-tag", "php-tag"}));
}

TEST(SiteCheck, RulesSwitchedOffInTheTemplate) {
    const std::string text =
        "{dede:foo/}\n"                                             // 1: unknown-tag
        "<!-- tavrin-disable-next-line unknown-tag, php-tag -->\n"  // 2
        "{dede:foo/}{dede:php/}\n"                                  // 3: both off
        "<!-- tavrin-disabled unknown-tag -->{dede:foo/}\n"         // 4: no directive
        "<!--tavrin-disable-next-line-->\n"                         // 5: every rule
        "{dede:foo/}{dede:php/}\n"                                  // 6
        "<!-- tavrin-disable php-tag -->\n"                         // 7
        "{dede:foo/}\n{dede:php/}\n";                               // 8, 9
    EXPECT_EQ(rules(checkInSite(text, Encoding::Utf8, {})),
              (std::vector<std::string>{"unknown-tag@1", "unknown-tag@4", "unknown-tag@8"}));
    SiteContext site;
    site.disabled = {"unknown-tag"};
    // Switching unknown-tag off for the whole site removes the three findings that remained.
    EXPECT_TRUE(checkInSite(text, Encoding::Utf8, site).empty());
}

TEST(SiteCheck, MissingIncludeWhereDedeCmsLooks) {
    TempFolder dir;
    writeFile(dir.path / "templets/top.htm", "");
    writeFile(dir.path / "templets/blue/head.htm", "");
    const fs::path file = dir.path / "templets/blue/index.htm";
    // The root is the folder above templets, and the style is the folder the template sits in.
    const SiteContext site = siteContextFor(file, {});
    ASSERT_TRUE(site.root);
    EXPECT_EQ(*site.root, dir.path);
    EXPECT_EQ(site.style, "blue");
    const std::string text =
        "{dede:include filename='top.htm'/}{dede:include filename='head.htm'/}\n"
        "{dede:include filename='gone.htm' file='head.htm'/}{dede:include file='gone.htm'/}";
    const auto found = checkInSite(text, Encoding::Utf8, site);
    ASSERT_EQ(rules(found), (std::vector<std::string>{"missing-include@2"}));
    EXPECT_EQ(found[0].place.column, 72u);
    // Without a known root there is nothing to look in.
    EXPECT_TRUE(checkInSite(text, Encoding::Utf8, siteContextFor(dir.path / "elsewhere/x.htm", {})).empty());
}

TEST(SiteCheck, LintReadsTheSettingsFile) {
    TempFolder dir;
    writeFile(dir.path / "a/b/t.htm", "{dede:foo/}{dede:php/}");
    const auto lint = [&](const std::string& settings) {
        writeFile(dir.path / "a/.tavrin.json", settings);
        std::istringstream in;
        std::ostringstream out, err;
        CliContext ctx{in, out, err, {}};
        const int status = cli::runLintVerb({(dir.path / "a").string()}, ctx);
        return std::make_tuple(status, out.str(), err.str());
    };
    // The settings file in folder a covers the template two levels down: php-tag is silenced while
    // unknown-tag is still reported, and the run exits 0.
    auto [status, out, err] = lint(R"({"disable": ["php-tag"]})");
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("[unknown-tag]"), std::string::npos);
    EXPECT_EQ(out.find("[php-tag]"), std::string::npos);
    std::tie(status, out, err) = lint(R"({"disable": "php-tag"})");
    // A disable value that is not a list stops the run with status 2, and the error names the
    // settings file.
    EXPECT_EQ(status, 2);
    EXPECT_NE(err.find(".tavrin.json"), std::string::npos) << err;
}

}  // namespace
}  // namespace tavrin::dedecms
