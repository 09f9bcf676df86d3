// Tag builders. Field texts go in verbatim: the user types template syntax, so nothing is trimmed or
// escaped, except the SQL replace texts, which must stay inside their string literals.
#include "tags/builders.h"

#include <array>
#include <string_view>

namespace tavrin::tags {
namespace {

// `prefix + text + suffix` when the text is not empty, else nothing.
std::string part(std::string_view prefix, const std::string& text, std::string_view suffix = {}) {
    // An empty field drops the whole attribute, prefix and closing quote included. For example,
    // part(" row=", "8") gives " row=8", while part(" row=", "") gives "". A non-empty text goes
    // in as typed, with no trimming.
    if (text.empty()) return {};
    std::string s;
    s.reserve(prefix.size() + text.size() + suffix.size());
    s.append(prefix).append(text).append(suffix);
    return s;
}

// Entry `index` of a drop-down table, or nothing for no selection or an unknown item.
template <std::size_t N>
std::string_view pick(const std::array<std::string_view, N>& table, int index) {
    // Both -1 (no selection) and any index past the end give an empty view, so stale drop-down
    // state writes nothing. The sign test comes before the cast, so a negative int is never
    // converted to a huge size_t.
    if (index < 0 || static_cast<std::size_t>(index) >= table.size()) return {};
    return table[static_cast<std::size_t>(index)];
}

// Drop-down items to attribute parts; an empty entry writes nothing.
// clang-format off
constexpr std::array<std::string_view, 5> kChannelParts = {
    "", " channelid=1", " channelid=2", " channelid=3", ""};
// Index 0 is the "no selection" item and writes nothing; items 1..8 map to one flag letter each.
// kButtonFlagParts differs only in the space before '=', and buildArticleList picks between the
// two tables with buttonVariant.
constexpr std::array<std::string_view, 9> kFlagParts = {
    "", " flag='h'", " flag='c'", " flag='p'", " flag='f'", " flag='s'", " flag='j'", " flag='a'", " flag='b'"};
constexpr std::array<std::string_view, 9> kButtonFlagParts = {
    "", " flag ='h'", " flag ='c'", " flag ='p'", " flag ='f'", " flag ='s'", " flag ='j'", " flag ='a'", " flag ='b'"};
// There is no empty entry here, so item 0 still writes orderby='pubdate'. Only -1 or an
// out-of-range index leaves the order out.
constexpr std::array<std::string_view, 5> kOrderParts = {
    " orderby='pubdate'", " orderby='click'", " orderby='lastpost'", " orderby='id'", " orderby='rand'"};
// clang-format on
constexpr std::array<std::string_view, 9> kDateParts = {
    "",
    "[field:pubdate function=MyDate('m-d',@me)/]",
    "[field:pubdate function=MyDate('y-m-d',@me)/]",
    R"([field:pubdate function='strftime("%y-%m-%d %H:%M:%S",@me)'/])",
    R"([field:pubdate function='strftime("%m-%d %H:%M:%S",@me)'/])",
    R"([field:pubdate function='strftime("%m-%d %H:%M",@me)'/])",
    R"([field:pubdate function='strftime("%y年%m月%d日",@me)'/])",
    R"([field:pubdate function='strftime("%Y年%m月%d日 %H点%M分%S秒",@me)'/])",
    R"([field:pubdate function='strftime("%b %d, %Y",@me)'/])",
};

// Bodies of styles two to four; they carry neither the image nor the date part.
constexpr std::array<std::string_view, 3> kTableBodies = {
    "}\r\n"
    R"(<table cellspacing=2 cellpadding=0 width="98%" border=0>)"
    "\r\n"
    "<tbody>\r\n"
    "<tr>\r\n"
    "<td align=middle>[field:imglink/]</td></tr>\r\n"
    "<tr>\r\n"
    "<td align=middle>[field:textlink/]</td></tr></tbody></table>\r\n"
    "{/dede:arclist}",

    "}\r\n"
    R"(<table cellspacing=2 cellpadding=2 width="100%" border=0>)"
    "\r\n"
    "<tbody>\r\n"
    "<tr>\r\n"
    R"(<td align=middle width="30%" rowspan=2>[field:imglink/]</td>)"
    "\r\n"
    R"(<td width="70%"><a href="[field:filename/]">[field:title/]</a></td></tr>)"
    "\r\n"
    "<tr>\r\n"
    "<td>[field:info/]</td></tr></tbody></table>\r\n"
    "{/dede:arclist}",

    "}\r\n"
    R"(<table cellspacing=2 cellpadding=2 width="100%" border=0>)"
    "\r\n"
    "<tbody>\r\n"
    "<tr>\r\n"
    R"(<td width="70%"><a href="[field:filename/]">[field:title/]</a></td></tr>)"
    "\r\n"
    "<tr>\r\n"
    "<td>[field:info/]</td></tr></tbody></table>\r\n"
    "{/dede:arclist}",
};

// Contents of a MySQL single-quoted string literal: quotes and backslashes doubled, so the statement
// stays valid and replaces exactly the typed text.
std::string sqlStringContent(const std::string& text) {
    // Each quote or backslash is written twice and every other byte once. For example, it's
    // becomes it''s and a\b becomes a\\b. Multibyte UTF-8 passes through unchanged, because
    // neither special byte occurs inside a multibyte sequence.
    std::string s;
    s.reserve(text.size());
    for (char c : text) {
        if (c == '\'' || c == '\\') s += c;
        s += c;
    }
    return s;
}

}  // namespace

// Attributes are appended in a fixed order whatever order the user filled them in, then the body
// chosen by style closes the tag. Style -1 or anything above 4 gives nullopt before any text is
// built.
std::optional<std::string> buildArticleList(const ArticleListFields& f, bool buttonVariant) {
    if (f.style < 0 || f.style > 4) return std::nullopt;

    // Exactly one ticked box chooses the direction; ticking both or neither leaves orderway out.
    // The value keeps its two leading spaces.
    std::string_view orderway;
    if (f.ascending && !f.descending) orderway = "  orderway='asc'";
    if (f.descending && !f.ascending) orderway = "  orderway='desc'";

    std::string s = "{dede:arclist";
    s += part(" typeid=", f.typeId);
    s += pick(kChannelParts, f.channel);
    s += part(" row=", f.row);
    s += part(" col=", f.col);
    s += part(" titlelen=", f.titleLen);
    s += part(" infolen=", f.infoLen);
    s += pick(buttonVariant ? kButtonFlagParts : kFlagParts, f.flag);
    s += pick(kOrderParts, f.order);
    s += orderway;
    // The default style sizes its thumbnail inside the image part instead.
    if (f.style != 0) {
        s += part(" imgheight=", f.imgHeight);
        s += part(" imgwidth=", f.imgWidth);
    }
    // The keyword is quoted, so it may contain spaces or commas, but a single quote inside it
    // would end the value.
    s += part(" keyword='", f.keyword, "'");
    s += part(" subday=", f.subDay);
    if (f.imagesOnly) s += " type='image'";

    // Only styles 0 and 1 use this date part; the table bodies of styles 2..4 ignore it.
    const std::string_view date = pick(kDateParts, f.date);
    switch (f.style) {
        case 0:
            s += "}\r\n\r\n<li><a href=\"[field:arcurl/]\">";
            // The height and width are inserted raw. An empty field therefore writes height=""
            // rather than leaving the attribute out the way part() would.
            if (f.imageLink) {
                s += R"(<img src="[field:picname/]"  alt="[field:title/]" height=")";
                s += f.imgHeight;
                s += R"(" width=")";
                s += f.imgWidth;
                s += R"("/>)";
            }
            s += "[field:title/]</a>";
            s += date;
            s += "</li>\r\n\r\n{/dede:arclist}";
            break;
        case 1:
            s += "}\r\n\r\n[field:typelink/]<a href=\"[field:arcurl/]\">[field:title/]</a>";
            s += date;
            s += "\r\n\r\n{/dede:arclist}";
            break;
        default:
            // Styles 2, 3 and 4 map to kTableBodies[0], [1] and [2]. The range check at the top
            // keeps this index in bounds.
            s += kTableBodies[static_cast<std::size_t>(f.style - 2)];
            break;
    }
    return s;
}

std::string buildNavigation(const NavigationFields& f) {
    constexpr std::array<std::string_view, 3> kTypes = {" type='top'", " type='self'", " type='son'"};
    std::string s = "{dede:channel";
    // The navigation type -1 or an unknown index writes no type attribute.
    s += pick(kTypes, f.type);
    s += part(" reid='", f.reid, "'");
    s += part(" row='", f.row, "'");
    s += part(" col='", f.col, "'");
    // The style text sits inside a double-quoted attribute whose inner quotes are single. A double
    // quote typed by the user would close the attribute early.
    s += part(R"( currentstyle="<li class=')", f.currentStyle,
              R"('><a href='~typelink~'>~typename~</a></li>")");
    s += "}\r\n\r\n<a href='[field:typeurl/]'>[field:typename/]</a> \r\n\r\n{/dede:channel}";
    return s;
}

std::string buildChannelArtList(const std::string& typeId, const std::string& row) {
    // When both fields are empty the result is "{dede:channelartlist  }", with both spaces kept.
    std::string s = "{dede:channelartlist  ";
    s += part("typeid='", typeId, "' ");
    s += part("row='", row, "'");
    s += "}\r\n<li><a href='{dede:field name='typeurl'/}' > {dede:field name='typename'/}</a></li>\r\n"
         "{/dede:channelartlist}";
    return s;
}

std::optional<std::string> buildTypeLink(const std::string& typeId) {
    if (typeId.empty()) return std::nullopt;
    return "{dede:type  typeid='" + typeId + "'}<a href='[field:typeurl/]'>[field:typename/]</a>{/dede:type}";
}

std::string buildList(const ListFields& f) {
    // Empty fields still write the attribute, with an empty value.
    std::string s = "{dede:list";
    // Unlike part(), an empty row still writes row=''. For example, all fields empty gives row=''
    // pagesize='' titlelen=''.
    s += " row='" + f.row + "'";
    s += " pagesize='" + f.pageSize + "'";
    s += " titlelen='" + f.titleLen + "'";
    s += "}\r\n\r\n<a href='[field:arcurl/]'>[field:title/]</a>\r\n\r\n{/dede:list}";
    return s;
}

std::string buildPaging(const PagingFields& f) {
    // Fixed item order, whatever order the boxes were ticked in.
    std::string s = "{dede:pagelist listitem='";
    // Each ticked item adds its name followed by a comma, so a trailing comma is always left. With
    // nothing ticked the result is listitem=''.
    if (f.first) s += "index,";
    if (f.previous) s += "pre,";
    if (f.next) s += "next,";
    if (f.pageNumbers) s += "pageno,";
    if (f.last) s += "end,";
    if (f.info) s += "info,";
    if (f.jump) s += "option,";
    s += "'";
    s += part(" listsize='", f.listSize, "'");
    s += " /}";
    return s;
}

std::string buildSlideShow(const SlideShowFields& f) {
    // An empty field falls back to 280 wide, 192 high and 5 rows. Any other text is inserted
    // unchecked into both the script and the arclist row attribute.
    auto orDefault = [](const std::string& text, std::string_view fallback) {
        return text.empty() ? std::string(fallback) : text;
    };
    std::string s =
        "<script language='javascript'>\r\n"
        "linkarr = new Array();\r\n"
        "picarr = new Array();\r\n"
        "textarr = new Array();\r\n"
        "var swf_width=";
    s += orDefault(f.width, "280");
    s += ";\r\nvar swf_height=";
    s += orDefault(f.height, "192");
    s += ";\r\n"
         R"(var files = "";)"
         "\r\n"
         R"(var links = "";)"
         "\r\n"
         R"(var texts = "";)"
         "\r\n"
         "//这里设置调用标记\r\n"
         "{dede:arclist flag='f' row='";
    s += orDefault(f.row, "5");
    s +=
        "'}\r\n"
        R"(linkarr[[field:global.autoindex/]] = "[field:arcurl/]";)"
        "\r\n"
        R"(picarr[[field:global.autoindex/]]  = "[field:litpic/]";)"
        "\r\n"
        R"(textarr[[field:global.autoindex/]] = "[field:title function='html2text(@me)'/]";)"
        "\r\n"
        "{/dede:arclist}\r\n"
        "for(i=1;i<picarr.length;i++){\r\n"
        R"(  if(files=="") files = picarr[i];)"
        "\r\n"
        R"(  else files += "|"+picarr[i];)"
        "\r\n"
        "}\r\n"
        "for(i=1;i<linkarr.length;i++){\r\n"
        R"(  if(links=="") links = linkarr[i];)"
        "\r\n"
        R"(  else links += "|"+linkarr[i];)"
        "\r\n"
        "}\r\n"
        "for(i=1;i<textarr.length;i++){\r\n"
        R"(  if(texts=="") texts = textarr[i];)"
        "\r\n"
        R"(  else texts += "|"+textarr[i];)"
        "\r\n"
        "}\r\n"
        R"(document.write('<object classid="clsid:d27cdb6e-ae6d-11cf-96b8-444553540000" codebase=")"
        "https://download.macromedia.com/pub/shockwave/cabs/flash/swflash.cab#version=6,0,0,0"
        R"(" width="'+ swf_width +'" height="'+ swf_height +'">');)"
        "\r\n"
        R"(document.write('<param name="movie" value="{dede:global.cfg_templeturl/}/images/bcastr3.swf"><param name="quality" value="high">');)"
        "\r\n"
        R"(document.write('<param name="menu" value="false"><param name=wmode value="opaque">');)"
        "\r\n"
        R"(document.write('<param name="FlashVars" value="bcastr_file='+files+'&bcastr_link='+links+'&bcastr_title='+texts+'">');)"
        "\r\n"
        R"(document.write('<embed src="{dede:global.cfg_templeturl/}/images/bcastr3.swf" wmode="opaque" FlashVars="bcastr_file='+files+'&bcastr_link='+links+'&bcastr_title='+texts+'" menu="false" quality="high" width="'+ swf_width +'" height="'+ swf_height +'" type="application/x-shockwave-flash" pluginspage=")"
        "https://www.macromedia.com/go/getflashplayer"
        R"(" />'); document.write('</object>'); )"
        "\r\n"
        "</script>";
    return s;
}

std::optional<std::string> buildSqlReplace(int type, const std::string& find,
                                           const std::string& replacement) {
    // The type selects which table column is rewritten: 1 is titles, 2 is article bodies, 3 is
    // descriptions. Entry 0 is empty because type 0 is rejected below.
    constexpr std::array<std::string_view, 4> kHeads = {
        "", "update #@__archives set title=replace(title,'",
        "update #@__addonarticle set body=replace(body,'",
        "update #@__archives set description=replace(description,'"};
    if (type < 1 || type > 3) return std::nullopt;
    std::string s(kHeads[static_cast<std::size_t>(type)]);
    // Both texts are escaped, so a quote in either one stays inside its literal. The statement
    // ends at ')' with no semicolon.
    s += sqlStringContent(find);
    s += "','";
    s += sqlStringContent(replacement);
    s += "')";
    return s;
}

}  // namespace tavrin::tags
