/*
 * Declares WidgetForm, which builds Qt widgets from layout rows and serves every Form call by
 * looking up a control by name. Each name maps to both the widget and the Kind it was made as, and
 * a lookup that misses throws UnknownControl.
 */
#pragma once
// The form on real widgets: each layout row becomes a Qt widget named by its control name.

#include <QHash>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <string_view>

#include "ui/form.h"
#include "ui/layout.h"
#include "ui/qt/qt_text.h"

namespace tavrin::ui {

// Every name-based call resolves its name through widget() first, so an unknown name throws before
// anything else happens.
class WidgetForm : public Form {
public:
    // `root` is registered under its objectName and is the parent of rows without a parent.
    explicit WidgetForm(QWidget* root);

    void build(const Layout& layout) override;
    // Creates one row's widget and returns it. This holds even for a row with no name, which
    // cannot be looked up later.
    QWidget* add(const ControlSpec& row);
    void registerWidget(QWidget* w);  // a widget created by hand, registered by its objectName

    QWidget* widget(std::string_view name) const;
    // Looks up the name and casts the widget to T. It throws UnknownControl marked "(wrong kind)"
    // when the widget is not a T, so callers never receive nullptr.
    template <typename T>
    T* as(std::string_view name) const {
        auto* w = qobject_cast<T*>(widget(name));
        if (!w) throw UnknownControl(std::string(name) + " (wrong kind)");
        return w;
    }
    QWidget* root() const { return m_root; }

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
    QWidget* m_root;
    // Maps object name to widget; filled by the constructor, add and registerWidget.
    QHash<QString, QWidget*> m_widgets;
    // Maps object name to the Kind the widget was built as, kept in step with m_widgets. Pages are
    // recognised by this Kind, not by their class.
    QHash<QString, Kind> m_kinds;
};

}  // namespace tavrin::ui
