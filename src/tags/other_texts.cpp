// Long texts of the other-tag page: the articles of the 一些经验 list, the snippet texts of the
// hidden group and the statement that resets the column numbering.
// Every source line below is one output line; lines are joined by CR LF and the last line has none.
#include "tags/other_texts.h"

#include <array>
#include <cstddef>

namespace tavrin::tags {
namespace {

// clang-format off
// 一些经验 item 1: 列表页调用TAG标签的两种方法
constexpr std::string_view kTip01 =
    "列表页调用TAG标签的两种方法\r\n"
    "\r\n"
    "DedeCMS 5.7 把文章的TAG保存在 #@__taglist 表中，每篇文章的每个标签一条记录，aid 字段就是文章ID。{dede:tag} 标签只能在内容页（getall='0'）调用当前文章的标签，或者调用全站的标签，放在 {dede:list}、{dede:arclist} 的循环里是取不到每篇文章自己的标签的。下面两种方法都可以在列表中显示每篇文章的TAG。\r\n"
    "\r\n"
    "方法一：使用系统自带的 GetTags 函数（只输出文字）\r\n"
    "\r\n"
    "include/helpers/archive.helper.php 中有一个 GetTags($aid) 函数，系统默认已经载入，它返回用逗号分隔的标签文字。在列表的底层模板中这样写：\r\n"
    "\r\n"
    "{dede:list pagesize='10'}\r\n"
    R"(<li><a href="[field:arcurl/]">[field:title/]</a> 标签：[field:id function='GetTags(@me)'/]</li>)" "\r\n"
    "{/dede:list}\r\n"
    "\r\n"
    "[field:id/] 取得文章ID，function 把它交给 GetTags，输出的结果类似“织梦,模板,教程”。这种写法最简单，但标签没有链接。\r\n"
    "\r\n"
    "方法二：使用 runphp 输出带链接的标签\r\n"
    "\r\n"
    "{dede:arclist row='10' titlelen='40'}\r\n"
    R"(<li><a href="[field:arcurl/]">[field:title/]</a>)" "\r\n"
    R"(<span class="tags">[field:id runphp='yes'])" "\r\n"
    "global $dsql, $cfg_cmsurl;\r\n"
    "$aid = intval(@me);\r\n"
    "@me = '';\r\n"
    R"($dsql->Execute('tagrs', "SELECT tag FROM `#@__taglist` WHERE aid='$aid'");)" "\r\n"
    "while($row = $dsql->GetArray('tagrs'))\r\n"
    "{\r\n"
    R"(    @me .= "<a href='".$cfg_cmsurl."/tags.php?/".urlencode($row['tag'])."/'>".$row['tag']."</a> ";)" "\r\n"
    "}\r\n"
    "[/field:id]</span></li>\r\n"
    "{/dede:arclist}\r\n"
    "\r\n"
    "说明：\r\n"
    "1. 加了 runphp='yes' 以后，[field:id] 和 [/field:id] 之间的内容会作为PHP代码执行。@me 一开始等于文章ID，代码执行完后 @me 的值就是这个位置输出的内容。\r\n"
    "2. 代码是在函数内部执行的，所以要用 global 引入 $dsql 和 $cfg_cmsurl；查询时给结果集起一个单独的名字（这里是 tagrs），不要和列表本身的查询共用默认结果集。\r\n"
    "3. tags.php?/标签名/ 是 5.7 默认的TAG链接格式，如果你的TAG页生成了静态文件，把链接改成实际的地址。\r\n"
    "4. 两种方法都可以用在 {dede:list}、{dede:arclist} 和 {dede:sql}（查询结果里要有文章ID）中。每篇文章会多执行一次查询，列表条数很多时动态页面会稍慢，生成静态页面则没有影响。";

// 一些经验 item 2: 获取内容页上下篇URL地址
constexpr std::string_view kTip02 =
    "获取内容页上下篇URL地址\r\n"
    "\r\n"
    "内容页的 {dede:prenext get='pre'/} 和 {dede:prenext get='next'/} 输出的是完整的“上一篇：<a href='...'>标题</a>”。如果只想要链接地址（比如做成图片按钮或者用键盘左右键翻页），可以给 prenext 增加两个取值。\r\n"
    "\r\n"
    "打开 include/arc.archives.class.php，找到 GetPreNext 函数：\r\n"
    "\r\n"
    R"(1. 在 $this->PreNext['pre'] = "上一篇：<a href='$mlink'>{$preRow['title']}</a> "; 下面加一行：)" "\r\n"
    "$this->PreNext['preurl'] = $mlink;\r\n"
    R"(在 $this->PreNext['pre'] = "上一篇：没有了 "; 下面加一行：)" "\r\n"
    "$this->PreNext['preurl'] = 'javascript:;';\r\n"
    "\r\n"
    "2. 下一篇的两个位置同样处理，分别加入：\r\n"
    "$this->PreNext['nexturl'] = $mlink;\r\n"
    "$this->PreNext['nexturl'] = 'javascript:;';\r\n"
    "\r\n"
    "3. 在函数后半部分 if($gtype=='pre') 这一行的前面加入：\r\n"
    "if($gtype=='preurl') return $this->PreNext['preurl'];\r\n"
    "if($gtype=='nexturl') return $this->PreNext['nexturl'];\r\n"
    "\r\n"
    "模板中这样调用：\r\n"
    R"(<a href="{dede:prenext get='preurl'/}">上一篇</a>)" "\r\n"
    R"(<a href="{dede:prenext get='nexturl'/}">下一篇</a>)" "\r\n"
    "\r\n"
    "改好后重新生成文档HTML即可。升级程序时这个文件可能被覆盖，升级后记得检查。";

// 一些经验 item 3: 首页调用评论以及留言的代码
constexpr std::string_view kTip03 =
    "首页调用评论以及留言的代码\r\n"
    "\r\n"
    "一、用 feedback 标签调用最新评论\r\n"
    "\r\n"
    "{dede:feedback row='10' titlelen='24' infolen='60'}\r\n"
    R"x(<li><a href="/plus/feedback.php?aid=[field:aid/]" target="_blank">[field:username function="(@me=='guest' ? '游客' : @me)"/]：[field:msg/]</a>（[field:title/]）</li>)x" "\r\n"
    "{/dede:feedback}\r\n"
    "\r\n"
    "row 是调用条数（默认12），titlelen 是被评论文章标题的长度（默认24），infolen 是评论内容的长度（默认100）。这个标签只调用已经审核的评论，可用字段有 id、aid、username、title（被评论的文章标题）、msg、dtime 等。\r\n"
    "\r\n"
    "二、用 sql 标签调用评论（条件可以自己定）\r\n"
    "\r\n"
    "{dede:sql sql='SELECT id,aid,username,arctitle,msg,dtime FROM #@__feedback WHERE ischeck=1 ORDER BY id DESC LIMIT 0,10'}\r\n"
    R"x(<li>[field:dtime function="MyDate('m-d',@me)"/] [field:username/] 评论了 <a href="/plus/feedback.php?aid=[field:aid/]">[field:arctitle/]</a>：[field:msg function='cn_substr(Html2Text(@me),60)'/]</li>)x" "\r\n"
    "{/dede:sql}\r\n"
    "\r\n"
    "注意：sql 属性用单引号括起来时，语句中不能再出现单引号；另外 DedeCMS 会拒绝执行在引号外含有双引号、注释符、union 或子查询的语句，所以这里的条件都写成了数字。\r\n"
    "\r\n"
    "三、用 loop 标签调用留言簿（需要安装留言簿模块）\r\n"
    "\r\n"
    "{dede:loop table='#@__guestbook' sort='id' row='10' if='ischeck=1'}\r\n"
    R"(<li><a href="/plus/guestbook.php" target="_blank">[field:uname/]：[field:msg function='cn_substr(Html2Text(@me),50)'/]</a></li>)" "\r\n"
    "{/dede:loop}\r\n"
    "\r\n"
    "loop 标签可以读取任意数据表：table 是表名（#@__ 会自动换成表前缀），sort 是排序字段（默认倒序），row 是条数，if 是查询条件。\r\n"
    "\r\n"
    "以上代码放在首页模板 index.htm 中，更新主页HTML后就能看到效果。";

// 一些经验 item 4: 软件内容页缩略图调用标签
constexpr std::string_view kTip04 =
    "问：软件内容页用 {dede:field name='image'/} 调用缩略图，为什么有的文章什么都不显示？\r\n"
    "答：内容页也有 image 字段（{dede:field name='image'/}），它按文档的缩略图输出一个 img 标签。文档没有缩略图（缩略图为空或为“-”）时，DedeCMS 改用默认图片 /images/defaultpic.gif，所以这时显示的是默认图片，而不是什么都没有；只有缩略图地址中任何位置都不含 jpg、gif、png 这几个字母组合（不分大小写）时，例如 .jpeg、.bmp 图片，它才输出空，页面上就什么都没有。\r\n"
    "另外，arclist 标签的循环内容里写的 [field:image/] 是 arclist 自己输出的缩略图，大小由 arclist 的 imgwidth、imgheight 属性决定，和内容页的这个字段不是一回事。\r\n"
    "想自己控制图片的大小和说明文字，或者缩略图不是这三种格式，就直接用保存缩略图地址的 litpic 字段写 img 标签：\r\n"
    R"(<img src="{dede:field.litpic/}" alt="{dede:field.title/}" width="120" height="90" />)";

// 一些经验 item 5: 首页如何调用留言标题
constexpr std::string_view kTip05 =
    "首页如何调用留言标题\r\n"
    "\r\n"
    "5.7 的留言簿（需要安装留言簿模块）数据保存在 #@__guestbook 表中，标题字段是 title，审核通过的留言 ischeck 为 1。在首页模板中加入：\r\n"
    "\r\n"
    "{dede:sql sql='SELECT id,title,uname,dtime FROM #@__guestbook WHERE ischeck=1 ORDER BY id DESC LIMIT 0,8'}\r\n"
    R"x(<li><a href="/plus/guestbook.php" title="[field:title/]">[field:title function='cn_substr(@me,30)'/]</a> <span>[field:uname/] [field:dtime function="MyDate('m-d',@me)"/]</span></li>)x" "\r\n"
    "{/dede:sql}\r\n"
    "\r\n"
    "LIMIT 0,8 表示调用8条；cn_substr(@me,30) 按字节截取标题（GBK版一个汉字占2字节，UTF-8版占3字节）。修改后更新主页即可。";

// 一些经验 item 6: 列表每行显示不同的css样式
constexpr std::string_view kTip06 =
    "列表每行显示不同的css样式\r\n"
    "\r\n"
    "DedeCMS 自带一个“魔法变量”函数 MagicVar($v1,$v2)，它根据全局变量 autoindex（当前输出的是第几条）的奇偶返回两个参数中的一个：autoindex 为偶数时返回第一个参数，为奇数时返回第二个参数。配合 [field:global name=autoindex/] 就能实现隔行换色：\r\n"
    "\r\n"
    "{dede:arclist row='10' titlelen='40'}\r\n"
    R"x(<li class='[field:global name=autoindex function="MagicVar('even','odd')"/]'><a href="[field:arcurl/]">[field:title/]</a></li>)x" "\r\n"
    "{/dede:arclist}\r\n"
    "\r\n"
    "CSS 中定义两种样式：\r\n"
    ".odd{background:#ffffff;}\r\n"
    ".even{background:#f5f5f5;}\r\n"
    "\r\n"
    "在 arclist、list、sql、loop 标签里 autoindex 从1开始，所以第一行是奇数，得到的是第二个参数 odd；channel 标签里 autoindex 从0开始，顺序正好相反。\r\n"
    "\r\n"
    "也可以直接把颜色写在 style 里：\r\n"
    R"x(<li style="background:[field:global name=autoindex function="MagicVar('#f5f5f5','#ffffff')"/]">)x";

// 一些经验 item 7: 取消摘要字数限制
constexpr std::string_view kTip07 =
    "取消摘要字数限制\r\n"
    "\r\n"
    "DedeCMS 5.7 文章的摘要（description）默认最多只能保存250个字节左右，这个限制来自几个地方，要全部修改才有效：\r\n"
    "\r\n"
    "1. 系统参数：后台“系统 → 系统基本参数 → 其它选项”中的“自动摘要长度（0-250，0表示不启用）”，默认是240。它决定从正文自动提取摘要的长度，发布文章时手工填写的摘要也按它截取（见第2条）。把它改成需要的数值，例如500。\r\n"
    "\r\n"
    "2. 程序截取：后台目录（默认 dede，改过名的按实际目录）下的 article_add.php 和 article_edit.php 在保存时都会截取摘要，但发布和修改的截取长度不同，DedeCMS 5.7 的各个版本都是这样。发布文章的 article_add.php 中是：\r\n"
    "$description = cn_substrR($description,$cfg_auot_description);\r\n"
    "修改文章的 article_edit.php 中是：\r\n"
    "$description = cn_substrR($description,250);\r\n"
    "发布时按上面的参数截取；修改时直接写死了250，这就是修改文章时摘要总被截成250个字节的原因，把250改成需要的长度（例如1000）。如果希望手工填写的摘要完全不受限制，也可以把这两行注释掉（在行首加 //）。图集、软件、商品等其它模型的发布和修改文件中也有类似的语句，按需要修改。\r\n"
    "\r\n"
    "3. 数据库字段：#@__archives 表的 description 字段是 varchar(255)，超出的部分会被数据库截掉。在“系统 → SQL命令行工具”中执行：\r\n"
    "ALTER TABLE `#@__archives` CHANGE `description` `description` TEXT;\r\n"
    "也可以改成 varchar(1000) 之类（MySQL 5.0.3 以上版本的 varchar 才允许超过255）。\r\n"
    "\r\n"
    "4. 模板输出：内容页的 {dede:field.description/} 和列表中的 [field:description/] 输出完整的摘要；arclist 的 [field:info/] 受 infolen 属性限制（默认160），list 的 [field:infos/] 也受 infolen 限制（默认250），需要时把 infolen 调大，例如 infolen='500'。\r\n"
    "\r\n"
    "5. 会员中心投稿的摘要由 member 目录中对应的发布和修改文件处理，如果会员投稿也需要长摘要，同样检查其中对 description 的截取长度。\r\n"
    "\r\n"
    "改完以后，原来已经被截断的摘要不会自动恢复，需要重新编辑保存；模板有改动的记得重新生成HTML。";

// 一些经验 item 8: 让页面显示最后更新的时间
constexpr std::string_view kTip08 =
    R"(页面最后更新时间：{dede:tagname runphp='yes'}@me = date("Y-m-d H:i:s", time());{/dede:tagname})";

// 一些经验 item 9: list模版使用[field:global name=autoindex/]
constexpr std::string_view kTip09 =
    "list模版使用[field:global name=autoindex/]\r\n"
    "\r\n"
    "autoindex 是 DedeCMS 在循环类标签中维护的一个全局变量，表示当前输出的是第几条记录。在底层模板中用 [field:global name=autoindex/]（也可以写成 [field:global.autoindex/]）就能取到它，常用来给列表加序号、给前几名加特殊样式。\r\n"
    "\r\n"
    "1. 起始值：{dede:arclist}、{dede:list}、{dede:sql}、{dede:loop} 在输出每条记录之前先加1，所以第一条是1；{dede:channel} 是输出之后才加1，第一条是0。{dede:list} 分页时，每一页都从1重新计数。\r\n"
    "\r\n"
    "2. 排行榜前三名使用不同的样式：\r\n"
    "{dede:arclist row='10' orderby='click' titlelen='36'}\r\n"
    R"(<li><em class="num[field:global name=autoindex/]">[field:global name=autoindex/]</em><a href="[field:arcurl/]">[field:title/]</a></li>)" "\r\n"
    "{/dede:arclist}\r\n"
    "CSS：\r\n"
    ".num1,.num2,.num3{background:#f60;color:#fff;}\r\n"
    "\r\n"
    "3. 需要从0开始或者做运算时，用 runphp：\r\n"
    "[field:global name=autoindex runphp='yes']@me = @me - 1;[/field:global]\r\n"
    "\r\n"
    "4. 每5条后面插入一条分隔线（写在每条记录的末尾）：\r\n"
    R"([field:global name=autoindex runphp='yes']if(@me%5==0) @me = '<li class="line"></li>'; else @me = '';[/field:global])" "\r\n"
    "\r\n"
    "5. 两种样式交替出现可以用 MagicVar 函数，或者像下面这样用 runphp 判断奇偶：\r\n"
    R"(<li [field:global runphp='yes' name=autoindex]if(@me%2==0) @me = 'class="list2"'; else @me = 'class="list1"';[/field:global]>...</li>)";

// 一些经验 item 10: 如何修改DEDECMS简略标题字数
constexpr std::string_view kTip10 =
    "如何修改DEDECMS简略标题字数\r\n"
    "\r\n"
    "简略标题（shorttitle）默认最多36个字节，汉字按字节计算，实际能保存的汉字比36少得多。修改方法：\r\n"
    "\r\n"
    "1. 打开后台目录（默认 dede）下的 article_add.php 和 article_edit.php，找到：\r\n"
    "$shorttitle = cn_substrR($shorttitle,36);\r\n"
    "把36改成需要的长度，例如60。图集、软件等其它模型的发布和修改文件中也有这一行，需要时一并修改。\r\n"
    "\r\n"
    "2. 在“系统 → SQL命令行工具”中加长数据库字段（原来是 char(36)）：\r\n"
    "ALTER TABLE `#@__archives` CHANGE `shorttitle` `shorttitle` CHAR(60) NOT NULL DEFAULT '';\r\n"
    "\r\n"
    "两处的数值保持一致即可。";

// 一些经验 item 11: 如何实现2个class列表循环
constexpr std::string_view kTip11 =
    R"(<div [field:global runphp='yes' name=autoindex] if (@me%2==0) @me ='class="list2"'; else @me ='class="list1"';[/field:global]>.....</div>)";

// 一些经验 item 12: 文章列表页如何倒序排列
constexpr std::string_view kTip12 =
    "文章列表页如何倒序排列\r\n"
    "\r\n"
    "arclist 标签默认按降序（desc）输出，也就是新文章在前。想让旧文章在前，加上 orderway='asc' 即可：\r\n"
    "\r\n"
    "{dede:arclist typeid='2' row='10' orderby='id' orderway='asc'}\r\n"
    R"(<li><a href="[field:arcurl/]">[field:title/]</a></li>)" "\r\n"
    "{/dede:arclist}\r\n"
    "\r\n"
    "orderway 只能是 desc（降序）或 asc（升序），按哪个字段排由 orderby 决定：id 按文档ID，click 按点击数，不写或写 pubdate、sortrank 都按排序时间。栏目列表页的 {dede:list} 同样支持 orderby 和 orderway。";

// 一些经验 item 13: 导航栏目当前栏目高亮显示
constexpr std::string_view kTip13 =
    "导航栏目当前栏目高亮显示\r\n"
    "\r\n"
    "用 channel 标签输出导航时，可以通过 currentstyle 属性给“当前所在的栏目”单独指定一段HTML，从而实现高亮显示：\r\n"
    "\r\n"
    R"(<ul id="nav">)" "\r\n"
    R"(<li><a href="{dede:global.cfg_cmsurl/}/"{dede:field name='typeid' runphp='yes'}@me = empty(@me) ? " class='hover'" : "";{/dede:field}>首页</a></li>)" "\r\n"
    R"({dede:channel type='top' row='10' currentstyle="<li><a href='~typelink~' class='hover' ~rel~>~typename~</a></li>"})" "\r\n"
    "<li><a href='[field:typelink/]' [field:rel/]>[field:typename/]</a></li>\r\n"
    "{/dede:channel}\r\n"
    "</ul>\r\n"
    "\r\n"
    "CSS 中定义 #nav a.hover{color:#fff;background:#c00;} 即可。\r\n"
    "\r\n"
    "首页链接那一段的作用：首页没有所属栏目，typeid 为0，这时给首页链接加上 class='hover'；在栏目页和内容页 typeid 不为0，输出为空。\r\n"
    "\r\n"
    "currentstyle 中可以使用的替换符：\r\n"
    "~typelink~  栏目的链接地址\r\n"
    "~typename~  栏目名称\r\n"
    "~id~        栏目ID\r\n"
    "~rel~       有下级栏目时输出 rel='dropmenu栏目ID'，用于配合下拉菜单脚本；只有底层模板中出现 [field:rel/] 时系统才会计算它\r\n"
    "\r\n"
    "channel 标签的常用参数：\r\n"
    "typeid        栏目ID，不填时使用当前页面所在的栏目\r\n"
    "type          top 顶级栏目，son 下级栏目（默认），self 同级栏目\r\n"
    "row           调用的栏目数，默认100\r\n"
    "col           分多少列显示，默认1\r\n"
    "currentstyle  当前栏目使用的HTML\r\n"
    "cacheid       使用固定的缓存块\r\n"
    "\r\n"
    "注意事项：\r\n"
    "1. 高亮只在栏目列表页和文档内容页有效，首页没有“当前栏目”，所以首页链接需要像上面那样单独处理。\r\n"
    "2. type='top' 时，如果当前页面是某个子栏目或者子栏目中的文章，高亮的是它所属的顶级栏目。\r\n"
    "3. 如果指定了 typeid，高亮比较的是 typeid 对应的栏目，而不是当前页面所在的栏目。\r\n"
    "4. currentstyle 写在标签的属性区中。DedeCMS 读属性区时先把连续的空格、TAB、换行合并成一个空格，合并后超过1024个字节（UTF-8 网站一个汉字占3个字节），这个标签就完全不会被解析，它的原文会原样出现在页面上，所以 currentstyle 中的HTML要尽量简短。\r\n"
    "5. currentstyle 的值用双引号括起来时，里面的HTML属性要用单引号，反之亦然。\r\n"
    "6. 加了 cacheid 以后所有页面共用同一份缓存，高亮就失效了，所以导航不要使用 cacheid。";

// 一些经验 item 14: 循环调用顶级栏目和当前顶级栏目下的子栏目
constexpr std::string_view kTip14 =
    "循环调用顶级栏目和当前顶级栏目下的子栏目\r\n"
    "\r\n"
    "网站地图、多级导航、页脚分类等地方经常需要“顶级栏目＋它下面的子栏目”这样的结构。用 channelartlist 循环顶级栏目，在里面嵌套 channel 标签调用子栏目即可：\r\n"
    "\r\n"
    "{dede:channelartlist typeid='top' row='10'}\r\n"
    R"(<dl class="box{dede:global.itemindex/}">)" "\r\n"
    R"(<dt><a href="{dede:field name='typeurl'/}">{dede:field name='typename'/}</a></dt>)" "\r\n"
    "<dd>\r\n"
    "{dede:channel type='son' row='20'}\r\n"
    R"(<a href="[field:typelink/]">[field:typename/]</a>)" "\r\n"
    "{/dede:channel}\r\n"
    "</dd>\r\n"
    "</dl>\r\n"
    "{/dede:channelartlist}\r\n"
    "\r\n"
    "原理：channelartlist 每循环一次，都以当前循环到的栏目为环境把底层模板解析一遍，所以里面的 {dede:channel type='son'} 取到的是这个顶级栏目的子栏目，里面放 {dede:arclist} 取到的也是这个栏目的文章。{dede:global.itemindex/} 是当前循环的序号（从1开始），可以用来给每一块设置不同的样式。\r\n"
    "\r\n"
    "channelartlist 的参数：\r\n"
    "typeid   为 top 时调用顶级栏目；不填时，在首页调用顶级栏目，在栏目页、内容页调用当前栏目的下级栏目；为单个ID时调用该栏目的下级栏目；为多个ID（如 typeid='1,3,5'）时调用这几个栏目本身。\r\n"
    "row      调用的栏目数，默认20。\r\n"
    "cacheid  使用固定的缓存块。\r\n"
    "隐藏栏目和外部链接栏目不会被调用。\r\n"
    "\r\n"
    "如果只想在栏目页或内容页的侧边栏显示“当前顶级栏目下的子栏目”，直接用 channel 标签：\r\n"
    "\r\n"
    R"({dede:channel type='son' currentstyle="<li class='on'><a href='~typelink~'>~typename~</a></li>"})" "\r\n"
    R"(<li><a href="[field:typelink/]">[field:typename/]</a></li>)" "\r\n"
    "{/dede:channel}\r\n"
    "\r\n"
    "在顶级栏目页，它列出这个栏目的子栏目；进入一个没有下级的子栏目（或其中的文章）以后，它会自动改为列出同级栏目，也就是同一个顶级栏目下的子栏目，并高亮当前栏目。这适用于两级栏目结构，三级以上的结构需要用 typeid 指定。";

// 一些经验 item 15: 让channelartlist标签支持currentstyle
constexpr std::string_view kTip15 =
    "让channelartlist标签支持currentstyle\r\n"
    "\r\n"
    "channelartlist 标签本身没有 currentstyle 属性，用它做导航时无法高亮当前栏目。修改 include/taglib/channelartlist.lib.php 就可以让它支持：\r\n"
    "\r\n"
    "1. 找到设置默认属性的一行，不同版本写法不同。5.7 SP2 及以前的版本是：\r\n"
    "$attlist = 'typeid|0,row|20,cacheid|';\r\n"
    "改为：\r\n"
    "$attlist = 'typeid|0,row|20,cacheid|,currentstyle|';\r\n"
    "V5.7.8x 以后的版本多了一个 notypeid 属性（排除指定的栏目），这一行是：\r\n"
    "$attlist = 'typeid|0,notypeid|0,row|20,cacheid|';\r\n"
    "改为：\r\n"
    "$attlist = 'typeid|0,notypeid|0,row|20,cacheid|,currentstyle|';\r\n"
    "新版本的代码要用到 notypeid，改的时候一定要保留 notypeid|0，只在最后加上 currentstyle|。\r\n"
    "\r\n"
    "2. 找到：\r\n"
    "$pv->Fields['typeurl'] = GetOneTypeUrlA($typeids[$i]);\r\n"
    "在它下面加入：\r\n"
    "$curid = empty($refObj->TypeLink->TypeInfos['id']) ? 0 : $refObj->TypeLink->TypeInfos['id'];\r\n"
    "$curtop = empty($refObj->TypeLink->TypeInfos['topid']) ? $curid : $refObj->TypeLink->TypeInfos['topid'];\r\n"
    "if($curid > 0 && ($typeids[$i]['id'] == $curid || $typeids[$i]['id'] == $curtop))\r\n"
    "{\r\n"
    "    $pv->Fields['currentstyle'] = $currentstyle;\r\n"
    "}\r\n"
    "else\r\n"
    "{\r\n"
    "    $pv->Fields['currentstyle'] = '';\r\n"
    "}\r\n"
    "\r\n"
    "模板中这样使用：\r\n"
    "{dede:channelartlist typeid='top' currentstyle='hover'}\r\n"
    R"(<li class="{dede:field name='currentstyle'/}"><a href="{dede:field name='typeurl'/}">{dede:field name='typename'/}</a></li>)" "\r\n"
    "{/dede:channelartlist}\r\n"
    "\r\n"
    R"(当前页面所在的栏目，或者当前栏目所属的顶级栏目，会输出 class="hover"，其它栏目输出空的 class。currentstyle 的值可以是任意文字，所以也可以用它输出一段样式或者一个标记。)" "\r\n"
    "\r\n"
    "注意：首页没有当前栏目，不会高亮；不要同时使用 cacheid，否则所有页面共用一份缓存；升级程序后这个文件可能被覆盖，需要重新修改。";

// 一些经验 item 16: 如何调用栏目名称
constexpr std::string_view kTip16 =
    "dede调用栏目名称的代码： {dede:field name='typename'/}";

// 一些经验 item 17: dede 的文章发布时间
constexpr std::string_view kTip17 =
    "dede 的文章发布时间\r\n"
    "\r\n"
    "DedeCMS 的文档有三个时间字段，保存的都是 Unix 时间戳：\r\n"
    "pubdate  发布时间，发布或修改文章时可以手工调整，模板中最常用；\r\n"
    "senddate 录入时间，第一次保存文章时自动记录，后台不能修改；\r\n"
    "sortrank 排序时间，默认等于发布时间，选择“置顶一周”“置顶一个月”等排序时会在发布时间上加上相应的天数，列表默认按它排序。\r\n"
    R"x(调用示例：内容页 {dede:field.pubdate function="MyDate('Y-m-d H:i',@me)"/}，列表中 [field:pubdate function="MyDate('Y-m-d',@me)"/]。)x";

// 一些经验 item 18: 清空所有文章后新建文章ID从1开始
constexpr std::string_view kTip18 =
    "清空所有文章后新建文章ID从1开始\r\n"
    "\r\n"
    "在后台删除全部文章以后，新发布的文章ID仍然接着原来的最大值增长。这是因为 DedeCMS 的文档ID由 #@__arctiny 表的自增字段产生（发布时先在这张表中插入一条记录取得ID，#@__archives 主表的 id 并不是自增字段），所以要让ID从1开始，必须清空 #@__arctiny。\r\n"
    "\r\n"
    "操作前先在“系统 → 数据库备份/还原”中备份数据。然后打开“系统 → SQL命令行工具”，选择“多行命令”，执行下面的语句（每条语句以分号结尾并单独占一行）：\r\n"
    "\r\n"
    "TRUNCATE TABLE `#@__arctiny`;\r\n"
    "TRUNCATE TABLE `#@__archives`;\r\n"
    "TRUNCATE TABLE `#@__addonarticle`;\r\n"
    "TRUNCATE TABLE `#@__addonimages`;\r\n"
    "TRUNCATE TABLE `#@__addonsoft`;\r\n"
    "TRUNCATE TABLE `#@__addonshop`;\r\n"
    "TRUNCATE TABLE `#@__addonspec`;\r\n"
    "TRUNCATE TABLE `#@__addoninfos`;\r\n"
    "TRUNCATE TABLE `#@__taglist`;\r\n"
    "TRUNCATE TABLE `#@__tagindex`;\r\n"
    "TRUNCATE TABLE `#@__feedback`;\r\n"
    "TRUNCATE TABLE `#@__arccache`;\r\n"
    "\r\n"
    "说明：\r\n"
    "1. TRUNCATE 会删除表中的全部数据，并把自增值重置为1。自定义模型的附加表也要一并清空：它的默认名称是表前缀＋addon＋模型的编号（例如 #@__addon17），不是模型的标识；新建模型时这个名称可以修改，以“核心 → 内容模型管理”中该模型的附加表为准。\r\n"
    "2. 如果只想重置编号而不删除数据，可以执行 ALTER TABLE `#@__arctiny` AUTO_INCREMENT=1; 但表中还有数据时，MySQL 会自动把它调整为“当前最大ID＋1”。\r\n"
    "3. 清空后在“生成”中更新主页和栏目HTML，并删除HTML目录（默认 /a/）下旧的文章页面，否则旧页面仍然可以访问，也可能被新文章覆盖。\r\n"
    "4. 上传的图片和附件不会被删除，不需要的话请清理 uploads 目录和 #@__uploads 表。";

// 一些经验 item 19: dede安全设置的一些经验
constexpr std::string_view kTip19 =
    "dede安全设置的一些经验\r\n"
    "\r\n"
    "DedeCMS 用户多，针对它的扫描和攻击也特别多，很多网站被挂马都是因为安装后什么都没改。下面是整理的一些安全设置经验，建站时照着做一遍，可以挡住绝大部分自动化攻击。\r\n"
    "\r\n"
    "一、安装完成后马上要做的事\r\n"
    "1. 删除 install 目录。安装完成后这个目录就没有用了，历史上出现过利用安装程序重装网站的漏洞，不要只依赖 install_lock.txt。\r\n"
    "2. 修改后台目录名。默认后台目录是 dede，直接改成一个不容易猜到的名字即可，改名后用新地址登录，不需要修改其它文件。\r\n"
    "3. 修改管理员帐号。不要使用 admin 这类常见用户名，密码至少10位，包含大小写字母、数字和符号，并且不要和FTP、数据库、邮箱使用同一个密码。\r\n"
    "4. 在“系统 → 系统用户管理”中删除不用的管理员，给编辑人员只分配需要的栏目和权限。\r\n"
    "5. 在“系统 → 验证安全设置”中开启后台登录验证码。\r\n"
    "6. 数据库表前缀不要使用默认的 dede_，这样即使出现注入漏洞，攻击工具也很难直接利用。\r\n"
    "\r\n"
    "二、及时升级和检查\r\n"
    "1. 关注官方发布的安全补丁，补丁出来后尽快更新。\r\n"
    "2. 定期使用后台的“系统 → 文件校验”和“系统 → 病毒扫描”，检查程序文件是否被改动、是否被放了木马。\r\n"
    "3. 经常查看“系统 → 系统日志管理”和服务器的访问日志，发现陌生IP登录后台、大量访问 plus 目录下某个文件等异常情况要及时处理。\r\n"
    "\r\n"
    "三、目录权限\r\n"
    "DedeCMS 运行时需要写入的只有 data、uploads、a（默认的HTML目录）、special（专题目录），以及更新主页时要写入的网站根目录 index.html。\r\n"
    "1. include、plus、member、后台目录等程序目录设为只读，网站运行帐户不要有写权限。例外是在后台安装或卸载模块的时候：模块会写入它的安装包中列出的所有路径。DedeCMS 自带的模块会写入后台目录和它的 templets 目录，以及 include（含 include/taglib、include/helpers）、data（含 data/mail、data/vote）、plus、templets、member、api、images、js 等目录，有的还在网站根目录新建目录（ask、group、book、company、uc_client）；只有留言本和书库模块写入 templets/plus。后台“模块管理”页面列出的是模块用到的、已经存在的目录，它的“可写”一栏总是显示 √（检查的是列表，不是目录本身），不能据此判断。安装前临时打开这个页面列出的目录、后台目录和它的 templets 目录的写权限，模块要在网站根目录新建目录时再打开根目录的写权限；装好或卸载完以后马上改回只读。\r\n"
    "2. data、uploads、a、special、templets 这几个目录禁止执行PHP。\r\n"
    "Apache 可以在这些目录中各放一个 .htaccess 文件：\r\n"
    R"(<FilesMatch "\.(php|php3|php5|phtml)$">)" "\r\n"
    "Order allow,deny\r\n"
    "Deny from all\r\n"
    "</FilesMatch>\r\n"
    "（Apache 2.4 把中间两行换成 Require all denied。）\r\n"
    "Nginx 可以在 server 段中加入下面的规则，注意要放在处理 .php 的 location 前面：\r\n"
    R"(location ~* ^/(data|uploads|a|special|templets)/.*\.(php|php3|php5)$ {)" "\r\n"
    "    deny all;\r\n"
    "}\r\n"
    "IIS 在站点属性中把这些目录的“执行权限”设为“无”。\r\n"
    "3. data 目录中有数据库备份（默认在 data/backupdata，可在“系统基本参数 → 核心设置”中修改备份目录名）和SQL错误日志，这些 .txt、.inc 文件可以被直接下载。备份完成后及时下载到本地并删除服务器上的备份文件，也可以在服务器上禁止下载 data 目录中的 .txt、.inc、.sql 文件。\r\n"
    "4. 关闭服务器的目录浏览功能。\r\n"
    "5. Linux 服务器可以参考下面的设置（假设网站在 /www/site，PHP 以 www 用户运行，请按实际情况修改）：\r\n"
    "chown -R root:root /www/site\r\n"
    R"(find /www/site -type d -exec chmod 755 {} \;)" "\r\n"
    R"(find /www/site -type f -exec chmod 644 {} \;)" "\r\n"
    "chown -R www:www /www/site/data /www/site/uploads /www/site/a /www/site/special\r\n"
    "chown www:www /www/site/index.html\r\n"
    "这样除了需要写入的目录，网站文件对 PHP 都是只读的，木马即使上传成功也改不了程序文件。需要在后台在线修改模板时，再临时给 templets 目录写权限；安装或卸载模块前，用 chown -R www:www 把模块管理页面列出的目录、后台目录和它的 templets 目录临时交给 www（模块要在网站根目录新建目录时，再执行 chown www:www /www/site，不加 -R），完成后用 chown root:root 改回来（目录同样加 -R）。\r\n"
    "\r\n"
    "四、删除用不到的功能\r\n"
    "1. 不使用会员功能时，在“系统 → 系统基本参数 → 会员设置”中关闭会员功能，并删除 member 目录。\r\n"
    "2. plus 目录下很多文件只对应某一个功能，用不到的可以删除（删除前先备份），例如：ad_js.php（广告调用）、mytag_js.php（自定义宏标记的JS调用）、feedback_js.php、bookfeedback.php、bookfeedback_js.php、car.php、carbuyaction.php、posttocar.php（购物车）、flink_add.php（申请友情链接）、erraddsave.php（挑错）、recommend.php（推荐给朋友）、stow.php（收藏）、vote.php（投票）、task.php（计划任务）、download.php（软件下载）、disdls.php（下载次数统计）。其中 ad_js.php、mytag_js.php、recommend.php、download.php 都出现过公开的漏洞。\r\n"
    "3. 还在使用的功能文件不要删除：view.php 和 list.php（动态浏览）、count.php（点击统计）、search.php（站内搜索）、feedback.php 和 feedback_ajax.php（评论）、diy.php（自定义表单）等。删除前最好在本地测试一遍。\r\n"
    "4. 不用的模块（问答、圈子、书库等）在后台的模块管理中卸载（卸载时同样要临时打开模块用到的目录的写权限，见第三节）。\r\n"
    "\r\n"
    "五、模板、上传和交互\r\n"
    "1. {dede:php}...{/dede:php} 标签由系统参数 cfg_disable_tags 关闭（默认值就是 php）：5.7 SP2 和2013年以后更新过的 SP1 都有这个参数，2011年10月15日发布的 5.7 没有。不要为了方便把它去掉。但字段上的 runphp='yes' 仍然会执行PHP代码（V5.7.8x 只拒绝调用了 cfg_disable_funs 中所列函数的 runphp 代码），能修改模板仍然等于能在服务器上执行代码，所以“模板管理”权限只分配给可信任的管理员。\r\n"
    "2. “系统基本参数 → 附件设置”中允许上传的文件类型不要加入 php、asp、aspx、jsp、cer、asa 等脚本扩展名。\r\n"
    "3. 从网上下载的模板和插件，先搜索一下有没有 eval、assert、base64_decode、gzinflate 等可疑代码再使用。\r\n"
    "4. 评论、留言和会员投稿都开启审核和验证码，防止垃圾内容和挂链接。\r\n"
    "\r\n"
    "六、数据库和服务器\r\n"
    "1. 每个网站单独建立数据库用户，只授予这个数据库的权限，不要用 root 连接网站，也不要给 FILE 权限。\r\n"
    "2. PHP 关闭 display_errors，开启 log_errors；在 disable_functions 中禁用 exec、system、passthru、shell_exec、popen、proc_open 等函数（DedeCMS 本身用不到）；用 open_basedir 把PHP限制在网站目录和临时目录中。\r\n"
    "3. 后台目录可以再加一层保护：在服务器上只允许固定IP访问，或者加一道 HTTP 认证。\r\n"
    "4. 网站上不要留 phpinfo 探针、网页版的数据库管理工具、打包下载的整站压缩文件。\r\n"
    "\r\n"
    "七、备份和被入侵后的处理\r\n"
    "1. 定期备份数据库和整个网站目录，备份文件保存在服务器以外的地方。\r\n"
    "2. 发现被挂马后，先按文件修改时间找出被改动和新增的文件，查清是从哪里进来的（日志里对应时间的请求），修补漏洞、修改所有密码，再用干净的备份恢复。只删木马不补漏洞，很快会被再次入侵。";

// 一些经验 item 20: win2003 服务器安全设置教程
constexpr std::string_view kTip20 =
    "win2003 服务器安全设置教程\r\n"
    "\r\n"
    "本文整理了 Windows Server 2003 做网站服务器（IIS＋PHP/ASP＋MySQL）时的常用安全设置，按顺序做下来可以防住绝大多数扫描和入侵。\r\n"
    "\r\n"
    "特别提醒：微软已经在2015年7月14日停止了对 Windows Server 2003 的扩展支持，之后不再发布任何安全补丁。下面的设置只能减少风险，不能弥补系统本身的漏洞，新服务器请尽量使用仍在支持期内的系统，旧服务器也要尽早规划迁移。\r\n"
    "\r\n"
    "所有设置都建议先在测试机上做一遍，改动前备份注册表和重要数据；远程操作防火墙和IPSec时，一定要先确认还能连上远程桌面，或者有机房的控制台可用。\r\n"
    "\r\n"
    "一、系统安装和补丁\r\n"
    "1. 所有分区使用 NTFS 格式，只有 NTFS 才能设置文件权限。已经是 FAT32 的分区可以用命令转换（数据不会丢失）：\r\n"
    "convert D: /fs:ntfs\r\n"
    "2. 系统盘只放操作系统和程序，网站、数据库、日志分别放在其它分区。\r\n"
    "3. 安装 SP2 和之后发布的全部安全补丁，打补丁时服务器不要接入公网，或者先用防火墙挡住所有入站连接。\r\n"
    "4. 只安装需要的组件。在“添加或删除程序 → 添加/删除 Windows 组件 → 应用程序服务器 → Internet 信息服务(IIS)”中，只勾选“公用文件”“Internet 信息服务管理器”和“万维网服务”，不需要时不要安装 FTP、SMTP、NNTP、FrontPage 2002 Server Extensions、Internet 打印等组件。\r\n"
    "5. 服务器上不要安装聊天工具、浏览器插件、下载工具等与服务无关的软件，也不要用服务器上网浏览网页。\r\n"
    "\r\n"
    "二、帐户安全\r\n"
    "1. 重命名 Administrator。打开“开始 → 运行”，输入 secpol.msc 打开本地安全策略，在“本地策略 → 安全选项”中找到“帐户: 重命名系统管理员帐户”，改成一个不容易猜到的名字。然后可以新建一个名为 Administrator 的普通帐户，只加入 Guests 组，设置一个很长的随机密码，作为陷阱帐户。\r\n"
    "2. 内置的管理员帐户不会被帐户锁定策略锁定，所以它的密码一定要足够复杂：至少12位，包含大小写字母、数字和符号，并定期更换。\r\n"
    "3. 确认 Guest 帐户已停用，并在“帐户: 重命名来宾帐户”中改名。删除或停用所有不用的帐户，包括安装软件时自动建立的帐户。\r\n"
    "4. 密码策略（帐户策略 → 密码策略）：\r\n"
    "密码必须符合复杂性要求：已启用\r\n"
    "密码长度最小值：8个字符以上\r\n"
    "密码最长使用期限：90天\r\n"
    "强制密码历史：5个记住的密码\r\n"
    "5. 帐户锁定策略（帐户策略 → 帐户锁定策略）：\r\n"
    "帐户锁定阈值：5次无效登录\r\n"
    "帐户锁定时间：30分钟\r\n"
    "复位帐户锁定计数器：30分钟之后\r\n"
    "6. 管理员日常管理尽量使用单独的帐户，每个网站使用单独的匿名访问帐户（见后面IIS部分），不要多个网站共用一个帐户。\r\n"
    "\r\n"
    "三、本地安全策略\r\n"
    "1. 审核策略（本地策略 → 审核策略），出了问题才有据可查：\r\n"
    "审核策略更改：成功、失败\r\n"
    "审核登录事件：成功、失败\r\n"
    "审核帐户登录事件：成功、失败\r\n"
    "审核帐户管理：成功、失败\r\n"
    "审核对象访问：失败\r\n"
    "审核特权使用：失败\r\n"
    "审核系统事件：成功、失败\r\n"
    "同时在“事件查看器”中把安全日志的最大大小调到 50MB 以上，并选择“按需要改写事件”。\r\n"
    "2. 用户权利指派（本地策略 → 用户权利指派）：\r\n"
    "从远程系统强制关机：只保留 Administrators\r\n"
    "通过终端服务允许登录：只保留 Administrators（需要普通用户远程时加入 Remote Desktop Users）\r\n"
    "拒绝通过终端服务登录：加入 Guests 组和各网站的匿名访问帐户\r\n"
    "3. 安全选项（本地策略 → 安全选项）：\r\n"
    "交互式登录: 不显示上次的用户名：已启用\r\n"
    "网络访问: 不允许 SAM 帐户和共享的匿名枚举：已启用\r\n"
    "网络访问: 不允许 SAM 帐户的匿名枚举：已启用\r\n"
    "网络访问: 可匿名访问的共享：清空\r\n"
    "网络访问: 可匿名访问的命名管道：清空\r\n"
    "网络访问: 可远程访问的注册表路径：清空（会影响远程管理工具，按需要设置）\r\n"
    "网络安全: 不要在下次更改密码时存储 LAN Manager 的哈希值：已启用\r\n"
    R"(网络安全: LAN Manager 身份验证级别：仅发送 NTLMv2 响应\拒绝 LM 和 NTLM)" "\r\n"
    "关机: 清除虚拟内存页面文件：已启用（关机会变慢）\r\n"
    "帐户: 使用空白密码的本地帐户只允许进行控制台登录：已启用\r\n"
    "设置完成后在命令行执行 gpupdate /force 立即生效。\r\n"
    "\r\n"
    "四、关闭不需要的服务\r\n"
    "打开“开始 → 运行”，输入 services.msc，把下面这些服务的启动类型设为“已禁用”并停止（括号中是服务名，可以用 sc 命令操作，例如 sc config RemoteRegistry start= disabled，注意等号后面有一个空格）：\r\n"
    "Computer Browser（Browser）：维护网络上的计算机列表\r\n"
    "Distributed File System（Dfs）：分布式文件系统\r\n"
    "Distributed Link Tracking Client（TrkWks）：跟踪 NTFS 链接文件\r\n"
    "Error Reporting Service（ERSvc）：错误报告\r\n"
    "Help and Support（helpsvc）：帮助和支持\r\n"
    "Indexing Service（cisvc）：索引服务\r\n"
    "Messenger（Messenger）：信使服务\r\n"
    "NetMeeting Remote Desktop Sharing（mnmsrvc）：NetMeeting 远程桌面共享\r\n"
    "Print Spooler（Spooler）：打印服务，不打印就关掉\r\n"
    "Remote Access Auto Connection Manager（RasAuto）：远程访问自动连接\r\n"
    "Remote Desktop Help Session Manager（RDSessMgr）：远程协助\r\n"
    "Remote Registry（RemoteRegistry）：远程修改注册表，一定要关闭\r\n"
    "Secondary Logon（seclogon）：以其他身份运行程序\r\n"
    "Shell Hardware Detection（ShellHWDetection）：自动播放\r\n"
    "TCP/IP NetBIOS Helper（LmHosts）：NetBIOS 名称解析\r\n"
    "Telnet（TlntSvr）：Telnet 服务\r\n"
    "WebClient（WebClient）：WebDAV 客户端\r\n"
    "Wireless Configuration（WZCSVC）：无线网络配置\r\n"
    "以下服务视情况处理：\r\n"
    "Server（lanmanserver）：提供文件共享和默认共享，不需要共享文件时可以禁用，禁用后 IPC$ 和默认共享都不存在了；\r\n"
    "Workstation（lanmanworkstation）：不需要访问其它电脑的共享时可以禁用；\r\n"
    "Task Scheduler（Schedule）：没有计划任务时可以禁用，禁用后 at 命令也不能使用；\r\n"
    "Distributed Transaction Coordinator（MSDTC）：没有程序使用分布式事务时可以禁用。\r\n"
    "下面的服务不要禁用：Windows Firewall/Internet Connection Sharing (ICS)（SharedAccess，Windows 防火墙）、IPSEC Services（PolicyAgent，IPSec 策略依赖它）、Terminal Services（远程桌面）、Automatic Updates、Event Log、IIS Admin Service 和 World Wide Web Publishing Service。\r\n"
    "\r\n"
    "五、网络设置\r\n"
    "1. 在“网络连接 → 本地连接 → 属性”中，只保留“Internet 协议 (TCP/IP)”，取消“Microsoft 网络客户端”和“Microsoft 网络的文件和打印机共享”。\r\n"
    "2. 在“Internet 协议 (TCP/IP) → 属性 → 高级 → WINS”中选择“禁用 TCP/IP 上的 NetBIOS”，这样 137、138、139 端口就关闭了。\r\n"
    "3. 删除默认共享。执行 net share 可以看到 C$、D$、ADMIN$ 等默认共享，用 net share C$ /delete 删除后重启又会出现，要在注册表中永久关闭：\r\n"
    R"(HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\LanmanServer\Parameters)" "\r\n"
    "新建 DWORD 值 AutoShareServer，值为 0，重启后生效。\r\n"
    "4. 限制匿名连接（IPC$）：\r\n"
    R"(HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Lsa)" "\r\n"
    "把 restrictanonymous 的值改为 1（和安全策略中的“不允许 SAM 帐户和共享的匿名枚举”是同一项）。\r\n"
    "5. 加固 TCP/IP 协议栈，减轻 SYN 洪水等拒绝服务攻击。在\r\n"
    R"(HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters)" "\r\n"
    "下新建以下 DWORD 值（十进制）：\r\n"
    "SynAttackProtect = 1（开启 SYN 攻击保护）\r\n"
    "TcpMaxHalfOpen = 500\r\n"
    "TcpMaxHalfOpenRetried = 400\r\n"
    "TcpMaxPortsExhausted = 5\r\n"
    "TcpMaxConnectResponseRetransmissions = 2\r\n"
    "EnableICMPRedirect = 0\r\n"
    "EnableDeadGWDetect = 0\r\n"
    "DisableIPSourceRouting = 2\r\n"
    "KeepAliveTime = 300000\r\n"
    R"(在 HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\NetBT\Parameters 下新建 DWORD 值 NoNameReleaseOnDemand = 1。)" "\r\n"
    "修改后重启服务器生效。\r\n"
    "6. 修改远程桌面端口。默认的3389端口每天都会被大量扫描和暴力破解，建议改成其它端口（例如 52389）。需要修改两处，都是 DWORD 值，用十进制输入：\r\n"
    R"(HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Terminal Server\Wds\rdpwd\Tds\tcp 下的 PortNumber)" "\r\n"
    R"(HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Terminal Server\WinStations\RDP-Tcp 下的 PortNumber)" "\r\n"
    "改之前先在防火墙和IPSec中放行新端口，再重启服务器。之后用 mstsc /v:服务器IP:52389 连接。\r\n"
    "7. 远程桌面的其它设置：在“管理工具 → 终端服务配置 → 连接 → RDP-Tcp → 属性”中，“常规”选项卡的加密级别选“高”，安全层选“SSL (TLS 1.0)”（需要服务器证书，没有证书时选“协商”）；“会话”选项卡中设置“结束已断开的会话”为10分钟左右，避免断开的会话一直占用；只允许需要的帐户远程登录。\r\n"
    "\r\n"
    "六、Windows 防火墙\r\n"
    "SP1 以后的系统自带 Windows 防火墙，只过滤入站连接。在“控制面板 → Windows 防火墙”中启用它，在“例外”中只添加需要对外开放的端口，例如：\r\n"
    "TCP 80：网站\r\n"
    "TCP 443：HTTPS 网站\r\n"
    "TCP 52389：修改后的远程桌面端口\r\n"
    "TCP 21：确实需要 FTP 时才开放\r\n"
    "也可以用命令行设置：\r\n"
    "netsh firewall set opmode mode = ENABLE\r\n"
    "netsh firewall set portopening protocol = TCP port = 80 name = Web mode = ENABLE\r\n"
    "netsh firewall set portopening protocol = TCP port = 52389 name = RDP mode = ENABLE\r\n"
    "数据库端口（MySQL 默认3306，SQL Server 默认1433）不要对外开放。\r\n"
    "\r\n"
    "七、IPSec 端口筛选\r\n"
    "IPSec 可以做更细的控制，比如远程桌面只允许自己的固定IP连接。下面用命令行建立一个“只允许指定端口，其余全部阻止”的策略（也可以在本地安全策略的“IP 安全策略”中用向导图形化建立）：\r\n"
    "netsh ipsec static add policy name=WebServer\r\n"
    "netsh ipsec static add filteraction name=Permit action=permit\r\n"
    "netsh ipsec static add filteraction name=Block action=block\r\n"
    "netsh ipsec static add filterlist name=AllowList\r\n"
    "netsh ipsec static add filterlist name=DenyList\r\n"
    "netsh ipsec static add filter filterlist=AllowList srcaddr=any dstaddr=me protocol=TCP dstport=80 mirrored=yes\r\n"
    "netsh ipsec static add filter filterlist=AllowList srcaddr=any dstaddr=me protocol=TCP dstport=443 mirrored=yes\r\n"
    "netsh ipsec static add filter filterlist=AllowList srcaddr=你的固定IP dstaddr=me protocol=TCP dstport=52389 mirrored=yes\r\n"
    "netsh ipsec static add filter filterlist=DenyList srcaddr=any dstaddr=me protocol=any mirrored=yes\r\n"
    "netsh ipsec static add rule name=AllowRule policy=WebServer filterlist=AllowList filteraction=Permit\r\n"
    "netsh ipsec static add rule name=DenyRule policy=WebServer filterlist=DenyList filteraction=Block\r\n"
    "netsh ipsec static set policy name=WebServer assign=y\r\n"
    "注意：\r\n"
    "1. IPSec 筛选是无状态的，上面的策略会把服务器主动访问外部时的回应数据也挡住，比如 DNS 解析、Windows 更新、采集远程网页。需要时为这些回应单独放行，例如允许来自 UDP 53 端口的数据：\r\n"
    "netsh ipsec static add filter filterlist=AllowList srcaddr=any srcport=53 dstaddr=me protocol=UDP mirrored=yes\r\n"
    "2. 指派策略前一定要确认远程桌面的规则正确。为了防止把自己锁在外面，可以先用计划任务安排几分钟后执行 netsh ipsec static set policy name=WebServer assign=n，确认能连上以后再删除这个任务（计划任务需要 Task Scheduler 服务在运行）。\r\n"
    "3. IPSec 策略依赖 IPSEC Services 服务，这个服务不能禁用。\r\n"
    "\r\n"
    "八、磁盘和文件权限\r\n"
    "NTFS 权限是服务器安全的核心，原则是：网站运行帐户只能读网站自己的目录，只在必须写入的目录中有写权限，其它地方一律不能访问。\r\n"
    "1. 各分区根目录：在“属性 → 安全”中只保留 Administrators 和 SYSTEM 完全控制，删除 Everyone 和 Users。修改系统盘根目录时，只应用于“只有该文件夹”，千万不要勾选“用在此显示的可以应用到子对象的项目替换所有子对象的权限项目”，否则 Windows 目录的权限会被覆盖，系统和 IIS 都会出问题。其它分区可以放心替换到子目录。\r\n"
    R"(2. C:\Documents and Settings 只保留 Administrators 和 SYSTEM（同样只应用于该文件夹，其中 All Users 下的 MachineKeys 等目录 IIS 和 SSL 证书还要用到，不要改子目录）。)" "\r\n"
    R"(3. C:\Program Files 保留 Users 的读取和运行权限（ASP 要用到 Common Files 中的组件），删除 Everyone。)" "\r\n"
    "4. 限制危险的命令行程序，只允许 Administrators 和 SYSTEM 访问：\r\n"
    R"(echo y|cacls %windir%\system32\cmd.exe /g administrators:F system:F)" "\r\n"
    R"(对 net.exe、net1.exe、netstat.exe、cscript.exe、wscript.exe、ftp.exe、tftp.exe、telnet.exe、at.exe、attrib.exe、cacls.exe、reg.exe、sc.exe 做同样的设置。system32\dllcache 目录中也有这些文件的备份，Windows 文件保护会用它们恢复被删除的文件，所以那里的副本也要一并设置。)" "\r\n"
    R"(5. 网站目录（例如 D:\wwwroot\site1）：Administrators 和 SYSTEM 完全控制，该网站的匿名访问帐户只有“读取和运行”“列出文件夹目录”“读取”权限；只在上传目录、缓存目录等必须写入的子目录中给这个帐户“修改”权限（DedeCMS 是 data、uploads、a、special 目录和根目录的 index.html 文件）。在 DedeCMS 后台安装或卸载模块时，模块会写入它的安装包列出的路径：临时给后台“模块管理”页面列出的目录、后台目录和其中的 templets 目录“修改”权限（那个页面的“可写”一栏总是显示 √，不能当真），模块要在网站根目录新建目录（ask、group、book 等）时也给根目录，完成后马上收回。templets 目录平时也不要给写权限：模板中的 runphp='yes' 可以执行PHP代码（{dede:php}...{/dede:php} 标签在 5.7 SP2 和2013年以后更新过的 SP1 中由 cfg_disable_tags 关闭，runphp 不受影响），能改模板就能在服务器上执行代码。)" "\r\n"
    R"(6. PHP 需要写入的临时目录和 session 目录（php.ini 中的 upload_tmp_dir 和 session.save_path）建议单独建在网站以外，例如 D:\phptemp，给网站匿名帐户“修改”权限。)" "\r\n"
    R"(7. 运行 ASP.NET 的网站，需要给应用程序池帐户 C:\WINDOWS\Microsoft.NET\Framework\v2.0.50727\Temporary ASP.NET Files 目录的修改权限。)" "\r\n"
    "\r\n"
    "九、IIS 设置\r\n"
    "1. 每个网站使用单独的匿名帐户：在“计算机管理 → 本地用户和组”中新建用户（例如 web_site1），设置复杂密码，勾选“密码永不过期”，从 Users 组中删除，只加入 Guests 组。然后在网站的“属性 → 目录安全性 → 身份验证和访问控制 → 编辑”中，把匿名访问的用户名改成这个帐户。\r\n"
    "2. 每个网站使用单独的应用程序池。如果给应用程序池设置自定义的标识帐户，这个帐户必须加入 IIS_WPG 组。这样一个网站出了问题，不会影响其它网站。\r\n"
    "3. 在 IIS 管理器的“Web 服务扩展”中只允许用到的扩展，不用的 Active Server Pages、ASP.NET、WebDAV、在服务器端的包含文件、所有未知 CGI 扩展、所有未知 ISAPI 扩展都设为“禁止”，特别是 WebDAV 一定要禁止。\r\n"
    "4. 删除默认网站和 IIS 自带的示例、帮助等虚拟目录，新建的网站都绑定自己的域名（主机头），不绑定域名的空主机头站点只放一个空白页面。\r\n"
    "5. 在网站“属性 → 主目录 → 配置 → 映射”中删除不用的应用程序扩展映射。只用 PHP 的网站可以把 .asp、.asa、.cer、.cdx、.idc、.shtm、.shtml、.stm 等映射全部删除；要用 ASP 的网站也要删除 .asa、.cer、.cdx，这几个扩展名默认也交给 asp.dll 执行，常被用来绕过上传检查。\r\n"
    "6. IIS 6.0 有两个著名的解析漏洞：目录名以 .asp 结尾时，里面的任何文件都会当作 ASP 执行；文件名为 xxx.asp;.jpg 这样的也会当作 ASP 执行。防范方法是：上传目录和所有允许写入的目录，在“属性 → 目录（或主目录）”中把“执行权限”设为“无”，这样即使传上去也无法执行；上传程序要检查文件名，不允许出现分号，也不允许建立名称中带点的目录。\r\n"
    "7. 在“主目录 → 配置 → 选项”中取消“启用父路径”；在“调试”选项卡中选择“向客户端发送下列文本错误消息”，不要把详细的 ASP 错误信息发给访问者。\r\n"
    "8. 自定义 404、500 等错误页面，不要显示服务器的详细错误。\r\n"
    R"(9. 日志：每个网站都启用日志，使用“W3C 扩展日志文件格式”，把日志目录从默认的 C:\WINDOWS\system32\LogFiles 改到其它分区，只允许 Administrators 和 SYSTEM 访问。)" "\r\n"
    "10. IIS 自带的 FTP 服务用明文传输密码，确实需要时才安装，不允许匿名连接，使用“隔离用户”模式，并用 IPSec 只允许固定IP连接。\r\n"
    "\r\n"
    "十、PHP 和 MySQL\r\n"
    "1. php.ini 的常用安全设置：\r\n"
    "expose_php = Off\r\n"
    "display_errors = Off\r\n"
    "log_errors = On\r\n"
    "allow_url_include = Off\r\n"
    "disable_functions = exec,system,passthru,shell_exec,popen,proc_open\r\n"
    "cgi.force_redirect = 0（IIS 下运行 PHP 需要这样设置）\r\n"
    "fastcgi.impersonate = 1（使用 FastCGI 时，让 PHP 以网站匿名帐户的身份运行，前面按网站设置的目录权限才会起作用）\r\n"
    "2. 用 open_basedir 把 PHP 限制在网站目录和临时目录中。PHP 5.3 以后在 CGI/FastCGI 方式下，可以在 php.ini 中用 [PATH=D:/wwwroot/site1] 段为每个网站单独设置。\r\n"
    "3. MySQL 不要以 SYSTEM 身份运行：新建一个普通帐户（例如 mysql），给它 MySQL 数据目录的修改权限和安装目录的读取权限，然后在 MySQL 服务的“属性 → 登录”中改用这个帐户。\r\n"
    "4. MySQL 只供本机网站使用时，在 my.ini 的 [mysqld] 段加入 bind-address = 127.0.0.1，并在防火墙中确认 3306 端口没有对外开放。\r\n"
    "5. 给 root 设置强密码，删除匿名帐户：\r\n"
    "DELETE FROM mysql.user WHERE User='';\r\n"
    "FLUSH PRIVILEGES;\r\n"
    "6. 每个网站单独建立数据库用户，只授予该数据库的权限，不要给 FILE、PROCESS、SUPER 等全局权限：\r\n"
    "GRANT SELECT,INSERT,UPDATE,DELETE,CREATE,DROP,ALTER,INDEX ON site1db.* TO 'site1'@'localhost' IDENTIFIED BY '复杂密码';\r\n"
    "\r\n"
    "十一、危险组件\r\n"
    "ASP 木马常用 WScript.Shell、Shell.Application 等组件执行命令，不用 ASP 的服务器可以注销它们：\r\n"
    R"(regsvr32 /u %windir%\system32\wshom.ocx)" "\r\n"
    "Shell.Application 在 shell32.dll 中，不能直接注销，可以在注册表 HKEY_CLASSES_ROOT 中把 Shell.Application 和 Shell.Application.1 两个项改成别的名字，同时修改对应 CLSID 下 ProgID 的值。Scripting.FileSystemObject（scrrun.dll）很多 ASP 网站要用，不能随意注销，可以用文件权限来限制它能访问的范围。系统更新后要检查这些组件是否被重新注册。\r\n"
    "\r\n"
    "十二、其它设置\r\n"
    "1. 关闭自动播放：运行 gpedit.msc，在“计算机配置 → 管理模板 → 系统”中启用“关闭自动播放”，选择“所有驱动器”。\r\n"
    "2. 在“我的电脑 → 属性 → 高级 → 启动和故障恢复”中，把“写入调试信息”设为“(无)”。\r\n"
    "3. 设置带密码的屏幕保护，离开控制台时锁定计算机。\r\n"
    "4. 安装杀毒软件并及时更新病毒库，定期全盘扫描。\r\n"
    "5. 定期备份：用系统自带的备份工具（ntbackup）或其它方式备份网站、数据库和系统状态，备份文件保存到其它服务器上。\r\n"
    "\r\n"
    "十三、日常检查\r\n"
    R"(1. 检查帐户：net user 看不到名字以 $ 结尾的隐藏帐户，要在“计算机管理 → 本地用户和组”中查看；克隆帐户要在注册表 HKEY_LOCAL_MACHINE\SAM\SAM\Domains\Account\Users\Names 中核对（默认只有 SYSTEM 能查看，需要临时给 Administrators 读取权限，看完后改回）。)" "\r\n"
    "2. 检查连接和进程：netstat -ano 查看监听的端口和连接，对照 tasklist /svc 找出对应的程序，发现陌生端口和进程要查清楚。\r\n"
    R"(3. 检查启动项：HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Run 等启动位置，以及服务列表中陌生的服务。)" "\r\n"
    "4. 检查网站目录：重点查看上传目录中有没有 .asp、.php、.aspx 等脚本文件，以及最近被修改过的程序文件。\r\n"
    "5. 查看安全日志中的登录失败记录，大量失败说明有人在暴力破解，要检查远程桌面和FTP的设置。\r\n"
    "\r\n"
    "服务器安全是一个整体，任何一个环节没做好都可能前功尽弃。以上设置做完之后，还要坚持及时更新网站程序、定期查看日志和备份，发现问题及时处理。";

// Snippet group text 1: site statistics
constexpr std::string_view kGroup1 =
    "·共有文章：** 篇 \r\n"
    R"({dede:sql sql="select count(*) as c from dede_archives where channel=1"}共有文章：[field:c /] 篇{/dede:sql} )" "\r\n"
    "·共有图集：** 个 \r\n"
    R"({dede:sql sql="select count(*) as c from dede_archives where channel=2"}共有图集：[field:c /] 个{/dede:sql} )" "\r\n"
    "·共有软件：** 个 \r\n"
    R"({dede:sql sql="select count(*) as c from dede_archives where channel=3"}共有软件：[field:c /] 个{/dede:sql} )" "\r\n"
    "·共有评论：** 条 \r\n"
    R"({dede:sql sql="select count(*) as c from dede_feedback"}共有评论：[field:c /] 条{/dede:sql} )" "\r\n"
    "·共有会员：** 名 \r\n"
    R"({dede:sql sql="select count(mid) as c from dede_member"}共有会员：[field:c /] 名{/dede:sql} )" "\r\n"
    "·文章阅读：** 人次 \r\n"
    R"({dede:sql sql="select sum(click) as c from dede_archives"}文章阅读：[field:c /] 人次{/dede:sql} )" "\r\n"
    "·今日更新：** 篇 \r\n"
    R"({dede:sql sql="SELECT count( * ) AS c FROM dede_archives WHERE pubdate > UNIX_TIMESTAMP( CURDATE( ) ) "}今日更新：[field:c /] 篇{/dede:sql} )" "\r\n"
    R"(总共留言：{dede:sql sql="select count(*) as c from dede_guestbook"}[field:c /]{/dede:sql}条)";

// Snippet group text 2: recommended members with avatar
constexpr std::string_view kGroup2 =
    R"({dede:sql sql="Select mid,mtype,userid,uname,matt,face From dede_member where matt = 1 and mtype='个人' LIMIT 0 , 10"} )" "\r\n"
    R"(<dl class="tjmember"> )" "\r\n"
    R"(<dt>头像：<img src="[field:face runphp='yes']if(@me=='') @me='https://bbs.dedecms.com/uc_server/images/noavatar_small.gif';[/field:face]" width="48" height="48" alt="[field:uname/]" /></dt> )" "\r\n"
    R"(<dd>用户名：<a href="[field:global name='cfg_cmspath'/]/member/index.php?uid=[field:userid/]" target="_blank">[field:uname/]</a></dd> )" "\r\n"
    "</dl> \r\n"
    "{/dede:sql} \r\n"
    "说明：matt = 1 表示后台设为推荐的会员，mtype='个人' 只取个人会员。会员没有上传头像时 face 字段为空，上面的 runphp 代码会改用默认头像 noavatar_small.gif；\r\n"
    "如果头像显示得比较大，可以把默认头像换成 https://bbs.dedecms.com/uc_server/images/noavatar_middle.gif ，或者换成你自己网站上的图片地址。";

// Snippet group text 3: newest enterprises with their trade
constexpr std::string_view kGroup3 =
    R"({dede:sql sql="Select c.company,d.ename From dede_sys_enum d,dede_member m,dede_member_company c where m.mid=c.mid and m.mtype='企业' and m.matt = 1 and c.vocation = d.evalue and d.egroup='vocation' order by m.mid desc LIMIT 0 , 10"} )" "\r\n"
    "<li>[field:company/] \r\n"
    "<span>[field:ename/]</span></li> \r\n"
    "{/dede:sql} ";

// Snippet group text 4: newest blog entries of a UCenter Home site
constexpr std::string_view kGroup4 =
    R"({dede:sql sql="SELECT subject,viewnum,blogid,uid FROM uchome_blog ORDER BY dateline DESC limit 0,8"} )" "\r\n"
    R"(<li><a href="https://home.dedecms.com/space.php?uid=[field:uid/]&do=blog&id=[field:blogid/]" target="_blank" title="[field:subject/]">[field:subject function='cn_substr(@me,24)'/]</a> )" "\r\n"
    "<span>([field:viewnum/])</span></li> \r\n"
    "{/dede:sql} ";

// Snippet group text 5: newest enterprise products
constexpr std::string_view kGroup5 =
    R"({dede:sql sql="Select a.id as aid,a.litpic,a.title From dede_addonshop s left join dede_archives a on a.id=s.aid where a.arcrank > -1 order by a.id desc LIMIT 0 , 4"} )" "\r\n"
    R"(<li><a href="/plus/view.php?aid=[field:aid/]" target="_blank"><img src="[field:litpic/]" width="120" height="90" alt="[field:title/]" /></a> )" "\r\n"
    R"(<a href="/plus/view.php?aid=[field:aid/]" target="_blank">[field:title/]</a></li> )" "\r\n"
    "{/dede:sql} ";

// Snippet group text 6: recommended enterprises with profile
constexpr std::string_view kGroup6 =
    R"({dede:sql sql="Select m.userid,c.company,c.introduce From #@__member m,#@__member_company c where c.mid=m.mid and m.mtype='企业' and m.matt=1 LIMIT 0 , 5"} )" "\r\n"
    "<dl> \r\n"
    R"(<dt>企业名称：<a href="[field:global name='cfg_cmspath'/]/member/index.php?uid=[field:userid/]" target="_blank">[field:company/]</a></dt> )" "\r\n"
    "<dd>企业简介：[field:introduce function='cn_substr(Html2Text(@me),100)'/]</dd> \r\n"
    "</dl> \r\n"
    "{/dede:sql} ";

// Snippet group text 7: newest documents by members
constexpr std::string_view kGroup7 =
    R"({dede:sql sql="Select a.id,a.title,m.uname,m.userid From #@__archives a,#@__member m where m.mid=a.mid and a.mid > 0 and m.matt <> 10 and a.arcrank > -1 ORDER BY a.`sortrank` DESC LIMIT 0 , 10"} )" "\r\n"
    R"(<li><a href="[field:global name='cfg_cmspath'/]/plus/view.php?aid=[field:id/]" target="_blank">[field:title function='cn_substr(@me,50)'/]</a> )" "\r\n"
    R"(<span><a href="[field:global name='cfg_cmspath'/]/member/index.php?uid=[field:userid/]" target="_blank">[field:uname/]</a></span></li> )" "\r\n"
    "{/dede:sql} ";

// Snippet group text 8: forum posts with picture attachments
constexpr std::string_view kGroup8 =
    R"({dede:sql sql="SELECT a.tid,a.attachment,t.subject FROM cdb_attachments a LEFT JOIN cdb_threads t ON t.tid=a.tid WHERE a.readperm=0 AND t.displayorder>=0 AND a.filetype='image/pjpeg' GROUP BY a.tid LIMIT 0,2"} )" "\r\n"
    R"(<li><a href="/bbs/viewthread.php?tid=[field:tid /]" target="_blank"><img src="/bbs/attachments/[field:attachment /]" width="120" height="90" border="0" /></a></li> )" "\r\n"
    R"x(<li><a href="/bbs/viewthread.php?tid=[field:tid /]" target="_blank">[field:subject function="cn_substr('@me',30)" /]</a></li> )x" "\r\n"
    "{/dede:sql} ";

// Table behind tipText: slot k-1 holds the text for 一些经验 item k, so kTips[0] is kTip01 and
// tipText(20) returns kTip20. The declared size must match the 一些经验 list in comboRows. With fewer
// than 20 initializers, the remaining slots become empty views without any compile error; more
// than 20 fails to compile. Every element views a string literal, so the texts have static storage
// and the views handed out stay valid for the whole run.
constexpr std::array<std::string_view, 20> kTips = {
    kTip01, kTip02, kTip03, kTip04, kTip05, kTip06, kTip07, kTip08, kTip09, kTip10,
    kTip11, kTip12, kTip13, kTip14, kTip15, kTip16, kTip17, kTip18, kTip19, kTip20,
};

// Table behind groupText: slot n-1 holds the snippet for groupText(n), and otherPageRows asks for
// each of 1 to 8 exactly once. As with kTips, a short initializer list would leave empty trailing
// entries rather than fail to compile. A ninth snippet would also need a larger size here and a
// new row in otherPageRows.
constexpr std::array<std::string_view, 8> kGroups = {
    kGroup1, kGroup2, kGroup3, kGroup4, kGroup5, kGroup6, kGroup7, kGroup8,
};
// clang-format on

// Looks up a 1-based entry; anything outside the table is an empty text.
template <std::size_t N>
std::string_view pick(const std::array<std::string_view, N>& table, int index) {
    // Rejects both ends before any indexing. With N = 20, an index of 0, -3 or 21 returns an empty
    // view of size 0. N is cast to int so the test is a signed comparison; converting a negative
    // index to std::size_t instead would wrap it to a huge value that passes an upper-bound check.
    // An out-of-range number yields an empty text instead of an exception, so callers cannot tell
    // a bad number from an empty entry by the result alone.
    if (index < 1 || index > static_cast<int>(N)) return {};
    // Maps the 1-based item number to a 0-based slot: index 1 gives table[0] and index N gives
    // table[N - 1]. The cast to std::size_t happens only after the check above, when index - 1 is
    // known to lie between 0 and N - 1, so it cannot wrap. The view is returned by value and still
    // points into the static text.
    return table[static_cast<std::size_t>(index - 1)];
}

}  // namespace

// Returns the article for 一些经验 item 1 to 20, in the same numbering as the 一些经验 rows of comboRows,
// so row 13 shows kTip13. Any other number gives an empty view. The view points at a string
// literal defined in this file, so it stays valid for the whole program. Each call costs only a
// bounds check and an array lookup, with no allocation or copying of the text.
std::string_view tipText(int item) {
    return pick(kTips, item);
}

// Returns snippet 1 to 8 for the hidden group of otherPageRows, which calls it with each of those
// numbers once while building its table on first use. Other numbers give an empty view. That table
// is static and keeps the returned views for the life of the program, which the static storage of
// the literals allows.
std::string_view groupText(int n) {
    return pick(kGroups, n);
}

// Text of 常用sql item 11 in comboRows: a single ALTER TABLE statement followed by CR LF, with no
// line break inside it. Unlike tipText and groupText it takes no number, so it can never return an
// empty view. Returning a view of a literal gives it static storage like the other texts, so the
// static comboRows table may keep it.
std::string_view sqlResetColumnIds() {
    // Same form as the statements resetting the document tables: no semicolon, one line break.
    return "ALTER TABLE `#@__arctype` AUTO_INCREMENT =1\r\n";
}

}  // namespace tavrin::tags
