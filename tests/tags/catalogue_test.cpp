/*
 * Checks home and system catalogue rows through the lookup functions. findRow returns a row
 * pointer, pageOfPanel maps a panel to an optional page, and findPage and findPageByName resolve
 * page records. The tests pin exact texts, show that identical texts go to different output boxes
 * through their panels, and check that every row and line label points at a known panel.
 */
#include "tags/catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tavrin::tags {
namespace {

TEST(HomeSystemCatalogue, RowsEmitTheirExactTexts) {
    const struct {
        const char* control;
        const char* text;
    } cases[] = {
        {"网站名称", "{dede:global.cfg_webname/}"},
        {"友情连接", "{dede:flink row='8' type='text'}[field:link/]{/dede:flink}"},
        {"单选框18", "{dede:field name='description'  function='html2text(@me)'/}"},
        {"单选框21", "{dede:field.description  function='html2text(@me)'/}"},
        {"单选框36", "{dede:global.cfg_templets_skin/}/images/"},
        {"单选框22",
         "<title>{dede:global.cfg_webname/}</title>\r\n"
         "<meta name=\"description\" content=\"{dede:global.cfg_description/}\" />\r\n"
         "<meta name=\"keywords\" content=\"{dede:global.cfg_keywords/}\" />\r\n"
         "<link href=\"{dede:global.cfg_templets_skin/}/style/dedecms.css\" rel=\"stylesheet\" "
         "media=\"screen\" "
         "type=\"text/css\" />"},
        {"单选框23",
         "<title>{dede:field.title/}_{dede:global.cfg_webname/}</title>\r\n"
         "<meta name=\"keywords\" content=\"{dede:field name='keywords'/}\" />\r\n"
         "<meta name=\"description\" content=\"{dede:field name='description' function='html2text(@me)'/}\" "
         "/>\r\n"
         "<link href=\"{dede:global.cfg_templets_skin/}/style/dedecms.css\" rel=\"stylesheet\" "
         "media=\"screen\" "
         "type=\"text/css\" />"},
    };
    for (const auto& c : cases) {
        const CatalogueRow* row = findRow(c.control);
        // ASSERT stops the test before a null row would be dereferenced on the next line.
        ASSERT_NE(row, nullptr) << c.control;
        EXPECT_EQ(row->text, c.text) << c.control;
    }
    EXPECT_EQ(findRow("单选框25")->text, findRow("单选框26")->text);
    EXPECT_EQ(findRow("单选框14")->label, "关键词[keywords] ");
}

TEST(HomeSystemCatalogue, SameTextLandsInEachPagesOwnBox) {
    EXPECT_EQ(findRow("单选框13")->text, findRow("网站名称")->text);
    // The same text reaches a different output box depending on which page the row's panel belongs
    // to.
    EXPECT_EQ(findPage(*pageOfPanel(findRow("网站名称")->panel))->outputBox, "显示结果");
    EXPECT_EQ(findPage(*pageOfPanel(findRow("单选框13")->panel))->outputBox, "系统标签输出");
}

TEST(Catalogue, EveryRowSitsOnAKnownPanelAndControlsAreUnique) {
    std::set<std::string_view> controls;
    for (const auto& row : catalogueRows()) {
        // Each row's panel must resolve to a page, and no control may be listed twice.
        EXPECT_TRUE(pageOfPanel(row.panel).has_value()) << row.control;
        EXPECT_TRUE(controls.insert(row.control).second) << "duplicate " << row.control;
    }
    for (const auto& label : lineLabels()) EXPECT_NE(findPanel(label.panel), nullptr) << label.text;
    // Two different page names resolve to the same TagPage::List, and an unknown name gives
    // nullptr.
    EXPECT_EQ(findPageByName("列表标签")->page, TagPage::List);
    EXPECT_EQ(findPageByName("列表页标签")->page, TagPage::List);
    EXPECT_EQ(findPageByName("nothing"), nullptr);
}

}  // namespace
}  // namespace tavrin::tags
