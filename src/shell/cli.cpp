/*
 * Runs `tavrin-cli`: `runCli` answers help and version itself, handles `build`, `emit` and `list`
 * here, and hands every other verb its arguments (without the verb) to that feature's runner.
 * `build` and `emit` construct a tag page's form on a widget that is never shown, lay it out with
 * the application font, wire it to a `CliPlatform` that sends the window's messages to stderr,
 * apply the steps in order and print the output box. The font comes from `QApplication::font()`,
 * so a `QApplication` must exist before these verbs run. Exit status is 0 on success and 2 for a
 * usage error.
 */
#include "shell/cli.h"

#include <QApplication>
#include <QFontMetrics>
#include <ostream>

#include "customtags/tags_cli.h"
#include "dedecms/lint_cli.h"
#include "renamer/rename_cli.h"
#include "shell/branding.h"
#include "tags/catalogue.h"
#include "tags/qt/tag_pages.h"
#include "texttools/text_tools_cli.h"
#include "ui/recording_platform.h"
#include "update/release_cli.h"
#include "web/lookup_cli.h"

namespace tavrin::shell {
namespace {

// The exit status for help shown on error, an unknown page, control or verb, and any failed step.
constexpr int kUsageError = 2;

const char* const kUsage =
    "usage: tavrin-cli VERB ...\n"
    "  build PAGE [STEP...]   build on a tag page and print its output box\n"
    "  emit CONTROL           click CONTROL on the page that holds it and print the output box\n"
    "  list                   every catalogue entry: page, control, label (tab-separated)\n"
    "  tags ...               the custom tag library (list, show, add, set, delete)\n"
    "  convert s2t|t2s        Simplified/Traditional conversion, stdin to stdout\n"
    "  transcode gbk2utf8|utf82gbk IN OUT\n"
    "                         transcode a file between GBK and UTF-8\n"
    "  password [-s STRENGTH] [-l LENGTH] [-n COUNT]\n"
    "                         random passwords\n"
    "  rename ...             batch-rename files\n"
    "  lookup ip|weight|scan ADDRESS\n"
    "                         site look-ups\n"
    "  release keygen|sign|reply|decode ...\n"
    "                         sign update releases and build the update server's reply\n"
    "  lint [--encoding E] [--json] PATH...\n"
    "                         check DedeCMS templates the way DedeCMS reads them\n"
    "Run 'tavrin-cli VERB -h' for a verb's help.\n";

const char* const kBuildHelp =
    "usage: tavrin-cli build PAGE [STEP...]\n"
    "  PAGE   首页标签 | 系统标签 | 列表标签 | 内容标签 | 其他标签\n"
    "  STEP   NAME=TEXT  type TEXT into the edit box NAME, or choose item TEXT (0-based) of the list NAME\n"
    "         NAME       click the button, radio button or check box NAME\n"
    "Prints the page's output box after the last step, exactly (UTF-8, CR LF kept, nothing appended).\n"
    "Messages the window would show go to stderr.\n";

const char* const kEmitHelp =
    "usage: tavrin-cli emit CONTROL\n"
    "Clicks CONTROL on the tag page that holds it and prints that page's output box.\n";

const char* const kListHelp =
    "usage: tavrin-cli list\n"
    "Prints every catalogue entry as page, control, label, separated by TABs. Entries of drop-down\n"
    "lists are written LIST=ITEM, ready to be used as a build step.\n";

// Messages go to stderr; the clipboard is not touched.
class CliPlatform : public ui::RecordingPlatform {
public:
    // Keeps a reference to `err`, so the stream must outlive the platform.
    explicit CliPlatform(std::ostream& err) : m_err(err) {}
    // Prints "title: text", or just the text when the title is empty; the last two arguments are
    // ignored.
    void showMessage(const std::string& title, const std::string& text, int, bool) override {
        if (!title.empty()) m_err << title << ": ";
        m_err << text << "\n";
    }

private:
    std::ostream& m_err;
};

// Looks at every argument from `from` on, so "build 首页标签 x -h" prints the help rather than
// building.
bool wantsHelp(const std::vector<std::string>& args, size_t from) {
    for (size_t i = from; i < args.size(); ++i)
        if (args[i] == "-h" || args[i] == "--help") return true;
    return false;
}

// An empty string is not all digits, so an empty item number is refused.
bool allDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Applies one step; returns an error text, empty on success.
std::string applyStep(ui::Form& form, const std::string& step) {
    // Splits at the first '=', so "NAME=a=b" types "a=b"; a step with no '=' is a name alone.
    const auto eq = step.find('=');
    const std::string name = step.substr(0, eq);
    if (name.empty() || !form.has(name)) return "unknown control: " + name;
    const ui::Kind kind = form.kind(name);
    // Without '=', the step is a click and only buttons, radio buttons and check boxes accept it.
    if (eq == std::string::npos) {
        if (kind != ui::Kind::Button && kind != ui::Kind::Radio && kind != ui::Kind::Check)
            return "not a button, radio button or check box: " + name;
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
            // An empty value is allowed and clears the box; anything else must be digits only.
            if (!value.empty() && !allDigits(value)) return name + " accepts digits only: " + value;
            form.setText(name, value);
            return {};
        case ui::Kind::Combo: {
            if (!allDigits(value)) return "not an item number of " + name + ": " + value;
            // More than six digits are clamped to 999999 so `stoi` cannot overflow; the count
            // check below still quotes the text the user gave.
            const int item = std::stoi(value.size() > 6 ? std::string("999999") : value);
            // Items are numbered from 0, so a list of 3 accepts 0 to 2.
            if (item >= form.count(name))
                return name + " has no item " + value + " (items 0 to " +
                       std::to_string(form.count(name) - 1) + ")";
            form.selectItem(name, item);
            return {};
        }
        // Any other kind, such as a button given "=TEXT", takes no typed value.
        default:
            return "cannot type into " + name;
    }
}

// Builds the page's layout with the application font, wires its behaviour after the controls
// exist, then applies the steps.
int buildOnPage(int page, const std::vector<std::string>& steps, std::ostream& out, std::ostream& err) {
    QWidget root;
    root.setObjectName(QStringLiteral("page"));
    ui::Form form(&root);
    CliPlatform platform(err);
    form.build(tags::tagPageLayout(page, "page", QFontMetrics(QApplication::font())));
    tags::wireTagPage(page, form, platform);
    // The first failing step stops the run, and nothing is written to `out`.
    for (const auto& step : steps) {
        if (auto error = applyStep(form, step); !error.empty()) {
            err << "tavrin-cli: " << error << "\n";
            return kUsageError;
        }
    }
    // The output box is written byte for byte with no newline added, as the build help promises.
    const std::string text = form.text(tags::findPage(page)->outputBox);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    return 0;
}

// `args[0]` is the verb, `args[1]` the page's name, and every argument after it is a step.
int build(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (wantsHelp(args, 1)) {
        out << kBuildHelp;
        return 0;
    }
    if (args.size() < 2) {
        err << kBuildHelp;
        return kUsageError;
    }
    const tags::TagPageInfo* page = tags::findPageByName(args[1]);
    if (!page) {
        err << "tavrin-cli: unknown page: " << args[1]
            << " (首页标签 | 系统标签 | 列表标签 | 内容标签 | 其他标签)\n";
        return kUsageError;
    }
    // Passes the page number and the remaining arguments as steps.
    return buildOnPage(page->page, {args.begin() + 2, args.end()}, out, err);
}

// Takes exactly one control; its page is found from the name, and the name becomes the only step,
// so it has to be a clickable control.
int emitVerb(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (wantsHelp(args, 1)) {
        out << kEmitHelp;
        return 0;
    }
    if (args.size() != 2) {
        err << kEmitHelp;
        return kUsageError;
    }
    const int page = tags::tagPageOfControl(args[1], QFontMetrics(QApplication::font()));
    if (page < 0) {
        err << "tavrin-cli: unknown control: " << args[1] << "\n";
        return kUsageError;
    }
    // The control's name is applied as a single click step.
    return buildOnPage(page, {args[1]}, out, err);
}

// Catalogue rows are printed under the button text of their panel's page, followed by drop-down
// entries written as LIST=ITEM.
int list(const std::vector<std::string>& args, std::ostream& out) {
    if (wantsHelp(args, 1)) {
        out << kListHelp;
        return 0;
    }
    for (const auto& row : tags::catalogueRows())
        out << tags::findPage(tags::pageOfPanel(row.panel))->button << '\t' << row.control << '\t'
            << row.label << '\n';
    for (const auto& row : tags::comboRows())
        out << tags::findPage(4)->button << '\t' << row.list << '=' << row.item << '\t' << row.shown << '\n';
    return 0;
}

}  // namespace

// With no arguments, the overall usage goes to stderr with the usage-error status.
int runCli(const CliArgs& args, CliContext& ctx) {
    std::ostream& out = ctx.out;
    std::ostream& err = ctx.err;
    if (args.empty()) {
        err << kUsage;
        return kUsageError;
    }
    const std::string& verb = args[0];
    if (verb == "-h" || verb == "--help" || verb == "help") {
        out << kUsage;
        return 0;
    }
    if (verb == "-v" || verb == "--version" || verb == "version") {
        out << "tavrin-cli " << kVersion << "\n";
        return 0;
    }
    // These three verbs receive the full argument list including the verb; the verbs below get
    // `rest` without it.
    if (verb == "build") return build(args, out, err);
    if (verb == "emit") return emitVerb(args, out, err);
    if (verb == "list") return list(args, out);
    const CliArgs rest(args.begin() + 1, args.end());
    if (verb == "tags") return customtags::runTagsVerb(rest, ctx);
    if (verb == "convert") return texttools::runConvertVerb(rest, ctx);
    if (verb == "transcode") return texttools::runTranscodeVerb(rest, ctx);
    if (verb == "password") return texttools::runPasswordVerb(rest, ctx);
    if (verb == "rename") return renamer::runRenameVerb(rest, ctx);
    if (verb == "lookup") return web::runLookupVerb(rest, ctx);
    if (verb == "release") return update::runReleaseVerb(rest, ctx);
    if (verb == "lint") return dedecms::runLintVerb(rest, ctx);
    // An unknown verb gets its name and then the full usage on stderr.
    err << "tavrin-cli: unknown verb: " << verb << "\n" << kUsage;
    return kUsageError;
}

}  // namespace tavrin::shell
