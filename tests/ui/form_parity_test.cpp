// The widget form (the window) and the model form (the command line) run the same page code, so every call
// of the form interface must answer alike on both, for every kind of control: the same texts, states and
// refusals, and the same handlers fired. One sequence of calls runs on each form and the two logs are
// compared line by line.

#include <QTest>
#include <QWidget>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/model_form.h"
#include "ui/qt/widget_form.h"

using namespace tavrin::ui;

namespace {

// One control of every kind, captions and start states included, two radio buttons to a group.
const Layout kEveryKind = {
    {Kind::Panel, "panel", "", 0, 0, 300, 200, "分组"},
    {Kind::Frame, "frame", "panel", 4, 20, 280, 40},
    {Kind::Radio, "radio", "frame", 0, 0, 60, 20, "甲", {}, true},
    {Kind::Radio, "radio2", "frame", 70, 0, 60, 20, "乙"},
    {Kind::Check, "check", "panel", 4, 70, 80, 20, "勾选"},
    {Kind::Label, "label", "panel", 4, 100, 80, 20, "标签"},
    {Kind::Button, "button", "panel", 4, 130, 80, 24, "按钮"},
    {Kind::Edit, "edit", "", 0, 210, 100, 22, "起始"},
    {Kind::IntEdit, "intedit", "", 0, 240, 100, 22, "12"},
    {Kind::OutputBox, "outputbox", "", 0, 270, 300, 60, "输出"},
    {Kind::ScrollBox, "scrollbox", "", 0, 340, 300, 60},
    {Kind::Combo, "combo", "", 0, 410, 100, 22, {}, {"一", "二", "三"}},
    {Kind::Combo, "emptycombo", "", 110, 410, 100, 22},
    {Kind::Stack, "stack", "", 320, 0, 200, 100},
    {Kind::Page, "stackpage0", "stack", 0, 0, 0, 0, "页一"},
    {Kind::Page, "stackpage1", "stack", 0, 0, 0, 0, "页二"},
    {Kind::Tabs, "tabs", "", 320, 110, 200, 100},
    {Kind::Page, "tabpage0", "tabs", 0, 0, 0, 0, "第一页"},
    {Kind::Page, "tabpage1", "tabs", 0, 0, 0, 0, "第二页"},
    {Kind::Label, "onpage", "tabpage1", 4, 4, 80, 20, "页上"},
    {Kind::Picture, "picture", "", 320, 220, 64, 64},
    {Kind::Link, "link", "", 320, 290, 100, 20, "链接"},
    {Kind::Surface, "surface", "", 320, 320, 100, 20},
};

// Runs `call` and writes what it gave back, or which refusal it threw.
void note(std::vector<std::string>& log, const std::string& what, const std::function<std::string()>& call) {
    std::string answer;
    try {
        answer = call();
    } catch (const UnknownControl&) {
        answer = "refused";
    } catch (const std::out_of_range&) {
        answer = "out of range";
    }
    log.push_back(what + " -> " + answer);
}

std::string yes(bool b) {
    return b ? "yes" : "no";
}

// What the form reports about one control: each reading in turn.
void readBack(Form& form, const std::string& name, std::vector<std::string>& log) {
    note(log, name + " text", [&] { return form.text(name); });
    note(log, name + " checked", [&] { return yes(form.checked(name)); });
    note(log, name + " current", [&] { return std::to_string(form.currentIndex(name)); });
    note(log, name + " count", [&] { return std::to_string(form.count(name)); });
    note(log, name + " visible", [&] { return yes(form.visible(name)); });
    note(log, name + " enabled", [&] { return yes(form.enabled(name)); });
}

// The same calls on any form; the log holds every answer and every handler fired, in order.
std::vector<std::string> drive(Form& form) {
    std::vector<std::string> log;
    form.build(kEveryKind);
    for (const auto& row : kEveryKind) {
        const std::string& name = row.name;
        const auto fired = [&log, name](const char* event) { log.push_back(name + " fired " + event); };
        note(log, name + " onClicked", [&] {
            form.onClicked(name, [fired] { fired("clicked"); });
            return "ok";
        });
        note(log, name + " onTextChanged", [&] {
            form.onTextChanged(name, [fired] { fired("text changed"); });
            return "ok";
        });
        note(log, name + " onItemSelected", [&] {
            form.onItemSelected(name, [fired, &log](int i) {
                fired("item selected");
                log.push_back(std::to_string(i));
            });
            return "ok";
        });
        note(log, name + " onPageChanged", [&] {
            form.onPageChanged(name, [fired, &log](int i) {
                fired("page changed");
                log.push_back(std::to_string(i));
            });
            return "ok";
        });
    }
    using Action = std::function<void(Form&, const std::string&)>;
    // Each change, then what the form reports (after every step marked so).
    const std::vector<std::pair<std::string, Action>> steps = {
        {"setText", [](Form& f, const std::string& n) { f.setText(n, "新的文字"); }},
        {"setText again", [](Form& f, const std::string& n) { f.setText(n, "新的文字"); }},
        {"setChecked", [](Form& f, const std::string& n) { f.setChecked(n, true); }},
        {"setCurrentIndex 1", [](Form& f, const std::string& n) { f.setCurrentIndex(n, 1); }},
        {"setCurrentIndex 7", [](Form& f, const std::string& n) { f.setCurrentIndex(n, 7); }},
        {"read", {}},
        {"click", [](Form& f, const std::string& n) { f.click(n); }},
        {"selectItem 2", [](Form& f, const std::string& n) { f.selectItem(n, 2); }},
        {"selectItem 9", [](Form& f, const std::string& n) { f.selectItem(n, 9); }},
        {"read", {}},
        {"setChecked off", [](Form& f, const std::string& n) { f.setChecked(n, false); }},
        {"setEnabled off", [](Form& f, const std::string& n) { f.setEnabled(n, false); }},
        {"click disabled", [](Form& f, const std::string& n) { f.click(n); }},
        {"setVisible off", [](Form& f, const std::string& n) { f.setVisible(n, false); }},
        {"read", {}},
        {"setText empty", [](Form& f, const std::string& n) { f.setText(n, ""); }},
        {"setEnabled on", [](Form& f, const std::string& n) { f.setEnabled(n, true); }},
        {"setVisible on", [](Form& f, const std::string& n) { f.setVisible(n, true); }},
        {"read", {}},
    };
    for (const auto& row : kEveryKind) {
        const std::string& name = row.name;
        note(log, name + " kind", [&] { return std::to_string(static_cast<int>(form.kind(name))); });
        readBack(form, name, log);
        for (const auto& [what, action] : steps) {
            if (!action) {
                readBack(form, name, log);
                continue;
            }
            note(log, name + " " + what, [&] {
                action(form, name);
                return "ok";
            });
        }
    }
    // Controls inside a disabled parent are disabled too.
    form.setEnabled("panel", false);
    for (const char* inside : {"frame", "radio", "check", "button"})
        note(log, std::string(inside) + " enabled in a disabled panel",
             [&] { return yes(form.enabled(inside)); });
    note(log, "radio2 checked", [&] { return yes(form.checked("radio2")); });
    return log;
}

}  // namespace

class FormParityTest : public QObject {
    Q_OBJECT

private slots:
    void everyCallAnswersAlikeOnBothForms() {
        QWidget root;
        root.setObjectName("root");
        WidgetForm widgets(&root);
        ModelForm model("root");
        const std::vector<std::string> onWidgets = drive(widgets);
        const std::vector<std::string> onModel = drive(model);
        for (std::size_t i = 0; i < std::min(onWidgets.size(), onModel.size()); ++i)
            if (onWidgets[i] != onModel[i])
                QFAIL(("line " + std::to_string(i) + ": widget form [" + onWidgets[i] + "], model form [" +
                       onModel[i] + "]")
                          .c_str());
        QCOMPARE(onWidgets.size(), onModel.size());
    }
};

QTEST_MAIN(FormParityTest)
#include "form_parity_test.moc"
