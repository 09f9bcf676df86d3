// tavrin-cli transcode: a file between GBK and UTF-8.

#include "texttools/transcode.h"

#include <filesystem>
#include <ostream>

#include "cli/command.h"
#include "cli/verbs.h"

namespace tavrin::cli {

namespace fs = std::filesystem;

namespace {

// One form covers both directions; --force only matters for gbk2utf8.
constexpr std::string_view kForms[] = {"gbk2utf8|utf82gbk [--force] 输入 输出"};
constexpr std::string_view kWords[] = {"gbk2utf8", "utf82gbk"};
constexpr OptionSpec kOptions[] = {{"--force", ""}};
constexpr std::string_view kDetails =
    "把文件“输入”在 GBK 与 UTF-8 之间转码, 写入“输出” (原子地替换; 不能是输入本身)。\n"
    "文字到第一个零字节为止。gbk2utf8 把文中每个 \"gbk\" 和 \"gb2312\" 写成 \"utf-8\",\n"
    "utf82gbk 把每个 \"utf-8\" 写成 \"gbk\" (不分大小写)。不符合源编码的文件被拒绝, 什么也不写。\n"
    "已是含非 ASCII 文字的有效 UTF-8 文件, gbk2utf8 也拒绝, 除非加 --force。\n";

// When the output exists, fs::equivalent also catches a link to the input. Otherwise the weakly
// canonical paths are compared, since equivalent needs both paths to exist. If both canonical
// calls fail, each returns an empty path and the two count as the same file.
bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::exists(b, ec) && fs::equivalent(a, b, ec)) return true;
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

}  // namespace

constinit const VerbSpec kTranscodeVerb{
    .name = "transcode",
    .summary = "在 GBK 与 UTF-8 之间转码文件",
    .forms = kForms,
    .details = kDetails,
    .options = kOptions,
    .words = kWords,
    .rest = Offer::Files,
    .questions = {.answer = false, .otherWith = "--force"},
    .run = runTranscodeVerb,
};

int runTranscodeVerb(const CliArgs& args, CliContext& ctx) {
    Command command(ctx, kTranscodeVerb);
    ParsedArgs parsed;
    if (const auto done = command.parse(args, parsed)) return *done;
    const CliArgs& rest = parsed.arguments;
    const bool force = parsed.has("--force");
    // Checks the count and the direction word before touching any file.
    if (rest.size() != 3 || (rest[0] != "gbk2utf8" && rest[0] != "utf82gbk")) return command.usage();
    const auto direction = rest[0] == "gbk2utf8" ? texttools::TranscodeDirection::GbkToUtf8
                                                 : texttools::TranscodeDirection::Utf8ToGbk;
    const fs::path in = rest[1], out = rest[2];
    // Checked before transcoding, so a refused pair writes nothing.
    if (sameFile(in, out)) return command.usage("输出不能是输入本身: " + out.string(), false);
    const texttools::FileTranscodeResult result = texttools::transcodeFile(in, out, direction, force);
    // Tested before ok(), so this case gets its own message with the --force hint.
    if (result.alreadyUtf8)
        return command.fail(in.string() + "：" + texttools::kAlreadyUtf8 + "（--force 仍然转码）");
    if (!result.ok()) return command.fail(result.message(direction));
    return kOk;
}

}  // namespace tavrin::cli
