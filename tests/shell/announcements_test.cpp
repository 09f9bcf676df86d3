/*
 * Tests the ticker helpers and a few look helpers. Announcement lists are split on '|', and each
 * item's text, address and colour are cut out between fixed markers. The rotation interval is read
 * from text, and the 1-based index cycles over the items. Skin picture extensions, the opacity
 * fade steps and the shadow alpha step are also checked.
 */
#include "shell/core/announcements.h"

#include <gtest/gtest.h>

#include "program/settings.h"
#include "shell/core/look.h"
#include "ui/look.h"

using namespace tavrin::shell;
using tavrin::program::isSkinPicture;

TEST(Announcements, ParsesItemsInOrder) {
    const struct {
        const char* list;
        std::vector<Announcement> expected;
    } cases[] = {
        {"文字=新版发布网址=https://a.example/1颜色=255;|文字=教程网址=https://a.example/2颜色=0;|"
         "文字=论坛网址=https://a.example/3颜色=-5;",
         {{"新版发布", "https://a.example/1", 255},
          {"教程", "https://a.example/2", 0},
          {"论坛", "https://a.example/3", -5}}},
        {"文字=只有一条网址=u颜色=16711680;", {{"只有一条", "u", 16711680}}},  // no "|": one item
        {"文字=无颜色网址=u颜色=;", {{"无颜色", "u", 0}}},
        {"文字=坏颜色网址=u颜色=red;", {{"坏颜色", "u", 0}}},
        {"文字=缺结尾网址=u颜色=255", {{"缺结尾", "u", 0}}},  // no ";": empty colour field
        {"文字=缺网址颜色=255;", {{"", "", 255}}},            // no end marker for text or address
        {"网址=u颜色=1;", {{"", "u", 1}}},                    // no start marker: empty field
        {"文字=a网址=b颜色=1;|", {{"a", "b", 1}, {"", "", 0}}},
    };
    // A field whose start or end marker is missing comes back empty, and a colour that is empty,
    // not a number or not closed by ';' reads as 0.
    for (const auto& c : cases) {
        const auto items = parseAnnouncements(c.list);
        ASSERT_EQ(items.size(), c.expected.size()) << c.list;
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].text, c.expected[i].text) << c.list;
            EXPECT_EQ(items[i].address, c.expected[i].address) << c.list;
            EXPECT_EQ(items[i].colour, c.expected[i].colour) << c.list;
        }
    }
    // An empty list gives no items, whereas a trailing '|' adds an empty one.
    EXPECT_TRUE(parseAnnouncements("").empty());
}

TEST(Announcements, IntervalAndRotation) {
    const std::pair<const char*, int> intervals[] = {{"", 6000},       {"0", 6000},   {"2000", 2000},
                                                     {"2500.9", 2500}, {"abc", 6000}, {"-100", 6000}};
    // An empty, zero, negative or non-numeric interval falls back to 6000 ms; a fractional one is
    // cut to its whole part, so 2500.9 gives 2500.
    for (const auto& [text, ms] : intervals) EXPECT_EQ(tickerIntervalMs(text), ms) << text;

    TickerRotation three(3);
    std::vector<std::size_t> shown;
    // advance returns 1-based positions and wraps from 3 back to 1; with no items it stays at 0.
    for (int i = 0; i < 7; ++i) shown.push_back(three.advance());
    EXPECT_EQ(shown, (std::vector<std::size_t>{1, 2, 3, 1, 2, 3, 1}));
    TickerRotation none(0);
    EXPECT_EQ(none.advance(), 0u);
    EXPECT_EQ(none.advance(), 0u);
}

TEST(ShellLook, SkinPathsOpacityStepsAndShadowStep) {
    const std::pair<const char*, bool> paths[] = {
        {"/a/b.jpg", true},  {"/a/b.png", true},  {"/a/b.gif", true},  {"/a/b.bmp", true},
        {"/a/b.jpeg", true}, {"/a/b.JPG", false}, {"/a/b.Png", false}, {"/a/b.webp", false},
        {"/a/bjpg", true},   {"jpg", true},       {"", false},         {"/a/b.jpg.txt", false},
    };
    // Matching is case-sensitive and checks only the ending, so /a/bjpg, or jpg alone, still
    // counts.
    for (const auto& [path, ok] : paths) EXPECT_EQ(isSkinPicture(path), ok) << path;

    int counter = 0;
    std::vector<int> steps;
    // counter carries the state, so five levels repeat, restarting after 255.
    for (int i = 0; i < 11; ++i) steps.push_back(nextOpacityStep(counter));
    EXPECT_EQ(steps, (std::vector<int>{150, 210, 235, 245, 255, 150, 210, 235, 245, 255, 150}));

    EXPECT_EQ(tavrin::ui::shadowAlphaStep(3, 35), 11);
    EXPECT_EQ(tavrin::ui::shadowAlphaStep(3, 30), 10);
    EXPECT_EQ(tavrin::ui::shadowAlphaStep(10, 35), 15);
    EXPECT_EQ(tavrin::ui::shadowAlphaStep(10, 200), 15);
    EXPECT_EQ(tavrin::ui::shadowAlphaStep(8, 50), 6);
}
