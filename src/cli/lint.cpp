#include "dedecms/lint_cli.h"

#include <nlohmann/json.hpp>
#include <ostream>

#include "dedecms/tag_json.h"
#include "dedecms/template_files.h"

namespace tavrin::dedecms {

namespace fs = std::filesystem;

namespace {

constexpr int kFoundErrors = 1;
constexpr int kUsageError = 2;

const char* const kHelp =
    "usage: tavrin-cli lint [--encoding auto|gbk|utf-8] [--json] PATH...\n"
    "       tavrin-cli lint [--encoding auto|gbk|utf-8] --tags FILE\n"
    "Checks DedeCMS templates the way DedeCMS reads them. A PATH that is a folder stands for every .htm and\n"
    ".html file below it. Each finding is printed as\n"
    "  PATH:LINE:COL: error|warning: MESSAGE [RULE]\n"
    "with LINE and COL counted in characters from 1; a summary goes to stderr. The exit status is 1 when "
    "any\n"
    "error was found, 0 otherwise, 2 on a usage error or a path that does not exist.\n"
    "  --encoding E  read the files as E (default auto: valid UTF-8 is UTF-8, anything else GBK)\n"
    "  --json        one JSON object per finding and line: file, line, column, offset, severity, rule, "
    "message\n"
    "  --tags FILE   print what DedeCMS registers at the top level of FILE, one JSON object per tag and "
    "line:\n"
    "                name, start and end (byte offsets into the file), attrs (names lower-cased, its\n"
    "                tagname entry included), inner; then {\"stopped_at\": BYTE} when DedeCMS stops at an\n"
    "                unended tag\n";

}  // namespace

int runLintVerb(const CliArgs& args, CliContext& ctx) {
    std::optional<Encoding> encoding;
    bool json = false;
    std::optional<std::string> tagsFile;
    std::vector<fs::path> paths;
    bool optionsDone = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsDone || a.empty() || a[0] != '-' || a == "-") {
            paths.emplace_back(a);
        } else if (a == "--") {
            optionsDone = true;
        } else if (a == "-h" || a == "--help") {
            ctx.out << kHelp;
            return 0;
        } else if (a == "--json") {
            json = true;
        } else if (a == "--encoding" || a == "--tags") {
            if (i + 1 >= args.size()) {
                ctx.err << "tavrin-cli lint: " << a << " needs a value\n" << kHelp;
                return kUsageError;
            }
            const std::string& v = args[++i];
            if (a == "--tags") {
                tagsFile = v;
            } else if (!parseEncodingName(v, encoding)) {
                ctx.err << "tavrin-cli lint: unknown encoding: " << v << " (auto, gbk, utf-8)\n";
                return kUsageError;
            }
        } else {
            ctx.err << "tavrin-cli lint: unknown option: " << a << "\n" << kHelp;
            return kUsageError;
        }
    }

    if (tagsFile) {
        if (!paths.empty() || json) {
            ctx.err << "tavrin-cli lint: --tags takes one FILE and no other paths\n";
            return kUsageError;
        }
        std::string bytes;
        if (!readBytes(*tagsFile, bytes)) {
            ctx.err << "tavrin-cli lint: cannot read " << *tagsFile << "\n";
            return kUsageError;
        }
        const Encoding enc = encoding ? *encoding : detectEncoding(bytes);
        ctx.out << tagsAsJsonLines(readTags(bytes), bytes, enc);
        ctx.out.flush();
        return 0;
    }

    if (paths.empty()) {
        ctx.err << kHelp;
        return kUsageError;
    }
    std::vector<fs::path> missing;
    const auto files = templateFiles(paths, missing);
    for (const auto& m : missing)
        ctx.err << "tavrin-cli lint: no such file or folder: " << m.string() << "\n";
    if (!missing.empty()) return kUsageError;

    Tally total;
    std::size_t unreadable = 0;
    for (const auto& file : files) {
        const FileReport r = checkFile(file, encoding);
        if (!r.readable) {
            ctx.err << "tavrin-cli lint: cannot read " << file.string() << "\n";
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
                                         {"message", f.message}};
                ctx.out << j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
            } else {
                ctx.out << file.string() << ':' << f.place.line << ':' << f.place.column << ": "
                        << severityName(f.severity) << ": " << f.message << " [" << f.rule << "]\n";
            }
        }
        const Tally t = tally(r.findings);
        total.errors += t.errors;
        total.warnings += t.warnings;
    }
    ctx.out.flush();
    ctx.err << files.size() << (files.size() == 1 ? " file" : " files") << " checked: " << total.errors
            << (total.errors == 1 ? " error, " : " errors, ") << total.warnings
            << (total.warnings == 1 ? " warning" : " warnings");
    if (unreadable) ctx.err << ", " << unreadable << " unreadable";
    ctx.err << "\n";
    return total.errors || unreadable ? kFoundErrors : 0;
}

}  // namespace tavrin::dedecms
