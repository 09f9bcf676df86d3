// tavrin-cli lsp: the language server for DedeCMS templates, over standard input and output.

#include <unistd.h>

#include <csignal>
#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/command.h"
#include "cli/verbs.h"
#include "dedecms/tag_knowledge.h"
#include "lsp/stdio_server.h"
#include "settings/setting.h"

namespace tavrin::cli {

namespace {

constexpr std::string_view kForms[] = {"[--encoding auto|gbk|utf-8] [--dedecms 5.7|5.7sp2|5.7.8x]"};
constexpr OptionSpec kOptions[] = {
    {"--encoding", "auto|gbk|utf-8"},
    {"--dedecms", "5.7|5.7sp2|5.7.8x"},
    {"--stdio", ""},  // what some clients add; standard input and output are the only way
};
constexpr std::string_view kDetails =
    "DedeCMS 模板的语言服务器 (Language Server Protocol), 经标准输入和输出与编辑器通信。\n"
    "编辑器启动它即可; 提供诊断 (与 lint 相同的检查)、补全、悬停说明、跳到 {dede:include} 的文件、\n"
    "文档大纲、折叠和快速修复。\n"
    "设置的优先顺序: 命令行选项, 模板树中的 .tavrin.json, 编辑器发来的设置, 默认值。\n"
    "  --encoding E  网站的编码 (默认 auto: 按磁盘上的文件判断, 新文件按 UTF-8)\n"
    "  --dedecms V   网站的 DedeCMS 版本 (默认 5.7.8x)\n";

}  // namespace

constinit const VerbSpec kLspVerb{
    .name = "lsp",
    .summary = "编辑器用的 DedeCMS 模板语言服务器 (标准输入输出)",
    .forms = kForms,
    .details = kDetails,
    .options = kOptions,
    .dataFolder = true,
    .run = runLspVerb,
};

int runLspVerb(const CliArgs& args, CliContext& ctx) {
    Command command(ctx, kLspVerb);
    ParsedArgs parsed;
    if (const auto done = command.parse(args, parsed)) return *done;
    if (!parsed.arguments.empty()) return command.usage("多余的参数: " + parsed.arguments[0]);
    lsp::ServerOptions options;
    for (const auto& [option, v] : parsed.options) {
        if (option == "--stdio") continue;
        const std::string key = option.substr(2);
        const auto s = dedecms::parseCheckSettings(nlohmann::json{{key, v}}.dump(), {});
        if (!s) return command.usage(s.message(), false);
        options.commandLine = dedecms::overlay(*s, options.commandLine);
    }
    // The DedeCMS version chosen on the window's template check page, where nothing closer names one. Read
    // when the first document is checked, not before the answer to `initialize`.
    options.loadProgram = [folder = ctx.hasProgramFolder() ? ctx.programFolder() : std::filesystem::path()] {
        dedecms::CheckSettings program;
        if (!folder.empty()) {
            std::string chosen = settings::read(folder, dedecms::kDedeVersionSetting);
            if (dedecms::parseDedeVersion(chosen)) program.dedecms = std::move(chosen);
        }
        return program;
    };
    ctx.out.flush();
    // A client that goes away mid-answer ends the server through a failed write, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    lsp::Server server(options);
    return lsp::runStdioServer(server, STDIN_FILENO, STDOUT_FILENO);
}

}  // namespace tavrin::cli
