#pragma once
// The form as plain data: no window, no toolkit. It keeps what the widget form keeps (texts, checked
// states, list items, pages, visibility, enabled, focus) and fires the same handlers at the same moments,
// so page code runs on it unchanged: on the command line and in fast tests.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ui/form.h"
#include "ui/layout.h"

namespace tavrin::ui {

class ModelForm : public Form {
public:
    // `rootName` names the root (parent of rows without a parent); empty leaves it unnamed.
    explicit ModelForm(std::string rootName = {});

    void build(const Layout& layout) override;
    void add(const ControlSpec& row);

    bool has(std::string_view name) const override;
    Kind kind(std::string_view name) const override;
    std::string text(std::string_view name) const override;
    void setText(std::string_view name, const std::string& text) override;
    bool checked(std::string_view name) const override;
    void setChecked(std::string_view name, bool on) override;
    int currentIndex(std::string_view name) const override;
    void setCurrentIndex(std::string_view name, int index) override;
    int count(std::string_view name) const override;
    bool visible(std::string_view name) const override;
    void setVisible(std::string_view name, bool on) override;
    bool enabled(std::string_view name) const override;
    void setEnabled(std::string_view name, bool on) override;
    void setFocus(std::string_view name) override;
    bool hasFocus(std::string_view name) const override;
    void setTextColor(std::string_view name, int bgr) override;
    void setToolTip(std::string_view name, const std::string& tip) override;

    void click(std::string_view name) override;
    void selectItem(std::string_view name, int index) override;

    void onClicked(std::string_view name, std::function<void()> handler) override;
    void onTextChanged(std::string_view name, std::function<void()> handler) override;
    void onItemSelected(std::string_view name, std::function<void(int)> handler) override;
    void onPageChanged(std::string_view name, std::function<void(int)> handler) override;

private:
    struct Control {
        Kind kind;
        std::string name;
        int parent = -1;  // index in m_controls; -1 for the root
        std::vector<int> children;
        std::string text;  // caption, page caption or edit text
        std::vector<std::string> items;
        int current = -1;  // list item or page
        std::vector<int> pages;
        bool checked = false;
        bool hidden = false;
        bool disabled = false;
        int textColor = 0;
        std::string toolTip;
        std::vector<std::function<void()>> clicked, textChanged;
        std::vector<std::function<void(int)>> itemSelected, pageChanged;
    };

    int indexOf(std::string_view name) const;
    Control& at(std::string_view name) { return m_controls[static_cast<size_t>(indexOf(name))]; }
    const Control& at(std::string_view name) const { return m_controls[static_cast<size_t>(indexOf(name))]; }
    void checkButton(int index, bool on);
    int checkedPartner(int index) const;
    void showPage(int host, int index);
    static void fire(const std::vector<std::function<void()>>& handlers);
    static void fire(const std::vector<std::function<void(int)>>& handlers, int value);

    // Index 0 is the root. Controls never move or go away, so indexes stay valid.
    std::vector<Control> m_controls;
    std::map<std::string, int, std::less<>> m_names;
    int m_focus = -1;
};

}  // namespace tavrin::ui
