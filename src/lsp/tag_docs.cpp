// The texts are this program's own descriptions; the facts behind them (defaults, accepted values, the names
// a loop fills) come from reading DedeCMS 5.7's tag handlers.
#include "lsp/tag_docs.h"

#include "dedecms/tag_knowledge.h"

namespace tavrin::lsp {

using dedecms::aliasOf;

namespace {

// The 'where' text shared by every tag that works on all kinds of page; kTags points at this one
// string instead of repeating it.
constexpr std::string_view kEvery = "首页、列表页、内容页、单页等所有模板";

// Fallback descriptions: attrDoc looks here only when the tag's own list has no entry for the
// attribute. A tag's own entry therefore hides the shared one, as arclist's titlelen with default
// 30 hides this titlelen with no default. A tag that is unknown, or whose attrs are empty, is
// answered from this list alone: attrDoc("php", "row") returns this row entry.
constexpr AttrDoc kShared[] = {
    {"row", "", "取出的条数"},
    {"titlelen", "", "标题最多显示的字节数（中文按网站编码的字节计），超出部分截掉"},
    {"titlelength", "", "同 titlelen（旧写法，两者都写时以它为准）"},
    {"infolen", "", "简介最多显示的字节数"},
    {"infolength", "", "同 infolen（旧写法）"},
    {"typeid", "0", "栏目 ID，多个用逗号分开；0 表示当前栏目（首页上为全部栏目）"},
    {"notypeid", "0", "排除的栏目 ID，多个用逗号分开"},
    {"col", "1", "分几列显示（生成表格）"},
    {"orderway", "desc", "排序方向：desc 从大到小，asc 从小到大"},
    {"imgwidth", "120", "缩略图 [field:image/] 的宽度"},
    {"imgheight", "90", "缩略图 [field:image/] 的高度"},
    {"tablewidth", "100", "多列时表格的宽度（百分比）"},
    {"function", "", "对输出值调用的 PHP 函数，@me 代表值本身，如 cn_substr(@me,20)"},
    {"runphp", "", "写 yes 时标签内容按 PHP 代码执行，@me 为结果"},
    {"cacheid", "", "缓存的编号，同一编号的结果共用缓存"},
    {"subday", "0", "只取最近几天内发布的文档，0 不限"},
    {"keyword", "", "只取标题或关键词含这些词的文档，多个用逗号分开"},
    {"flag", "", "只取带这些属性的文档（h 头条、c 推荐、f 幻灯、a 特荐、s 滚动、b 加粗、p 图片、j 跳转）"},
    {"noflag", "", "排除带这些属性的文档，写法同 flag"},
    {"limit", "", "起始位置和条数，如 2,5 从第 3 条起取 5 条"},
    {"name", "", "名称（标签.名称 的简写就是这个属性）"},
};

// arclist's own attributes are searched before kShared. row, titlelen and infolen are repeated
// here so that arclist shows concrete defaults instead of the shared empty ones.
constexpr AttrDoc kArclist[] = {
    {"row", "10", "取出的文档条数"},
    {"titlelen", "30", "标题最多显示的字节数，超出截掉"},
    {"infolen", "160", "简介 [field:info/] 最多显示的字节数"},
    {"typeid", "0", "栏目 ID，多个用逗号分开；0 表示当前栏目（首页上为全部栏目）"},
    {"notypeid", "0", "排除的栏目 ID，多个用逗号分开"},
    {"orderby", "default",
     "排序：sortrank/pubdate 发布时间、hot/click 点击、id、near 相邻、lastpost 最后评论、"
     "scores 得分、goodpost 顶、badpost 踩、rand 随机"},
    {"orderway", "desc", "排序方向：desc 或 asc"},
    {"sort", "", "同 orderby（两者都写时以它为准）"},
    {"type", "all", "写 image 只取有缩略图的文档，commend 只取推荐文档"},
    {"flag", "", "只取带这些属性的文档（h 头条、c 推荐、f 幻灯、a 特荐、s 滚动、b 加粗、p 图片、j 跳转）"},
    {"att", "", "同 flag（旧写法）"},
    {"channelid", "0", "内容模型 ID，只取这个模型的文档"},
    {"idlist", "", "只取这些文档 ID，逗号分开"},
    {"pagesize", "0", "配合 tagid 做分页，每页条数"},
    {"tagid", "", "分页的编号，与 {dede:arcpagelist tagid=''} 对应"},
    {"isweight", "N", "写 Y 时按权重排序"},
    {"writer", "", "只取这位作者的文档"},
    {"addfields", "", "要一并取出的附加表字段，逗号分开（需同时写 channelid）"},
    {"partsort", "0", "配合 type=autolist：取第几个子栏目"},
    {"getall", "", "写 1 时取出所有字段"},
};

// These are channel's attributes; the values for its type come from kChannelType in attrValues.
constexpr AttrDoc kChannel[] = {
    {"typeid", "0", "上级栏目 ID；0 表示当前栏目"},
    {"reid", "0", "不起作用：处理时被覆盖"},
    {"type", "son", "top 顶级栏目、son 下级栏目、self 同级栏目"},
    {"row", "100", "取出的栏目个数"},
    {"col", "1", "分几列显示"},
    {"currentstyle", "", "当前栏目用的样式，~typelink~ 和 ~typename~ 会被替换"},
    {"cacheid", "", "缓存的编号"},
};

// Besides numbers, typeid here also takes the word top, which attrValues offers as the only fixed
// value.
constexpr AttrDoc kChannelArtList[] = {
    {"typeid", "0", "栏目 ID，多个用逗号分开；0 表示当前栏目的下级栏目，top 表示顶级栏目"},
    {"notypeid", "0", "排除的栏目 ID"},
    {"row", "20", "取出的栏目个数"},
    {"cacheid", "", "缓存的编号"},
};

// A one-entry array binds to TagDoc::attrs as a span, like any longer list.
constexpr AttrDoc kType[] = {{"typeid", "0", "要显示的栏目 ID；0 表示当前栏目"}};

// The fixed values for type and linktype are kFlinkType and kLinkType below. Both are chosen only
// when the tag is flink.
constexpr AttrDoc kFlink[] = {
    {"type", "textall", "textall 全部文字、text 只取文字链接、image 只取图片链接"},
    {"row", "24", "取出的链接条数"},
    {"titlelen", "24", "网站名称最多显示的字节数"},
    {"linktype", "1", "1 只取首页链接、2 取全部审核过的链接"},
    {"typeid", "0", "友情链接分类 ID，0 不限"},
};

// The query text is free, so loopFields returns nothing for sql: its [field:...] names depend on
// the SELECT.
constexpr AttrDoc kSql[] = {
    {"sql", "", "要执行的 SELECT 语句，#@__ 代表表前缀；字段用 [field:字段名/] 取出"},
    {"appname", "default", "数据库连接的名字（data/common.inc.php 以外另配的库）"},
};

// As with sql, the columns read depend on the table, so loopFields gives no names for loop.
constexpr AttrDoc kLoop[] = {
    {"table", "", "要读的表（含前缀），如 dede_archives"},
    {"tablename", "", "同 table"},
    {"row", "8", "取出的条数"},
    {"sort", "", "按哪个字段排序"},
    {"if", "", "附加的 WHERE 条件"},
    {"ifcase", "", "同 if"},
    {"orderway", "desc", "排序方向：desc 或 asc"},
};

// ismake takes its values from kYesNo, which attrValues offers for that attribute on any tag.
constexpr AttrDoc kInclude[] = {
    {"filename", "", "要包含的文件，先在 templets/ 下找，再在 templets/模板风格/ 下找"},
    {"file", "", "同 filename（两者都写时以它为准）"},
    {"ismake", "no", "写 yes 时被包含文件里的 DedeCMS 标签也被解析"},
};

// These attributes belong to the field tag itself; its page-level names come from pageFields.
constexpr AttrDoc kField[] = {
    {"name", "", "字段名，如 title、body、typename、position"},
    {"display", "", "列表页上写 pagetitle 等时的显示方式"},
    {"noteid", "", "内容页上读取模型附加字段的编号"},
    {"type", "", "内容页上字段的类型"},
};

// The names this attribute accepts are listed by globalNames.
constexpr AttrDoc kGlobal[] = {{"name", "", "系统变量名，如 cfg_webname"}};

// The default names five of the parts; kListItems, offered for listitem, also has info, which the
// default leaves out.
constexpr AttrDoc kPagelist[] = {
    {"listitem", "index,pre,pageno,next,end,option",
     "显示哪些部分：index 首页、pre 上一页、pageno 页码、next "
     "下一页、end 末页、option 下拉跳转、info 共几页几条"},
    {"listsize", "3", "页码前后各显示几个"},
};

// list documents pagesize in place of row. Attributes it does not list, such as typeid, still get
// the shared description.
constexpr AttrDoc kList[] = {
    {"pagesize", "", "每页条数（list 不读 row）"},
    {"titlelen", "", "标题最多显示的字节数"},
    {"infolen", "", "简介最多显示的字节数"},
    {"orderby", "sortrank",
     "排序：sortrank/pubdate 发布时间、senddate 录入时间、click 点击、id、lastpost、"
     "postnum、rand"},
    {"orderway", "desc", "排序方向：desc 或 asc"},
    {"listtype", "all", "image 只取有缩略图的文档，commend 只取推荐文档"},
    {"col", "1", "分几列显示"},
};

// The two accepted words come from kPrenextGet.
constexpr AttrDoc kPrenext[] = {{"get", "", "pre 上一篇、next 下一篇"}};

// typeid 0 here is the one default shared by myad and mytag.
constexpr AttrDoc kMyad[] = {
    {"name", "", "广告的标识，在后台“广告管理”中设定"},
    {"typeid", "0", "广告所属栏目，0 为所有栏目"},
};

constexpr AttrDoc kMytag[] = {
    {"name", "", "自定义标记的名字，在后台“自定义标记”中设定"},
    {"typeid", "0", "标记所属栏目，0 为所有栏目"},
    {"ismake", "no", "写 yes 时标记内容里的 DedeCMS 标签也被解析"},
};

// likearticle's loop fills the same names as arclist (kArchiveFields).
constexpr AttrDoc kLikeArticle[] = {
    {"row", "12", "取出的条数"},
    {"titlelen", "28", "标题最多显示的字节数"},
    {"infolen", "150", "简介最多显示的字节数"},
    {"mytypeid", "0", "只在这个栏目里找相关文档"},
    {"byabs", "0", "写 1 时按简介而不是关键词找"},
    {"orderby", "", "排序字段"},
    {"orderway", "desc", "排序方向"},
};

// Like the others, these defaults are shown text only; nothing here applies them.
constexpr AttrDoc kHotwords[] = {
    {"num", "6", "显示的关键词个数"},
    {"subday", "365", "统计最近几天的搜索"},
    {"maxlength", "16", "关键词最长字节数"},
};

// sort takes its values from kTagSort; attrValues also offers them for orderby on tag.
constexpr AttrDoc kTag[] = {
    {"row", "30", "取出的标签个数"},
    {"sort", "new", "new 最新、rand 随机、week 本周热门、month 本月热门、hot 总热门"},
    {"getall", "0", "内容页上写 1 取全部标签，0 只取本文的标签"},
    {"typeid", "0", "只取这个栏目的标签"},
};

// tagid must match the tagid of an arclist on the same page, as arclist's own entry says.
constexpr AttrDoc kArcpagelist[] = {
    {"tagid", "", "对应 arclist 的 tagid"},
    {"style", "1", "分页样式"},
};

// var is documented here; attrValues has no fixed values for its attributes.
constexpr AttrDoc kVar[] = {
    {"name", "", "模板变量名"},
    {"value", "", "要赋的值"},
};

// foreach's array attribute is free text.
constexpr AttrDoc kForeach[] = {{"array", "", "要逐项输出的数组变量名"}};

// sonchannel's loop fills the category names of kTypeFields.
constexpr AttrDoc kSonchannel[] = {
    {"row", "100", "取出的子栏目个数"},
    {"col", "1", "分几列显示"},
    {"nosonmsg", "", "没有子栏目时显示的文字"},
};

// tagDoc searches this table in order and returns the first match, so each name appears once. Each
// attrs member is a span over one of the arrays above. Those arrays have static storage, so the
// pointers from tagDoc and attrDoc stay valid for the whole run. Entries written with {} have an
// empty span, and attrDoc then answers for them from kShared only.
constexpr TagDoc kTags[] = {
    {"arclist", "文档列表：按条件从文档表取出若干篇文档，内容里用 [field:title/] 等逐条输出。", kEvery,
     kArclist},
    {"channel", "栏目列表：列出顶级、下级或同级栏目，内容里用 [field:typename/]、[field:typelink/] 输出。",
     kEvery, kChannel},
    {"channelartlist",
     "栏目文档嵌套：逐个栏目输出内容，内容本身是一段模板，可以再写 {dede:field} 和 "
     "{dede:arclist}。",
     kEvery, kChannelArtList},
    {"type", "单个栏目：输出指定栏目的信息，内容里用 [field:typename/] 等。", kEvery, kType},
    {"flink", "友情链接列表。", kEvery, kFlink},
    {"sql", "自定义查询：执行一条 SELECT，逐行用 [field:字段名/] 输出。动态页面上 DedeCMS 会检查语句。",
     kEvery, kSql},
    {"loop", "读取任意数据表的若干行，用 [field:字段名/] 输出。", kEvery, kLoop},
    {"include", "把另一个模板文件原样放到这里（ismake='yes' 时也解析其中的标签）。", kEvery, kInclude},
    {"field", "当前页的字段：内容页上是文档的字段，列表页上是栏目的字段，如 {dede:field.title/}。",
     "列表页、内容页、单页", kField},
    {"global", "系统变量：输出后台“系统基本参数”中的值，如 {dede:global.cfg_webname/}。", kEvery, kGlobal},
    {"list", "分页列表：列表页上当前栏目的文档，每页条数由 pagesize 决定。", "列表页（以及搜索页、标签页）",
     kList},
    {"pagelist", "分页链接：列表页的页码导航。", "列表页", kPagelist},
    {"prenext", "上一篇、下一篇的链接。", "内容页", kPrenext},
    {"myad", "后台“广告管理”里的一则广告。", kEvery, kMyad},
    {"mytag", "后台“自定义标记”里的一段内容。", kEvery, kMytag},
    {"likearticle", "相关文档：按关键词找与当前文档相关的文档。", "内容页", kLikeArticle},
    {"hotwords", "热门搜索词。", kEvery, kHotwords},
    {"tag", "TAG 标签列表。", kEvery, kTag},
    {"arcpagelist", "配合 arclist 的 tagid 做无刷新分页。", kEvery, kArcpagelist},
    {"sonchannel", "当前栏目的子栏目列表。", "列表页", kSonchannel},
    {"php", "标签内容作为 PHP 代码执行。多数网站在后台关闭了它。", kEvery, {}},
    {"var", "读写模板变量。", kEvery, kVar},
    {"foreach", "逐项输出一个数组。", kEvery, kForeach},
    {"pagebreak", "内容页的分页链接。", "内容页", {}},
    {"fieldlist", "内容页上逐个输出模型的附加字段。", "内容页", {}},
    {"autochannel", "按顺序取第几个栏目（partsort）输出。", kEvery, {}},
    {"productimagelist", "商品、图集的图片列表。", "内容页", {}},
    {"memberlist", "会员列表。", kEvery, {}},
    {"vote", "投票表单。", kEvery, {}},
    {"infolink", "分类信息的地区与类型链接。", "分类信息的列表页", {}},
};

// These are the values for arclist's orderby and its synonym sort. hot and click, and sortrank and
// pubdate, are listed separately although their meanings overlap, so that either spelling is
// offered.
constexpr ValueChoice kOrderbyArclist[] = {
    {"sortrank", "发布时间（置顶的在前）"},
    {"pubdate", "发布时间"},
    {"hot", "点击数"},
    {"click", "点击数"},
    {"id", "文档 ID"},
    {"near", "与当前文档 ID 相近"},
    {"lastpost", "最后评论"},
    {"scores", "得分"},
    {"goodpost", "顶"},
    {"badpost", "踩"},
    {"rand", "随机"},
};
// This is list's own set, which differs from arclist's: senddate and postnum appear here, while
// near, scores, goodpost and badpost do not.
constexpr ValueChoice kOrderbyList[] = {
    {"sortrank", "发布时间（置顶的在前）"},
    {"pubdate", "发布时间"},
    {"senddate", "录入时间"},
    {"click", "点击数"},
    {"id", "文档 ID"},
    {"lastpost", "最后评论"},
    {"postnum", "评论数"},
    {"rand", "随机"},
};
// attrValues offers these for orderway on any tag, before looking at the tag.
constexpr ValueChoice kOrderway[] = {{"desc", "从大到小"}, {"asc", "从小到大"}};
// These are channel's values for type only; type on arclist and flink gets other lists.
constexpr ValueChoice kChannelType[] = {{"top", "顶级栏目"}, {"son", "下级栏目"}, {"self", "同级栏目"}};
// These single letters are offered for flag, noflag and att on any tag.
constexpr ValueChoice kFlags[] = {{"h", "头条"}, {"c", "推荐"}, {"f", "幻灯"}, {"a", "特荐"},
                                  {"s", "滚动"}, {"b", "加粗"}, {"p", "图片"}, {"j", "跳转"}};
// These are the values for ismake on any tag.
constexpr ValueChoice kYesNo[] = {{"yes", "是"}, {"no", "否"}};
// Only yes is listed, the one value the shared description of runphp gives a meaning to.
constexpr ValueChoice kRunphp[] = {{"yes", "内容按 PHP 代码执行"}};
// This list serves both arclist's type and list's listtype. Neither default ("all") is among these
// values.
constexpr ValueChoice kArclistType[] = {{"image", "只取有缩略图的文档"}, {"commend", "只取推荐文档"}};
// These are flink's type values; textall is also the documented default.
constexpr ValueChoice kFlinkType[] = {
    {"textall", "全部，图片链接也按文字显示"}, {"text", "只取文字链接"}, {"image", "只取图片链接"}};
// The values are the strings "1" and "2", matched as text like every other value.
constexpr ValueChoice kLinkType[] = {{"1", "只取首页链接"}, {"2", "全部审核过的链接"}};
// These are the values for the tag tag's sort, and also for its orderby.
constexpr ValueChoice kTagSort[] = {
    {"new", "最新"}, {"rand", "随机"}, {"week", "本周热门"}, {"month", "本月热门"}, {"hot", "总热门"}};
// These are the only two words prenext's get accepts here.
constexpr ValueChoice kPrenextGet[] = {{"pre", "上一篇"}, {"next", "下一篇"}};
// These are the parts pagelist's listitem may name; several may be written in the one value, as
// its default shows.
constexpr ValueChoice kListItems[] = {{"index", "首页"},     {"pre", "上一页"}, {"pageno", "页码"},
                                      {"next", "下一页"},    {"end", "末页"},   {"option", "下拉跳转"},
                                      {"info", "共几页几条"}};
// top is the only fixed value; numeric category IDs are typed as free text.
constexpr ValueChoice kChannelArtTypeid[] = {{"top", "顶级栏目"}};

// These names are shared by the arclist, list, likearticle and arclistsg loops. Several pairs mean
// the same thing (arcurl and filename, litpic and picname, info and infos), and both spellings are
// offered. global.autoindex is listed with its prefix, as written inside the field.
constexpr FieldName kArchiveFields[] = {
    {"id", "文档 ID"},
    {"title", "标题（已按 titlelen 截短，带颜色和加粗）"},
    {"fulltitle", "完整标题"},
    {"shorttitle", "短标题"},
    {"arcurl", "文档地址"},
    {"filename", "文档地址"},
    {"textlink", "标题链接 <a>"},
    {"typeid", "栏目 ID"},
    {"typename", "栏目名称"},
    {"typeurl", "栏目地址"},
    {"typelink", "栏目链接 <a>"},
    {"litpic", "缩略图地址"},
    {"picname", "缩略图地址"},
    {"image", "缩略图 <img>"},
    {"imglink", "带链接的缩略图"},
    {"info", "简介（已按 infolen 截短）"},
    {"infos", "简介（已按 infolen 截短）"},
    {"description", "完整简介"},
    {"pubdate", "发布时间（时间戳，配合 function=MyDate('Y-m-d',@me)）"},
    {"senddate", "录入时间（时间戳）"},
    {"stime", "发布日期"},
    {"click", "点击数"},
    {"writer", "作者"},
    {"source", "来源"},
    {"keywords", "关键词"},
    {"flag", "属性字母"},
    {"color", "标题颜色"},
    {"channel", "内容模型 ID"},
    {"scores", "得分"},
    {"goodpost", "顶"},
    {"badpost", "踩"},
    {"memberurl", "会员中心地址"},
    {"templeturl", "模板文件夹地址"},
    {"phpurl", "plus 文件夹地址"},
    {"global.autoindex", "本轮的序号，从 1 起"},
};
// These are the names filled by the channel, type, sonchannel and autochannel loops.
constexpr FieldName kTypeFields[] = {
    {"id", "栏目 ID"},           {"typename", "栏目名称"},
    {"typeurl", "栏目地址"},     {"typelink", "栏目链接 <a>"},
    {"typedir", "栏目目录"},     {"description", "栏目描述"},
    {"keywords", "栏目关键词"},  {"sonids", "子栏目 ID"},
    {"rel", "有子栏目时的标记"}, {"global.autoindex", "本轮的序号，从 1 起"},
};
// These are the names filled by flink's loop.
constexpr FieldName kFlinkFields[] = {
    {"link", "网站链接 <a>"}, {"logo", "网站标志图片"}, {"url", "网站地址"}, {"webname", "网站名称"}};
// tag and keyword carry the same text, and both are offered.
constexpr FieldName kTagFields[] = {
    {"tag", "标签文字"}, {"link", "标签地址"}, {"keyword", "标签文字"}, {"highlight", "热门标签的样式"}};
// These are productimagelist's names.
constexpr FieldName kImageFields[] = {{"imgsrc", "图片地址"}, {"text", "图片说明"}};
// These are memberlist's names.
constexpr FieldName kMemberFields[] = {
    {"mid", "会员 ID"}, {"uname", "会员名"}, {"face", "头像"}, {"spaceurl", "空间地址"}};

// pageFields returns this list for the field.NAME form on list and content pages. This list is
// separate from any loop's names.
constexpr FieldName kPageFields[] = {
    {"title", "标题"},
    {"body", "正文"},
    {"typename", "栏目名称"},
    {"position", "当前位置"},
    {"pubdate", "发布时间"},
    {"writer", "作者"},
    {"source", "来源"},
    {"click", "点击数"},
    {"keywords", "关键词"},
    {"description", "简介"},
    {"litpic", "缩略图"},
    {"id", "文档 ID"},
    {"typeid", "栏目 ID"},
    {"typeurl", "栏目地址"},
    {"content", "栏目内容（单页）"},
    {"seotitle", "栏目的 SEO 标题"},
    {"phpurl", "plus 文件夹地址"},
};

// globalNames returns this list. The last entry, autoindex, is a loop counter rather than a cfg_
// setting.
constexpr FieldName kGlobals[] = {
    {"cfg_webname", "网站名称"},
    {"cfg_basehost", "站点根网址"},
    {"cfg_cmspath", "DedeCMS 安装目录"},
    {"cfg_cmsurl", "DedeCMS 安装目录的网址"},
    {"cfg_indexurl", "网站首页地址"},
    {"cfg_indexname", "首页链接的名称"},
    {"cfg_keywords", "网站关键词"},
    {"cfg_description", "网站描述"},
    {"cfg_beian", "备案号"},
    {"cfg_powerby", "网站版权信息"},
    {"cfg_templets_skin", "当前模板风格的网址（放 CSS、图片）"},
    {"cfg_templeturl", "templets 文件夹的网址"},
    {"cfg_templets_dir", "templets 文件夹"},
    {"cfg_df_style", "当前模板风格名"},
    {"cfg_memberurl", "会员中心地址"},
    {"cfg_phpurl", "plus 文件夹地址"},
    {"cfg_plus_dir", "plus 文件夹"},
    {"cfg_dataurl", "data 文件夹的网址"},
    {"cfg_mainsite", "主站网址（多站点时）"},
    {"cfg_soft_lang", "网站编码（gb2312 或 utf-8）"},
    {"cfg_arcdir", "文档 HTML 的默认保存目录"},
    {"cfg_medias_dir", "上传文件的目录"},
    {"cfg_adminemail", "站长邮箱"},
    {"cfg_title_site", "标题是否带网站名"},
    {"cfg_list_symbol", "当前位置的分隔符"},
    {"cfg_rewrite", "是否用伪静态"},
    {"cfg_multi_site", "是否支持多站点"},
    {"cfg_html_editor", "所用的编辑器"},
    {"cfg_version", "DedeCMS 版本"},
    {"autoindex", "循环中本轮的序号"},
};

// templateFunctions returns this list, the functions a function= value may call.
constexpr FieldName kFunctions[] = {
    {"cn_substr", "按字节截取中文字符串：cn_substr(@me,20)"},
    {"cn_substrR", "同 cn_substr，去掉 HTML 后截取"},
    {"Html2Text", "去掉 HTML 标记（5.7 没有 ClearHtml）"},
    {"SpHtml2Text", "去掉 HTML 标记和多余空白"},
    {"Text2Html", "把文字转成 HTML（换行变 <br>）"},
    {"MyDate", "格式化时间戳：MyDate('Y-m-d',@me)"},
    {"GetDateMk", "时间戳显示为日期"},
    {"GetDateTimeMk", "时间戳显示为日期和时间"},
    {"FloorTime", "多久以前"},
    {"GetPinyin", "汉字转拼音"},
    {"GetCurUrl", "当前网址"},
    {"GetOneTypeUrlA", "栏目的地址"},
    {"GetSonIds", "子栏目 ID 列表"},
    {"GetTags", "文档的标签"},
    {"GetTopid", "顶级栏目 ID"},
    {"GetFileUrl", "文档地址"},
    {"RemoveXSS", "去掉可执行的脚本"},
    {"litimgurls", "图集的图片地址"},
    {"date", "PHP：格式化时间 date('Y-m-d',@me)"},
    {"strip_tags", "PHP：去掉 HTML 标记"},
    {"str_replace", "PHP：替换文字"},
    {"substr", "PHP：按字节截取"},
    {"mb_substr", "PHP：按字符截取（需 mbstring 扩展）"},
    {"trim", "PHP：去掉两端空白"},
    {"htmlspecialchars", "PHP：转义 HTML 特殊字符"},
    {"intval", "PHP：转成整数"},
    {"strtoupper", "PHP：转大写"},
    {"strtolower", "PHP：转小写"},
    {"nl2br", "PHP：换行变 <br>"},
    {"urlencode", "PHP：网址编码"},
};

}  // namespace

// aliasOf returns empty when the name is no alias; otherwise the handler's name replaces it before
// the search. The search compares bytes exactly, so it finds a name only when it is spelt as in
// kTags.
const TagDoc* tagDoc(std::string_view name) {
    const std::string_view alias = aliasOf(name);
    if (!alias.empty()) name = alias;
    // This is a linear scan; there are about thirty entries.
    for (const auto& t : kTags)
        if (t.name == name) return &t;
    return nullptr;
}

// The tag's own list wins over kShared. If the tag is not found at all, the shared list is still
// consulted rather than giving up.
const AttrDoc* attrDoc(std::string_view tag, std::string_view attr) {
    if (const TagDoc* t = tagDoc(tag))
        for (const auto& a : t->attrs)
            if (a.name == attr) return &a;
    for (const auto& a : kShared)
        if (a.name == attr) return &a;
    return nullptr;
}

// The first group of checks depends on the attribute alone and applies to every tag, even one
// whose docs do not list that attribute: ("channel", "flag") returns kFlags. The remaining checks
// need both names.
std::span<const ValueChoice> attrValues(std::string_view tag, std::string_view attr) {
    const std::string_view alias = aliasOf(tag);
    if (!alias.empty()) tag = alias;
    if (attr == "orderway") return kOrderway;
    if (attr == "flag" || attr == "noflag" || attr == "att") return kFlags;
    if (attr == "ismake") return kYesNo;
    if (attr == "runphp") return kRunphp;
    // sort and orderby are treated as one attribute. A tag not named here, such as channel, falls
    // through the later checks and ends with an empty span.
    if (attr == "orderby" || attr == "sort") {
        if (tag == "arclist") return kOrderbyArclist;
        if (tag == "list") return kOrderbyList;
        if (tag == "tag") return kTagSort;
    }
    if (attr == "type") {
        if (tag == "channel") return kChannelType;
        if (tag == "arclist") return kArclistType;
        if (tag == "flink") return kFlinkType;
    }
    if (attr == "listtype" && tag == "list") return kArclistType;
    if (attr == "linktype" && tag == "flink") return kLinkType;
    if (attr == "get" && tag == "prenext") return kPrenextGet;
    if (attr == "listitem" && tag == "pagelist") return kListItems;
    if (attr == "typeid" && tag == "channelartlist") return kChannelArtTypeid;
    // An empty span tells the caller the value is free text.
    return {};
}

// Aliases resolve as in tagDoc. sql, loop, channelartlist and any unknown tag give an empty span,
// because their names come from a query or are not fixed.
std::span<const FieldName> loopFields(std::string_view tag) {
    const std::string_view alias = aliasOf(tag);
    if (!alias.empty()) tag = alias;
    // arclistsg has no entry in kTags, yet its loop shares the archive names.
    if (tag == "arclist" || tag == "list" || tag == "likearticle" || tag == "arclistsg")
        return kArchiveFields;
    // autochannel is documented in kTags without attributes, but its loop still fills the category
    // names.
    if (tag == "channel" || tag == "type" || tag == "sonchannel" || tag == "autochannel") return kTypeFields;
    if (tag == "flink") return kFlinkFields;
    if (tag == "tag") return kTagFields;
    if (tag == "productimagelist") return kImageFields;
    if (tag == "memberlist") return kMemberFields;
    return {};
}

// These accessors return spans over static arrays, so callers may keep them for the whole run.
std::span<const FieldName> pageFields() {
    return kPageFields;
}

std::span<const FieldName> globalNames() {
    return kGlobals;
}

std::span<const FieldName> templateFunctions() {
    return kFunctions;
}

}  // namespace tavrin::lsp
