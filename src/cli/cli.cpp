#include "shell/cli.h"

#include <QApplication>
#include <QFontMetrics>
#include <ostream>

#include "customtags/tags_cli.h"
#include "dedecms/lint_cli.h"
#include "renamer/rename_cli.h"
#include "shell/branding.h"
#include "shell/core/config_cli.h"
#include "tags/catalogue.h"
#include "tags/qt/tag_pages.h"
#include "texttools/text_tools_cli.h"
#include "ui/recording_platform.h"
#include "update/release_cli.h"
#include "web/lookup_cli.h"

namespace tavrin::shell {
namespace {

constexpr int kUsageError = 2;

const char* const kUsage =
    "用法: tavrin-cli 命令 ...\n"
    "  build 页面 [步骤...]    在标签页上操作并输出该页输出框的内容\n"
    "  emit 控件              点击控件所在标签页上的该控件并输出输出框的内容\n"
    "  list                   列出全部目录项: 页面、控件、说明 (以 TAB 分隔)\n"
    "  tags ...               自定义标签库 (list, show, add, set, delete)\n"
    "  convert s2t|t2s        简繁转换, 从标准输入到标准输出\n"
    "  transcode gbk2utf8|utf82gbk 输入 输出\n"
    "                         在 GBK 与 UTF-8 之间转码文件\n"
    "  password [-s 强度] [-l 长度] [-n 个数]\n"
    "                         随机密码\n"
    "  rename ...             文件批量更名\n"
    "  lookup ip|weight|scan 网址\n"
    "                         网站查询\n"
    "  config get|set 键 [值]  查看或修改设置 (与窗口中的“设置”相同)\n"
    "  release keygen|sign|reply|decode ...\n"
    "                         签名发布包, 生成更新服务器的回复\n"
    "  lint [--encoding E] [--json] 路径...\n"
    "                         按 DedeCMS 的读法检查模板\n"
    "  --version              显示版本号\n"
    "'tavrin-cli 命令 -h' 显示该命令的帮助。\n";

const char* const kBuildHelp =
    "用法: tavrin-cli build 页面 [步骤...]\n"
    "  页面   首页标签 | 系统标签 | 列表标签 | 内容标签 | 其他标签\n"
    "  步骤   名字=文字  在编辑框“名字”中输入文字, 或选择下拉列表“名字”的第 文字 项 (从 0 起)\n"
    "         名字       点击按钮、单选框或复选框“名字”\n"
    "最后一步之后原样输出该页输出框的内容 (UTF-8, 保留 CR LF, 不附加任何字符)。\n"
    "窗口中会显示的提示写到标准错误。\n";

const char* const kEmitHelp =
    "用法: tavrin-cli emit 控件\n"
    "在控件所在的标签页上点击它, 并输出该页输出框的内容。\n";

const char* const kListHelp =
    "用法: tavrin-cli list\n"
    "每个目录项一行: 页面、控件、说明, 以 TAB 分隔。下拉列表的项写作 列表=序号,\n"
    "可直接用作 build 的步骤。\n";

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

bool wantsHelp(const std::vector<std::string>& args, size_t from) {
    for (size_t i = from; i < args.size(); ++i)
        if (args[i] == "-h" || args[i] == "--help") return true;
    return false;
}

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

int buildOnPage(int page, const std::vector<std::string>& steps, std::ostream& out, std::ostream& err) {
    QWidget root;
    root.setObjectName(QStringLiteral("page"));
    ui::Form form(&root);
    CliPlatform platform(err);
    form.build(tags::tagPageLayout(page, "page", QFontMetrics(QApplication::font())));
    tags::wireTagPage(page, form, platform);
    for (const auto& step : steps) {
        if (auto error = applyStep(form, step); !error.empty()) {
            err << "tavrin-cli: " << error << "\n";
            return kUsageError;
        }
    }
    const std::string text = form.text(tags::findPage(page)->outputBox);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    return 0;
}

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
        err << "tavrin-cli: 没有这个页面: " << args[1]
            << " (首页标签 | 系统标签 | 列表标签 | 内容标签 | 其他标签)\n";
        return kUsageError;
    }
    return buildOnPage(page->page, {args.begin() + 2, args.end()}, out, err);
}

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
        err << "tavrin-cli: 没有这个控件: " << args[1] << "\n";
        return kUsageError;
    }
    return buildOnPage(page, {args[1]}, out, err);
}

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
    if (verb == "config") return runConfigVerb(rest, ctx);
    err << "tavrin-cli: 没有这个命令: " << verb << "\n" << kUsage;
    return kUsageError;
}

}  // namespace tavrin::shell
