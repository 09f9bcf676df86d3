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

// Reads UTF-8 text from a file, or from the context's input when no file or "-" is given, and
// writes it to the context's output converted between Simplified and Traditional script. The first
// argument picks the direction, and --phrases switches convertStream from character mode to word
// mode. Each failure is reported through the Command: a directory, a file that cannot be opened,
// invalid UTF-8 (with a byte position), or a read error left on the stream.
constexpr std::string_view kForms[] = {"[--phrases] s2t|t2s [文件]"};
constexpr std::string_view kWords[] = {"s2t", "t2s"};
constexpr OptionSpec kOptions[] = {{"--phrases", ""}};
constexpr std::string_view kDetails =
    "把文件 (没有给出或为 - 时为标准输入) 的 UTF-8 文字在简体 (s) 与繁体 (t) 之间转换,\n"
    "写到标准输出。没有对应字的字符和 GBK 以外的字符原样保留。\n"
    "--phrases 先按词语转换 (从左起取最长的词, 与窗口中的“按词语转换”相同), 再转换词语之间的字。\n"
    "输入不是 UTF-8 时在第一个错误字节处停止 (退出状态 1)。\n";

}  // namespace

constinit const VerbSpec kConvertVerb{
    .name = "convert",
    .summary = "简繁转换, 从标准输入或文件到标准输出",
    .forms = kForms,
    .details = kDetails,
    .options = kOptions,
    .words = kWords,
    .rest = Offer::Files,
    .run = runConvertVerb,
};

int runConvertVerb(const CliArgs& cliArgs, CliContext& ctx) {
    Command command(ctx, kConvertVerb);
    ParsedArgs parsed;
    if (const auto done = command.parse(cliArgs, parsed)) return *done;
    const CliArgs& args = parsed.arguments;
    const bool words = parsed.has("--phrases");
    // Any other shape is a usage error: no arguments or more than two, a direction other than s2t
    // or t2s, more than one option entry (only --phrases is declared), or an empty file name.
    if (args.empty() || args.size() > 2 || (args[0] != "s2t" && args[0] != "t2s") ||
        parsed.options.size() > 1 || (args.size() == 2 && args[1].empty()))
        return command.usage();
    const std::string& which = args[0];
    const std::string* file = args.size() == 2 ? &args[1] : nullptr;
    const auto direction = which == "s2t" ? texttools::ScriptDirection::SimplifiedToTraditional
                                          : texttools::ScriptDirection::TraditionalToSimplified;
    std::ifstream opened;
    std::istream* in = &ctx.in;
    if (file && *file != "-") {
        std::error_code ec;
        // A directory is refused up front with the EISDIR text. The error_code overload keeps a
        // failing check from throwing, which leaves the open below to report the problem.
        if (std::filesystem::is_directory(*file, ec))
            return command.fail("无法读取 " + *file + "（" + text::systemErrorText(EISDIR) + "）");
        // Cleared so that the message built right after a failed open reads this open's errno.
        errno = 0;
        opened.open(*file, std::ios::binary);
        if (!opened) return command.fail("无法读取 " + *file + "（" + text::systemErrorText(errno) + "）");
        in = &opened;
    }
    // Filled in by convertStream with the byte position that the invalid-UTF-8 message shows.
    std::size_t bad = 0;
    if (!texttools::convertStream(
            *in, ctx.out, direction,
            words ? texttools::ConversionMode::Words : texttools::ConversionMode::Characters, &bad))
        return command.fail("输入不是有效的 UTF-8 (第 " + std::to_string(bad) + " 字节)");
    // Even after a successful conversion, the input stream is checked for a hard read error.
    if (in->bad()) return command.fail("读取输入时出错");
    ctx.out.flush();
    return kOk;
}

}  // namespace tavrin::cli
