// Each rule fires on a text that has the fault and stays quiet on the nearest text that does not.
#include "dedecms/template_checker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "dedecms/sql_check.h"
#include "dedecms/tag_json.h"
#include "dedecms/template_files.h"
#include "text/codec.h"

namespace tavrin::dedecms {
namespace {

// True when any finding carries the given rule name, whatever its place or severity.
bool fires(const std::vector<Finding>& found, const std::string& rule) {
    return std::any_of(found.begin(), found.end(), [&](const Finding& f) { return f.rule == rule; });
}

// The sound text must not trigger the rule and must have no errors at all, though warnings
// elsewhere are allowed.
struct RuleCase {
    const char* rule;
    const char* faulty;
    const char* sound;
};

// LONG and SHORT are placeholders that expand() turns into long values. The no-end case with
// ArcList shows that a closing tag must match the opening tag's letter case. Several sound texts
// differ from the faulty ones by one escape or one quote.
const RuleCase kRuleCases[] = {
    {"no-end", "{dede:global.cfg_webname/}{dede:channel type='top'}<li>x</li>",
     "{dede:global.cfg_webname/}{dede:channel type='top'}<li>x</li>{/dede:channel}"},
    {"no-end", "{dede:ArcList row='5'}x{/dede:arclist}", "{dede:ArcList row='5'}x{/dede:ArcList}"},
    {"empty-name", "{dede:global.cfg_webname/}{dede: row=5/}",
     "{dede:global.cfg_webname/}{dede:arclist row=5/}"},
    {"attr-too-long", "{dede:channel currentstyle='LONG'}x{/dede:channel}",
     "{dede:channel currentstyle='SHORT'}x{/dede:channel}"},
    {"brace-in-value", "{dede:field name='body' function='str_replace(\"}\",\"\",@me)'/}",
     "{dede:field name='body' function='str_replace(\"\\}\",\"\",@me)'/}"},
    {"slash-brace-in-value", "{dede:field name='a/}b'/}", "{dede:field name='ab'/}"},
    {"unbalanced-quote", "{dede:arclist titlelen='30}x{/dede:arclist}",
     "{dede:arclist titlelen='30'}x{/dede:arclist}"},
    {"unbalanced-quote", "{dede:arclist row=8' titlelen='30'/}",
     "{dede:field.pubdate function=MyDate('Y',@me)/}"},
    {"bad-attr-name", "{dede:arclist keyword='a'b' subday=7 row=5/}",
     "{dede:arclist keyword='a\\'b' subday=7 row=5/}"},
    {"bad-attr-name", "{dede:arclist row 5 titlelen=30/}", "{dede:arclist row=5 titlelen=30/}"},
    {"ended-by-later-tag", "{dede:channel type='top'}<li>x</li>{dede:global.cfg_webname/}",
     "{dede:channel type='top'}<li>x</li>{/dede:channel}{dede:global.cfg_webname/}"},
    {"ended-by-later-tag", "{dede:arclist row=5}a{dede:arclist row=3}b{/dede:arclist}",
     "{dede:arclist row=5}a{/dede:arclist}{dede:arclist row=3}b{/dede:arclist}"},
    {"self-close-ignored", "{dede:arclist row=5/}mid{/dede:arclist}",
     "{dede:arclist row=5}mid{/dede:arclist}"},
    {"stray-close", "x{/dede:arclist}y{dede:field.title/}", "x{dede:arclist}y{/dede:arclist}"},
    {"unknown-attr", "{dede:arclist tittlelen='30'/}", "{dede:arclist titlelen='30'/}"},
    {"dead-attr", "{dede:channel reid='2'}x{/dede:channel}", "{dede:channel typeid='2'}x{/dede:channel}"},
    {"dede-in-loop", "{dede:arclist row=5}{dede:field.title/}{/dede:arclist}",
     "{dede:channelartlist row=5}{dede:field.typename/}{/dede:channelartlist}"},
    {"sql-refused", "{dede:sql sql='Select * From #@__archives where title=\"a\"'}[field:id/]{/dede:sql}",
     "{dede:sql sql='Select id,title From #@__archives order by id desc limit 0,5'}[field:id/]{/dede:sql}"},
    {"list-row", "{dede:list row='10'}[field:title/]{/dede:list}",
     "{dede:list pagesize='10'}[field:title/]{/dede:list}"},
    {"unknown-tag", "{dede:arclistt row=5/}", "{dede:hotart row=5/}"},
    {"php-tag", "{dede:php}echo 1;{/dede:php}", "{dede:global.cfg_webname/}"},
    {"bad-function", "{dede:field.pubdate function='GetDateMk('@me')'/}",
     "{dede:field.pubdate function='GetDateMk(@me)'/}"},
    {"bad-function", "{dede:field name='typeid' runphp='yes'}@me = (@me;{/dede:field}",
     "{dede:field name='typeid' runphp='yes'}@me = empty(@me) ? \" class='hover'\" : \"\";{/dede:field}"},
    // Inside loop texts the [field:...] tags are read by the same rules.
    {"no-end", "{dede:arclist row=5}[field:title]x{/dede:arclist}",
     "{dede:arclist row=5}[field:title/]x{/dede:arclist}"},
    {"brace-in-value", "{dede:arclist row=5}[field:title function='trim(\"]\")'/]{/dede:arclist}",
     "{dede:arclist row=5}[field:title function='trim(\"x\")'/]{/dede:arclist}"},
    {"unknown-function", "{dede:field name='introduce' function='cn_substr(ClearHtml(@me),100)'/}",
     "{dede:field name='introduce' function='cn_substr(Html2Text(@me),100)'/}"},
    {"unknown-function", "{dede:arclist row=5}[field:title function='cnsubstr(@me,20)'/]{/dede:arclist}",
     "{dede:arclist row=5}[field:title function='CN_SUBSTR(@me,20)'/]{/dede:arclist}"},
    // A loop text too short for DedeCMS to read still shows a closing word that closes nothing.
    {"stray-close", "{dede:arclist row=5}x[/field:{/dede:arclist}",
     "{dede:arclist row=5}x[field:id/]{/dede:arclist}"},
    // Infolink's inner text is a field template.
    {"no-end", "{dede:infolink}[field:linkallplace]{/dede:infolink}",
     "{dede:infolink}[field:linkallplace/]{/dede:infolink}"},
};

// Replaces the first LONG with 1100 'a's and the first SHORT with 900, so attr-too-long must fire
// somewhere between those lengths; text without a placeholder is returned as is.
std::string expand(std::string s) {
    for (auto [word, len] : {std::pair{"LONG", 1100}, std::pair{"SHORT", 900}})
        if (auto p = s.find(word); p != std::string::npos)
            s.replace(p, std::string(word).size(), std::string(len, 'a'));
    return s;
}

// The faulty text must fire its rule. The sound text must not, and it must have zero errors.
TEST(TemplateChecker, EachRuleFiresOnlyOnTheFault) {
    for (const auto& c : kRuleCases) {
        SCOPED_TRACE(std::string(c.rule) + ": " + c.faulty);
        EXPECT_TRUE(fires(checkTemplate(expand(c.faulty), Encoding::Utf8), c.rule));
        const auto sound = checkTemplate(expand(c.sound), Encoding::Utf8);
        EXPECT_FALSE(fires(sound, c.rule));
        EXPECT_EQ(tally(sound).errors, 0u);
    }
}

// calledFunctions returns each called name with its byte offset in the expression.
TEST(TemplateChecker, FunctionsCalledByAnExpression) {
    using Calls = std::vector<std::string_view>;
    const std::pair<const char*, Calls> cases[] = {
        {"cn_substr(ClearHtml(@me),100)", {"cn_substr", "ClearHtml"}},
        {"date('Y(m)d', @me)", {"date"}},                            // a bracket inside quotes is text
        {"str_replace(\"a\\\"b(\", '', @me)", {"str_replace"}},      // so is one after an escaped quote
        {"@me == '' ? 'x' : trim (@me)", {"trim"}},                  // space before the bracket
        {"isset(@me) && empty($a) ? array(1) : list($x)", {}},       // language words
        {"$obj->get(@me) . Foo::make(1) . $f(2) . new Bar(3)", {}},  // methods, variables, constructors
        {"@me", {}},
        {"MyDate('m-d',@me)", {"MyDate"}},
    };
    for (const auto& [code, expected] : cases) {
        Calls names;
        for (const auto& [name, pos] : calledFunctions(code)) {
            // The offset must point at the name itself, e.g. offset 10 for ClearHtml in
            // "cn_substr(ClearHtml(@me),100)".
            EXPECT_EQ(std::string_view(code).substr(pos, name.size()), name);
            names.push_back(name);
        }
        EXPECT_EQ(names, expected) << code;
    }
}

// An extension a host may lack, or a deprecated function: the page may work, so a warning.
TEST(TemplateChecker, FunctionsAHostMayLackWarn) {
    // An extension or a deprecated function gives a warning; a name neither PHP nor DedeCMS has
    // gives an error.
    struct Case {
        const char* text;
        Severity severity;
        const char* says;
    };
    for (const Case& c :
         {Case{"{dede:field.title function='mb_substr(@me,0,5)'/}", Severity::Warning, "php-mbstring"},
          Case{"{dede:field.pubdate function='strftime(\"%Y\",@me)'/}", Severity::Warning, "PHP 8.1"},
          Case{"{dede:field.title function='ClearHtml(@me)'/}", Severity::Error,
               "ClearHtml 不是 PHP 或 DedeCMS 的函数，页面会出错"}}) {
        const auto found = checkTemplate(c.text, Encoding::Utf8);
        // Exactly one finding means nothing else in these tags is flagged.
        ASSERT_EQ(found.size(), 1u) << c.text;
        EXPECT_EQ(found[0].rule, "unknown-function");
        EXPECT_EQ(found[0].severity, c.severity) << c.text;
        EXPECT_NE(found[0].message.find(c.says), std::string::npos) << found[0].message;
        // The finding sits on the called name. Each expression starts with it, so its first three
        // characters are the three after the opening "='".
        EXPECT_EQ(std::string_view(c.text).substr(found[0].offset, 3),
                  std::string_view(c.text).substr(std::string_view(c.text).find("='") + 2, 3));
    }
}

// A tag or attribute that only some DedeCMS builds read warns under the others, naming where it works.
TEST(TemplateChecker, VersionRules) {
    // A null message means the whole result must be empty, which is stricter than the rule simply
    // not firing.
    struct Case {
        const char* text;
        DedeVersion version;
        const char* message;  // nullptr: no finding of the rule
    };
    const Case cases[] = {
        {"{dede:arclist notypeid='3'}x{/dede:arclist}", DedeVersion::V57Sp2,
         "notypeid 从 V5.7.8x 起才有效，DedeCMS 5.7 SP2 的 arclist 标签不读这个属性"},
        {"{dede:arclist notypeid='3'}x{/dede:arclist}", DedeVersion::V578x, nullptr},
        {"{dede:channelartlist notypeid='3'}x{/dede:channelartlist}", DedeVersion::V57,
         "notypeid 从 V5.7.8x 起才有效，DedeCMS 5.7（20111015） 的 channelartlist 标签不读这个属性"},
        {"{dede:likearticle orderby='pubdate' row='5'}x{/dede:likearticle}", DedeVersion::V57,
         "orderby 从 V5.7.8x 起才有效，DedeCMS 5.7（20111015） 的 likearticle 标签不读这个属性"},
        {"{dede:likeart notypeid='3' row='5'/}", DedeVersion::V57Sp2,
         "notypeid 从 V5.7.8x 起才有效，DedeCMS 5.7 SP2 的 likeart 标签不读这个属性"},
        {"{dede:mda name='a' uuid='b'/}", DedeVersion::V578x,
         "mda 标签只在 DedeCMS 5.7 SP2 中有，V5.7.8x 没有这个标签"},
        {"{dede:mda name='a' uuid='b'/}", DedeVersion::V57Sp2, nullptr},
        {"{dede:bshare type='1'/}", DedeVersion::V57, nullptr},
        {"{dede:bshare type='1'/}", DedeVersion::V57Sp2,
         "bshare 标签只在 DedeCMS 5.7（20111015） 中有，DedeCMS 5.7 SP2 没有这个标签"},
    };
    for (const Case& c : cases) {
        // The third argument picks the DedeCMS build to check against; the other calls leave it at
        // its default.
        const auto found = checkTemplate(c.text, Encoding::Utf8, {c.version});
        SCOPED_TRACE(std::string(c.text) + " / " + std::string(dedeVersionId(c.version)));
        const auto it = std::find_if(found.begin(), found.end(),
                                     [](const Finding& f) { return f.rule == "not-in-version"; });
        if (!c.message) {
            // The streamed message is built only when the expectation fails, so front() is read
            // only from a non-empty result.
            EXPECT_TRUE(found.empty()) << found.front().rule << ": " << found.front().message;
            continue;
        }
        ASSERT_NE(it, found.end());
        EXPECT_EQ(it->message, c.message);
        EXPECT_EQ(it->severity, Severity::Warning);
        // The version warning must be the only finding for the text.
        EXPECT_EQ(found.size(), 1u);
    }
}

TEST(TemplateChecker, PlacesCountCharactersFromOne) {
    const std::string text = "\xEF\xBB\xBF<p>\r\n中文{dede:arclist tittlelen='3'/}";
    const auto found = checkTemplate(text, Encoding::Utf8);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].place.line, 2u);
    EXPECT_EQ(found[0].place.column, 17u);  // "中文{dede:arclist " is 16 characters
    EXPECT_NE(found[0].message.find("titlelen"), std::string::npos);
}

TEST(SqlCheck, RefusesWhatDedeCmsRefuses) {
    // Escaped single quotes and a quoted @me pass. Double quotes, union, a subquery, a -- comment,
    // sleep, a doubled quote and char( are refused.
    const std::pair<const char*, bool> cases[] = {
        {"Select id From #@__archives where id=1", false},
        {"Select id From #@__archives where title='a\\'b'", false},
        {"Select id From #@__archives where title=\"a\"", true},
        {"Select id From #@__archives where id=1 union select 1", true},
        {"Select id From #@__archives where typeid in (select id from #@__arctype)", true},
        {"Select id From #@__archives -- x", true},
        {"Select id From #@__archives where title like '%sleep%'", true},
        {"Select id From #@__archives where title='a''b'", true},
        {"Select char(65)", true},
        {"Select id From #@__archives where writer='@me'", false},
    };
    // A non-empty refusal text means the statement is refused.
    for (auto [sql, refused] : cases) EXPECT_EQ(!sqlRefusal(sql).empty(), refused) << sql;
}

// Reads the file's raw bytes. A failed read records a failure and returns whatever was read, which
// may be nothing.
std::string readTemplate(const char* name) {
    std::string bytes;
    EXPECT_TRUE(readBytes(std::string(TAVRIN_TEST_DATA "/dedecms/templates/") + name, bytes)) << name;
    return bytes;
}

std::size_t lineOf(const std::string& text, std::size_t offset) {
    return static_cast<std::size_t>(
               std::count(text.begin(), text.begin() + static_cast<long>(offset), '\n')) +
           1;
}

// The first occurrence of find is replaced by replace. The check passes if some finding lands on
// the line where tagStart first appears in the edited text.
struct Fault {
    const char* file;
    const char* find;
    std::string replace;
    const char* tagStart;  // the faulty tag, which the finding must be on the line of
};

// The unedited templates must have no errors, though warnings are allowed.
TEST(TemplateChecker, RealTemplatesAndOneFaultEach) {
    for (const char* name :
         {"index.htm", "head.htm", "footer.htm", "list_article.htm", "article_article.htm"}) {
        const auto found = checkTemplate(readTemplate(name), Encoding::Utf8);
        EXPECT_EQ(tally(found).errors, 0u) << name;
    }
    const Fault faults[] = {
        {"index.htm", "{/dede:arclist}", "", "{dede:arclist flag='f'"},
        {"index.htm", "html2text(@me)", "str_replace(\"}\",\"\",@me)", "{dede:global.cfg_description"},
        {"list_article.htm", "currentstyle=\"", "currentstyle=\"" + std::string(1030, 'x'),
         "{dede:channel type='son'"},
        {"list_article.htm", "titlelen='60'", "tittlelen='60'", "{dede:list"},
        {"article_article.htm", "row='10'", "row='10", "{dede:likearticle"},
        {"head.htm", "row='8'", "row=8'", "{dede:channel type='top'"},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(std::string(f.file) + ": " + f.find);
        std::string text = readTemplate(f.file);
        const auto at = text.find(f.find);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::string(f.find).size(), f.replace);
        // The tag's line is taken from the edited text, so it matches what the checker sees.
        const std::size_t tagLine = lineOf(text, text.find(f.tagStart));
        const auto found = checkTemplate(text, Encoding::Utf8);
        EXPECT_TRUE(std::any_of(found.begin(), found.end(),
                                [&](const Finding& x) { return x.place.line == tagLine; }))
            << "no finding on line " << tagLine;
    }
}

TEST(TemplateChecker, GbkAndUtf8CopiesGiveTheSameFindings) {
    std::string utf8 = readTemplate("list_article.htm");
    // The lengths match "titlelen='60'" (13) and "{/dede:channel}" (15), so one misspelling and
    // one removed closing tag are added.
    utf8.replace(utf8.find("titlelen='60'"), 13, "tittlelen='60'");
    utf8.replace(utf8.find("{/dede:channel}"), 15, "");
    // The conversion is expected to succeed; the result is dereferenced directly.
    const std::string gbk = *text::utf8ToGb18030(utf8);
    // The converted copy must be detected as GB18030 before the comparison means anything.
    ASSERT_EQ(detectEncoding(gbk), Encoding::Gb18030);
    const auto a = checkTemplate(utf8, Encoding::Utf8);
    const auto b = checkTemplate(gbk, Encoding::Gb18030);
    // Same count, order, rule, line, column and message, so places are measured in characters, not
    // in bytes of either encoding.
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].rule, b[i].rule);
        EXPECT_EQ(a[i].place.line, b[i].place.line);
        EXPECT_EQ(a[i].place.column, b[i].place.column);
        EXPECT_EQ(a[i].message, b[i].message);
    }
    // What the parser registers is the same too, but for the byte offsets.
    const auto strip = [](std::string_view text, Encoding enc) {
        std::vector<nlohmann::ordered_json> tags;
        for (const auto& t : readTags(text).tags) {
            auto j = tagToJson(t, text, enc);
            j.erase("start");
            j.erase("end");
            tags.push_back(std::move(j));
        }
        return tags;
    };
    EXPECT_EQ(strip(utf8, Encoding::Utf8), strip(gbk, Encoding::Gb18030));
}

}  // namespace
}  // namespace tavrin::dedecms
