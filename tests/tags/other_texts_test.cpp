/*
 * Checks the tip texts, the group snippets and the column-id reset statement that the tags
 * catalogue supplies. allTexts gathers all of them under readable names, and most tests walk that
 * list to apply shape rules: CRLF-only line breaks, no tabs, strict UTF-8, tag attribute areas of
 * at most 1024 characters, and {dede:sql} statements that pass sqlRefusal. Other tests pin a few
 * quoted tips exactly, require fragments and an order inside the group snippets, and put lower
 * bounds on the size of long tips. The last test runs checkTemplate over catalogue rows, combo
 * rows, these texts and builder outputs, and accepts only strftime deprecation warnings as
 * unknown-function findings.
 */
#include "tags/other_texts.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dedecms/sql_check.h"
#include "dedecms/template_checker.h"
#include "tags/builders.h"
#include "tags/catalogue.h"

namespace {

using tavrin::tags::groupText;
using tavrin::tags::sqlResetColumnIds;
using tavrin::tags::tipText;

// The name labels failure messages, so a failing check says which text broke.
struct NamedText {
    std::string name;
    std::string_view text;
};

// Yields 29 entries: tips 1–20, groups 1–8, then the reset statement. The ranges match the bounds
// tested in EveryEntryHasTextAndNothingOutsideTheLists, so if a list grows, both places need the
// new bound.
std::vector<NamedText> allTexts() {
    std::vector<NamedText> texts;
    for (int i = 1; i <= 20; ++i) texts.push_back({"tip " + std::to_string(i), tipText(i)});
    for (int i = 1; i <= 8; ++i) texts.push_back({"group " + std::to_string(i), groupText(i)});
    texts.push_back({"reset column ids", sqlResetColumnIds()});
    return texts;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view s) {
    // Reads one sequence per pass. The lead byte fixes how many continuation bytes follow and
    // supplies the top payload bits.
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t extra = 0;
        char32_t cp = 0;
        // ASCII is one byte with nothing to decode.
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            // A lead byte of the form 110xxxxx takes one continuation byte and carries 5 payload
            // bits. The next two branches handle 3 and 4 bytes with 4 and 3 lead bits.
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            // Continuation bytes (10xxxxxx) in lead position and the bytes 0xF8–0xFF end up here.
            return false;
        }
        // The last continuation byte sits at i + extra and must be inside the string. For example,
        // a 3-byte lead at index 5 of a 7-byte string gives 5 + 2 = 7 >= 7, so it is rejected as
        // truncated.
        if (i + extra >= s.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            // Each continuation byte adds 6 bits. For E5 AD 97: 0x5, then 0x5<<6 | 0x2D = 0x16D,
            // then 0x16D<<6 | 0x17 = 0x5B57.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // kMin[extra] is the smallest code point that needs that many bytes, so overlong forms
        // fail. For example, C0 80 decodes to 0, which is below 0x80.
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

// The search resumes one byte past each hit, so overlapping matches count: "aa" occurs 3 times in
// "aaaa".
std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Pins three tips byte for byte, including the @me PHP fragments their runphp attributes run.
TEST(OtherTexts, QuotedTipsAreExact) {
    EXPECT_EQ(
        tipText(8),
        "页面最后更新时间：{dede:tagname runphp='yes'}@me = date(\"Y-m-d H:i:s\", time());{/dede:tagname}");
    EXPECT_EQ(
        tipText(11),
        "<div [field:global runphp='yes' name=autoindex] if (@me%2==0) @me ='class=\"list2\"'; else @me "
        "='class=\"list1\"';[/field:global]>.....</div>");
    EXPECT_EQ(tipText(16), "dede调用栏目名称的代码： {dede:field name='typename'/}");
}

// Out-of-range indices, negative ones included, must give an empty text rather than a neighbouring
// entry. The reset statement keeps the #@__ placeholder and ends with CRLF.
TEST(OtherTexts, EveryEntryHasTextAndNothingOutsideTheLists) {
    for (int i = 1; i <= 20; ++i) EXPECT_FALSE(tipText(i).empty()) << "tip " << i;
    for (int i = 1; i <= 8; ++i) EXPECT_FALSE(groupText(i).empty()) << "group " << i;
    for (int i : {-1, 0, 21, 1000}) EXPECT_TRUE(tipText(i).empty()) << "tip " << i;
    for (int i : {-1, 0, 9}) EXPECT_TRUE(groupText(i).empty()) << "group " << i;
    EXPECT_EQ(sqlResetColumnIds(), "ALTER TABLE `#@__arctype` AUTO_INCREMENT =1\r\n");
}

// A bare LF or a bare CR stops the test at its first position. ASSERT is used so one broken text
// does not flood the output.
TEST(OtherTexts, LinesAreSeparatedByCrLfAndTextIsUtf8) {
    for (const auto& [name, text] : allTexts()) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') {
                ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << name << ": bare LF at " << i;
            }
            if (text[i] == '\r') {
                ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << name << ": bare CR at " << i;
            }
        }
        // No tab may appear anywhere in any of the texts.
        EXPECT_EQ(text.find('\t'), std::string_view::npos) << name;
        EXPECT_TRUE(isValidUtf8(text)) << name;
    }
    // Tips are articles: they end with their last line, not with a line break.
    for (int i = 1; i <= 20; ++i) EXPECT_NE(tipText(i).back(), '\n') << "tip " << i;
}

// chars counts bytes that are not UTF-8 continuation bytes, so a three-byte Chinese character
// counts once. The thresholds are lower bounds only.
TEST(OtherTexts, LongTipsHaveRoughlyTheirIntendedSize) {
    auto chars = [](std::string_view s) {
        std::size_t n = 0;
        for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return n;
    };
    // Tips 20 and 19 are the two longest. The next line gives five more tips a floor of 900
    // characters.
    EXPECT_GT(chars(tipText(20)), 9000u);
    EXPECT_GT(chars(tipText(19)), 2800u);
    for (int i : {1, 3, 9, 13, 14}) EXPECT_GT(chars(tipText(i)), 900u) << "tip " << i;
}

// Each group must contain every listed fragment verbatim, spacing and CRLFs included. Only
// presence is checked here; order is checked below for group 1 only.
TEST(OtherTexts, GroupTextsCarryTheirRequiredParts) {
    const std::vector<std::pair<int, std::vector<std::string_view>>> required = {
        {1,
         {"·共有文章：** 篇 \r\n", "·共有图集：", "·共有软件：", "·共有评论：", "·共有会员：", "·文章阅读：",
          "·今日更新：", "dede_archives where channel=1", "dede_archives where channel=2",
          "dede_archives where channel=3", "from dede_feedback", "count(mid) as c from dede_member",
          "sum(click) as c from dede_archives", "pubdate > UNIX_TIMESTAMP( CURDATE( ) )", "dede_guestbook",
          "\r\n总共留言：{dede:sql"}},
        {2,
         {"From dede_member", "mid,mtype,userid,uname,matt,face", "matt = 1", "mtype='个人'", "LIMIT 0 , 10",
          "头像：<img src=\"[field:face runphp='yes']", "用户名：",
          "[field:global name='cfg_cmspath'/]/member/index.php?uid=[field:userid/]", "{/dede:sql} \r\n"}},
        {3,
         {"dede_sys_enum d", "dede_member m", "dede_member_company c", "m.mtype='企业'", "m.matt = 1",
          "c.vocation = d.evalue", "d.egroup='vocation'", "LIMIT 0 , 10", "[field:company/]",
          "[field:ename/]"}},
        {4,
         {"FROM uchome_blog", "subject,viewnum,blogid,uid", "DESC limit 0,8",
          "/space.php?uid=[field:uid/]&do=blog&id=[field:blogid/]", "cn_substr(@me,24)"}},
        {5,
         {"dede_addonshop", "dede_archives", "litpic", "desc LIMIT 0 , 4",
          "/plus/view.php?aid=[field:aid/]"}},
        {6,
         {"#@__member m", "#@__member_company c", "c.mid=m.mid", "m.mtype='企业'", "m.matt=1", "LIMIT 0 , 5",
          "企业名称：", "/member/index.php?uid=[field:userid/]", "企业简介：",
          "[field:introduce function='cn_substr(Html2Text(@me),100)'/]"}},
        {7,
         {"#@__archives a", "#@__member m", "m.mid=a.mid", "a.mid > 0", "m.matt <> 10",
          "ORDER BY a.`sortrank` DESC", "LIMIT 0 , 10", "/plus/view.php?aid=[field:id/]", "cn_substr(@me,50)",
          "/member/index.php?uid=[field:userid/]"}},
        {8,
         {"cdb_attachments a", "cdb_threads t", "t.tid=a.tid", "readperm=0", "displayorder>=0", "image/pjpeg",
          "GROUP BY a.tid LIMIT 0,2", "<img src=\"/bbs/", "cn_substr('@me',30)"}},
    };
    // A group number missing from groupText gives an empty view, so every part then fails
    // separately.
    for (const auto& [n, parts] : required) {
        const std::string_view text = groupText(n);
        for (std::string_view part : parts) {
            EXPECT_NE(text.find(part), std::string_view::npos) << "group " << n << " lacks: " << part;
        }
        // Snippet lines keep a space before the line break, as the other snippets of the group do.
        EXPECT_NE(text.find(" \r\n"), std::string_view::npos) << "group " << n;
    }

    // Group 1: the seven figures in their order, the guestbook count last and without a caption.
    const std::string_view stats = groupText(1);
    // at moves to each caption found, so the next search starts there. A caption placed before the
    // previous one is therefore reported as missing.
    std::size_t at = 0;
    for (std::string_view caption : {"·共有文章", "·共有图集", "·共有软件", "·共有评论", "·共有会员",
                                     "·文章阅读", "·今日更新", "总共留言："}) {
        const std::size_t found = stats.find(caption, at);
        ASSERT_NE(found, std::string_view::npos) << caption;
        at = found;
    }
    // The 15 bytes after the last CRLF must be the guestbook caption: five 3-byte characters, with
    // no "·" marker in front.
    EXPECT_EQ(stats.substr(stats.rfind("\r\n") + 2, 15), "总共留言：");
    // The text ends with one 3-byte character, with no line break after it.
    EXPECT_EQ(stats.substr(stats.size() - 3), "条");

    // The member snippet names two default avatars; the note after the tag shows the second.
    EXPECT_EQ(occurrences(groupText(2), "https://"), 2u);
    // Searching from the closing {/dede:sql} shows that at least one of the two links sits in the
    // note after the tag.
    EXPECT_NE(groupText(2).find("https://", groupText(2).find("{/dede:sql}")), std::string_view::npos);
    // The shop and forum snippets link both the picture and the title to the item.
    EXPECT_EQ(occurrences(groupText(5), "/plus/view.php?aid=[field:aid/]"), 2u);
    // The forum link is spelled with a space before "/]", and both copies must match that
    // spelling.
    EXPECT_EQ(occurrences(groupText(8), "/bbs/viewthread.php?tid=[field:tid /]"), 2u);
}

// DedeCMS reads at most 1024 characters of a tag's attribute area and silently drops the
// attributes of a longer one.
TEST(OtherTexts, TagAttributeAreasFitTheTemplateParser) {
    // For each opener, the area runs from just after the opener to the first closing character. A
    // '}' or ']' inside a quoted value therefore ends the area early.
    for (const auto& [name, text] : allTexts()) {
        for (auto [open, close] :
             {std::pair{std::string_view("{dede:"), '}'}, std::pair{std::string_view("[field:"), ']'}}) {
            for (std::size_t at = text.find(open); at != std::string_view::npos;
                 at = text.find(open, at + 1)) {
                const std::size_t end = text.find(close, at);
                ASSERT_NE(end, std::string_view::npos) << name << ": unclosed tag at " << at;
                // end - at - open.size() is the length between the opener and its closer.
                EXPECT_LE(end - at - open.size(), 1024u) << name << ": attribute area at " << at;
            }
        }
    }
}

// Pasted into a template, a tip must not stop DedeCMS's parser; prose names tags only in forms it reads.
TEST(OtherTexts, RewrittenTipsDoNotStopTheTemplateParser) {
    // Only these six tips are checked. Warnings pass, and any finding of Error severity fails with
    // its line.
    for (int tip : {4, 13, 15, 18, 19, 20}) {
        for (const auto& f : tavrin::dedecms::checkTemplate(tipText(tip), tavrin::dedecms::Encoding::Utf8)) {
            EXPECT_NE(f.severity, tavrin::dedecms::Severity::Error)
                << "tip " << tip << " line " << f.place.line << ": " << f.message;
        }
    }
}

// The statement of every {dede:sql} tag must pass the check DedeCMS runs before a query (the program's own
// check, which tests/dedecms/sql_check_test.cpp holds to DedeCMS's answers).
TEST(OtherTexts, SqlTagStatementsPassTheQueryCheck) {
    // Counts the statements found, so a loop that silently matches nothing fails the final check
    // of at least 10.
    int checked = 0;
    for (const auto& [name, text] : allTexts()) {
        for (std::size_t at = text.find("{dede:sql "); at != std::string_view::npos;
             at = text.find("{dede:sql ", at + 1)) {
            // The search starts inside the tag name and takes the first "sql=" after it. If this
            // tag has none, a later tag's attribute would be read.
            const std::size_t attr = text.find("sql=", at + 6);
            ASSERT_NE(attr, std::string_view::npos) << name;
            // The character after "sql=" must be a quote. The value runs to the next identical
            // quote; backslashes are not considered here.
            const char quote = text[attr + 4];
            ASSERT_TRUE(quote == '\'' || quote == '"') << name;
            const std::size_t end = text.find(quote, attr + 5);
            ASSERT_NE(end, std::string_view::npos) << name;
            const std::string sql(text.substr(attr + 5, end - attr - 5));
            // An empty refusal means the statement passes the query check.
            EXPECT_EQ(tavrin::dedecms::sqlRefusal(sql), "") << name << ": " << sql;
            bool inString = false;  // and every quoted string is closed
            // A backslash inside a single-quoted string skips the next character, so \' stays
            // inside. Double quotes are not tracked.
            for (std::size_t i = 0; i < sql.size(); ++i) {
                if (sql[i] == '\\' && inString)
                    ++i;
                else if (sql[i] == '\'')
                    inString = !inString;
            }
            EXPECT_FALSE(inString) << name << ": " << sql;
            ++checked;
        }
    }
    // Guards against a parse that finds too few {dede:sql} tags.
    EXPECT_GE(checked, 10);
}

}  // namespace

namespace tavrin::tags {
namespace {

// Every text the program puts in an output box calls only functions that PHP or DedeCMS defines. The
// article list's strftime date styles stay as they are: strftime is deprecated since PHP 8.1, a warning.
TEST(AllTexts, CallOnlyFunctionsThatExist) {
    // Labels each text by control name, by list plus item, or by its allTexts name, so a finding
    // names its source.
    std::vector<std::pair<std::string, std::string>> texts;
    for (const auto& r : catalogueRows()) texts.emplace_back(std::string(r.control), std::string(r.text));
    for (const auto& c : comboRows())
        texts.emplace_back(std::string(c.list) + " " + std::to_string(c.item), std::string(c.text));
    for (const auto& t : ::allTexts()) texts.emplace_back(t.name, std::string(t.text));
    // 9 dates × 5 styles, image links on: 45 article-list variants, which include the strftime
    // date styles.
    for (int date = 0; date < 9; ++date)
        for (int style = 0; style < 5; ++style) {
            ArticleListFields f;
            // The comma operator sets all three fields in one statement.
            f.style = style, f.date = date, f.imageLink = true;
            texts.emplace_back(
                "article list style " + std::to_string(style) + " date " + std::to_string(date),
                *buildArticleList(f, false));
        }
    texts.emplace_back("navigation", buildNavigation({}));
    texts.emplace_back("list", buildList({}));
    texts.emplace_back("paging", buildPaging({true, true, true, true, true, true, true, "5"}));
    texts.emplace_back("slide show", buildSlideShow({}));
    texts.emplace_back("channel art list", buildChannelArtList("1", "5"));

    // Counts unknown-function findings. Each one must be a Warning whose message names the
    // strftime deprecation. At least one must occur, which proves the strftime styles are really
    // reached.
    std::size_t deprecated = 0;
    for (const auto& [name, text] : texts)
        for (const auto& f : dedecms::checkTemplate(text, dedecms::Encoding::Utf8)) {
            // Findings of other rules are not part of this test.
            if (f.rule != "unknown-function") continue;
            EXPECT_EQ(f.severity, dedecms::Severity::Warning) << name << ": " << f.message;
            EXPECT_NE(f.message.find("strftime 从 PHP 8.1 起已弃用"), std::string::npos)
                << name << ": " << f.message;
            ++deprecated;
        }
    EXPECT_GT(deprecated, 0u);
    // Guards against the collection shrinking unnoticed.
    EXPECT_GT(texts.size(), 200u);
}

}  // namespace
}  // namespace tavrin::tags
