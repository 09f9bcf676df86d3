// Catalogue of the home page (basic tags) and the system page (head area and site settings).
#include <array>

#include "tags/catalogue.h"

namespace tavrin::tags {
namespace {

// Each entry gives panel, line, control, label and text. Within a line the array order is the
// left-to-right display order, which is why 单选框33 comes after 单选框39. Labels and texts are
// byte-exact, so trailing spaces such as "网站编码 " and double spaces such as "name='description'
// function" must be kept. findRow looks rows up by control name across all three parts, so names
// must not repeat there. Several rows emit the same text, for example 网站名称 and 单选框13, or 单选框25 and
// 单选框26, but each row holds its own copy.
constexpr std::array kRows{
    // Home page: basic tags, one line.
    CatalogueRow{"no1", 0, "网站名称", "网站名称", "{dede:global.cfg_webname/}"},
    CatalogueRow{"no1", 0, "网站网址", "网站网址", "{dede:global.cfg_basehost/}"},
    CatalogueRow{"no1", 0, "首页连接", "首页连接", "{dede:global.cfg_indexurl/}"},
    CatalogueRow{"no1", 0, "主页连接名", "主页连接名", "{dede:global.cfg_indexname/}"},
    CatalogueRow{"no1", 0, "网站版权", "网站版权", "{dede:global.cfg_powerby/}"},
    CatalogueRow{"no1", 0, "网站关键词", "网站关键词", "{dede:global.cfg_keywords/}"},
    CatalogueRow{"no1", 0, "网站描述", "网站描述", "{dede:global.cfg_description/}"},
    CatalogueRow{"no1", 0, "备案号", "备案号", "{dede:global.cfg_beian/}"},
    CatalogueRow{"no1", 0, "友情连接", "友情连接",
                 "{dede:flink row='8' type='text'}[field:link/]{/dede:flink}"},

    // System page: head area of the three kinds of template.
    CatalogueRow{"no5", 0, "单选框13", "标题[Title]", "{dede:global.cfg_webname/}"},
    CatalogueRow{"no5", 0, "单选框14", "关键词[keywords] ", "{dede:global.cfg_keywords/}"},
    CatalogueRow{"no5", 0, "单选框15", "描述[description] ", "{dede:global.cfg_description/}"},
    CatalogueRow{"no5", 1, "单选框16", "标题[Title]", "{dede:field.title/}_{dede:global.cfg_webname/}"},
    CatalogueRow{"no5", 1, "单选框17", "关键词[keywords] ", "{dede:field name='keywords'/}"},
    CatalogueRow{"no5", 1, "单选框18", "描述[description] ",
                 "{dede:field name='description'  function='html2text(@me)'/}"},
    CatalogueRow{"no5", 2, "单选框19", "标题[Title]", "{dede:field.title/}_{dede:global.cfg_webname/}"},
    CatalogueRow{"no5", 2, "单选框20", "关键词[keywords] ", "{dede:field.keywords/}"},
    CatalogueRow{"no5", 2, "单选框21", "描述[description] ",
                 "{dede:field.description  function='html2text(@me)'/}"},
    CatalogueRow{"no5", 3, "单选框22", "首页完整调用",
                 "<title>{dede:global.cfg_webname/}</title>\r\n"
                 "<meta name=\"description\" content=\"{dede:global.cfg_description/}\" />\r\n"
                 "<meta name=\"keywords\" content=\"{dede:global.cfg_keywords/}\" />\r\n"
                 "<link href=\"{dede:global.cfg_templets_skin/}/style/dedecms.css\" rel=\"stylesheet\" "
                 "media=\"screen\" type=\"text/css\" />"},
    CatalogueRow{"no5", 3, "单选框23", "列表页完整调用",
                 "<title>{dede:field.title/}_{dede:global.cfg_webname/}</title>\r\n"
                 "<meta name=\"keywords\" content=\"{dede:field name='keywords'/}\" />\r\n"
                 "<meta name=\"description\" content=\"{dede:field name='description' "
                 "function='html2text(@me)'/}\" />\r\n"
                 "<link href=\"{dede:global.cfg_templets_skin/}/style/dedecms.css\" rel=\"stylesheet\" "
                 "media=\"screen\" type=\"text/css\" />"},
    CatalogueRow{"no5", 3, "单选框24", "文章页完整调用",
                 "<title>{dede:field.title/}_{dede:global.cfg_webname/}</title>\r\n"
                 "<meta name=\"keywords\" content=\"{dede:field.keywords/}\" />\r\n"
                 "<meta name=\"description\" content=\"{dede:field.description "
                 "function='html2text(@me)'/}\" />\r\n"
                 "<link href=\"{dede:global.cfg_templets_skin/}/style/dedecms.css\" rel=\"stylesheet\" "
                 "media=\"screen\" type=\"text/css\" />"},
    // The two title patterns of the right-hand block; both give the same text.
    CatalogueRow{"no5", 4, "单选框25", "二级栏目_一级栏目_网站名称",
                 "<title>{dede:field name='title'/}_{dede:global name='cfg_webname'/}</title>"},
    CatalogueRow{"no5", 5, "单选框26", "文章标题_栏目标题(二级栏目_一级栏目)_网站名称 ",
                 "<title>{dede:field name='title'/}_{dede:global name='cfg_webname'/}</title>"},

    // System page: site settings.
    CatalogueRow{"no6", 0, "单选框27", "站点根网址", "{dede:global.cfg_basehost/}"},
    CatalogueRow{"no6", 0, "单选框28", "主页链接", "{dede:global.cfg_indexurl/}"},
    CatalogueRow{"no6", 0, "单选框29", "网站编码 ", "{dede:global.cfg_soft_lang/}"},
    CatalogueRow{"no6", 0, "单选框30", "CMS版本 ", "{dede:global.cfg_version/}"},
    CatalogueRow{"no6", 0, "单选框31", "头部调用 ", "{dede:include filename='head.htm'/}"},
    CatalogueRow{"no6", 0, "单选框32", "底部调用", "{dede:include filename='footer.htm'/}"},
    CatalogueRow{"no6", 0, "单选框34", "网站备案号 ", "{dede:global.cfg_beian/}"},
    CatalogueRow{"no6", 1, "单选框35", "风格路径", "{dede:global.cfg_templets_skin/}"},
    CatalogueRow{"no6", 1, "单选框36", "图片路径", "{dede:global.cfg_templets_skin/}/images/"},
    CatalogueRow{"no6", 1, "单选框37", "CMS版权", "{dede:global.cfg_powerby/}"},
    CatalogueRow{"no6", 1, "单选框38", "CSS路径", "{dede:global.cfg_templets_skin/}/style/"},
    CatalogueRow{"no6", 1, "单选框39", "主页链接名称", "{dede:global.cfg_indexname/}"},
    CatalogueRow{"no6", 1, "单选框33", "版权信息 ", "{dede:global.cfg_powerby/}"},

    // System page, column panel: the two fixed texts beside the column builders.
    CatalogueRow{"no28", 0, "栏目嵌套", "栏目嵌套",
                 "{dede:channelartlist typeid=\"top\"}\r\n"
                 "<li><a href=\"{dede:field name=\"typeurl\"/}\">{dede:field name=\"typename\"/}</a>\r\n"
                 "    <ul>\r\n"
                 "       {dede:channel type=\"son\"}\r\n"
                 "       <li><a href=\"[field:typeurl/]\">[field:typename/]</a></li>{/dede:channel}\r\n"
                 "    </ul>\r\n"
                 "</li>\r\n"
                 "{/dede:channelartlist}"},
    CatalogueRow{"no28", 0, "当前栏目名称及链接", "当前栏目名称及链接",
                 "<a href='{dede:field name='typeurl'/}'>{dede:field name='typename'/}</a>"},
};

constexpr std::array kLineLabels{
    LineLabel{"no5", 0, "首页[Head]区域："}, LineLabel{"no5", 1, "列表[Head]区域："},
    LineLabel{"no5", 2, "内容[Head]区域："}, LineLabel{"no5", 3, "Head完整调用  ："},
    LineLabel{"no5", 4, "栏目标题写法："},   LineLabel{"no5", 5, "文章标题写法："},
};

}  // namespace

// The span refers to a constexpr array with static storage, so it stays valid for the whole run.
// catalogueRows() copies these rows first when it joins the parts.
std::span<const CatalogueRow> homeSystemRows() {
    return kRows;
}
std::span<const LineLabel> homeSystemLineLabels() {
    return kLineLabels;
}

}  // namespace tavrin::tags
