// tavrin-cli lint: checks templates the way DedeCMS reads them.

#include <map>
#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/command.h"
#include "cli/verbs.h"
#include "dedecms/tag_json.h"
#include "dedecms/template_files.h"

namespace tavrin::cli {

using namespace dedecms;

namespace fs = std::filesystem;

namespace {

// Checks DedeCMS templates, or with --tags prints the tags registered in one file. Without --tags,
// the given paths are expanded into template files. For each file, the command-line settings are
// laid over those of the nearest .tavrin.json, a site context is built, checkFile is run, and
// every finding is printed as text or as one JSON line. A summary goes to the error stream. The
// exit status is kUsage for bad arguments, missing paths or a faulty settings file. It is kFailed
// when any error is found or any file is unreadable, and kOk otherwise.
constexpr std::string_view kForms[] = {
    "[--encoding auto|gbk|utf-8] [--dedecms 5.7|5.7sp2|5.7.8x] [--json] 路径...",
    "[--encoding auto|gbk|utf-8] --tags 文件"};
constexpr OptionSpec kOptions[] = {
    {"--encoding", "auto|gbk|utf-8"}, {"--dedecms", "5.7|5.7sp2|5.7.8x"}, {"--json", ""}, {"--tags", "文件"}};
constexpr std::string_view kDetails =
    "按 DedeCMS 的读法检查 DedeCMS 模板。是文件夹的“路径”代表其下所有 .htm 和 .html 文件。\n"
    "每个发现输出为\n"
    "  路径:行:列: error|warning: 说明 [规则]\n"
    "行和列按字符从 1 计数; 汇总写到标准错误。发现错误时退出状态为 1, 否则为 0;\n"
    "用法错误或路径不存在时为 2。\n"
    "  --encoding E  按 E 读取文件 (默认 auto: 有效的 UTF-8 按 UTF-8, 其他按 GBK)\n"
    "  --dedecms V   按 DedeCMS 的哪个版本检查 (默认 5.7.8x): 5.7 = 20111015 版 (SP1 网站也选它),\n"
    "                5.7sp2 = 20180109 版, 5.7.8x = V5.7.80 及以后\n"
    "  --json        每个发现一行 JSON 对象: file, line, column, offset, severity, rule, message,\n"
    "                dedecms (检查所按的版本)\n"
    "模板所在文件夹或其上层的 .tavrin.json 是这棵模板树的设置 (命令行选项优先):\n"
    "  {\"dedecms\": \"5.7.8x\", \"encoding\": \"gbk\", \"root\": \"网站根目录\",\n"
    "   \"style\": \"default\", \"disable\": [\"规则\", ...]}\n"
    "知道网站根目录时 (设置了 root, 或模板在 templets 文件夹下) 还检查 {dede:include} 的文件是否存在。\n"
    "模板中的 <!-- tavrin-disable-next-line 规则 --> 关闭下一行的该规则,\n"
    "<!-- tavrin-disable 规则 --> 关闭从此处到文件末尾的该规则 (不写规则即全部规则)。\n"
    "  --tags 文件   输出 DedeCMS 在“文件”顶层登记的标签, 每个标签一行 JSON 对象:\n"
    "                name, start 和 end (文件中的字节位置), attrs (名字为小写, 含 tagname 项),\n"
    "                inner; DedeCMS 在未结束的标签处停止时, 最后是 {\"stopped_at\": 字节位置}\n";

}  // namespace

constinit const VerbSpec kLintVerb{
    .name = "lint",
    .summary = "按 DedeCMS 的读法检查模板",
    .forms = kForms,
    .details = kDetails,
    .options = kOptions,
    .first = Offer::Files,
    .rest = Offer::Files,
    .run = runLintVerb,
};

int runLintVerb(const CliArgs& args, CliContext& ctx) {
    Command command(ctx, kLintVerb);
    ParsedArgs parsed;
    if (const auto done = command.parse(args, parsed)) return *done;
    std::optional<Encoding> encoding;
    CheckSettings given;  // the command line's settings, over those of .tavrin.json
    const bool json = parsed.has("--json");
    std::optional<std::string> tagsFile;
    const std::vector<fs::path> paths(parsed.arguments.begin(), parsed.arguments.end());
    // Options are applied in the order given, so a repeated --tags, --dedecms or --encoding keeps
    // its last valid value. Each --dedecms is still validated as it comes. --json is not handled
    // here; it is read through has().
    for (const auto& [a, v] : parsed.options) {
        if (a == "--tags") {
            tagsFile = v;
        } else if (a == "--dedecms") {
            const auto version = parseDedeVersion(v);
            if (!version) return command.usage("未知的 DedeCMS 版本: " + v + " (5.7, 5.7sp2, 5.7.8x)", false);
            // Keeps the version as its id text, which overlay later weighs against the settings
            // file's value.
            given.dedecms = std::string(dedeVersionId(*version));
        } else if (a == "--encoding" && !parseEncodingName(v, encoding)) {
            return command.usage("未知的编码: " + v + " (auto, gbk, utf-8)", false);
        }
    }

    if (tagsFile) {
        // --tags takes a single file and already writes JSON lines, so extra paths and --json are
        // both refused.
        if (!paths.empty() || json) return command.usage("--tags 只接受一个文件, 不能再给其他路径", false);
        std::string bytes;
        if (!readBytes(*tagsFile, bytes)) return command.usage("无法读取 " + *tagsFile, false);
        // Without --encoding, the encoding is detected from the file's own bytes.
        const Encoding enc = encoding ? *encoding : detectEncoding(bytes);
        ctx.out << tagsAsJsonLines(readTags(bytes), bytes, enc);
        ctx.out.flush();
        return kOk;
    }

    if (paths.empty()) return command.usage();
    std::vector<fs::path> missing;
    const auto files = templateFiles(paths, missing);
    // Every missing path is reported before the kUsage exit, so one run names all of them.
    for (const auto& m : missing) command.tell("没有这个文件或文件夹: " + m.string());
    if (!missing.empty()) return kUsage;

    // Set only after the --tags branch. It stays empty when --encoding was not given, leaving the
    // choice to the settings file or the default.
    given.encoding = encoding;
    // Keyed by the settings file's path, so templates that share one .tavrin.json load and parse
    // it only once. A faulty one stops the whole run with kUsage at the first template that needs
    // it.
    std::map<fs::path, CheckSettings> settingsFiles;
    Tally total;
    std::size_t unreadable = 0;
    for (const auto& file : files) {
        CheckSettings fromFile;
        if (const fs::path found = findSettingsFile(file); !found.empty()) {
            auto it = settingsFiles.find(found);
            if (it == settingsFiles.end()) {
                auto loaded = loadSettingsFor(file);
                if (!loaded) {
                    command.tell("设置文件有误: " + loaded.message());
                    return kUsage;
                }
                it = settingsFiles.emplace(found, std::move(*loaded)).first;
            }
            fromFile = it->second;
        }
        // Command-line values win over the file's values, as the note on given states.
        const CheckSettings settings = overlay(given, fromFile);
        const SiteContext site = siteContextFor(file, settings);
        // A reference into site, which lives until the end of this iteration.
        const CheckOptions& options = site.check;
        const FileReport r = checkFile(file, settings.encoding, site);
        // An unreadable file is counted rather than turned into a finding. continue skips the
        // tally, so it adds no errors.
        if (!r.readable) {
            command.tell("无法读取 " + file.string());
            ++unreadable;
            continue;
        }
        for (const auto& f : r.findings) {
            if (json) {
                nlohmann::ordered_json j{{"file", file.string()},
                                         {"line", f.place.line},
                                         {"column", f.place.column},
                                         {"offset", f.offset},
                                         {"severity", severityName(f.severity)},
                                         {"rule", f.rule},
                                         {"message", f.message},
                                         {"dedecms", std::string(dedeVersionId(options.version))}};
                // dump(-1) writes the object on one line. ensure_ascii is false, so Chinese text
                // stays as UTF-8. The replace handler puts U+FFFD in place of invalid UTF-8
                // instead of throwing.
                ctx.out << j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
            } else {
                // Text form: path:line:column: severity: message [rule], one finding per line.
                ctx.out << file.string() << ':' << f.place.line << ':' << f.place.column << ": "
                        << severityName(f.severity) << ": " << f.message << " [" << f.rule << "]\n";
            }
        }
        const Tally t = tally(r.findings);
        total.errors += t.errors;
        total.warnings += t.warnings;
    }
    // Flushed before the summary is written to the error stream, so all findings come out ahead of
    // it when both streams share a terminal.
    ctx.out.flush();
    ctx.err << "检查了 " << files.size() << " 个文件: " << total.errors << " 个错误, " << total.warnings
            << " 个警告";
    if (unreadable) ctx.err << ", " << unreadable << " 个无法读取";
    ctx.err << "\n";
    // || binds tighter than ?:, so either any error or any unreadable file gives kFailed. Warnings
    // alone still give kOk.
    return total.errors || unreadable ? kFailed : kOk;
}

}  // namespace tavrin::cli
