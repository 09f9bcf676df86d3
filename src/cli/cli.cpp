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

// The order of the top-level help and the completions.
const VerbSpec* const kVerbs[] = {
    &kBuildVerb,    &kEmitVerb,   &kListVerb,   &kTagsVerb,   &kConvertVerb, &kTranscodeVerb, &kSiteVerb,
    &kPasswordVerb, &kRenameVerb, &kLookupVerb, &kConfigVerb, &kReleaseVerb, &kLintVerb,      &kLspVerb,
};

// Columns on a terminal: CJK characters and full-width forms take two.
std::size_t columns(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        n += length >= 3 ? 2 : 1;
        i += length;
    }
    return n;
}

}  // namespace

std::span<const VerbSpec* const> verbTable() {
    return kVerbs;
}

const VerbSpec* findVerb(std::string_view name) {
    for (const VerbSpec* v : kVerbs)
        if (v->name == name) return v;
    return nullptr;
}

std::string verbHelp(const VerbSpec& verb) {
    std::string text;
    for (std::size_t i = 0; i < verb.forms.size(); ++i) {
        text += i == 0 ? "用法: " : "      ";
        text += "tavrin-cli " + std::string(verb.name);
        if (!verb.forms[i].empty()) text += " " + std::string(verb.forms[i]);
        text += "\n";
    }
    text += verb.details;
    if (verb.moreHelp) text += verb.moreHelp();
    return text;
}

std::string topLevelHelp() {
    constexpr std::size_t kSummaryColumn = 25;
    std::string text = "用法: tavrin-cli 命令 ...\n";
    for (const VerbSpec* v : kVerbs) {
        std::string call = "  " + std::string(v->name);
        if (!v->forms.empty() && !v->forms[0].empty()) call += " " + std::string(v->forms[0]);
        const std::size_t width = columns(call);
        text += call;
        text += width < kSummaryColumn ? std::string(kSummaryColumn - width, ' ')
                                       : "\n" + std::string(kSummaryColumn, ' ');
        text += std::string(v->summary) + "\n";
    }
    text += "  --version" + std::string(kSummaryColumn - 11, ' ') + "显示版本号\n";
    text += "'tavrin-cli 命令 -h' 显示该命令的帮助。\n";
    return text;
}

bool usesDataFolder(std::string_view verb) {
    const VerbSpec* v = findVerb(verb);
    return v && v->dataFolder;
}

int runCli(const CliArgs& args, CliContext& ctx) {
    Command command(ctx, "tavrin-cli", topLevelHelp());
    if (args.empty()) return command.usage();
    const std::string& verb = args[0];
    if (verb == "-h" || verb == "--help" || verb == "help") return command.help();
    if (verb == "-v" || verb == "--version" || verb == "version") {
        ctx.out << "tavrin-cli " << TAVRIN_VERSION << "\n";
        return kOk;
    }
    const VerbSpec* v = findVerb(verb);
    if (!v) return command.usage("没有这个命令: " + verb);
    Command failure(ctx, *v);
    if (v->dataFolder && !ctx.hasProgramFolder()) return failure.fail("找不到程序文件夹");
    int status = kOk;
    try {
        status = v->run({args.begin() + 1, args.end()}, ctx);
    } catch (const NoProgramFolder&) {
        // The row says the verb needs no program folder, so none was looked for; reading one anyway would
        // read and write files relative to the working folder.
        return failure.fail("内部错误: 这个命令没有登记使用程序文件夹");
    }
    // Output that never reached its file (a full disk, a broken one) is a failure, whatever the verb
    // thought. The stream stops at its first failed write, so errno still tells why.
    if (!ctx.out.flush()) {
        const int cause = errno != 0 ? errno : EIO;
        failure.tell(text::writeFailureText("标准输出", cause));
        return status == kOk ? kFailed : status;
    }
    return status;
}

}  // namespace tavrin::cli
