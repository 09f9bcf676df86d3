/*
 * Checks the catalogue tables that back the list-content and other-page panels. catalogueRows
 * gives rows with control, panel, label, text and line, and comboRows gives combo-list entries
 * with list, item, shown label and text. Small helpers look up a text by control or by list and
 * item, and cut it at CRLF. Structural tests check unique controls, allowed panels, CRLF-only
 * breaks, line order and exact counts. The rest pin exact texts, where trailing spaces and line
 * breaks matter.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tags/catalogue.h"

namespace tavrin::tags {
namespace {

// Linear search; a missing control records a non-fatal failure and returns an empty view, so the
// calling test keeps running.
std::string_view textOf(std::string_view control) {
    for (const auto& r : catalogueRows())
        if (r.control == control) return r.text;
    ADD_FAILURE() << "no row " << control;
    return {};
}

// Same lookup for combo entries, matched on both list name and item number.
std::string_view comboText(std::string_view list, int item) {
    for (const auto& c : comboRows())
        if (c.list == list && c.item == item) return c.text;
    ADD_FAILURE() << "no item " << item << " of " << list;
    return {};
}

// Cuts only at "\r\n". For example "a\r\nb" gives {"a","b"}, a trailing CRLF gives an empty last
// line, and an empty text gives one empty line.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t at = 0;;) {
        const std::size_t end = text.find("\r\n", at);
        // For the last piece the length is npos, so substr takes the rest of the text.
        lines.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos) return lines;
        at = end + 2;
    }
}

// A bare CR or LF would break the line structure on the clipboard and in templates.
bool onlyCrLfBreaks(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A CR at the very end, or one not followed by LF, fails; the bound check comes first so
        // text[i + 1] is never read past the end.
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return false;
        // An LF at index 0 or one without a CR before it fails; i == 0 is tested first so text[i -
        // 1] is never read.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
    }
    return true;
}

TEST(ListContentCatalogue, RowsAreWellFormed) {
    std::set<std::string_view> controls;
    // insert(...).second is false on a repeat, which flags duplicate controls across the whole
    // catalogue.
    for (const auto& r : catalogueRows()) EXPECT_TRUE(controls.insert(r.control).second) << r.control;

    const std::set<std::string_view> ownPanels = {"no9",  "no10", "no11", "no12",
                                                  "no13", "no14", "no15", "分组框2"};
    // operator[] starts each panel at 0, so a panel's first row needs a line of at least 0, and
    // later rows may not go backwards.
    std::map<std::string_view, int> lastLine;
    for (auto rows : {listContentRows(), otherPageRows()}) {
        for (const auto& r : rows) {
            EXPECT_TRUE(ownPanels.count(r.panel)) << r.control;
            EXPECT_FALSE(r.label.empty()) << r.control;
            EXPECT_FALSE(r.text.empty()) << r.control;
            EXPECT_TRUE(onlyCrLfBreaks(r.text)) << r.control;
            // Rows are listed line by line.
            EXPECT_GE(r.line, lastLine[r.panel]) << r.control;
            lastLine[r.panel] = r.line;
        }
    }
    // Exact row counts, so adding or dropping a row must update these numbers.
    EXPECT_EQ(listContentRows().size(), 79u);
    EXPECT_EQ(otherPageRows().size(), 13u);
    EXPECT_EQ(lastLine["分组框2"], 2);
}

TEST(ListContentCatalogue, QuotedTextsAndLineSplits) {
    // The trailing spaces are part of these texts and must survive.
    EXPECT_EQ(textOf("单选框43"), "[field:click/] ");
    EXPECT_EQ(textOf("单选框48"), "[field:language/] ");
    EXPECT_EQ(textOf("单选框53"), "[field:description/]...");
    EXPECT_EQ(textOf("单选框56"),
              "<div class=\"dede_pages\">\r\n  <ul class=\"pagelist\">\r\n"
              "{dede:pagelist listitem=\"info,index,end,pre,next,pageno\" listsize=\"5\"/}\r\n  </ul>\r\n"
              "</div><!-- /pages --> ");
    // Only a fragment is checked: the quote after the closing tag directly joins the type
    // attribute, with no space.
    EXPECT_NE(textOf("单选框68").find("mid={dede:field name='mid'/}'type='text/javascript'"),
              std::string::npos);
    EXPECT_EQ(textOf("单选框104"),
              "<script src=\"{dede:field name='phpurl'/}/count.php?view=yes&aid={dede:field name='id'/}"
              "&mid={dede:field name='mid'/}\" type='text/javascript' language=\"javascript\"></script>");
    // The function call keeps @me unquoted, so the attribute's single quotes do not nest.
    EXPECT_EQ(textOf("单选框86"), "{dede:field.pubdate function='GetDateMk(@me)'/}");

    // Labels keep their inner and trailing spaces.
    EXPECT_EQ(findRow("单选框75")->label, "收    藏");
    EXPECT_EQ(findRow("单选框79")->label, "软件类型 ");

    // Panels break into lines at the named rows.
    const std::vector<std::pair<std::string_view, int>> firstOfLine = {
        {"单选框40", 0}, {"单选框51", 0}, {"单选框45", 1}, {"单选框69", 0}, {"单选框70", 1},
        {"单选框8", 1},  {"单选框93", 0}, {"单选框86", 1}, {"单选框92", 1}, {"单选框115", 0}};
    // Each listed control must begin its line with the given line number.
    for (const auto& [control, line] : firstOfLine) EXPECT_EQ(findRow(control)->line, line) << control;
}

TEST(ListContentCatalogue, LongTexts) {
    const auto css = linesOf(textOf("单选框57"));
    // Every line of the CSS text is one of those three kinds, which adds up to 41.
    ASSERT_EQ(css.size(), 41u);  // 8 selectors, 25 declarations, 8 closing braces
    EXPECT_EQ(css.front(), ".dede_pages{");
    EXPECT_EQ(css[1], "}");
    EXPECT_EQ(css[2], ".dede_pages ul{");
    EXPECT_EQ(css[3], "\tfloat:left;");
    EXPECT_EQ(css.back(), "}");
    EXPECT_EQ(css[css.size() - 2], "\tmargin:0px 2px;");

    const auto info = linesOf(textOf("单选框58"));
    ASSERT_EQ(info.size(), 29u);
    EXPECT_EQ(info.front(), "{dede:infolink}");
    // Leading tabs and spaces are part of the lines and are compared exactly.
    EXPECT_EQ(info[4], "\t\t信息附加条件：");
    EXPECT_EQ(info[13], "  \t[field:nativeplace /]&nbsp;");
    EXPECT_EQ(info.back(), "{/dede:infolink}");

    const auto digg = linesOf(textOf("单选框71"));
    ASSERT_EQ(digg.size(), 21u);
    EXPECT_EQ(digg.front(), "<div class=\"newdigg\" id=\"newdigg\">");
    EXPECT_EQ(digg.back(),
              "<script language=\"javascript\" type=\"text/javascript\">getDigg({dede:field.id/});</script>");

    // The two controls must carry byte-identical texts.
    EXPECT_EQ(textOf("单选框105"), textOf("单选框106"));
    const auto cart = linesOf(textOf("单选框105"));
    ASSERT_EQ(cart.size(), 8u);
    EXPECT_EQ(cart.front().substr(0, 6), "<form ");
    for (std::size_t i = 1; i < cart.size(); ++i) {
        // Every line after the form's opening line is indented by exactly 16 spaces.
        EXPECT_EQ(cart[i].find_first_not_of(' '), 16u) << i;
    }
    EXPECT_EQ(cart.back(), "                </form>");
}

TEST(OtherCatalogue, ComboLists) {
    std::map<std::string_view, int> counts;
    for (const auto& c : comboRows()) {
        // counts starts each list at 0, and the pre-increment requires items 1, 2, 3 and so on
        // within a list in order, though different lists may interleave.
        EXPECT_EQ(c.item, ++counts[c.list]) << c.list;  // items 1.. in order, none missing
        EXPECT_FALSE(c.shown.empty()) << c.list << c.item;
        EXPECT_FALSE(c.text.empty()) << c.list << c.item;
        EXPECT_TRUE(onlyCrLfBreaks(c.text)) << c.list << c.item;
    }
    // Exact sizes of the three combo lists.
    EXPECT_EQ(counts, (std::map<std::string_view, int>{{"调用sql", 8}, {"常用sql", 16}, {"一些经验", 20}}));

    const std::string_view titleless = comboText("常用sql", 8);
    EXPECT_EQ(linesOf(titleless).back(), "DELETE FROM #@__archives where title='';");
    // These two items keep a final CRLF as part of their text.
    for (int item : {10, 12}) EXPECT_TRUE(comboText("常用sql", item).ends_with("\r\n")) << item;
    EXPECT_EQ(
        comboText("调用sql", 7),
        "总共留言：{dede:sql sql=\"select count(*) as cc From #@__guestbook\"}[field:cc/]{/dede:sql}条");

    EXPECT_EQ(
        comboText("一些经验", 8),
        "页面最后更新时间：{dede:tagname runphp='yes'}@me = date(\"Y-m-d H:i:s\", time());{/dede:tagname}");
    EXPECT_EQ(
        comboText("一些经验", 11),
        "<div [field:global runphp='yes' name=autoindex] if (@me%2==0) @me ='class=\"list2\"'; else @me "
        "='class=\"list1\"';[/field:global]>.....</div>");
    EXPECT_EQ(comboText("一些经验", 16), "dede调用栏目名称的代码： {dede:field name='typename'/}");
}

// Texts corrected so that DedeCMS 5.7 runs them as their labels promise; every byte counts.
TEST(OtherCatalogue, CorrectedTextsAreExact) {
    const struct {
        std::string_view list;
        int item;
        std::string_view text;
    } cases[] = {
        {"常用sql", 2, "UPDATE `#@__arctype` SET `isdefault` = '-1'"},
        {"常用sql", 3, "UPDATE `#@__arctype` SET `isdefault` = '1'"},
        {"常用sql", 12,
         "ALTER TABLE `#@__archives` AUTO_INCREMENT =1;\r\nALTER TABLE `#@__arctiny` AUTO_INCREMENT =1;\r\n"
         "ALTER TABLE `#@__addonarticle` AUTO_INCREMENT =1;\r\n"},
        {"常用sql", 14,
         "DELETE FROM #@__addonarticle where aid in(select id from #@__archives where "
         "CHAR_LENGTH(title)<5);\r\n"
         "DELETE FROM #@__arctiny where id in(select id from #@__archives where CHAR_LENGTH(title)<5);\r\n"
         "DELETE FROM #@__archives where CHAR_LENGTH(title)<5;"},
        {"常用sql", 15,
         "DELETE FROM #@__arctiny where id in(select aid from #@__addonarticle where "
         "CHAR_LENGTH(body)<100);\r\n"
         "DELETE FROM #@__archives where id in(select aid from #@__addonarticle where "
         "CHAR_LENGTH(body)<100);\r\n"
         "DELETE FROM #@__addonarticle where CHAR_LENGTH(body)<100;"},
        {"常用sql", 16,
         "DELETE FROM #@__addonarticle where 10<=aid and aid<=30;\r\nDELETE FROM #@__arctiny where 10<=id "
         "and "
         "id<=30;\r\nDELETE FROM #@__archives where 10<=id and id<=30;"},
    };
    // Each corrected text must match to the byte.
    for (const auto& c : cases) EXPECT_EQ(comboText(c.list, c.item), c.text) << c.list << c.item;
    // comboText above already fails if item 3 is missing, so this loop adds only the check of its
    // shown label.
    for (const auto& c : comboRows())
        if (c.list == "常用sql" && c.item == 3) {
            EXPECT_EQ(c.shown, "批量修改栏目为静态");
        }

    // The spaces before several CRLFs and after the closing tag are part of the expected text.
    EXPECT_EQ(textOf("单选框120"),
              "{dede:sql sql=\"Select mid,userid,uname,scores From dede_member order by scores desc limit "
              "0,10\"} \r\n"
              "<dd><span class=\"name\"><a "
              "href='[field:global "
              "name='cfg_cmspath'/]/member/index.php?uid=[field:userid/]'>[field:uname/]</a> \r\n"
              "</span><span class=\"jifen\">积分[field:scores/]</span></dd> \r\n{/dede:sql} ");
    EXPECT_EQ(
        textOf("单选框128"),
        "{dede:loop table=\"cdb_threads\" sort=\"tid\" row=\"10\"}\r\n<a "
        "href=\"/dz/viewthread.php?tid=[field:tid /]\">\r\n·[field:subject function=\"cn_substr('@me',30)\" "
        "/]([field:lastpost function=\"date('m-d H:i','@me')\" /])\r\n</a>\r\n<br/>\r\n{/dede:loop}");
}

TEST(OtherCatalogue, SnippetGroupQuotedTexts) {
    EXPECT_EQ(textOf("单选框117"), "update dede_archives set keywords=''");
    // Both texts must end with a CRLF, the closing sql tag and one trailing space.
    for (auto control : {"单选框120", "单选框121"})
        EXPECT_TRUE(textOf(control).ends_with("\r\n{/dede:sql} ")) << control;
    // The loop text must split into exactly 6 CRLF-separated lines.
    EXPECT_EQ(linesOf(textOf("单选框128")).size(), 6u);
    EXPECT_EQ(findRow("单选框118")->label, "推荐会员(带头像）");
}

}  // namespace
}  // namespace tavrin::tags
