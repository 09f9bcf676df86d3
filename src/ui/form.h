#pragma once
// Controls of a window or page, created from a layout and read and written by name.
// An unknown name is a programming error: every accessor throws UnknownControl for it.

#include <QHash>
#include <QString>
#include <QWidget>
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
    // `root` is registered under its objectName and is the parent of rows without a parent.
    explicit Form(QWidget* root);

    void build(const Layout& layout);
    QWidget* add(const ControlSpec& row);
    void registerWidget(QWidget* w);  // a widget created by hand, registered by its objectName

    bool has(std::string_view name) const;
    QWidget* widget(std::string_view name) const;
    template <typename T>
    T* as(std::string_view name) const {
        auto* w = qobject_cast<T*>(widget(name));
        if (!w) throw UnknownControl(std::string(name) + " (wrong kind)");
        return w;
    }
    Kind kind(std::string_view name) const;
    QWidget* root() const { return m_root; }

    std::string text(std::string_view name) const;
    // Writing a one-line edit box fires its text-changed handlers, as typing does.
    void setText(std::string_view name, const std::string& text);
    bool checked(std::string_view name) const;
    void setChecked(std::string_view name, bool on);
    int currentIndex(std::string_view name) const;           // drop-down list item or page; -1 none
    void setCurrentIndex(std::string_view name, int index);  // fires no item-selected handler
    int count(std::string_view name) const;
    bool visible(std::string_view name) const;
    void setVisible(std::string_view name, bool on);
    bool enabled(std::string_view name) const;
    void setEnabled(std::string_view name, bool on);
    void setFocus(std::string_view name);
    bool hasFocus(std::string_view name) const;
    void setTextColor(std::string_view name, int bgr);  // 0x00BBGGRR; <= 0 restores the default
    void setToolTip(std::string_view name, const std::string& tip);

    // As the user does it: click a button, radio button or check box; choose an item of a list.
    void click(std::string_view name);
    void selectItem(std::string_view name, int index);

    void onClicked(std::string_view name, std::function<void()> handler);
    void onTextChanged(std::string_view name, std::function<void()> handler);
    void onItemSelected(std::string_view name, std::function<void(int)> handler);
    // Current page of a tab control or page host changed (by the user or from code).
    void onPageChanged(std::string_view name, std::function<void(int)> handler);

private:
    QWidget* m_root;
    QHash<QString, QWidget*> m_widgets;
    QHash<QString, Kind> m_kinds;
};

QString qs(std::string_view s);
std::string str(const QString& s);

}  // namespace tavrin::ui
