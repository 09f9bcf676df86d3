/*
 * Keeps every control as a row in one vector, with the root frame at index 0, and maps names to
 * indexes. add appends a row and links it under its parent, so a parent must be added before its
 * children. Setters change the stored state and fire the control's handler lists. Radio buttons
 * stay exclusive through checkButton and checkedPartner, and page switching goes through showPage,
 * which also sets the pages' hidden flags. Lookups by an unknown name, or on a control of the
 * wrong kind, throw UnknownControl.
 */
#include "ui/model_form.h"

#include <algorithm>

namespace tavrin::ui {
namespace {

// A push button passes the kind checks for checked() and click(), but checkButton ignores it, so
// its checked state stays false.
bool isButton(Kind k) {
    return k == Kind::Button || k == Kind::Radio || k == Kind::Check;
}
bool isCheckable(Kind k) {
    return k == Kind::Radio || k == Kind::Check;
}
bool isLineEdit(Kind k) {
    return k == Kind::Edit || k == Kind::IntEdit;
}
bool isTextBox(Kind k) {
    return k == Kind::OutputBox || k == Kind::ScrollBox;
}
bool isPageHost(Kind k) {
    return k == Kind::Stack || k == Kind::Tabs;
}
// Frames, page hosts and surfaces have no text; a drop-down list's text is its chosen item.
bool hasText(Kind k) {
    return k != Kind::Frame && !isPageHost(k) && k != Kind::Surface && k != Kind::Combo;
}

}  // namespace

// Only IntEdit filters. An empty text passes because all_of over no characters is true; "12a" is
// refused for IntEdit.
bool acceptsTyping(Kind kind, std::string_view text) {
    if (kind != Kind::IntEdit) return true;
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The root keeps parent -1. An unnamed root cannot be looked up by name, yet rows with an empty
// parent still reach it through index 0.
ModelForm::ModelForm(std::string rootName) {
    Control root{Kind::Frame, rootName};
    m_controls.push_back(std::move(root));
    if (!rootName.empty()) m_names[rootName] = 0;
}

void ModelForm::build(const Layout& layout) {
    for (const auto& row : layout) add(row);
}

void ModelForm::add(const ControlSpec& row) {
    // indexOf throws when the parent name has not been added yet, so a layout must list each
    // parent before its children.
    const int parent = row.parent.empty() ? 0 : indexOf(row.parent);
    const Kind parentKind = m_controls[static_cast<size_t>(parent)].kind;
    if (row.kind == Kind::Page && !isPageHost(parentKind))
        throw UnknownControl(row.parent + " (not a page host)");

    Control c{row.kind, row.name, parent};
    switch (row.kind) {
        case Kind::Frame:
        case Kind::Stack:
        case Kind::Tabs:
        case Kind::Picture:
        case Kind::Surface:
        case Kind::Combo:
            break;  // no caption of their own
        default:
            c.text = row.text;
            break;
    }
    if (isCheckable(row.kind)) c.checked = row.checked;
    if (row.kind == Kind::Combo) {
        c.items = row.items;
        // A drop-down list starts on its first item. Without items it starts at -1, so text()
        // returns an empty string.
        c.current = row.items.empty() ? -1 : 0;
    }
    const int index = static_cast<int>(m_controls.size());
    m_controls.push_back(std::move(c));
    m_controls[static_cast<size_t>(parent)].children.push_back(index);
    // A repeated name overwrites the map entry, so lookups reach the newest control while the
    // older one stays in the tree.
    if (!row.name.empty()) m_names[row.name] = index;
    if (row.kind == Kind::Page) {
        Control& host = m_controls[static_cast<size_t>(parent)];
        host.pages.push_back(index);
        // The first page becomes the current one; later pages wait hidden.
        if (host.current < 0)
            showPage(parent, 0);
        else
            m_controls[static_cast<size_t>(index)].hidden = true;
    }
    // A radio button created checked unchecks its group, as a checked widget would.
    if (row.kind == Kind::Radio && row.checked) {
        // The flag is cleared first so checkButton does not return early on an unchanged state and
        // instead runs the group logic that unchecks the earlier checked partner.
        m_controls[static_cast<size_t>(index)].checked = false;
        checkButton(index, true);
    }
}

int ModelForm::indexOf(std::string_view name) const {
    auto it = m_names.find(name);
    if (it == m_names.end()) throw UnknownControl(std::string(name));
    return it->second;
}

bool ModelForm::has(std::string_view name) const {
    return m_names.find(name) != m_names.end();
}

Kind ModelForm::kind(std::string_view name) const {
    return at(name).kind;
}

std::string ModelForm::text(std::string_view name) const {
    const Control& c = at(name);
    if (c.kind == Kind::Combo)
        return c.current >= 0 ? c.items[static_cast<size_t>(c.current)] : std::string();
    return c.text;
}

void ModelForm::setText(std::string_view name, const std::string& text) {
    Control& c = at(name);
    if (isLineEdit(c.kind)) {
        // Line edits fire only on a real change, while text boxes fire on every set. Kinds without
        // text accept the call and store nothing.
        if (c.text == text) return;  // an unchanged edit box reports no change
        c.text = text;
        fire(c.textChanged);
    } else if (isTextBox(c.kind)) {
        c.text = text;
        fire(c.textChanged);
    } else if (hasText(c.kind)) {
        c.text = text;
    }
}

bool ModelForm::checked(std::string_view name) const {
    const Control& c = at(name);
    if (!isButton(c.kind)) throw UnknownControl(std::string(name) + " (wrong kind)");
    return c.checked;
}

void ModelForm::setChecked(std::string_view name, bool on) {
    const int index = indexOf(name);
    if (!isButton(m_controls[static_cast<size_t>(index)].kind))
        throw UnknownControl(std::string(name) + " (wrong kind)");
    checkButton(index, on);
}

// Radio buttons are exclusive with every radio button under the same parent, nested panels included;
// the first checked one found (in creation order) is the partner. Returns `index` itself when no other
// is checked and it is, -1 when it stands alone or none is checked.
int ModelForm::checkedPartner(int index) const {
    // The root has parent -1, so it never joins a group.
    const Control& q = m_controls[static_cast<size_t>(index)];
    if (q.kind != Kind::Radio || q.parent < 0) return -1;
    std::vector<int> group;
    // The children are pushed in reverse so that pop_back visits them in creation order, depth
    // first. Example: parent P holds radio A, panel B with radio C, then radio D; the group
    // becomes A, C, D.
    std::vector<int> todo(m_controls[static_cast<size_t>(q.parent)].children.rbegin(),
                          m_controls[static_cast<size_t>(q.parent)].children.rend());
    while (!todo.empty()) {
        const int i = todo.back();
        todo.pop_back();
        const Control& c = m_controls[static_cast<size_t>(i)];
        if (c.kind == Kind::Radio) group.push_back(i);
        todo.insert(todo.end(), c.children.rbegin(), c.children.rend());
    }
    // A lone radio button has no group, so it may be unchecked freely.
    if (group.size() == 1) return -1;
    for (int i : group)
        if (i != index && m_controls[static_cast<size_t>(i)].checked) return i;
    return q.checked ? index : -1;
}

void ModelForm::checkButton(int index, bool on) {
    Control& c = m_controls[static_cast<size_t>(index)];
    if (!isCheckable(c.kind) || c.checked == on) return;
    // The checked radio button of a group cannot be unchecked.
    if (!on && c.kind == Kind::Radio && checkedPartner(index) == index) return;
    // The flag is set before the partner search. The search for `other` then finds `index`, so the
    // recursive uncheck is not blocked by the rule above.
    c.checked = on;
    if (on && c.kind == Kind::Radio)
        if (const int other = checkedPartner(index); other >= 0) checkButton(other, false);
}

int ModelForm::currentIndex(std::string_view name) const {
    const Control& c = at(name);
    if (c.kind != Kind::Combo && !isPageHost(c.kind)) throw UnknownControl(std::string(name) + " (no items)");
    return c.current;
}

void ModelForm::setCurrentIndex(std::string_view name, int index) {
    const int i = indexOf(name);
    Control& c = m_controls[static_cast<size_t>(i)];
    if (c.kind == Kind::Combo)
        c.current = index >= 0 && index < static_cast<int>(c.items.size()) ? index : -1;
    else if (isPageHost(c.kind))
        showPage(i, index);
    else
        throw UnknownControl(std::string(name) + " (no items)");
}

void ModelForm::showPage(int host, int index) {
    Control& h = m_controls[static_cast<size_t>(host)];
    // An index out of range, or the page already shown, changes nothing and fires nothing.
    // Example: with 3 pages and page 0 current, index 2 hides pages[0], shows pages[2] and fires
    // pageChanged with 2.
    if (index < 0 || index >= static_cast<int>(h.pages.size()) || index == h.current) return;
    if (h.current >= 0)
        m_controls[static_cast<size_t>(h.pages[static_cast<size_t>(h.current)])].hidden = true;
    h.current = index;
    m_controls[static_cast<size_t>(h.pages[static_cast<size_t>(index)])].hidden = false;
    fire(h.pageChanged, index);
}

int ModelForm::count(std::string_view name) const {
    const Control& c = at(name);
    if (c.kind == Kind::Combo) return static_cast<int>(c.items.size());
    if (isPageHost(c.kind)) return static_cast<int>(c.pages.size());
    throw UnknownControl(std::string(name) + " (no items)");
}

bool ModelForm::visible(std::string_view name) const {
    // Only the control's own flag counts; a control inside a hidden page still reports visible.
    return !at(name).hidden;
}
void ModelForm::setVisible(std::string_view name, bool on) {
    at(name).hidden = !on;
}

bool ModelForm::enabled(std::string_view name) const {
    // Disabled with any enclosing control, as widgets are.
    for (int i = indexOf(name); i >= 0; i = m_controls[static_cast<size_t>(i)].parent)
        if (m_controls[static_cast<size_t>(i)].disabled) return false;
    return true;
}
void ModelForm::setEnabled(std::string_view name, bool on) {
    at(name).disabled = !on;
}

void ModelForm::setFocus(std::string_view name) {
    const int index = indexOf(name);
    // Focus moves only to an enabled control; otherwise the previous focus stays.
    if (enabled(name)) m_focus = index;
}
bool ModelForm::hasFocus(std::string_view name) const {
    return indexOf(name) == m_focus;
}

void ModelForm::setTextColor(std::string_view name, int bgr) {
    // Zero and negative values both store 0.
    at(name).textColor = bgr > 0 ? bgr : 0;
}
void ModelForm::setToolTip(std::string_view name, const std::string& tip) {
    at(name).toolTip = tip;
}

void ModelForm::click(std::string_view name) {
    const int index = indexOf(name);
    const Kind k = m_controls[static_cast<size_t>(index)].kind;
    if (isButton(k)) {
        if (!enabled(name)) return;  // a disabled button ignores clicks
        // Toggles the state: a check box flips; a checked radio button in a group stays checked
        // because checkButton refuses to uncheck it, yet its click handlers still fire.
        checkButton(index, !m_controls[static_cast<size_t>(index)].checked);
    } else if (k != Kind::Link) {
        throw UnknownControl(std::string(name) + " (not clickable)");
    }
    fire(m_controls[static_cast<size_t>(index)].clicked);
}

void ModelForm::selectItem(std::string_view name, int index) {
    Control& c = at(name);
    if (c.kind != Kind::Combo) throw UnknownControl(std::string(name) + " (wrong kind)");
    // Handlers fire even when the index is already the current one.
    if (index < 0 || index >= static_cast<int>(c.items.size()))
        throw std::out_of_range("item " + std::to_string(index) + " of " + std::string(name) +
                                " does not exist");
    c.current = index;
    fire(c.itemSelected, index);
}

void ModelForm::onClicked(std::string_view name, std::function<void()> handler) {
    Control& c = at(name);
    // The kind is checked when a handler is registered, so an unsuitable control fails at once
    // rather than when an event is fired.
    if (!isButton(c.kind) && c.kind != Kind::Link)
        throw UnknownControl(std::string(name) + " (not clickable)");
    c.clicked.push_back(std::move(handler));
}

void ModelForm::onTextChanged(std::string_view name, std::function<void()> handler) {
    Control& c = at(name);
    if (!isLineEdit(c.kind) && !isTextBox(c.kind)) throw UnknownControl(std::string(name) + " (no text)");
    c.textChanged.push_back(std::move(handler));
}

void ModelForm::onItemSelected(std::string_view name, std::function<void(int)> handler) {
    Control& c = at(name);
    if (c.kind != Kind::Combo) throw UnknownControl(std::string(name) + " (wrong kind)");
    c.itemSelected.push_back(std::move(handler));
}

void ModelForm::onPageChanged(std::string_view name, std::function<void(int)> handler) {
    Control& c = at(name);
    if (!isPageHost(c.kind)) throw UnknownControl(std::string(name) + " (no pages)");
    c.pageChanged.push_back(std::move(handler));
}

// Handlers get a copy of the list: one may add controls or handlers while it runs.
void ModelForm::fire(const std::vector<std::function<void()>>& handlers) {
    // Copying also keeps a handler that registers more handlers on the same control from
    // invalidating the loop.
    const auto copy = handlers;
    for (const auto& h : copy) h();
}
void ModelForm::fire(const std::vector<std::function<void(int)>>& handlers, int value) {
    const auto copy = handlers;
    for (const auto& h : copy) h(value);
}

}  // namespace tavrin::ui
