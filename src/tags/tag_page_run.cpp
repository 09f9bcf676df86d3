/*
 * Drives a tag page without a window: runTagPage builds the page on a model form, wires it and
 * passes each step to applyStep, which checks the named control's kind before clicking it, typing
 * into it or selecting an item. The first rejected step ends the run; catalogueListing flattens
 * the catalogue tables into tab-separated lines.
 */
#include "tags/tag_page_run.h"

#include "tags/tag_pages.h"
#include "ui/model_form.h"

namespace tavrin::tags {
namespace {

// The empty check makes "list=" an error rather than an argument for std::stoi.
bool allDigits(const std::string& s) {
    return !s.empty() && ui::acceptsTyping(ui::Kind::IntEdit, s);
}

}  // namespace

std::string applyStep(ui::Form& form, const std::string& step) {
    const auto eq = step.find('=');
    const std::string name = step.substr(0, eq);
    if (name.empty() || !form.has(name)) return "没有这个控件: " + name;
    const ui::Kind kind = form.kind(name);
    // Without '=' the step is a click, accepted only by buttons, radio buttons and check boxes.
    if (eq == std::string::npos) {
        if (kind != ui::Kind::Button && kind != ui::Kind::Radio && kind != ui::Kind::Check)
            return "不是按钮、单选框或复选框: " + name;
        form.click(name);
        return {};
    }
    const std::string value = step.substr(eq + 1);
    switch (kind) {
        case ui::Kind::Edit:
        case ui::Kind::OutputBox:
        case ui::Kind::ScrollBox:
            form.setText(name, value);
            return {};
        case ui::Kind::IntEdit:
            if (!ui::acceptsTyping(kind, value)) return name + " 只能输入数字: " + value;
            form.setText(name, value);
            return {};
        case ui::Kind::Combo: {
            if (!allDigits(value)) return "不是 " + name + " 的项序号: " + value;
            // Seven or more digits are capped at 999999 so std::stoi cannot overflow; e.g.
            // "12345678" becomes 999999 and then fails the count check.
            const int item = std::stoi(value.size() > 6 ? std::string("999999") : value);
            if (item >= form.count(name))
                return name + " 没有第 " + value + " 项 (序号 0 到 " + std::to_string(form.count(name) - 1) +
                       ")";
            form.selectItem(name, item);
            return {};
        }
        default:
            return "不能在此输入: " + name;
    }
}

TagPageRun runTagPage(TagPage page, const std::vector<std::string>& steps, ui::Platform& platform) {
    ui::ModelForm form("page");
    form.build(tagPageLayout(page, "page", nominalTextWidth));
    wireTagPage(page, form, platform);
    TagPageRun run;
    for (const auto& step : steps) {
        // Earlier steps stay applied, with whatever their handlers already wrote.
        if (auto error = applyStep(form, step); !error.empty()) {
            run.error = std::move(error);
            return run;
        }
    }
    run.ok = true;
    run.output = form.text(findPage(page)->outputBox);
    return run;
}

std::string catalogueListing() {
    std::string out;
    for (const auto& row : catalogueRows()) {
        out.append(findPage(*pageOfPanel(row.panel))->button).append("\t");
        out.append(row.control).append("\t").append(row.label).append("\n");
    }
    // Drop-down entries are all listed under the Other page's button.
    for (const auto& row : comboRows()) {
        out.append(findPage(TagPage::Other)->button).append("\t");
        out.append(row.list).append("=").append(std::to_string(row.item)).append("\t");
        out.append(row.shown).append("\n");
    }
    return out;
}

}  // namespace tavrin::tags
