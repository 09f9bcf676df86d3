#pragma once
// A window or page layout as data: one row per control, created in order (a parent before its children).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::ui {

enum class Kind {
    Panel,      // titled group box; radio buttons inside one panel form one group
    Frame,      // plain container without a title
    Label,      // plain text
    Button,     // push button
    Radio,      // radio button
    Check,      // check box
    Edit,       // one-line edit box, free text
    IntEdit,    // one-line edit box that accepts digits only
    OutputBox,  // multi-line edit box, no scroll bars
    ScrollBox,  // multi-line edit box with a vertical scroll bar
    Combo,      // drop-down list
    Stack,      // page host without headers; its pages are Page rows
    Tabs,       // tab control with visible page captions; its pages are Page rows
    Page,       // one page of a Stack or Tabs; `text` is its caption
    Picture,    // picture box
    Link,       // hyperlink label
    Surface,    // drawing surface (text measuring)
};

struct ControlSpec {
    Kind kind;
    std::string name;
    std::string parent;  // empty: the form's root
    int x = 0, y = 0, w = 0, h = 0;
    std::string text;                // caption, title or start text
    std::vector<std::string> items;  // drop-down list items
    bool checked = false;            // start state of a radio button or check box
    bool compact = false;            // smaller caption and indicator spacing, for crowded lines
};

// Font size of compact captions, against the normal 12 px.
inline constexpr int kCompactFontPx = 11;
inline constexpr int kCompactIndicatorWidth = 17;

using Layout = std::vector<ControlSpec>;

// Width in pixels of a caption in the font it will be drawn in. Layouts that size controls to their
// captions take one, so only the caller needs a font.
using TextWidth = std::function<int(std::string_view)>;

}  // namespace tavrin::ui
