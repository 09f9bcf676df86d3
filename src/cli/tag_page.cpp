#include "cli/tag_page.h"

#include <QApplication>
#include <QFontMetrics>
#include <ostream>

#include "cli/command.h"
#include "shell/app_style.h"
#include "tags/catalogue.h"
#include "tags/qt/tag_pages.h"
#include "ui/recording_platform.h"

namespace tavrin::cli {
namespace {

// Messages go to stderr; the clipboard is not touched.
class CliPlatform : public ui::RecordingPlatform {
public:
    explicit CliPlatform(std::ostream& err) : m_err(err) {}
    void showMessage(const std::string& title, const std::string& text, int, bool) override {
        if (!title.empty()) m_err << title << ": ";
        m_err << text << "\n";
    }

private:
    std::ostream& m_err;
};

bool allDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Applies one step; returns an error text, empty on success.
std::string applyStep(ui::Form& form, const std::string& step) {
    const auto eq = step.find('=');
    const std::string name = step.substr(0, eq);
    if (name.empty() || !form.has(name)) return "没有这个控件: " + name;
    const ui::Kind kind = form.kind(name);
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
            if (!value.empty() && !allDigits(value)) return name + " 只能输入数字: " + value;
            form.setText(name, value);
            return {};
        case ui::Kind::Combo: {
            if (!allDigits(value)) return "不是 " + name + " 的项序号: " + value;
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

// The pages are measured with the window's font, so Qt starts (off screen) the first time a page is built.
const QFontMetrics& pageFontMetrics() {
    if (!qApp) {
        // No display is needed: pages are built off screen.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // Qt's own diagnostics (runtime folder, fonts) are not the program's messages: stderr carries only
        // those.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        static int argc = 1;
        static char name[] = "tavrin-cli";
        static char* argv[] = {name, nullptr};
        static QApplication app(argc, argv);
        shell::applyAppStyle(app);
    }
    static const QFontMetrics metrics(QApplication::font());
    return metrics;
}

}  // namespace

int runOnTagPage(int page, const std::vector<std::string>& steps, CliContext& ctx) {
    const QFontMetrics& metrics = pageFontMetrics();
    std::ostream& out = ctx.out;
    std::ostream& err = ctx.err;
    QWidget root;
    root.setObjectName(QStringLiteral("page"));
    ui::Form form(&root);
    CliPlatform platform(err);
    form.build(tags::tagPageLayout(page, "page", metrics));
    tags::wireTagPage(page, form, platform);
    for (const auto& step : steps) {
        if (auto error = applyStep(form, step); !error.empty()) {
            err << "tavrin-cli: " << error << "\n";
            return kUsage;
        }
    }
    const std::string text = form.text(tags::findPage(page)->outputBox);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    return 0;
}

int tagPageOfControl(std::string_view control) {
    return tags::tagPageOfControl(control, pageFontMetrics());
}

}  // namespace tavrin::cli
