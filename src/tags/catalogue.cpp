/*
 * Holds the fixed page and panel tables and answers lookups over them, together with the
 * radio-button rows and line labels that the three part files supply. catalogueRows() and
 * lineLabels() join those parts once, on first call, into function-local statics, so the spans
 * they hand out stay valid for the rest of the run. Every find function is a linear scan that
 * returns a pointer into one of these static tables, or nullptr/nullopt when nothing matches.
 * findRow goes through catalogueRows(), so its first call also triggers the join.
 */
#include "tags/catalogue.h"

#include <array>
#include <vector>

#include "tags/home_controls.h"

namespace tavrin::tags {
namespace {

// Entries follow the TagPage values 0..4. findPageByName matches either the caption or the button
// text, and for each page here the two differ only on the list and content pages. The home page's
// output box name is taken from home::kOutput rather than written out.
constexpr std::array kPages{
    TagPageInfo{TagPage::Home, "首页标签", "首页标签", home::kOutput},
    TagPageInfo{TagPage::System, "系统标签", "系统标签", "系统标签输出"},
    TagPageInfo{TagPage::List, "列表页标签", "列表标签", "列表页标签输出"},
    TagPageInfo{TagPage::Content, "内容页标签", "内容标签", "内容页标签输出"},
    TagPageInfo{TagPage::Other, "其他标签", "其他标签", "其他标签输出"},
};

// Fields are page, name, parent, title, then left, top, width and height. 分组框2 is the only entry
// with a parent (no17), and its empty title means no caption is shown. findPanel returns the first
// entry with a given name, so names must stay unique.
constexpr std::array kPanels{
    PanelInfo{TagPage::Home, "no1", "", "基本标签", 12, 7, 762, 46},
    PanelInfo{TagPage::Home, "no2", "", "导航标签", 12, 61, 762, 53},
    PanelInfo{TagPage::Home, "no3", "", "首页内容调用", 12, 122, 762, 113},
    PanelInfo{TagPage::System, "no5", "", "常用模板Head区域标签", 12, 7, 762, 134},
    PanelInfo{TagPage::System, "no6", "", "系统基本配置标签", 12, 148, 762, 70},
    PanelInfo{TagPage::System, "no28", "", "栏目调用", 12, 226, 762, 56},
    PanelInfo{TagPage::List, "no9", "", "列表页底层模板标签", 12, 7, 762, 67},
    PanelInfo{TagPage::List, "no10", "", "通用标签", 12, 86, 762, 48},
    PanelInfo{TagPage::List, "no7", "", "列表页标签", 12, 146, 762, 50},
    PanelInfo{TagPage::List, "no8", "", "列表页分页标签", 12, 210, 762, 51},
    PanelInfo{TagPage::Content, "no11", "", "文章通用标签", 12, 7, 762, 60},
    PanelInfo{TagPage::Content, "no12", "", "软件页面标签", 12, 77, 762, 60},
    PanelInfo{TagPage::Content, "no13", "", "图片页面标签", 12, 147, 416, 43},
    PanelInfo{TagPage::Content, "no14", "", "商店页面标签", 442, 147, 332, 45},
    PanelInfo{TagPage::Content, "no15", "", "分类信息标签", 12, 204, 762, 48},
    PanelInfo{TagPage::Other, "no17", "", "其他的一些", 12, 8, 762, 49},
    // Snippet group: kept beyond the right edge of its panel, out of sight.
    PanelInfo{TagPage::Other, "分组框2", "no17", "", 819, 4, 640, 84},
    PanelInfo{TagPage::Other, "no18", "", "利用SQL语句删除或修改数据库内容", 12, 79, 762, 49},
    PanelInfo{TagPage::Other, "no16", "", "幻灯片标签", 12, 146, 762, 62},
};

// Copies each part in argument order into one vector. The order of the braced list therefore
// decides the order of the joined catalogue.
template <typename T>
std::vector<T> join(std::initializer_list<std::span<const T>> parts) {
    std::vector<T> all;
    for (auto part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

}  // namespace

std::span<const TagPageInfo> tagPages() {
    return kPages;
}
std::span<const PanelInfo> panels() {
    return kPanels;
}

std::span<const CatalogueRow> catalogueRows() {
    // A static local is initialised once, thread-safely. The home/system, list/content, other
    // order gives the page-then-panel order that the header promises.
    static const auto rows = join({homeSystemRows(), listContentRows(), otherPageRows()});
    return rows;
}

std::span<const LineLabel> lineLabels() {
    // Same one-time join for labels. The list/content part contributes an empty span, so only
    // home/system and other labels appear.
    static const auto labels = join({homeSystemLineLabels(), listContentLineLabels(), otherPageLineLabels()});
    return labels;
}

const TagPageInfo* findPage(TagPage page) {
    for (const auto& p : kPages)
        if (p.page == page) return &p;
    return nullptr;
}

const TagPageInfo* findPageByName(std::string_view name) {
    for (const auto& p : kPages)
        if (p.caption == name || p.button == name) return &p;
    return nullptr;
}

const PanelInfo* findPanel(std::string_view name) {
    for (const auto& p : kPanels)
        if (p.name == name) return &p;
    return nullptr;
}

// This scan covers all three parts. If a control name were repeated, the earlier part would shadow
// the later one.
const CatalogueRow* findRow(std::string_view control) {
    for (const auto& r : catalogueRows())
        if (r.control == control) return &r;
    return nullptr;
}

// Returns the page stored on the panel's own entry. An unknown name gives nullopt instead of a
// default page.
std::optional<TagPage> pageOfPanel(std::string_view panel) {
    const PanelInfo* p = findPanel(panel);
    if (!p) return std::nullopt;
    return p->page;
}

}  // namespace tavrin::tags
