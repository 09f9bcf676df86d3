// Catalogue of the other-tag page: the snippet group and the three drop-down lists.
#include <string_view>

#include "tags/catalogue.h"
#include "tags/other_texts.h"

namespace tavrin::tags {
namespace {
// Group name placed first in every row of otherPageRows. All 13 rows share it, so changing this
// one constant renames the group for the whole table. As a constexpr string_view over a literal,
// it has static storage and outlives every row that refers to it.
constexpr std::string_view kGroup = "分组框2";
}  // namespace

// Texts keep one source line per line of output and table rows stay whole, so no reflowing here.
// Tables are built on first use because several texts come from other_texts.
// clang-format off
std::span<const CatalogueRow> otherPageRows() {
    // Thirteen rows, 单选框116 to 单选框128. The second field is 0 for the first five, 1 for the next
    // four and 2 for the last four. Eight rows take their text from groupText(1) to groupText(8),
    // each index used once; a number outside 1 to 8 would give an empty text rather than an error.
    // Raw literals cannot hold escapes, so each line break is a separate "\r\n" literal joined by
    // concatenation. The 单选框128 text uses the R"x( delimiter because it contains )" which would
    // end a plain raw literal early.
    static const CatalogueRow rows[] = {
        {kGroup, 0, "单选框116", "常用统计语句", groupText(1)},
        {kGroup, 0, "单选框117", "清空文章关键词字段", "update dede_archives set keywords=''"},
        {kGroup, 0, "单选框118", "推荐会员(带头像）", groupText(2)},
        {kGroup, 0, "单选框119", "文章内容批量替换语句",
         R"(update `dede_addonarticle` set body=REPLACE(body,'论坛','社区') where body like "%论坛%" )" "\r\n"
         "以上SQL语句作用是查找所有文章带有“论坛”的词组，并将论坛替换为“社区”"},
        {kGroup, 0, "单选框120", "会员积分排行",
         R"({dede:sql sql="Select mid,userid,uname,scores From dede_member order by scores desc limit 0,10"} )" "\r\n"
         R"(<dd><span class="name"><a href='[field:global name='cfg_cmspath'/]/member/index.php?uid=[field:userid/]'>[field:uname/]</a> )" "\r\n"
         R"(</span><span class="jifen">积分[field:scores/]</span></dd> )" "\r\n"
         "{/dede:sql} "},
        {kGroup, 1, "单选框121", "UCenter Home会员调用(带头像)",
         R"({dede:sql sql="SELECT * FROM `uchome_space` WHERE `avatar` =1 LIMIT 0 , 10"} )" "\r\n"
         R"(<a href="你安装UCenter Home的地址/space.php?uid=[field:uid/]"> )" "\r\n"
         "<img src='你安装UCenter的地址/avatar.php?uid=[field:uid/]&size=small' border='0' width='99' height='88' > \r\n"
         "<br /> \r\n"
         "[field:username/]</a> \r\n"
         "{/dede:sql} "},
        {kGroup, 1, "单选框122", "最新加入企业及其所属行业", groupText(3)},
        {kGroup, 1, "单选框123", "Uchome最新日志调用", groupText(4)},
        {kGroup, 1, "单选框124", "调用企业最新产品(图片+标题)", groupText(5)},
        {kGroup, 2, "单选框125", "推荐企业包含其简介", groupText(6)},
        {kGroup, 2, "单选框126", "会员发布的最新文档默认为10条", groupText(7)},
        {kGroup, 2, "单选框127", "调用Discuz论坛附件带图片的帖子", groupText(8)},
        {kGroup, 2, "单选框128", "调用Discuz最新主题",
         R"({dede:loop table="cdb_threads" sort="tid" row="10"})" "\r\n"
         R"(<a href="/dz/viewthread.php?tid=[field:tid /]">)" "\r\n"
         R"x(·[field:subject function="cn_substr('@me',30)" /]([field:lastpost function="date('m-d H:i','@me')" /]))x" "\r\n"
         "</a>\r\n"
         "<br/>\r\n"
         "{/dede:loop}"},
    };
    // The array converts to a span over all 13 rows. Because the array is a function-local static,
    // it outlives the call, so callers may keep the span for the rest of the program. Row order
    // here is the order callers receive.
    return rows;
}

// Rows of the three drop-down lists, told apart by the first field: 调用sql numbered 1 to 8, 常用sql 1
// to 16 and 一些经验 1 to 20, 44 rows in all. The number restarts at 1 in each list, so a row is
// identified by its list name and number together, not by the number alone.
std::span<const ComboRow> comboRows() {
    // Each 一些经验 row passes its own number to tipText, so item 7 shows tipText(7). Both this list
    // and kTips in other_texts run 1 to 20, so adding a tip needs a new row here and a new entry
    // there. 常用sql item 11 takes its text from sqlResetColumnIds. Like the table in otherPageRows,
    // this one is a function-local static, built on the first call under the language's guard
    // against concurrent first calls.
    static const ComboRow rows[] = {
        // Statistics tags.
        {"调用sql", 1, "共有文章：*篇", R"({dede:sql sql="select count(*) as c from #@__archives where channel=1"}共有文章：[field:c /]篇{/dede:sql})"},
        {"调用sql", 2, "共有图集：*个", R"({dede:sql sql="select count(*) as c from #@__archives where channel=2"}共有图集：[field:c /]个{/dede:sql})"},
        {"调用sql", 3, "共有软件：*个", R"({dede:sql sql="select count(*) as c from #@__archives where channel=3"}共有软件：[field:c /]个{/dede:sql})"},
        {"调用sql", 4, "共有评论：*条", R"({dede:sql sql="select count(*) as c from #@__feedback"}共有评论：[field:c /]条{/dede:sql})"},
        {"调用sql", 5, "共有会员：*名", R"({dede:sql sql="select count(mid) as c from #@__member"}共有会员：[field:c /]名{/dede:sql})"},
        {"调用sql", 6, "今日更新：*篇", R"({dede:sql sql="SELECT count( * ) AS c FROM #@__archives WHERE pubdate > UNIX_TIMESTAMP( CURDATE( ) ) "}今日更新：[field:c /]篇{/dede:sql})"},
        {"调用sql", 7, "总共留言：*条", R"(总共留言：{dede:sql sql="select count(*) as cc From #@__guestbook"}[field:cc/]{/dede:sql}条)"},
        {"调用sql", 8, "文章阅读：*人次", R"({dede:sql sql="select sum(click) as c from #@__archives"}文章阅读：[field:c /]人次{/dede:sql})"},

        // Maintenance statements; "#@__" is the table prefix placeholder. DedeCMS's SQL tool splits its
        // input only at a ';' that ends a line and passes typed backslashes through, so every statement
        // of a several-statement text ends its line with ';' and no quote is escaped.
        {"常用sql", 1, "删除所有注册会员及会员信息",
         "DELETE FROM `#@__member` WHERE `#@__member`.`mid`!= 1;\r\n"
         "TRUNCATE TABLE `#@__member_flink`; \r\n"
         "TRUNCATE TABLE `#@__member_person`; \r\n"
         "TRUNCATE TABLE `#@__member_space`; \r\n"
         "TRUNCATE TABLE `#@__member_tj`;"},
        {"常用sql", 2, "批量修改栏目为动态", "UPDATE `#@__arctype` SET `isdefault` = '-1'"},
        {"常用sql", 3, "批量修改栏目为静态", "UPDATE `#@__arctype` SET `isdefault` = '1'"},
        {"常用sql", 4, "批量删除所有文章",
         "DELETE FROM #@__addonarticle WHERE aid>0;\r\n"
         "DELETE FROM #@__arctiny WHERE id>0;\r\n"
         "DELETE FROM #@__archives WHERE id>0;"},
        {"常用sql", 5, "将所有文档设置为动态", "update #@__archives set ismake=-1;"},
        {"常用sql", 6, "将所有文档设置为静态", "update #@__archives set ismake=1;"},
        {"常用sql", 7, "批量删除所有内容为空的文章",
         "DELETE FROM #@__arctiny where id in(select aid from #@__addonarticle where body='');\r\n"
         "DELETE FROM #@__archives where id in(select aid from #@__addonarticle where body='');\r\n"
         "DELETE FROM #@__addonarticle where body='';"},
        {"常用sql", 8, "批量删除所有标题为空的文章",
         "DELETE FROM #@__addonarticle where aid in(select id from #@__archives where title='');\r\n"
         "DELETE FROM #@__arctiny where id in(select id from #@__archives where title='');\r\n"
         "DELETE FROM #@__archives where title='';"},
        {"常用sql", 9, "批量审核所有文章",
         "Update `#@__arctiny` set arcrank='0' where arcrank='-1';\r\n"
         "Update `#@__archives` set arcrank='0' where arcrank='-1';"},
        {"常用sql", 10, "批量删除所有未审核文章",
         "DELETE FROM #@__addonarticle where aid in(select id from #@__arctiny where arcrank='-1');\r\n"
         "DELETE FROM `#@__arctiny` where arcrank='-1';\r\n"
         "DELETE FROM `#@__archives` where arcrank='-1';\r\n"},
        {"常用sql", 11, "清空栏目ID编号", sqlResetColumnIds()},
        {"常用sql", 12, "清空文档ID编号",
         "ALTER TABLE `#@__archives` AUTO_INCREMENT =1;\r\n"
         "ALTER TABLE `#@__arctiny` AUTO_INCREMENT =1;\r\n"
         "ALTER TABLE `#@__addonarticle` AUTO_INCREMENT =1;\r\n"},
        {"常用sql", 13, "清空文档中关键词的连接", "update #@__archives set keywords=''"},
        {"常用sql", 14, "删除小于5个字的文档",
         "DELETE FROM #@__addonarticle where aid in(select id from #@__archives where CHAR_LENGTH(title)<5);\r\n"
         "DELETE FROM #@__arctiny where id in(select id from #@__archives where CHAR_LENGTH(title)<5);\r\n"
         "DELETE FROM #@__archives where CHAR_LENGTH(title)<5;"},
        {"常用sql", 15, "删除小于100个字的文档",
         "DELETE FROM #@__arctiny where id in(select aid from #@__addonarticle where CHAR_LENGTH(body)<100);\r\n"
         "DELETE FROM #@__archives where id in(select aid from #@__addonarticle where CHAR_LENGTH(body)<100);\r\n"
         "DELETE FROM #@__addonarticle where CHAR_LENGTH(body)<100;"},
        {"常用sql", 16, "删除ID10到30之间的文档",
         "DELETE FROM #@__addonarticle where 10<=aid and aid<=30;\r\n"
         "DELETE FROM #@__arctiny where 10<=id and id<=30;\r\n"
         "DELETE FROM #@__archives where 10<=id and id<=30;"},

        // Tips.
        {"一些经验", 1, "列表页调用TAG标签的两种方法", tipText(1)},
        {"一些经验", 2, "获取内容页上下篇URL地址", tipText(2)},
        {"一些经验", 3, "首页调用评论以及留言的代码", tipText(3)},
        {"一些经验", 4, "软件内容页缩略图调用标签", tipText(4)},
        {"一些经验", 5, "首页如何调用留言标题", tipText(5)},
        {"一些经验", 6, "列表每行显示不同的css样式", tipText(6)},
        {"一些经验", 7, "取消摘要字数限制", tipText(7)},
        {"一些经验", 8, "让页面显示最后更新的时间", tipText(8)},
        {"一些经验", 9, "list模版使用[field:global name=autoindex/]  ", tipText(9)},
        {"一些经验", 10, "如何修改DEDECMS简略标题字数", tipText(10)},
        {"一些经验", 11, "如何实现2个class列表循环", tipText(11)},
        {"一些经验", 12, "文章列表页如何倒序排列", tipText(12)},
        {"一些经验", 13, "导航栏目当前栏目高亮显示", tipText(13)},
        {"一些经验", 14, "循环调用顶级栏目和当前顶级栏目下的子栏目", tipText(14)},
        {"一些经验", 15, "让channelartlist标签支持currentstyle", tipText(15)},
        {"一些经验", 16, "如何调用栏目名称", tipText(16)},
        {"一些经验", 17, "dede 的文章发布时间  ", tipText(17)},
        {"一些经验", 18, "清空所有文章后新建文章ID从1开始", tipText(18)},
        {"一些经验", 19, "dede安全设置的一些经验", tipText(19)},
        {"一些经验", 20, "win2003 服务器安全设置教程", tipText(20)},
    };
    // Returns a span over all 44 rows, grouped list by list in the order 调用sql, 常用sql, 一些经验. The
    // storage is static, so the span stays valid after the call.
    return rows;
}
// clang-format on

// The snippet group has no labels leading its lines.
std::span<const LineLabel> otherPageLineLabels() {
    // Braced initialization yields a dynamic-extent span of size zero. A caller's loop over it
    // runs no times, and unlike the two row tables nothing needs static storage.
    return {};
}

}  // namespace tavrin::tags
