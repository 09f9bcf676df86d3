// tavrin-cli convert: Simplified/Traditional conversion from stdin or a file to stdout.

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>

#include "cli/command.h"
#include "cli/verbs.h"
#include "text/system_error.h"
#include "texttools/convert_stream.h"

namespace tavrin::cli {

namespace {

const char* const kHelp =
    "用法: tavrin-cli convert [--phrases] s2t|t2s [文件]\n"
    "把文件 (没有给出或为 - 时为标准输入) 的 UTF-8 文字在简体 (s) 与繁体 (t) 之间转换,\n"
    "写到标准输出。没有对应字的字符和 GBK 以外的字符原样保留。\n"
    "--phrases 先按词语转换 (从左起取最长的词, 与窗口中的“按词语转换”相同), 再转换词语之间的字。\n"
    "输入不是 UTF-8 时在第一个错误字节处停止 (退出状态 1)。\n";

}  // namespace

int runConvertVerb(const CliArgs& args, CliContext& ctx) {
    Command command(ctx, "tavrin-cli", kHelp);
    if (Command::wantsHelp(args)) return command.help();
    bool words = false;
    std::string which;
    const std::string* file = nullptr;
    for (const auto& a : args) {
        if (a == "--phrases" && !words)
            words = true;
        else if ((a == "s2t" || a == "t2s") && which.empty())
            which = a;
        else if (!which.empty() && !file && !a.empty())
            file = &a;
        else
            return command.usage();
    }
    if (which.empty()) return command.usage();
    const auto direction = which == "s2t" ? texttools::ScriptDirection::SimplifiedToTraditional
                                          : texttools::ScriptDirection::TraditionalToSimplified;
    std::ifstream opened;
    std::istream* in = &ctx.in;
    if (file && *file != "-") {
        std::error_code ec;
        if (std::filesystem::is_directory(*file, ec))
            return command.fail("无法读取 " + *file + "（" + text::systemErrorText(EISDIR) + "）");
        errno = 0;
        opened.open(*file, std::ios::binary);
        if (!opened) return command.fail("无法读取 " + *file + "（" + text::systemErrorText(errno) + "）");
        in = &opened;
    }
    std::size_t bad = 0;
    if (!texttools::convertStream(
            *in, ctx.out, direction,
            words ? texttools::ConversionMode::Words : texttools::ConversionMode::Characters, &bad))
        return command.fail("输入不是有效的 UTF-8 (第 " + std::to_string(bad) + " 字节)");
    if (in->bad()) return command.fail("读取输入时出错");
    ctx.out.flush();
    return kOk;
}

}  // namespace tavrin::cli
