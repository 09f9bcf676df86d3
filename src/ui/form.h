#pragma once
// Controls of a window or page, read and written by name. Two forms implement it: the widget form
// (real Qt widgets) and the model form (plain data, for the command line and fast tests); page code
// written against this interface behaves the same on both.
// An unknown name is a programming error: every accessor throws UnknownControl for it.

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ui/layout.h"

namespace tavrin::ui {

struct UnknownControl : std::out_of_range {
    explicit UnknownControl(const std::string& name) : std::out_of_range("unknown control: " + name) {}
};

class Form {
public:
    virtual ~Form() = default;

    // Creates the rows in order; a row without a parent goes on the form's root.
    virtual void build(const Layout& layout) = 0;

    virtual bool has(std::string_view name) const = 0;
    virtual Kind kind(std::string_view name) const = 0;

    // A control's caption or text: a page's caption, a drop-down list's chosen item; empty for frames, page
    // hosts and surfaces, which ignore setText.
    virtual std::string text(std::string_view name) const = 0;
    // Writing a one-line edit box fires its text-changed handlers, as typing does.
    virtual void setText(std::string_view name, const std::string& text) = 0;
    virtual bool checked(std::string_view name) const = 0;
    virtual void setChecked(std::string_view name, bool on) = 0;
    virtual int currentIndex(std::string_view name) const = 0;           // list item or page; -1 none
    virtual void setCurrentIndex(std::string_view name, int index) = 0;  // fires no item-selected handler
    virtual int count(std::string_view name) const = 0;
    virtual bool visible(std::string_view name) const = 0;
    virtual void setVisible(std::string_view name, bool on) = 0;
    virtual bool enabled(std::string_view name) const = 0;
    virtual void setEnabled(std::string_view name, bool on) = 0;
    virtual void setFocus(std::string_view name) = 0;
    virtual bool hasFocus(std::string_view name) const = 0;
    virtual void setTextColor(std::string_view name, int bgr) = 0;  // 0x00BBGGRR; <= 0 restores the default
    virtual void setToolTip(std::string_view name, const std::string& tip) = 0;

    // As the user does it: click a button, radio button or check box; choose an item of a list.
    virtual void click(std::string_view name) = 0;
    virtual void selectItem(std::string_view name, int index) = 0;

    virtual void onClicked(std::string_view name, std::function<void()> handler) = 0;
    virtual void onTextChanged(std::string_view name, std::function<void()> handler) = 0;
    virtual void onItemSelected(std::string_view name, std::function<void(int)> handler) = 0;
    // Current page of a tab control or page host changed (by the user or from code).
    virtual void onPageChanged(std::string_view name, std::function<void(int)> handler) = 0;
};

// Whether a user could type `text` into an edit box of this kind (digits-only boxes refuse the rest).
bool acceptsTyping(Kind kind, std::string_view text);

}  // namespace tavrin::ui
