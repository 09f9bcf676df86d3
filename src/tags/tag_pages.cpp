/*
 * Builds the controls of each tag page and connects their handlers on any ui::Form, so a window
 * and a model form run the same code. tagPageLayout emits the page's panels, then the builder
 * fields of each panel through LineCursor, then the catalogue radio rows, then the output box.
 * builderControls must run before catalogueControls because it records in LineStarts where a
 * line's catalogue rows begin. wireTagPage binds every catalogue row to emitTag, then the page's
 * builder handlers, which read the fields, call a builder and write the page's output box and the
 * clipboard. The handlers keep references to the form and platform, so both must outlive them.
 */
#include "tags/tag_pages.h"

#include <algorithm>
#include <map>
#include <vector>

#include "tags/builders.h"
#include "tags/catalogue.h"
#include "tags/home_controls.h"

namespace tavrin::tags {

using ui::ControlSpec;
using ui::Kind;
using ui::Layout;

namespace {

// Vertical metrics in pixels: the first line's y, the height of captions and toggles, and the
// height of edits and lists.
constexpr int kLineTop = 16;
constexpr int kRowHeight = 20;
constexpr int kFieldHeight = 22;
constexpr int kIndicatorWidth = 22;  // radio or check indicator and its spacing

// Places controls left to right on one line of a panel, sizing captions by the font.
class LineCursor {
public:
    // The cursor writes into `out` and measures with `fm` by reference, so both must outlive it; y
    // stays fixed and only x advances.
    LineCursor(Layout& out, const ui::TextWidth& fm, std::string parent, int x, int y)
        : m_out(out), m_fm(fm), m_parent(std::move(parent)), m_x(x), m_y(y) {}

    // Captions get 2 px of slack and sit 1 px lower than the fields; e.g. a caption 48 px wide
    // takes 50 px and moves x on by 52.
    LineCursor& label(const std::string& text) {
        const int w = textWidth(text) + 2;
        m_out.push_back({Kind::Label, "", m_parent, m_x, m_y + 1, w, kRowHeight, text});
        m_x += w + 2;
        return *this;
    }
    // Fields and lists are followed by a 6 px gap, captions by only 2 px.
    LineCursor& field(Kind kind, const std::string& name, int w, const std::string& text = {}) {
        m_out.push_back({kind, name, m_parent, m_x, m_y, w, kFieldHeight, text});
        m_x += w + 6;
        return *this;
    }
    LineCursor& combo(const std::string& name, int w, std::vector<std::string> items) {
        m_out.push_back({Kind::Combo, name, m_parent, m_x, m_y, w, kFieldHeight, {}, std::move(items)});
        m_x += w + 6;
        return *this;
    }
    // A radio or check box is as wide as its caption plus the indicator, e.g. 48 + 22 = 70 px, and
    // x then moves on by 76.
    LineCursor& toggle(Kind kind, const std::string& name, const std::string& text, bool checked = false) {
        const int w = textWidth(text) + kIndicatorWidth;
        m_out.push_back({kind, name, m_parent, m_x, m_y + 1, w, kRowHeight, text, {}, checked});
        m_x += w + 6;
        return *this;
    }
    // The x after the last control, which callers store in LineStarts so catalogue rows continue
    // the same line.
    int x() const { return m_x; }

private:
    int textWidth(const std::string& text) const { return m_fm(text); }

    Layout& m_out;
    const ui::TextWidth& m_fm;
    std::string m_parent;
    int m_x, m_y;
};

// Same width rule as LineCursor::toggle, used to measure catalogue radio buttons.
int radioWidth(const ui::TextWidth& fm, std::string_view label) {
    return fm(label) + kIndicatorWidth;
}

// y of line `line` of a panel with `lines` lines, spread over the panel's height.
int lineY(const PanelInfo& p, int line, int lines) {
    // One line is centred: a 60 px panel gives max(16, 20 + 3) = 23. Several lines are spread from
    // kLineTop with a step clamped to 21..32; e.g. height 100 and 3 lines give (100 - 37) / 2 =
    // 31, so the lines sit at y 16, 47 and 78.
    if (lines <= 1) return std::max(kLineTop, (p.height - kRowHeight) / 2 + 3);
    const int step = std::clamp((p.height - kLineTop - kRowHeight - 1) / (lines - 1), 21, 32);
    return kLineTop + line * step;
}

// Builder controls of each panel, line by line. Returns, per (panel, line), where the catalogue
// rows of that line may start.
using LineStarts = std::map<std::pair<std::string, int>, int>;

// Every builder line starts at x = 10 of its panel; only the System page records a line end in
// `starts`, so elsewhere catalogue lines also start at x = 10.
void builderControls(TagPage page, Layout& out, const ui::TextWidth& fm, LineStarts& starts) {
    auto at = [&](const char* panel, int line, int lines) {
        const PanelInfo* p = findPanel(panel);
        return LineCursor(out, fm, panel, 10, lineY(*p, line, lines));
    };
    switch (page) {
        case TagPage::Home: {
            at("no2", 0, 1)
                .label("栏目个数")
                .field(Kind::IntEdit, home::kNavRows, 44)
                .label("栏目ID")
                .field(Kind::IntEdit, home::kNavParentId, 44)
                .label("类型")
                .combo(home::kNavType, 96, {"顶级栏目", "同级栏目", "下级栏目"})
                .label("显示列数")
                .field(Kind::IntEdit, home::kNavColumns, 44)
                .label("Currentstyle")
                .field(Kind::Edit, home::kNavCurrentStyle, 140);
            // Kept beyond the panel's right edge, out of sight.
            out.push_back({Kind::Button, home::kMakeNavigation, "no2", 873, 14, 80, 28, "生成导航"});

            // The article-list panel has three lines; its style radios and ordering boxes come
            // first, and the default style starts checked.
            at("no3", 0, 3)
                .toggle(Kind::Radio, home::kStyleDefault, "默认样式", true)
                .toggle(Kind::Radio, home::kStyleOne, "样式一")
                .toggle(Kind::Radio, home::kStyleTwo, "样式二")
                .toggle(Kind::Radio, home::kStyleThree, "样式三")
                .toggle(Kind::Radio, home::kStyleFour, "样式四")
                .toggle(Kind::Check, home::kAscending, "升序")
                .toggle(Kind::Check, home::kDescending, "降序")
                .toggle(Kind::Check, home::kImagesOnly, "必须含缩略图")
                .toggle(Kind::Check, home::kImageLink, "文档连接带缩略图");
            at("no3", 1, 3)
                .label("调用条数")
                .field(Kind::IntEdit, home::kListRows, 28)
                .label("栏目ID")
                .field(Kind::IntEdit, home::kListTypeId, 28)
                .label("频道")
                .combo(home::kChannel, 56, {"全部", "文章", "图片", "软件", "专题"})
                .label("文章属性")
                .combo(home::kAttribute, 76,
                       {"无属性", "头条[h]", "推荐[c]", "图片[p]", "幻灯[f]", "滚动[s]", "跳转[j]", "图文[a]",
                        "加粗[b]"})
                .label("标题字数")
                .field(Kind::IntEdit, home::kTitleLength, 28)
                .label("摘要字数")
                .field(Kind::IntEdit, home::kSummaryLength, 28)
                .label("显示天数")
                .field(Kind::IntEdit, home::kDays, 28)
                .label("显示列数")
                .field(Kind::IntEdit, home::kListColumns, 28);
            at("no3", 2, 3)
                .label("图片高度")
                .field(Kind::Edit, home::kImageHeight, 40)
                .label("图片宽")
                .field(Kind::Edit, home::kImageWidth, 40)
                .label("排列")
                .combo(home::kOrder, 84, {"发布时间", "点击排列", "最后评论", "文章ID", "随机排列"})
                .label("关键字词")
                .field(Kind::Edit, home::kKeywords, 110)
                .label("时间风格")
                .combo(home::kTimeStyle, 204,
                       {"不显示", "08-08", "12-08-18", "12-08-18 16:18:50", "08-18 17:16:20", "08-20 19:09",
                        "12年08月20日", "2012年07月20日 10点30分54秒", "Mar 28,2012"});
            break;
        }
        case TagPage::System: {
            // Kept as a named cursor so its end x can be read after the chain.
            auto c = at("no28", 0, 1);
            c.label("栏目ID")
                .field(Kind::Edit, "栏目条用id", 56)
                .label("条用条数")
                .field(Kind::Edit, "栏目条用条数", 56)
                .toggle(Kind::Radio, "Channelartlist", "Channelartlist ")
                .toggle(Kind::Radio, "指定栏目名及连接", "指定栏目名及连接");
            starts[{"no28", 0}] = c.x();
            break;
        }
        case TagPage::List: {
            at("no7", 0, 1)
                .label("调用条数")
                .field(Kind::IntEdit, "列表条数", 50)
                .label("标题字数")
                .field(Kind::IntEdit, "列表文章标题字数", 50)
                .label("分多少页")
                .field(Kind::IntEdit, "分页大小", 50);
            at("no8", 0, 1)
                .toggle(Kind::Check, "选首页", "首页")
                .toggle(Kind::Check, "选末页", "末页")
                .toggle(Kind::Check, "选上一页", "上一页")
                .toggle(Kind::Check, "选下一页", "下一页")
                .toggle(Kind::Check, "选页码", "页码")
                .toggle(Kind::Check, "显示有多少条", "条数信息")
                .toggle(Kind::Check, "下拉跳转框", "下拉框")
                .label("页码个数")
                .field(Kind::IntEdit, "设置多少页码", 50);
            break;
        }
        case TagPage::Other: {
            // Items of each drop-down catalogue list, in comboRows order, behind a leading 请选择
            // placeholder at index 0.
            std::map<std::string, std::vector<std::string>> items;
            for (const auto& r : comboRows()) {
                auto& list = items[std::string(r.list)];
                if (list.empty()) list.push_back("请选择");
                list.emplace_back(r.shown);
            }
            // A list without catalogue rows still gets the placeholder, so each of the three
            // combos is built with at least one item.
            for (const char* name : {"常用sql", "调用sql", "一些经验"})
                if (items[name].empty()) items[name].push_back("请选择");
            at("no17", 0, 1)
                .label("常用SQL语句")
                .combo("常用sql", 168, items["常用sql"])
                .label("经典SQL调用")
                .combo("调用sql", 168, items["调用sql"])
                .label("一些经验")
                .combo("一些经验", 196, items["一些经验"]);
            at("no18", 0, 1)
                .label("要更改的内容")
                .field(Kind::Edit, "更改内容", 180)
                .label("新内容")
                .field(Kind::Edit, "新内容", 180)
                .label("新的内容")
                .combo("选择替换类型", 130, {"请选择类型", "更改文章标题", "更改文章正文", "更改文章描述"});
            // The slide-show fields start filled: width 280, height 192, 5 entries.
            at("no16", 0, 1)
                .label("幻灯片宽度")
                .field(Kind::Edit, "幻灯片宽", 64, "280")
                .label("幻灯片高度")
                .field(Kind::Edit, "幻灯片高", 64, "192")
                .label("显示条数")
                .field(Kind::IntEdit, "幻灯片条数", 50, "5");
            break;
        }
        // Pages without a case get no builder controls, only panels, catalogue rows and the output
        // box.
        default:
            break;
    }
}

// Catalogue radio buttons of one panel: lines led by their label, columns aligned across lines.
// Lines 4 and 5 of the head-area panel form its right-hand block, caption above the button.
void catalogueControls(const PanelInfo& panel, Layout& out, const ui::TextWidth& fm,
                       const LineStarts& starts) {
    // Rows grouped by line number; the map keeps lines ascending, and rows keep catalogue order
    // within a line.
    std::map<int, std::vector<const CatalogueRow*>> lines;
    for (const auto& r : catalogueRows())
        if (r.panel == panel.name) lines[r.line].push_back(&r);
    // Panels without catalogue rows get no controls here, and from here on no line's rows are
    // empty.
    if (lines.empty()) return;
    std::map<int, std::string_view> leads;
    for (const auto& l : lineLabels())
        if (l.panel == panel.name) leads[l.line] = l.text;

    const bool sideBlock = panel.name == "no5";
    // Elsewhere the number of distinct lines is what lineY spreads over the panel height.
    const int mainLines = sideBlock ? 4 : static_cast<int>(lines.size());

    // One lead width serves all main lines, so columns start at the same x whether or not a line
    // has a lead label; each column is as wide as its widest button.
    int leadWidth = 0;
    std::vector<int> columns;
    for (const auto& [line, rows] : lines) {
        if (sideBlock && line >= mainLines) continue;
        if (auto it = leads.find(line); it != leads.end())
            leadWidth = std::max(leadWidth, fm(it->second) + 6);
        for (size_t i = 0; i < rows.size(); ++i) {
            if (columns.size() <= i) columns.push_back(0);
            columns[i] = std::max(columns[i], radioWidth(fm, rows[i]->label));
        }
    }
    // Columns that do not fit the panel fall back to each button's own width.
    int total = 10 + leadWidth;
    for (int c : columns) total += c + 2;
    // E.g. lead 50 and three columns of 70: total = 10 + 50 + 3 × 72 = 276, aligned when the panel
    // is at least 280 wide.
    const bool aligned = total <= panel.width - 4;
    // Spare room on the line goes between the columns.
    const int gap = aligned && !sideBlock && !columns.empty()
                        ? 2 + std::min(16, (panel.width - 8 - total) / static_cast<int>(columns.size()))
                        : 2;

    int rightEdge = 0;
    for (const auto& [line, rows] : lines) {
        if (sideBlock && line >= mainLines) continue;
        // Main lines are spread over mainLines only, so the side-block lines do not crowd the
        // grid.
        const int y = lineY(panel, line, mainLines);
        // A line too long for its panel is set in the compact style.
        int natural = 10 + leadWidth;
        for (const auto* r : rows) natural += radioWidth(fm, r->label) + 2;
        // Compact style is only considered when the grid does not fit; a line that fits at natural
        // widths keeps them.
        const bool compact = !aligned && natural > panel.width - 6;
        // Compact widths scale the 12 px caption width to the compact font size and use the
        // compact indicator width.
        auto widthOf = [&](const CatalogueRow* r) {
            return compact ? fm(r->label) * ui::kCompactFontPx / 12 + ui::kCompactIndicatorWidth
                           : radioWidth(fm, r->label);
        };
        int compactGap = 2;
        // The room left on a compact line is shared out after each button and is never negative.
        if (compact) {
            int used = 10 + leadWidth;
            for (const auto* r : rows) used += widthOf(r);
            compactGap = std::max(0, (panel.width - 8 - used) / static_cast<int>(rows.size()));
        }
        int x = 10;
        // A line that shares its panel line with builder controls starts where they ended.
        if (auto it = starts.find({std::string(panel.name), line}); it != starts.end()) x = it->second;
        if (auto it = leads.find(line); it != leads.end())
            out.push_back({Kind::Label, "", std::string(panel.name), x, y + 1, leadWidth, kRowHeight,
                           std::string(it->second)});
        // x advances by the lead width even when this line has no lead, keeping the columns
        // aligned.
        x += leadWidth;
        for (size_t i = 0; i < rows.size(); ++i) {
            const int w = widthOf(rows[i]);
            out.push_back({Kind::Radio,
                           std::string(rows[i]->control),
                           std::string(panel.name),
                           x,
                           y,
                           w,
                           kRowHeight,
                           std::string(rows[i]->label),
                           {},
                           false,
                           compact});
            // Aligned lines step by the column width plus the gap; others by the button's own
            // width plus 2, or plus the compact gap.
            x += aligned ? columns[i] + gap : w + (compact ? compactGap : 2);
        }
        // The widest main line decides where the side block may start.
        rightEdge = std::max(rightEdge, x);
    }
    if (!sideBlock) return;
    int sideWidth = 0;
    for (const auto& [line, rows] : lines)
        if (line >= mainLines)
            for (const auto* r : rows) sideWidth = std::max(sideWidth, radioWidth(fm, r->label));
    // 12 px right of the grid, but pulled left so the widest side button ends 6 px inside the
    // panel.
    const int x = std::min(rightEdge + 12, panel.width - 6 - sideWidth);
    // Each side line takes 48 px: its caption at y, its buttons 20 px lower, then 28 px to the
    // next caption.
    int y = kLineTop;
    for (const auto& [line, rows] : lines) {
        if (line < mainLines) continue;
        if (auto it = leads.find(line); it != leads.end())
            out.push_back(
                {Kind::Label, "", std::string(panel.name), x, y, 200, kRowHeight, std::string(it->second)});
        y += 20;
        for (const auto* r : rows)
            out.push_back({Kind::Radio, std::string(r->control), std::string(panel.name), x, y,
                           radioWidth(fm, r->label), kRowHeight, std::string(r->label)});
        y += 28;
    }
}

// Placement of a page's output box; `scroll` selects a scrolling box instead of a plain one.
struct OutputGeometry {
    int x, y, w, h;
    bool scroll;
};
// Indexed by pageIndex(page); only the last entry is a scroll box.
constexpr OutputGeometry kOutputs[] = {
    {13, 239, 760, 142, false}, {12, 285, 762, 96, false}, {12, 261, 762, 118, false},
    {12, 256, 762, 122, false}, {12, 213, 762, 166, true},
};

// Reads the article-list panel.
ArticleListFields articleListFields(const ui::Form& f) {
    ArticleListFields a;
    // -1 when no style radio is checked; otherwise the index of the first checked one in the order
    // below.
    a.style = -1;
    const char* styles[] = {home::kStyleDefault, home::kStyleOne, home::kStyleTwo, home::kStyleThree,
                            home::kStyleFour};
    for (int i = 0; i < 5; ++i)
        if (f.checked(styles[i])) {
            a.style = i;
            break;
        }
    a.typeId = f.text(home::kListTypeId);
    a.row = f.text(home::kListRows);
    a.col = f.text(home::kListColumns);
    a.titleLen = f.text(home::kTitleLength);
    a.infoLen = f.text(home::kSummaryLength);
    a.imgHeight = f.text(home::kImageHeight);
    a.imgWidth = f.text(home::kImageWidth);
    a.keyword = f.text(home::kKeywords);
    a.subDay = f.text(home::kDays);
    // Lists contribute their selected index, not the shown text.
    a.channel = f.currentIndex(home::kChannel);
    a.flag = f.currentIndex(home::kAttribute);
    a.order = f.currentIndex(home::kOrder);
    a.date = f.currentIndex(home::kTimeStyle);
    a.ascending = f.checked(home::kAscending);
    a.descending = f.checked(home::kDescending);
    a.imagesOnly = f.checked(home::kImagesOnly);
    a.imageLink = f.checked(home::kImageLink);
    return a;
}

void runArticleList(ui::Form& f, ui::Platform& p, bool buttonVariant) {
    // buildArticleList may give nothing, which leaves the output box as it was.
    if (auto text = buildArticleList(articleListFields(f), buttonVariant)) f.setText(home::kOutput, *text);
    // The box is copied even when no style is selected and nothing was written.
    p.setClipboardText(f.text(home::kOutput));
}

void wireHome(ui::Form& f, ui::Platform& p) {
    // Rereads every navigation field on each change and rewrites the output box; it holds the form
    // and platform by reference.
    auto navigation = [&f, &p] {
        NavigationFields n;
        n.row = f.text(home::kNavRows);
        n.reid = f.text(home::kNavParentId);
        n.col = f.text(home::kNavColumns);
        n.currentStyle = f.text(home::kNavCurrentStyle);
        n.type = f.currentIndex(home::kNavType);
        emitTag(f, p, home::kOutput, buildNavigation(n));
    };
    for (const char* name : {home::kNavRows, home::kNavParentId, home::kNavColumns, home::kNavCurrentStyle})
        f.onTextChanged(name, navigation);
    // The selected index is dropped; the handler rereads the list itself.
    f.onItemSelected(home::kNavType, [navigation](int) { navigation(); });
    f.onClicked(home::kMakeNavigation, navigation);

    // The article list is rebuilt live on each field, list and toggle change, without the button
    // variant.
    auto live = [&f, &p] { runArticleList(f, p, false); };
    for (const char* name :
         {home::kListTypeId, home::kTitleLength, home::kListRows, home::kSummaryLength, home::kListColumns,
          home::kDays, home::kImageWidth, home::kImageHeight, home::kKeywords})
        f.onTextChanged(name, live);
    for (const char* name : {home::kAttribute, home::kChannel, home::kOrder, home::kTimeStyle})
        f.onItemSelected(name, [live](int) { live(); });
    for (const char* name : {home::kImageLink, home::kImagesOnly, home::kStyleDefault, home::kStyleOne,
                             home::kStyleTwo, home::kStyleThree, home::kStyleFour})
        f.onClicked(name, live);
    // At most one ordering box is ticked: the one just ticked wins.
    f.onClicked(home::kAscending, [&f, live] {
        // Unticking a box leaves the other one as it is; live runs in both cases.
        if (f.checked(home::kAscending)) f.setChecked(home::kDescending, false);
        live();
    });
    f.onClicked(home::kDescending, [&f, live] {
        if (f.checked(home::kDescending)) f.setChecked(home::kAscending, false);
        live();
    });
    // Only the generate button uses the button variant of the article list.
    f.onClicked(home::kMakeHomeList, [&f, &p] { runArticleList(f, p, true); });
    f.onClicked(home::kClear, [&f] { clearHomePage(f); });
}

void wireSystem(ui::Form& f, ui::Platform& p) {
    f.onClicked("Channelartlist", [&f, &p] {
        // Channelartlist always writes a tag, whatever the two fields hold.
        emitTag(f, p, "系统标签输出", buildChannelArtList(f.text("栏目条用id"), f.text("栏目条用条数")));
    });
    f.onClicked("指定栏目名及连接", [&f, &p] {
        // An empty result means no usable ID: a message is shown, focus goes to the ID field and
        // the box keeps its text.
        if (auto text = buildTypeLink(f.text("栏目条用id"))) {
            emitTag(f, p, "系统标签输出", *text);
        } else {
            p.showMessage("", "请输入要调用的栏目ID");
            f.setFocus("栏目条用id");
        }
    });
}

void wireList(ui::Form& f, ui::Platform& p) {
    // The list builder and the paging builder write the same output box, so the last change
    // decides what it shows.
    auto list = [&f, &p] {
        emitTag(f, p, "列表页标签输出",
                buildList({f.text("列表条数"), f.text("列表文章标题字数"), f.text("分页大小")}));
    };
    for (const char* name : {"列表条数", "列表文章标题字数", "分页大小"}) f.onTextChanged(name, list);
    auto paging = [&f, &p] {
        PagingFields g;
        g.first = f.checked("选首页");
        g.previous = f.checked("选上一页");
        g.next = f.checked("选下一页");
        g.pageNumbers = f.checked("选页码");
        g.last = f.checked("选末页");
        g.info = f.checked("显示有多少条");
        g.jump = f.checked("下拉跳转框");
        g.listSize = f.text("设置多少页码");
        emitTag(f, p, "列表页标签输出", buildPaging(g));
    };
    for (const char* name :
         {"选首页", "选上一页", "选下一页", "选页码", "选末页", "显示有多少条", "下拉跳转框"})
        f.onClicked(name, paging);
    // The page-number count is part of the paging tag, so editing it rebuilds that tag.
    f.onTextChanged("设置多少页码", paging);
}

void wireOther(ui::Form& f, ui::Platform& p) {
    for (const char* list : {"常用sql", "调用sql", "一些经验"}) {
        // The list name is copied into the handler to compare with each row's list.
        f.onItemSelected(list, [&f, &p, name = std::string(list)](int item) {
            // Index 0 is the 请选择 placeholder and emits nothing.
            if (item < 1) return;
            // Every row whose list and item match is emitted; with several, the last one stays in
            // the box and on the clipboard.
            for (const auto& r : comboRows())
                if (r.list == name && r.item == item) emitTag(f, p, "其他标签输出", std::string(r.text));
        });
    }
    auto slides = [&f, &p] {
        emitTag(f, p, "其他标签输出",
                buildSlideShow({f.text("幻灯片宽"), f.text("幻灯片高"), f.text("幻灯片条数")}));
    };
    for (const char* name : {"幻灯片宽", "幻灯片高", "幻灯片条数"}) f.onTextChanged(name, slides);
    auto replace = [&f, &p] {
        const int type = f.currentIndex("选择替换类型");
        // Index 0 is the 请选择类型 placeholder; since both text fields also trigger this, typing
        // before a type is chosen shows the message on each change.
        if (type == 0) {
            f.setFocus("选择替换类型");
            p.showMessage("", "请先选择要替换的类型后再生成!");
            return;
        }
        // An empty result from buildSqlReplace leaves the box unchanged.
        if (auto text = buildSqlReplace(type, f.text("更改内容"), f.text("新内容")))
            emitTag(f, p, "其他标签输出", *text);
    };
    f.onTextChanged("更改内容", replace);
    f.onTextChanged("新内容", replace);
    f.onItemSelected("选择替换类型", [replace](int) { replace(); });
}

}  // namespace

void emitTag(ui::Form& form, ui::Platform& platform, std::string_view box, const std::string& text) {
    // The clipboard gets the text read back from the box, not necessarily `text`, so it matches
    // what the box holds.
    form.setText(box, text);
    platform.setClipboardText(form.text(box));
}

Layout tagPageLayout(TagPage page, const std::string& pageName, const ui::TextWidth& metrics) {
    Layout out;
    LineStarts starts;
    // Panels come first, in panels() order, so each is added before any builder or catalogue
    // control that names it as parent; a panel without a parent hangs from `pageName`.
    for (const auto& p : panels())
        if (p.page == page)
            out.push_back({Kind::Panel, std::string(p.name),
                           p.parent.empty() ? pageName : std::string(p.parent), p.left, p.top, p.width,
                           p.height, std::string(p.title)});
    // Must precede catalogueControls, which reads the `starts` this fills.
    builderControls(page, out, metrics, starts);
    for (const auto& p : panels())
        if (p.page == page) catalogueControls(p, out, metrics, starts);

    const TagPageInfo* info = findPage(page);
    const OutputGeometry& g = kOutputs[pageIndex(page)];
    // The output box hangs from the page itself, not from a panel.
    out.push_back({g.scroll ? Kind::ScrollBox : Kind::OutputBox, std::string(info->outputBox), pageName, g.x,
                   g.y, g.w, g.h});
    if (page == TagPage::Home) {
        // Command buttons kept beyond the page's right edge; reached by their mnemonics.
        out.push_back({Kind::Button, home::kMakeHomeList, pageName, 841, 382, 160, 35, "生 成(&S)"});
        out.push_back({Kind::Button, home::kClear, pageName, 1085, 382, 152, 35, "清 空(&Q)"});
    }
    return out;
}

void wireTagPage(TagPage page, ui::Form& form, ui::Platform& platform) {
    const TagPageInfo* info = findPage(page);
    // Each catalogue row of this page writes its fixed text into the page's output box; the box
    // and the text are captured per handler.
    for (const auto& r : catalogueRows()) {
        if (pageOfPanel(r.panel) != page) continue;
        form.onClicked(r.control, [&form, &platform, box = info->outputBox, text = std::string(r.text)] {
            emitTag(form, platform, box, text);
        });
    }
    // Builder handlers are added after the catalogue rows; pages without a case have only
    // catalogue handlers.
    switch (page) {
        case TagPage::Home:
            wireHome(form, platform);
            break;
        case TagPage::System:
            wireSystem(form, platform);
            break;
        case TagPage::List:
            wireList(form, platform);
            break;
        case TagPage::Other:
            wireOther(form, platform);
            break;
        default:
            break;
    }
}

void clearHomePage(ui::Form& f) {
    // Lists go back to item 0 and every text field is emptied; radios and check boxes are left as
    // they are.
    for (const char* name :
         {home::kNavType, home::kAttribute, home::kChannel, home::kOrder, home::kTimeStyle})
        f.setCurrentIndex(name, 0);
    for (const char* name :
         {home::kNavRows, home::kNavParentId, home::kNavColumns, home::kNavCurrentStyle, home::kListTypeId,
          home::kTitleLength, home::kListRows, home::kSummaryLength, home::kImageHeight, home::kImageWidth,
          home::kListColumns, home::kDays, home::kKeywords})
        f.setText(name, "");
    // Emptying the fields can fire their text-changed handlers, which write the output box, so the
    // box is cleared last.
    f.setText(home::kOutput, "");
}

std::optional<TagPage> tagPageOfControl(std::string_view control) {
    // Builds every page's layout with nominalTextWidth and returns the first page, in kTagPages
    // order, that holds a control of that name.
    for (TagPage page : kTagPages)
        for (const auto& row : tagPageLayout(page, "page", nominalTextWidth))
            if (row.name == control) return page;
    return std::nullopt;
}

int nominalTextWidth(std::string_view text) {
    // About what a 12 px font gives: 12 for a CJK character, 7 for the rest.
    int width = 0;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The UTF-8 lead byte gives the sequence length: below 0x80 one byte, below 0xE0 two,
        // below 0xF0 three, else four. Three- and four-byte characters count 12, others 7; e.g.
        // "栏目ID" is 12 + 12 + 7 + 7 = 38.
        const size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        width += len >= 3 ? 12 : 7;
        i += len;
    }
    return width;
}

}  // namespace tavrin::tags
