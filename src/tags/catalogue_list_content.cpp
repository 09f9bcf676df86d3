// Catalogue rows of the list page and the content page.
#include <string_view>

#include "tags/catalogue.h"

namespace tavrin::tags {
namespace {

// Texts keep one source line per line of output and table rows stay whole, so no reflowing here.
// clang-format off
// Style sheet for the dede_pages paging block.
constexpr std::string_view kPagingCss =
    ".dede_pages{\r\n"
    "}\r\n"
    ".dede_pages ul{\r\n"
    "\tfloat:left;\r\n"
    "\tpadding:12px 0px 12px 16px;\r\n"
    "}\r\n"
    ".dede_pages ul li{\r\n"
    "\tfloat:left;\r\n"
    "\tfont-family:Tahoma;\r\n"
    "\tline-height:17px;\r\n"
    "\tmargin-right:6px;\r\n"
    "}\r\n"
    ".dede_pages ul li a{\r\n"
    "\tfloat:left;\r\n"
    "\tpadding:2px 4px 2px;\r\n"
    "\tcolor:#666;\r\n"
    "\tborder-bottom:1px solid #EEE;\r\n"
    "}\r\n"
    ".dede_pages ul li a:hover{\r\n"
    "\tcolor:#690;\r\n"
    "\ttext-decoration:none;\r\n"
    "\tpadding:2px 4px 1px;\r\n"
    "\tborder-bottom:2px solid #690;\r\n"
    "}\r\n"
    ".dede_pages ul li.thisclass a,.pagebox ul li.thisclass a:hover{\r\n"
    "\tcolor:#F63;\r\n"
    "\tpadding:2px 4px 1px;\r\n"
    "\tborder-bottom:2px solid #F63;\r\n"
    "\tfont-weight:bold;\r\n"
    "}\r\n"
    ".dede_pages .pageinfo{\r\n"
    "\tfloat:right;\r\n"
    "\tline-height:21px;\r\n"
    "\tpadding:12px 10px 12px 16px;\r\n"
    "\tcolor:#999;\r\n"
    "}\r\n"
    ".dede_pages .pageinfo strong{\r\n"
    "\tcolor:#666;\r\n"
    "\tfont-weight:normal;\r\n"
    "\tmargin:0px 2px;\r\n"
    "}";

// Filter block of classified information (region and type links).
constexpr std::string_view kInfoLinkBlock =
    "{dede:infolink}\r\n"
    "<table id='dedeinfolink'>\r\n"
    "<tr>\r\n"
    "\t<td colspan='3' class='iftitle'>\r\n"
    "\t\t信息附加条件：\r\n"
    "\t</td>\r\n"
    "</tr>\r\n"
    "<tr>\r\n"
    "\t<td width='50'>&nbsp;地 区：</td>\r\n"
    "\t<td align='center' nowrap='yes'>\r\n"
    "\t\t<div>[field:linkallplace/]</div>\r\n"
    "\t</td>\r\n"
    "\t<td>\r\n"
    "  \t[field:nativeplace /]&nbsp;\r\n"
    "\t</td>\r\n"
    "</tr>\r\n"
    "<tr><td colspan='3' class='spline'>&nbsp;</td></tr>\r\n"
    "<tr>\r\n"
    "\t<td>&nbsp;类 型：</td>\r\n"
    "  <td align='center' nowrap='yes'>\r\n"
    "  \t<div>[field:linkalltype/]</div>\r\n"
    "  </td>\r\n"
    "  <td>\r\n"
    "  \t[field:infotype /]&nbsp;\r\n"
    "  </td>\r\n"
    "</tr>\r\n"
    "<tr><td colspan='3' class='spline'>&nbsp;</td></tr>\r\n"
    "</table>\r\n"
    "{/dede:infolink}";

// Up and down voting block of an article.
constexpr std::string_view kDiggBlock =
    R"(<div class="newdigg" id="newdigg">)" "\r\n"
    R"x(<div class="diggbox digg_good" onmousemove="this.style.backgroundPosition='left bottom';" onmouseout="this.style.backgroundPosition='left top';" onclick="javascript:postDigg('good',{dede:field.id/})">)x" "\r\n"
    R"(<div class="digg_act">顶一下</div>)" "\r\n"
    R"(<div class="digg_num">({dede:field.goodpost/})</div>)" "\r\n"
    R"(<div class="digg_percent">)" "\r\n"
    R"(<div class="digg_percent_bar">)" "\r\n"
    R"(<span style="width:{dede:field.goodper/}%"></span>)" "\r\n"
    "</div>\r\n"
    R"(<div class="digg_percent_num">{dede:field.goodper/}%</div>)" "\r\n"
    "</div>\r\n"
    "</div>\r\n"
    R"x(<div class="diggbox digg_bad" onmousemove="this.style.backgroundPosition='right bottom';" onmouseout="this.style.backgroundPosition='right top';" onclick="javascript:postDigg('bad',{dede:field.id/})">)x" "\r\n"
    R"(<div class="digg_act">踩一下</div>)" "\r\n"
    R"(<div class="digg_num">({dede:field.badpost/})</div>)" "\r\n"
    R"(<div class="digg_percent">)" "\r\n"
    R"(<div class="digg_percent_bar"><span style="width:{dede:field.badper/}%"></span></div>)" "\r\n"
    R"(<div class="digg_percent_num">{dede:field.badper/}%</div>)" "\r\n"
    "</div>\r\n"
    "</div>\r\n"
    "</div>\r\n"
    R"(<script language="javascript" type="text/javascript">getDigg({dede:field.id/});</script>)";

// Shopping-cart form of a shop item.
constexpr std::string_view kCartForm =
    R"(<form id="formcar" name="formcar" method="post" action="{dede:field name='phpurl'/}/posttocar.php">)" "\r\n"
    R"(                <input type="hidden" name="id" value="{dede:field.id/}" />)" "\r\n"
    R"(                <input type="hidden" name="title" value="{dede:field.title/}" />)" "\r\n"
    R"(                <input type="hidden" name="price" value="{dede:field.trueprice/}" />)" "\r\n"
    R"(                <input type="hidden" name="units" value="{dede:field.units/}" />)" "\r\n"
    R"(                <small>购物车：</small><span><a href="{dede:field name='phpurl'/}/car.php" target="_blank">查看购物车</a></span>)" "\r\n"
    R"(                <small>购买：</small><span><button type="submit" name="button" class="btn-2">放入购物车</button></span>)" "\r\n"
    "                </form>";

// This is a plain C array, unlike the std::array tables of the other parts; both convert to a
// span. The order within a line is display order. Control names must stay unique across all parts,
// including outliers such as 单选框8 and the two 文章短标题 rows. 单选框105 and 单选框106 both emit kCartForm,
// so changing that form changes both rows. The short-title pair shows the two tag forms side by
// side: [field:shorttitle/] for the list page and {dede:field.shorttitle/} for the content page.
// Trailing spaces such as "[field:click/] " are part of the emitted text.
constexpr CatalogueRow kRows[] = {
    // no9 列表页底层模板标签
    {"no9", 0, "单选框40", "所属栏目", "[field:typelink/]"},
    {"no9", 0, "单选框41", "文章标题", "[field:title/]"},
    {"no9", 0, "单选框42", "标题链接 ", "[field:arcurl/]"},
    {"no9", 0, "单选框43", "点击次数", "[field:click/] "},
    {"no9", 0, "单选框44", "文章描述", "[field:description/]"},
    {"no9", 0, "单选框47", "发布日期", "[field:pubdate function='GetDateTimeMK(@me)' /]"},
    {"no9", 0, "单选框48", "软件语言", "[field:language/] "},
    {"no9", 0, "单选框49", "好评数", "[field:scores/]"},
    {"no9", 0, "单选框50", "商品价格", "[field:trueprice/]"},
    {"no9", 0, "单选框51", "商品品牌", "[field:brand/]"},
    {"no9", 1, "单选框45", "缩略图", "[field:picname/]"},
    {"no9", 1, "单选框46", "缩略图含链接", "[field:imglink/]"},
    {"no9", 1, "单选框52", "软件推荐级别", "[field:softrank function='GetRankStar(@me)'/]"},
    {"no9", 1, "文章短标题1", "文章短标题(列表页)", "[field:shorttitle/]"},
    {"no9", 1, "文章短标题2", "文章短标题(内容页)", "{dede:field.shorttitle/}"},

    // no10 通用标签
    {"no10", 0, "单选框53", "内容摘要", "[field:description/]..."},
    {"no10", 0, "单选框54", "当前位置", "{dede:field name='position'/}"},
    {"no10", 0, "单选框55", "缩略图", "<img src='[field:picname/]' alt='[field:title function='html2text(@me)'/]'/>"},
    {"no10", 0, "单选框56", "分页标签",
     R"(<div class="dede_pages">)" "\r\n"
     R"(  <ul class="pagelist">)" "\r\n"
     R"({dede:pagelist listitem="info,index,end,pre,next,pageno" listsize="5"/})" "\r\n"
     "  </ul>\r\n"
     "</div><!-- /pages --> "},
    {"no10", 0, "单选框57", "分页CSS", kPagingCss},
    {"no10", 0, "单选框58", "分类信息", kInfoLinkBlock},
    {"no10", 0, "单选框59", "当前频道连接", "<a href='{dede:field name='typeurl'/}'>{dede:field name='typename'/}</a>"},

    // no11 文章通用标签
    {"no11", 0, "单选框60", "文章标题", "{dede:field.title/}"},
    {"no11", 0, "单选框61", "文章链接", "{dede:field name='arcurl'/}"},
    {"no11", 0, "单选框62", "发布时间", R"x({dede:field.pubdate function="MyDate('Y-m-d H:i',@me)"/})x"},
    {"no11", 0, "单选框63", "文章来源", "{dede:field.source/}"},
    {"no11", 0, "单选框64", "文章作者", "{dede:field.writer/}"},
    {"no11", 0, "单选框65", "责任编辑", "{dede:adminname/}"},
    {"no11", 0, "单选框66", "文章简介", "{dede:field.description/}"},
    {"no11", 0, "单选框67", "正文内容", "{dede:field.body/}"},
    {"no11", 0, "单选框68", "点击次数", "<script src='{dede:field name='phpurl'/}/count.php?view=yes&aid={dede:field name='id'/}&mid={dede:field name='mid'/}'type='text/javascript' language='javascript' ></script>"},
    {"no11", 0, "单选框69", "内容分页", "{dede:pagebreak/}"},
    {"no11", 1, "单选框70", "查看评论", R"(<a href="{dede:field name='phpurl'/}/feedback.php?aid={dede:field.id/}">查看所有评论</a>)"},
    {"no11", 1, "单选框71", "给顶一下", kDiggBlock},
    {"no11", 1, "单选框72", "当前位置", "{dede:field name='position'/}"},
    {"no11", 1, "单选框73", "上 一 篇", "{dede:prenext get='pre'/}"},
    {"no11", 1, "单选框74", "下 一 篇", "{dede:prenext get='next'/}"},
    {"no11", 1, "单选框75", "收    藏", "<a href='{dede:global name='cfg_phpurl'/}/stow.php?aid={dede:field.id/}'>收藏</a>"},
    {"no11", 1, "单选框76", "推    荐", "<a href='{dede:global name='cfg_phpurl'/}/recommend.php?aid={dede:field.id/}'>推荐</a>"},
    {"no11", 1, "单选框77", "挑    错", "<a href='{dede:global name='cfg_phpurl'/}/erraddsave.php?aid={dede:field.id/}&title={dede:field.title/}'>挑错</a>"},
    {"no11", 1, "单选框78", "打    印", "<a href='#' onClick='window.print();'>打印</a>"},
    {"no11", 1, "单选框8", "缩 略 图", "{dede:field name='litpic'/}"},

    // no12 软件页面标签
    {"no12", 0, "单选框79", "软件类型 ", "{dede:field.softtype/}"},
    {"no12", 0, "单选框80", "授权方式", "{dede:field.accredit/}"},
    {"no12", 0, "单选框81", "界面语言", "{dede:field.language/}"},
    {"no12", 0, "单选框82", "软件大小 ", "{dede:field.softsize/}"},
    {"no12", 0, "单选框83", "文件类型", "{dede:field.filetype/}"},
    {"no12", 0, "单选框84", "运行环境", "{dede:field.os/}"},
    {"no12", 0, "单选框85", "软件等级", "{dede:field.softrank function='GetRankStar(@me)'/}"},
    {"no12", 0, "单选框93", "下载说明 ", "{dede:softmsg/}"},
    // GetDateMk takes @me unquoted: nested single quotes would cut the attribute short.
    {"no12", 1, "单选框86", "发布时间", "{dede:field.pubdate function='GetDateMk(@me)'/}"},
    {"no12", 1, "单选框87", "官方网址", "{dede:field.officialurl/}"},
    {"no12", 1, "单选框88", "演示网址", "{dede:field.officialdemo/}"},
    {"no12", 1, "单选框89", "下载次数", "<script src='{dede:field.phpurl/}/disdls.php?aid={dede:field.id/}' language='javascript'></script>"},
    {"no12", 1, "单选框90", "软件图片", "{dede:field name='image'/}"},
    {"no12", 1, "单选框91", "下载地址", "{dede:field name='softlinks'/}"},
    {"no12", 1, "单选框92", "软件介绍 ", "{dede:field.introduce/}"},

    // no13 图片页面标签
    {"no13", 0, "单选框94", "图片开始", "{dede:productimagelist}"},
    {"no13", 0, "单选框95", "图片结束", "{/dede:productimagelist}"},
    {"no13", 0, "单选框96", "图片显示", "[field:imgsrc/]"},
    {"no13", 0, "单选框97", "链接", "javascript:ChangePic('[field:imgsrc/]', '#bigpicimg');"},
    {"no13", 0, "单选框98", "图集缩略图", "{dede:field name='image'/}"},
    {"no13", 0, "单选框99", "图片title", "[field:text/]"},

    // no14 商店页面标签
    {"no14", 0, "单选框100", "原价", "{dede:field.price/}"},
    {"no14", 0, "单选框101", "优惠价", "{dede:field.trueprice/}"},
    {"no14", 0, "单选框102", "说明", "{dede:field.brand/}"},
    {"no14", 0, "单选框103", "单位", "{dede:field.units/}"},
    {"no14", 0, "单选框104", "人气", R"(<script src="{dede:field name='phpurl'/}/count.php?view=yes&aid={dede:field name='id'/}&mid={dede:field name='mid'/}" type='text/javascript' language="javascript"></script>)"},
    {"no14", 0, "单选框105", "购物车", kCartForm},
    {"no14", 0, "单选框106", "购买", kCartForm},

    // no15 分类信息标签
    {"no15", 0, "单选框107", "所属地区", "{dede:field.nativeplace /}"},
    {"no15", 0, "单选框108", "信息类型", "{dede:field.infotype /}"},
    {"no15", 0, "单选框109", "截至日期", R"x({dede:field.endtime function="MyDate('Y-m-d H:i',@me)" /})x"},
    {"no15", 0, "单选框110", "发布时间", R"x({dede:field.pubdate function="MyDate('Y-m-d H:i',@me)"/})x"},
    {"no15", 0, "单选框111", "联系电话", "{dede:field.tel /}"},
    {"no15", 0, "单选框112", "电子邮箱", "{dede:field.email/}"},
    {"no15", 0, "单选框113", "地址", "{dede:field.address /}"},
    {"no15", 0, "单选框114", "图片", "{dede:field name='image'/}"},
    {"no15", 0, "单选框115", "描述", "{dede:field.body /}"},
};
// clang-format on

}  // namespace

// The span refers to static storage and stays valid for the whole run. It is the middle part of
// the join in catalogueRows().
std::span<const CatalogueRow> listContentRows() {
    return kRows;
}

// No line of these pages is led by a plain label.
std::span<const LineLabel> listContentLineLabels() {
    // This returns an empty span, so lineLabels() gets nothing from the list and content pages.
    // Giving a line here a label means returning a table of labels, as the home and system part
    // does.
    return {};
}

}  // namespace tavrin::tags
