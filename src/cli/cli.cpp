#include "cli/cli.h"

#include <cerrno>
#include <ostream>
#include <string_view>

#include "cli/command.h"
#include "cli/verbs.h"
#include "program/version.h"
#include "text/system_error.h"

namespace tavrin::cli {
namespace {

const char* const kHelp =
    "用法: tavrin-cli 命令 ...\n"
    "  build 页面 [步骤...]    在标签页上操作并输出该页输出框的内容\n"
    "  emit 控件              点击控件所在标签页上的该控件并输出输出框的内容\n"
    "  list                   列出全部目录项: 页面、控件、说明 (以 TAB 分隔)\n"
    "  tags ...               自定义标签库 (list, show, add, set, delete)\n"
    "  convert s2t|t2s        简繁转换, 从标准输入或文件到标准输出\n"
    "  transcode gbk2utf8|utf82gbk 输入 输出\n"
    "                         在 GBK 与 UTF-8 之间转码文件\n"
    "  site convert|verify ...\n"
    "                         把 GBK 或 BIG5 的 DedeCMS 网站整个转为 UTF-8\n"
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
    "  lsp                    编辑器用的 DedeCMS 模板语言服务器 (标准输入输出)\n"
    "  --version              显示版本号\n"
    "'tavrin-cli 命令 -h' 显示该命令的帮助。\n";

struct Verb {
    std::string_view name;
    int (*run)(const CliArgs&, CliContext&);
    bool dataFolder;  // reads or writes the program folder's files
};

constexpr Verb kVerbs[] = {
    {"build", runBuildVerb, false},     {"emit", runEmitVerb, false},
    {"list", runListVerb, false},       {"tags", runTagsVerb, true},
    {"convert", runConvertVerb, false}, {"transcode", runTranscodeVerb, false},
    {"site", runSiteVerb, false},       {"password", runPasswordVerb, false},
    {"rename", runRenameVerb, true},    {"lookup", runLookupVerb, true},
    {"release", runReleaseVerb, true},  {"lint", runLintVerb, false},
    {"config", runConfigVerb, true},    {"lsp", runLspVerb, true},
};

}  // namespace

bool usesDataFolder(std::string_view verb) {
    for (const Verb& v : kVerbs)
        if (v.name == verb) return v.dataFolder;
    return false;
}

int runCli(const CliArgs& args, CliContext& ctx) {
    Command command(ctx, "tavrin-cli", kHelp);
    if (args.empty()) return command.usage();
    const std::string& verb = args[0];
    if (verb == "-h" || verb == "--help" || verb == "help") return command.help();
    if (verb == "-v" || verb == "--version" || verb == "version") {
        ctx.out << "tavrin-cli " << TAVRIN_VERSION << "\n";
        return kOk;
    }
    const CliArgs rest(args.begin() + 1, args.end());
    for (const Verb& v : kVerbs) {
        if (v.name != verb) continue;
        const int status = v.run(rest, ctx);
        // Output that never reached its file (a full disk, a broken one) is a failure, whatever the verb
        // thought. The stream stops at its first failed write, so errno still tells why.
        if (!ctx.out.flush()) {
            const int cause = errno != 0 ? errno : EIO;
            ctx.err << text::writeFailureText("标准输出", cause) << "\n";
            return status == kOk ? kFailed : status;
        }
        return status;
    }
    return command.usage("没有这个命令: " + verb);
}

}  // namespace tavrin::cli
