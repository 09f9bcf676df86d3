/*
 * Tests for the tag-text builders, each comparing exact strings so that every space, quote and
 * CRLF counts. buildArticleList takes ArticleListFields and a button flag and returns an optional
 * string. The tests read these rules from it: empty text fields drop their attribute, dropdown
 * indexes outside their lists add nothing, and a style outside the accepted range yields
 * std::nullopt. The other builders are covered too (navigation, channel article list, type link,
 * list, paging, slide show and SQL replace), each with its own fixed attribute order. The shared
 * constants hold the closing parts, so most tests spell out only the opening tag.
 */
#include "tags/builders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrin::tags {
namespace {

// Starts with the "}" that closes the opening tag, so a test writes "{dede:arclist" plus its
// attributes and appends this body unchanged.
const std::string kDefaultBody =
    "}\r\n\r\n<li><a href=\"[field:arcurl/]\">[field:title/]</a></li>\r\n\r\n{/dede:arclist}";
// Ending of style 1 after its date part; the date text sits between the title link and this tail.
const std::string kStyleOneTail = "\r\n\r\n{/dede:arclist}";

// One value for most parts, traced in the next test: typeId "5" gives typeid=5, flag 2 gives
// flag='c', order 1 gives orderby='click', descending alone gives orderway='desc', and date 2
// gives MyDate('y-m-d',@me) in style 1's body.
ArticleListFields workedExample() {
    ArticleListFields f;
    f.style = 1;
    f.typeId = "5";
    f.row = "10";
    f.titleLen = "30";
    f.flag = 2;
    f.order = 1;
    f.descending = true;
    f.imgHeight = "90";
    f.imgWidth = "120";
    f.date = 2;
    return f;
}

// Default fields add only orderby='pubdate', so the default order item produces that attribute
// while empty text fields produce none.
TEST(ArticleListBuilder, StartStateEmitsPubdateOrderOnly) {
    EXPECT_EQ(
        buildArticleList({}, false),
        "{dede:arclist orderby='pubdate'}\r\n\r\n<li><a href=\"[field:arcurl/]\">[field:title/]</a></li>"
        "\r\n\r\n{/dede:arclist}");
}

// The orderway part begins with two spaces, which gives the double space after orderby='click'.
TEST(ArticleListBuilder, WorkedExampleLiveAndButtonVariant) {
    const std::string live =
        "{dede:arclist typeid=5 row=10 titlelen=30 flag='c' orderby='click'  orderway='desc' imgheight=90 "
        "imgwidth=120}\r\n\r\n[field:typelink/]<a href=\"[field:arcurl/]\">[field:title/]</a>"
        "[field:pubdate function=MyDate('y-m-d',@me)/]\r\n\r\n{/dede:arclist}";
    // The button variant differs only in the flag attribute: the 8 characters of "flag='c'" become
    // "flag ='c'", with a space before '='.
    std::string button = live;
    button.replace(button.find("flag='c'"), 8, "flag ='c'");
    EXPECT_EQ(buildArticleList(workedExample(), false), live);
    EXPECT_EQ(buildArticleList(workedExample(), true), button);
}

// Both out-of-range styles give no text, whichever button flag is passed.
TEST(ArticleListBuilder, NoStyleSelectedEmitsNothing) {
    ArticleListFields f;
    f.style = -1;
    EXPECT_EQ(buildArticleList(f, false), std::nullopt);
    f.style = 5;
    EXPECT_EQ(buildArticleList(f, true), std::nullopt);
}

// Every attribute part, in the default style's order, with no order selected so nothing else shows.
TEST(ArticleListBuilder, DefaultStyleAttributeOrderSkipsImageSizes) {
    // The default style leaves out imgheight and imgwidth even when they are set; style 3 inserts
    // them between orderway and keyword. Flag 8 maps to 'b', and order -1 suppresses orderby.
    ArticleListFields f;
    f.typeId = "3";
    f.channel = 3;
    f.row = "8";
    f.col = "2";
    f.titleLen = "20";
    f.infoLen = "60";
    f.flag = 8;
    f.order = -1;
    f.ascending = true;
    f.imgHeight = "90";
    f.imgWidth = "120";
    f.keyword = "dede";
    f.subDay = "7";
    f.imagesOnly = true;
    EXPECT_EQ(
        buildArticleList(f, false),
        "{dede:arclist typeid=3 channelid=3 row=8 col=2 titlelen=20 infolen=60 flag='b'  orderway='asc' "
        "keyword='dede' subday=7 type='image'" +
            kDefaultBody);
    // Only the head is compared, since the table body of style 3 is checked in TableStyleBodies.
    f.style = 3;
    const std::string head =
        "{dede:arclist typeid=3 channelid=3 row=8 col=2 titlelen=20 infolen=60 flag='b'  orderway='asc' "
        "imgheight=90 imgwidth=120 keyword='dede' subday=7 type='image'}\r\n<table";
    // The optional is dereferenced directly, so a std::nullopt result here would be undefined
    // behaviour, not a test failure.
    EXPECT_EQ(buildArticleList(f, false)->substr(0, head.size()), head);
}

TEST(ArticleListBuilder, DropDownParts) {
    // Each case gives channel, flag and order indexes, the button flag and the attribute text
    // expected between "{dede:arclist" and the default body.
    struct Case {
        int channel, flag, order;
        bool button;
        std::string head;
    };
    // Traced from the cases: channel indexes 1 and 2 give channelid equal to the index, while 0
    // and 4 give none. Order indexes 0, 2, 3 and 4 give pubdate, lastpost, id and rand. With the
    // button set the flag is written as "flag =".
    const std::vector<Case> cases = {
        {0, 0, 0, false, " orderby='pubdate'"},
        {1, 0, 0, false, " channelid=1 orderby='pubdate'"},
        {2, 1, 2, false, " channelid=2 flag='h' orderby='lastpost'"},
        {4, 3, 3, false, " flag='p' orderby='id'"},  // 专题 has no channel attribute
        {0, 4, 4, true, " flag ='f' orderby='rand'"},
        {0, 5, -1, true, " flag ='s'"},
        {0, 6, -1, false, " flag='j'"},
        {0, 7, -1, true, " flag ='a'"},
        {-1, -1, -1, false, ""},
        {9, 9, 9, false, ""},  // out-of-range items add nothing
    };
    for (const auto& c : cases) {
        ArticleListFields f;
        f.channel = c.channel;
        f.flag = c.flag;
        f.order = c.order;
        // The streamed triple names the failing case, because the loop runs all cases under one
        // test.
        EXPECT_EQ(buildArticleList(f, c.button), "{dede:arclist" + c.head + kDefaultBody)
            << c.channel << "/" << c.flag << "/" << c.order;
    }
}

// The index into this vector is the date value, so date 0 adds nothing and date 8 adds the last
// strftime form.
TEST(ArticleListBuilder, DateParts) {
    const std::vector<std::string> dates = {
        "",
        "[field:pubdate function=MyDate('m-d',@me)/]",
        "[field:pubdate function=MyDate('y-m-d',@me)/]",
        "[field:pubdate function='strftime(\"%y-%m-%d %H:%M:%S\",@me)'/]",
        "[field:pubdate function='strftime(\"%m-%d %H:%M:%S\",@me)'/]",
        "[field:pubdate function='strftime(\"%m-%d %H:%M\",@me)'/]",
        "[field:pubdate function='strftime(\"%y年%m月%d日\",@me)'/]",
        "[field:pubdate function='strftime(\"%Y年%m月%d日 %H点%M分%S秒\",@me)'/]",
        "[field:pubdate function='strftime(\"%b %d, %Y\",@me)'/]",
    };
    for (int i = 0; i < static_cast<int>(dates.size()); ++i) {
        ArticleListFields f;
        // Style 1 with order -1 keeps the opening tag bare, so only the date part varies between
        // iterations.
        f.style = 1;
        f.order = -1;
        f.date = i;
        EXPECT_EQ(buildArticleList(f, false),
                  "{dede:arclist}\r\n\r\n[field:typelink/]<a href=\"[field:arcurl/]\">[field:title/]</a>" +
                      dates[i] + kStyleOneTail)
            << i;
    }
}

// Neither box or both boxes give no orderway; exactly one gives its direction with two leading
// spaces.
TEST(ArticleListBuilder, OrderwayOnlyWhenExactlyOneBoxTicked) {
    struct Case {
        bool asc, desc;
        std::string part;
    };
    for (const Case& c : {Case{false, false, ""}, Case{true, false, "  orderway='asc'"},
                          Case{false, true, "  orderway='desc'"}, Case{true, true, ""}}) {
        ArticleListFields f;
        f.order = -1;
        f.ascending = c.asc;
        f.descending = c.desc;
        EXPECT_EQ(buildArticleList(f, false), "{dede:arclist" + c.part + kDefaultBody) << c.asc << c.desc;
    }
}

// Image link and date parts in the default style. With empty sizes the img tag keeps empty height
// and width values, and date 1 puts MyDate('m-d',@me) just before </li>.
TEST(ArticleListBuilder, ImagePartInDefaultStyleOnly) {
    ArticleListFields f;
    f.order = -1;
    f.imageLink = true;
    f.date = 1;
    EXPECT_EQ(buildArticleList(f, false),
              "{dede:arclist}\r\n\r\n<li><a href=\"[field:arcurl/]\"><img src=\"[field:picname/]\"  "
              "alt=\"[field:title/]\" height=\"\" width=\"\"/>[field:title/]</a>"
              "[field:pubdate function=MyDate('m-d',@me)/]</li>\r\n\r\n{/dede:arclist}");

    f.imgHeight = "90";
    f.imgWidth = "120";
    // Once the sizes are set they fill those empty values, right before the title text.
    EXPECT_NE(buildArticleList(f, false)->find("height=\"90\" width=\"120\"/>[field:title/]"),
              std::string::npos);

    // Styles one to four ignore the image part; two to four also ignore the date part.
    for (int style = 1; style <= 4; ++style) {
        f.style = style;
        const std::string text = *buildArticleList(f, false);
        EXPECT_EQ(text.find("<img"), std::string::npos) << style;
        // MyDate must be absent exactly when style is 2 or more, and present for style 1.
        EXPECT_EQ(text.find("MyDate") == std::string::npos, style >= 2) << style;
    }
}

// Styles 2 to 4 have fixed table bodies; order -1 keeps the opening tag bare so the whole text can
// be compared.
TEST(ArticleListBuilder, TableStyleBodies) {
    ArticleListFields f;
    f.order = -1;
    f.style = 2;
    EXPECT_EQ(
        buildArticleList(f, false),
        "{dede:arclist}\r\n<table cellspacing=2 cellpadding=0 width=\"98%\" border=0>\r\n<tbody>\r\n<tr>\r\n"
        "<td align=middle>[field:imglink/]</td></tr>\r\n<tr>\r\n"
        "<td align=middle>[field:textlink/]</td></tr></tbody></table>\r\n{/dede:arclist}");
    f.style = 3;
    EXPECT_EQ(
        buildArticleList(f, false),
        "{dede:arclist}\r\n<table cellspacing=2 cellpadding=2 width=\"100%\" border=0>\r\n<tbody>\r\n<tr>\r\n"
        "<td align=middle width=\"30%\" rowspan=2>[field:imglink/]</td>\r\n"
        "<td width=\"70%\"><a href=\"[field:filename/]\">[field:title/]</a></td></tr>\r\n<tr>\r\n"
        "<td>[field:info/]</td></tr></tbody></table>\r\n{/dede:arclist}");
    f.style = 4;
    EXPECT_EQ(
        buildArticleList(f, false),
        "{dede:arclist}\r\n<table cellspacing=2 cellpadding=2 width=\"100%\" border=0>\r\n<tbody>\r\n<tr>\r\n"
        "<td width=\"70%\"><a href=\"[field:filename/]\">[field:title/]</a></td></tr>\r\n<tr>\r\n"
        "<td>[field:info/]</td></tr></tbody></table>\r\n{/dede:arclist}");
}

// The keyword is copied as typed, so an apostrophe inside it leaves the quoted attribute
// unbalanced.
TEST(ArticleListBuilder, KeywordIsInsertedUnescaped) {
    ArticleListFields f;
    f.order = -1;
    f.keyword = "it's";
    EXPECT_EQ(buildArticleList(f, false), "{dede:arclist keyword='it's'" + kDefaultBody);
}

// Each case builds NavigationFields by position and expects the head before the shared tail.
TEST(NavigationBuilder, Cases) {
    const std::string tail =
        "}\r\n\r\n<a href='[field:typeurl/]'>[field:typename/]</a> \r\n\r\n{/dede:channel}";
    struct Case {
        NavigationFields f;
        std::string head;
    };
    // Traced from the cases: default fields give type='top', type 2 gives 'son' and 1 gives
    // 'self', and -1 gives no type. The positions are row, reid, col, current class, type, but the
    // output order is reid, row, col. currentstyle appears only with a non-empty class.
    const std::vector<Case> cases = {
        {{}, "{dede:channel type='top'"},
        {{"8", "", "", "thisclass", 2},
         "{dede:channel type='son' row='8' currentstyle=\"<li class='thisclass'><a "
         "href='~typelink~'>~typename~</a></li>\""},
        {{"8", "3", "4", "", 1}, "{dede:channel type='self' reid='3' row='8' col='4'"},
        {{"", "", "", "", -1}, "{dede:channel"},
    };
    for (const auto& c : cases) EXPECT_EQ(buildNavigation(c.f), c.head + tail) << c.head;
}

TEST(ColumnBuilders, ChannelArtList) {
    const std::string body =
        "}\r\n<li><a href='{dede:field name='typeurl'/}' > {dede:field name='typename'/}</a></li>\r\n"
        "{/dede:channelartlist}";
    // Two spaces always follow the tag name, the typeid part carries its own trailing space, and
    // the row part has no leading space.
    EXPECT_EQ(buildChannelArtList("", ""), "{dede:channelartlist  " + body);
    EXPECT_EQ(buildChannelArtList("5", ""), "{dede:channelartlist  typeid='5' " + body);
    EXPECT_EQ(buildChannelArtList("5", "8"), "{dede:channelartlist  typeid='5' row='8'" + body);
    EXPECT_EQ(buildChannelArtList("", "8"), "{dede:channelartlist  row='8'" + body);
}

TEST(ColumnBuilders, TypeLinkNeedsAnId) {
    // An empty id yields std::nullopt instead of a tag with an empty typeid.
    EXPECT_EQ(buildTypeLink(""), std::nullopt);
    EXPECT_EQ(buildTypeLink("12"),
              "{dede:type  typeid='12'}<a href='[field:typeurl/]'>[field:typename/]</a>{/dede:type}");
}

TEST(ListBuilder, EmptyFieldsKeepEmptyAttributes) {
    const std::string body = "}\r\n\r\n<a href='[field:arcurl/]'>[field:title/]</a>\r\n\r\n{/dede:list}";
    // Unlike the other builders, empty list fields still write their attributes with empty quotes.
    EXPECT_EQ(buildList({}), "{dede:list row='' pagesize='' titlelen=''" + body);
    // The positions are row, title length, page size, while the output order is row, pagesize,
    // titlelen, so "30" lands in titlelen.
    EXPECT_EQ(buildList({"10", "30", "20"}), "{dede:list row='10' pagesize='20' titlelen='30'" + body);
}

TEST(PagingBuilder, FixedItemOrder) {
    struct Case {
        PagingFields f;
        std::string text;
    };
    // The listitem items always come out in the fixed order index, pre, next, pageno, end, info,
    // option, each followed by a comma, whatever order the flags are set in. listsize appears only
    // when non-empty.
    PagingFields firstPagesLast;
    firstPagesLast.first = firstPagesLast.last = firstPagesLast.pageNumbers = true;
    firstPagesLast.listSize = "5";
    PagingFields all{true, true, true, true, true, true, true, "10"};
    PagingFields infoOnly;
    infoOnly.info = true;
    const std::vector<Case> cases = {
        {firstPagesLast, "{dede:pagelist listitem='index,pageno,end,' listsize='5' /}"},
        {{}, "{dede:pagelist listitem='' /}"},
        {all, "{dede:pagelist listitem='index,pre,next,pageno,end,info,option,' listsize='10' /}"},
        {infoOnly, "{dede:pagelist listitem='info,' /}"},
    };
    for (const auto& c : cases) EXPECT_EQ(buildPaging(c.f), c.text);
}

TEST(SlideShowBuilder, WholeScriptWithDefaults) {
    const std::string expected =
        "<script language='javascript'>\r\nlinkarr = new Array();\r\npicarr = new Array();\r\n"
        "textarr = new Array();\r\nvar swf_width=280;\r\nvar swf_height=192;\r\nvar files = \"\";\r\n"
        "var links = \"\";\r\nvar texts = \"\";\r\n//这里设置调用标记\r\n{dede:arclist flag='f' row='5'}\r\n"
        "linkarr[[field:global.autoindex/]] = \"[field:arcurl/]\";\r\n"
        "picarr[[field:global.autoindex/]]  = \"[field:litpic/]\";\r\n"
        "textarr[[field:global.autoindex/]] = \"[field:title function='html2text(@me)'/]\";\r\n"
        "{/dede:arclist}\r\n"
        "for(i=1;i<picarr.length;i++){\r\n  if(files==\"\") files = picarr[i];\r\n"
        "  else files += \"|\"+picarr[i];\r\n}\r\n"
        "for(i=1;i<linkarr.length;i++){\r\n  if(links==\"\") links = linkarr[i];\r\n"
        "  else links += \"|\"+linkarr[i];\r\n}\r\n"
        "for(i=1;i<textarr.length;i++){\r\n  if(texts==\"\") texts = textarr[i];\r\n"
        "  else texts += \"|\"+textarr[i];\r\n}\r\n"
        "document.write('<object classid=\"clsid:d27cdb6e-ae6d-11cf-96b8-444553540000\" "
        "codebase=\"https://download.macromedia.com/pub/shockwave/cabs/flash/swflash.cab#version=6,0,0,0\" "
        "width=\"'+ swf_width +'\" height=\"'+ swf_height +'\">');\r\n"
        "document.write('<param name=\"movie\" value=\"{dede:global.cfg_templeturl/}/images/bcastr3.swf\">"
        "<param name=\"quality\" value=\"high\">');\r\n"
        "document.write('<param name=\"menu\" value=\"false\"><param name=wmode value=\"opaque\">');\r\n"
        "document.write('<param name=\"FlashVars\" value=\"bcastr_file='+files+'&bcastr_link='+links+"
        "'&bcastr_title='+texts+'\">');\r\n"
        "document.write('<embed src=\"{dede:global.cfg_templeturl/}/images/bcastr3.swf\" wmode=\"opaque\" "
        "FlashVars=\"bcastr_file='+files+'&bcastr_link='+links+'&bcastr_title='+texts+'\" menu=\"false\" "
        "quality=\"high\" width=\"'+ swf_width +'\" height=\"'+ swf_height +'\" "
        "type=\"application/x-shockwave-flash\" pluginspage=\"https://www.macromedia.com/go/getflashplayer\" "
        "/>'); "
        "document.write('</object>'); \r\n</script>";
    // Default fields and explicit 280, 192, 5 give identical scripts, so empty width, height and
    // row fall back to those values.
    EXPECT_EQ(buildSlideShow({}), expected);
    EXPECT_EQ(buildSlideShow({"280", "192", "5"}), expected);
}

TEST(SlideShowBuilder, FieldsVerbatimEmptyFallsBack) {
    // Values go in verbatim, so "100%" is accepted. Each empty field falls back on its own, as the
    // empty height becoming 192 shows.
    const std::string text = buildSlideShow({"100%", "", "8"});
    EXPECT_NE(text.find("var swf_width=100%;\r\nvar swf_height=192;\r\n"), std::string::npos);
    EXPECT_NE(text.find("{dede:arclist flag='f' row='8'}\r\n"), std::string::npos);
}

TEST(SqlReplaceBuilder, Cases) {
    struct Case {
        int type;
        std::string find, replacement;
        std::optional<std::string> text;
    };
    // Type 1 targets title in #@__archives, 2 body in #@__addonarticle and 3 description in
    // #@__archives; any other type gives std::nullopt. Empty find and replacement texts still
    // produce a statement.
    const std::vector<Case> cases = {
        {2, "论坛", "社区", "update #@__addonarticle set body=replace(body,'论坛','社区')"},
        {1, "", "", "update #@__archives set title=replace(title,'','')"},
        {3, "a", "b", "update #@__archives set description=replace(description,'a','b')"},
        // Quotes and backslashes are doubled so the literal holds exactly what was typed.
        {1, "it's", "it\\'s", "update #@__archives set title=replace(title,'it''s','it\\\\''s')"},
        {2, "C:\\dir", "'", "update #@__addonarticle set body=replace(body,'C:\\\\dir','''')"},
        {0, "a", "b", std::nullopt},
        {4, "a", "b", std::nullopt},
        {-1, "a", "b", std::nullopt},
    };
    // The streamed type identifies which case failed.
    for (const auto& c : cases) EXPECT_EQ(buildSqlReplace(c.type, c.find, c.replacement), c.text) << c.type;
}

}  // namespace
}  // namespace tavrin::tags
