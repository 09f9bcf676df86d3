#pragma once
// Fixed catalogue of the tag pages: pages, panels, radio-button rows and drop-down rows.
// Texts are byte-exact UTF-8 copies of what the program emits: CR LF, TABs and trailing spaces kept.

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace tavrin::tags {

// The five tag pages, in the order of their page buttons; the value is the page's index in the
// page host `bg`.
enum class TagPage { Home = 0, System = 1, List = 2, Content = 3, Other = 4 };
inline constexpr std::array kTagPages{TagPage::Home, TagPage::System, TagPage::List, TagPage::Content,
                                      TagPage::Other};
constexpr int pageIndex(TagPage page) {
    return static_cast<int>(page);
}

struct TagPageInfo {
    TagPage page;
    std::string_view caption;    // page caption
    std::string_view button;     // navigation button that selects it
    std::string_view outputBox;  // the page's one output box
};

struct PanelInfo {
    TagPage page;
    std::string_view name;    // control name of the panel (group box)
    std::string_view parent;  // enclosing panel, empty when the panel sits on the page
    std::string_view title;
    int left, top, width, height;
};

// One radio button that emits a constant text. `line` is the 0-based line of the panel it sits on;
// rows of one line are listed left to right.
struct CatalogueRow {
    std::string_view panel;
    int line;
    std::string_view control;
    std::string_view label;
    std::string_view text;
};

// A plain label that leads a line of radio buttons.
struct LineLabel {
    std::string_view panel;
    int line;
    std::string_view text;
};

// One item (1-based; item 0 is the prompt "请选择") of a drop-down catalogue list.
struct ComboRow {
    std::string_view list;
    int item;
    std::string_view shown;
    std::string_view text;
};

std::span<const TagPageInfo> tagPages();
std::span<const PanelInfo> panels();
std::span<const CatalogueRow> catalogueRows();  // every page, in page and panel order
std::span<const LineLabel> lineLabels();
std::span<const ComboRow> comboRows();

const TagPageInfo* findPage(TagPage page);
const TagPageInfo* findPageByName(std::string_view captionOrButton);
const PanelInfo* findPanel(std::string_view name);
const CatalogueRow* findRow(std::string_view control);
// Page that holds a panel (nested panels resolve through their parents); none when unknown.
std::optional<TagPage> pageOfPanel(std::string_view panel);

// The parts of the catalogue, one per source file; catalogueRows() joins them.
std::span<const CatalogueRow> homeSystemRows();   // home and system pages
std::span<const CatalogueRow> listContentRows();  // list and content pages
std::span<const CatalogueRow> otherPageRows();    // the other page (the snippet group)
std::span<const LineLabel> homeSystemLineLabels();
std::span<const LineLabel> listContentLineLabels();
std::span<const LineLabel> otherPageLineLabels();

}  // namespace tavrin::tags
