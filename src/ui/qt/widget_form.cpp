/*
 * Turns layout rows into Qt widgets and answers the Form calls by control name. add creates one
 * row's widget under its parent, which is the root when the row names none. It places the widget
 * and records it in two hashes keyed by object name: one holds the widget, the other the Kind it
 * was built as. Every accessor goes through widget(), which throws UnknownControl for an
 * unregistered name. Behaviour is then picked by casting to concrete Qt classes, so the order of
 * the casts decides which branch a widget takes. The event hooks connect handlers to the matching
 * Qt signals.
 */
#include "ui/qt/widget_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTabWidget>
#include <limits>

#include "ui/output_box.h"
#include "ui/qt/colour.h"
#include "ui/qt/look_style.h"
#include "ui/widgets.h"

namespace tavrin::ui {

namespace {

// A page's caption, kept on the page: the tab shows it, a page of a stack only holds it.
constexpr const char* kCaptionProperty = "tavrinCaption";

// Walks up from the page to its nearest QTabWidget ancestor. A tab page's direct parent is the tab
// widget's internal stack, not the QTabWidget itself, so checking only the direct parent would
// miss it. Returns nullptr when no tab widget lies above the page.
QTabWidget* tabsOf(QWidget* page) {
    for (QWidget* w = page->parentWidget(); w; w = w->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) return tabs;
    return nullptr;
}

}  // namespace

// The root can be found by name only when it already has an objectName. It is recorded as a Frame,
// so text() gives it no text.
WidgetForm::WidgetForm(QWidget* root) : m_root(root) {
    if (!root->objectName().isEmpty()) {
        m_widgets.insert(root->objectName(), root);
        m_kinds.insert(root->objectName(), Kind::Frame);
    }
}

// Rows are added in order, so a row that names a parent must come after the row that creates that
// parent; otherwise widget() throws UnknownControl.
void WidgetForm::build(const Layout& layout) {
    for (const auto& row : layout) add(row);
}

QWidget* WidgetForm::add(const ControlSpec& row) {
    // An unknown parent name throws here, before any widget is made.
    QWidget* parent = row.parent.empty() ? m_root : widget(row.parent);
    const QString text = qs(row.text);
    QWidget* w = nullptr;
    switch (row.kind) {
        case Kind::Panel:
            w = new QGroupBox(text, parent);
            break;
        case Kind::Frame:
            w = new QWidget(parent);
            break;
        case Kind::Label: {
            auto* l = new QLabel(text, parent);
            l->setTextFormat(Qt::PlainText);
            w = l;
            break;
        }
        case Kind::Button:
            w = new QPushButton(text, parent);
            break;
        case Kind::Radio: {
            auto* r = new QRadioButton(text, parent);
            r->setChecked(row.checked);
            w = r;
            break;
        }
        case Kind::Check: {
            auto* c = new QCheckBox(text, parent);
            c->setChecked(row.checked);
            w = c;
            break;
        }
        case Kind::Edit:
        case Kind::IntEdit: {
            auto* e = new QLineEdit(text, parent);
            // Qt cuts a line edit at 32,767 characters by default; a pasted value must stay whole.
            e->setMaxLength(std::numeric_limits<int>::max());
            // The pattern accepts only the digits 0 to 9, any number of them including none. An
            // empty box and leading zeros pass, while a sign or a space is refused.
            if (row.kind == Kind::IntEdit) {
                static const QRegularExpression digits(QStringLiteral("[0-9]*"));
                e->setValidator(new QRegularExpressionValidator(digits, e));
            }
            w = e;
            break;
        }
        case Kind::OutputBox:
        case Kind::ScrollBox: {
            // Both kinds make the same box and wrap at the widget width. They differ only in the
            // vertical scroll bar, which is always shown for ScrollBox and never for OutputBox.
            // The text goes in as the exact std::string, and text() reads it back the same way.
            auto* b = new OutputBox(parent);
            b->setExactText(row.text);
            b->setVerticalScrollBarPolicy(row.kind == Kind::ScrollBox ? Qt::ScrollBarAlwaysOn
                                                                      : Qt::ScrollBarAlwaysOff);
            b->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            b->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            w = b;
            break;
        }
        case Kind::Combo: {
            auto* c = new QComboBox(parent);
            for (const auto& item : row.items) c->addItem(qs(item));
            // A non-empty list starts on its first item. An empty list starts with no choice (-1),
            // so text() then returns the empty string.
            c->setCurrentIndex(row.items.empty() ? -1 : 0);
            w = c;
            break;
        }
        case Kind::Stack:
            w = new QStackedWidget(parent);
            break;
        case Kind::Tabs:
            w = new QTabWidget(parent);
            break;
        case Kind::Page: {
            // The page is made without a parent; addWidget or addTab takes it into the host. The
            // caption property is what text() and setText() use for pages, because a page in a
            // stack has no visible caption. A parent that is neither a stack nor a tab widget
            // throws.
            w = new QWidget();
            w->setProperty(kCaptionProperty, text);
            if (auto* stack = qobject_cast<QStackedWidget*>(parent))
                stack->addWidget(w);
            else if (auto* tabs = qobject_cast<QTabWidget*>(parent))
                tabs->addTab(w, text);
            else
                throw UnknownControl(row.parent + " (not a page host)");
            break;
        }
        case Kind::Picture: {
            auto* l = new QLabel(parent);
            l->setScaledContents(false);
            w = l;
            break;
        }
        case Kind::Link: {
            auto* l = new LinkLabel(parent);
            l->setText(text);
            w = l;
            break;
        }
        case Kind::Surface:
            w = new QWidget(parent);
            break;
    }
    // Pages are sized by their host, so only the other kinds get the row's rectangle.
    if (row.kind != Kind::Page) w->setGeometry(row.x, row.y, row.w, row.h);
    // A compact row switches to a kCompactFontPx pixel font before setCompactCaption is called on
    // it.
    if (row.compact) {
        QFont f = w->font();
        f.setPixelSize(kCompactFontPx);
        w->setFont(f);
        setCompactCaption(w);
    }
    // Only named rows are registered. QHash::insert replaces an earlier entry in both hashes, so a
    // later row with the same name hides the earlier widget from every lookup.
    if (!row.name.empty()) {
        w->setObjectName(qs(row.name));
        m_widgets.insert(w->objectName(), w);
        m_kinds.insert(w->objectName(), row.kind);
    }
    return w;
}

// The widget is registered as a Frame, whatever its class. Unlike the constructor, this does not
// check for an empty objectName, so a nameless widget is stored under the empty name.
void WidgetForm::registerWidget(QWidget* w) {
    m_widgets.insert(w->objectName(), w);
    m_kinds.insert(w->objectName(), Kind::Frame);
}

bool WidgetForm::has(std::string_view name) const {
    return m_widgets.contains(qs(name));
}

QWidget* WidgetForm::widget(std::string_view name) const {
    auto it = m_widgets.constFind(qs(name));
    if (it == m_widgets.constEnd()) throw UnknownControl(std::string(name));
    return it.value();
}

// The widget() call is there only to throw UnknownControl for an unknown name. Without it,
// m_kinds.value would quietly return its default Kind.
Kind WidgetForm::kind(std::string_view name) const {
    widget(name);
    return m_kinds.value(qs(name));
}

std::string WidgetForm::text(std::string_view name) const {
    QWidget* w = widget(name);
    // The casts are tried in order. OutputBox comes first, so its exact text wins, and
    // QAbstractButton covers push buttons, radios and checks. Pages are plain QWidgets, so they
    // are matched by their recorded Kind.
    if (auto* b = qobject_cast<OutputBox*>(w)) return b->exactText();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return str(e->text());
    if (auto* l = qobject_cast<QLabel*>(w)) return str(l->text());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return str(b->text());
    if (auto* g = qobject_cast<QGroupBox*>(w)) return str(g->title());
    if (auto* c = qobject_cast<QComboBox*>(w)) return str(c->currentText());
    if (m_kinds.value(qs(name)) == Kind::Page) return str(w->property(kCaptionProperty).toString());
    return {};  // frames, page hosts and surfaces have no text
}

void WidgetForm::setText(std::string_view name, const std::string& text) {
    QWidget* w = widget(name);
    const QString t = qs(text);
    if (auto* b = qobject_cast<OutputBox*>(w))
        b->setExactText(text);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(t);  // emits textChanged, like typing
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(t);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(t);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(t);
    else if (m_kinds.value(qs(name)) == Kind::Page) {
        // The caption is stored on the page first, then copied to the page's tab in the nearest
        // tab widget above it.
        w->setProperty(kCaptionProperty, t);
        if (QTabWidget* tabs = tabsOf(w)) tabs->setTabText(tabs->indexOf(w), t);
    }
    // Frames, page hosts, drop-down lists (their text is the chosen item) and surfaces take no text.
}

// as<> throws UnknownControl marked "(wrong kind)" for any widget that is not a button.
bool WidgetForm::checked(std::string_view name) const {
    return as<QAbstractButton>(name)->isChecked();
}
void WidgetForm::setChecked(std::string_view name, bool on) {
    as<QAbstractButton>(name)->setChecked(on);
}

// Only combo boxes, stacks and tab widgets have an index; any other kind throws rather than
// returning -1.
int WidgetForm::currentIndex(std::string_view name) const {
    QWidget* w = widget(name);
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentIndex();
    if (auto* s = qobject_cast<QStackedWidget*>(w)) return s->currentIndex();
    if (auto* t = qobject_cast<QTabWidget*>(w)) return t->currentIndex();
    throw UnknownControl(std::string(name) + " (no items)");
}

void WidgetForm::setCurrentIndex(std::string_view name, int index) {
    QWidget* w = widget(name);
    if (auto* c = qobject_cast<QComboBox*>(w))
        c->setCurrentIndex(index);
    else if (auto* s = qobject_cast<QStackedWidget*>(w))
        s->setCurrentIndex(index);
    else if (auto* t = qobject_cast<QTabWidget*>(w))
        t->setCurrentIndex(index);
    else
        throw UnknownControl(std::string(name) + " (no items)");
}

int WidgetForm::count(std::string_view name) const {
    QWidget* w = widget(name);
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->count();
    if (auto* s = qobject_cast<QStackedWidget*>(w)) return s->count();
    if (auto* t = qobject_cast<QTabWidget*>(w)) return t->count();
    throw UnknownControl(std::string(name) + " (no items)");
}

// isHidden reads the widget's own flag, so a widget inside a hidden parent still reports as
// visible.
bool WidgetForm::visible(std::string_view name) const {
    return !widget(name)->isHidden();
}
void WidgetForm::setVisible(std::string_view name, bool on) {
    widget(name)->setVisible(on);
}
// isEnabled is false when any ancestor is disabled, even if this widget's own flag is on.
bool WidgetForm::enabled(std::string_view name) const {
    return widget(name)->isEnabled();
}
void WidgetForm::setEnabled(std::string_view name, bool on) {
    widget(name)->setEnabled(on);
}
void WidgetForm::setFocus(std::string_view name) {
    widget(name)->setFocus(Qt::OtherFocusReason);
}
bool WidgetForm::hasFocus(std::string_view name) const {
    QWidget* w = widget(name);
    // Also true when the widget is its window's focus widget but the window is not active, a case
    // where hasFocus alone returns false.
    return w->hasFocus() || (w->window() && w->window()->focusWidget() == w);
}

void WidgetForm::setTextColor(std::string_view name, int bgr) {
    QWidget* w = widget(name);
    // The palette starts from the parent's, so a value that is not a chosen colour gives the
    // widget back its parent's look. A chosen colour is set on all three text roles, so labels,
    // edits and buttons all take it.
    QPalette pal = w->parentWidget() ? w->parentWidget()->palette() : QPalette();
    if (const Colour chosen = Colour::fromBgr(bgr); chosen.isChosen()) {
        const QColor c = toQColor(chosen);
        pal.setColor(QPalette::WindowText, c);
        pal.setColor(QPalette::Text, c);
        pal.setColor(QPalette::ButtonText, c);
    }
    w->setPalette(pal);
}

void WidgetForm::setToolTip(std::string_view name, const std::string& tip) {
    widget(name)->setToolTip(qs(tip));
}

void WidgetForm::click(std::string_view name) {
    // A button's click() behaves like a real click: it toggles checkable buttons and emits
    // clicked. A LinkLabel has its clicked signal emitted directly. Any other kind throws.
    QWidget* w = widget(name);
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->click();
        return;
    }
    if (auto* l = qobject_cast<LinkLabel*>(w)) {
        emit l->clicked();
        return;
    }
    throw UnknownControl(std::string(name) + " (not clickable)");
}

void WidgetForm::selectItem(std::string_view name, int index) {
    auto* c = as<QComboBox>(name);
    // An out-of-range index throws std::out_of_range rather than clearing the choice. activated is
    // emitted by hand because setCurrentIndex does not emit it, and onItemSelected handlers listen
    // only to activated.
    if (index < 0 || index >= c->count())
        throw std::out_of_range("item " + std::to_string(index) + " of " + std::string(name) +
                                " does not exist");
    c->setCurrentIndex(index);
    emit c->activated(index);
}

void WidgetForm::onClicked(std::string_view name, std::function<void()> handler) {
    // Each connection uses the widget as its context object, so it ends when the widget is
    // destroyed. The lambda drops the checked argument.
    QWidget* w = widget(name);
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        QObject::connect(b, &QAbstractButton::clicked, b, [h = std::move(handler)] { h(); });
    else if (auto* l = qobject_cast<LinkLabel*>(w))
        QObject::connect(l, &LinkLabel::clicked, l, [h = std::move(handler)] { h(); });
    else
        throw UnknownControl(std::string(name) + " (not clickable)");
}

void WidgetForm::onTextChanged(std::string_view name, std::function<void()> handler) {
    QWidget* w = widget(name);
    // A line edit fires on every change, whether from typing or from setText. The QPlainTextEdit
    // branch covers output and scroll boxes.
    if (auto* e = qobject_cast<QLineEdit*>(w))
        QObject::connect(e, &QLineEdit::textChanged, e, [h = std::move(handler)] { h(); });
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        QObject::connect(p, &QPlainTextEdit::textChanged, p, [h = std::move(handler)] { h(); });
    else
        throw UnknownControl(std::string(name) + " (no text)");
}

void WidgetForm::onItemSelected(std::string_view name, std::function<void(int)> handler) {
    auto* c = as<QComboBox>(name);
    // The handler runs only for a user's choice or for selectItem, since setCurrentIndex alone
    // does not emit activated.
    QObject::connect(c, &QComboBox::activated, c, [h = std::move(handler)](int i) { h(i); });
}

void WidgetForm::onPageChanged(std::string_view name, std::function<void(int)> handler) {
    // Fires on every change of the current page, whether the user or setCurrentIndex makes it.
    QWidget* w = widget(name);
    if (auto* t = qobject_cast<QTabWidget*>(w))
        QObject::connect(t, &QTabWidget::currentChanged, t, [h = std::move(handler)](int i) { h(i); });
    else if (auto* s = qobject_cast<QStackedWidget*>(w))
        QObject::connect(s, &QStackedWidget::currentChanged, s, [h = std::move(handler)](int i) { h(i); });
    else
        throw UnknownControl(std::string(name) + " (no pages)");
}

}  // namespace tavrin::ui
