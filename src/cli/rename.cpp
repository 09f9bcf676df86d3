#include "renamer/rename_cli.h"

#include <map>
#include <optional>
#include <ostream>

#include "renamer/rename_plan.h"
#include "renamer/rename_run.h"

namespace tavrin::renamer {

namespace fs = std::filesystem;

namespace {

constexpr int kFailure = 1;
constexpr int kUsageError = 2;

const char* const kHelp =
    "usage: tavrin-cli rename [RULE] [SETTING...] [--dry-run] [--] FILE...\n"
    "Renames each FILE in its own folder with one rule; never replaces an existing file. A FILE that is a\n"
    "folder stands for the files in it (not its sub-folders). Rows are renamed in order and counted from 0.\n"
    "  --dry-run                print OLD -> NEW for each file and rename nothing; a new name that\n"
    "                           collides with a file or with another new name is marked 名称冲突 and\n"
    "                           makes the exit status 1\n"
    "  --allow-swaps            rename all files as one, through temporary names, so that names may trade\n"
    "                           places (a -> b, b -> a); refused when a new name collides with a file\n"
    "                           outside the run; when any step fails every file gets its old name back\n"
    "RULE (default --general):\n"
    "  --general   prefix, main name, counter and suffix\n"
    "      --scope name|ext|all      part renamed (default name)\n"
    "      --start N  --increment N  counter start (default 0) and step (default 1)\n"
    "      --prefix T --name T --digits N --suffix T\n"
    "                                name part: prefix, main name, counter digits (default 1), suffix\n"
    "      --ext-prefix T --ext T --ext-digits N --ext-suffix T\n"
    "                                extension; with --ext-digits it is counted; with none of the four\n"
    "                                the extension is removed\n"
    "  --replace   find and replace; an empty replacement deletes\n"
    "      --find T --with T --case-sensitive --scope name|ext|all (default name)\n"
    "  --insert    insert characters\n"
    "      --name-text T (--name-pos N | --name-end)   into the name part at byte N (default 1) or at its "
    "end\n"
    "      --ext-text T (--ext-pos N | --ext-end)      into the extension after byte N (default 1) or at its "
    "end\n"
    "      --same                                      use the name text for the extension too\n"
    "  --case      letter case\n"
    "      --name-case C --ext-case C   C: upper (default), lower, first-upper, first-lower\n"
    "Positions and lengths count GBK bytes (a Chinese character takes two); no character is ever split.\n"
    "A real run prints OLD -> NEW and the status of each file (with the reason when it failed), then a\n"
    "summary on stderr; the exit status is 1 when any file could not be renamed, or, with --dry-run, is\n"
    "missing.\n";

bool parseScope(const std::string& v, Scope& out) {
    if (v == "name")
        out = Scope::Name;
    else if (v == "ext")
        out = Scope::Extension;
    else if (v == "all")
        out = Scope::Both;
    else
        return false;
    return true;
}

bool parseCase(const std::string& v, LetterCase& out) {
    if (v == "upper")
        out = LetterCase::AllUpper;
    else if (v == "lower")
        out = LetterCase::AllLower;
    else if (v == "first-upper")
        out = LetterCase::FirstUpper;
    else if (v == "first-lower")
        out = LetterCase::FirstLower;
    else
        return false;
    return true;
}

struct Parsed {
    RuleSettings settings;
    bool dryRun = false;
    bool allowSwaps = false;
    bool sameText = false;
    std::vector<std::string> files;
};

// Returns an error text, empty on success.
std::string parse(const CliArgs& args, Parsed& p) {
    RuleSettings& s = p.settings;
    std::string scope;
    const std::map<std::string, std::string*> texts = {{"--start", &s.general.start},
                                                       {"--increment", &s.general.increment},
                                                       {"--prefix", &s.general.namePrefix},
                                                       {"--name", &s.general.mainName},
                                                       {"--digits", &s.general.nameDigits},
                                                       {"--suffix", &s.general.nameSuffix},
                                                       {"--ext-prefix", &s.general.extPrefix},
                                                       {"--ext", &s.general.newExt},
                                                       {"--ext-digits", &s.general.extDigits},
                                                       {"--ext-suffix", &s.general.extSuffix},
                                                       {"--find", &s.replace.find},
                                                       {"--with", &s.replace.replacement},
                                                       {"--name-text", &s.insert.nameText},
                                                       {"--ext-text", &s.insert.extText},
                                                       {"--name-pos", &s.insert.namePosition},
                                                       {"--ext-pos", &s.insert.extPosition},
                                                       {"--scope", &scope}};
    std::string nameCase, extCase;
    bool filesOnly = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        if (filesOnly || a.size() < 2 || a[0] != '-' || a == "-") {
            p.files.push_back(a);
            continue;
        }
        if (a == "--") {
            filesOnly = true;
            continue;
        }
        std::optional<std::string> value;
        if (const auto eq = a.find('='); eq != std::string::npos) {
            value = a.substr(eq + 1);
            a.resize(eq);
        }
        auto takeValue = [&]() -> std::optional<std::string> {
            if (value) return value;
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        if (a == "--general")
            s.rule = Rule::General;
        else if (a == "--replace")
            s.rule = Rule::Replace;
        else if (a == "--insert")
            s.rule = Rule::Insert;
        else if (a == "--case")
            s.rule = Rule::Case;
        else if (a == "--dry-run")
            p.dryRun = true;
        else if (a == "--allow-swaps" && !value)
            p.allowSwaps = true;
        else if (a == "--case-sensitive")
            s.replace.caseSensitive = true;
        else if (a == "--name-end")
            s.insert.nameAtEnd = true;
        else if (a == "--ext-end")
            s.insert.extAtEnd = true;
        else if (a == "--same")
            p.sameText = true;
        else if (a == "--name-case" || a == "--ext-case") {
            const auto v = takeValue();
            if (!v) return a + " needs a value";
            if (!parseCase(*v, a == "--name-case" ? s.letterCase.name : s.letterCase.ext))
                return "unknown letter case: " + *v;
        } else if (auto it = texts.find(a); it != texts.end()) {
            const auto v = takeValue();
            if (!v) return a + " needs a value";
            *it->second = *v;
        } else {
            return "unknown option: " + args[i];
        }
        if (value &&
            (a == "--general" || a == "--replace" || a == "--insert" || a == "--case" || a == "--dry-run" ||
             a == "--case-sensitive" || a == "--name-end" || a == "--ext-end" || a == "--same"))
            return a + " takes no value";
    }
    if (!scope.empty()) {
        Scope parsed{};
        if (!parseScope(scope, parsed)) return "unknown scope: " + scope;
        s.general.scope = parsed;
        s.replace.scope = parsed;
    }
    if (p.sameText) s.insert.extText = s.insert.nameText;
    if (p.files.empty()) return "no files given";
    return {};
}

std::vector<FileRow> rowsFor(const std::vector<std::string>& files) {
    std::vector<FileRow> rows;
    for (const auto& f : files) {
        const fs::path path(f);
        std::error_code ec;
        if (fs::is_directory(path, ec)) {
            for (auto& name : filesInFolder(path)) rows.push_back({path, std::move(name), {}, {}});
        } else {
            rows.push_back({path.parent_path(), path.filename().string(), {}, {}});
        }
    }
    return rows;
}

std::string shown(const fs::path& folder, const std::string& name) {
    return folder.empty() ? name : (folder / name).string();
}

std::string withLineFeeds(std::string s) {
    for (std::size_t p; (p = s.find("\r\n")) != std::string::npos;) s.erase(p, 1);
    return s;
}

}  // namespace

int runRenameVerb(const CliArgs& args, CliContext& ctx) {
    for (const auto& a : args) {
        if (a == "--") break;
        if (a == "-h" || a == "--help") {
            ctx.out << kHelp;
            return 0;
        }
    }
    Parsed p;
    if (const auto error = parse(args, p); !error.empty()) {
        ctx.err << "tavrin-cli rename: " << error << "\n" << kHelp;
        return kUsageError;
    }
    std::vector<FileRow> rows = rowsFor(p.files);
    if (p.dryRun) {
        // A file that is not there would fail the real run: the dry run says so too.
        int status = 0;
        const PreparedRule rule(p.settings);
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i].newName = rule.newName(rows[i].oldName, i);
        const std::vector<bool> conflicts = findConflicts(rows, p.allowSwaps);
        std::size_t conflicting = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::string old = shown(rows[i].folder, rows[i].oldName);
            std::error_code ec;
            if (!fs::exists(fs::symlink_status(old, ec))) {
                ctx.out.flush();
                ctx.err << "tavrin-cli rename: " << renameFailureReason(RenameOutcome::SourceMissing) << "："
                        << old << "\n";
                status = kFailure;
                continue;
            }
            ctx.out << old << " -> " << shown(rows[i].folder, rows[i].newName);
            if (conflicts[i]) ctx.out << "\t" << kConflictStatus;
            ctx.out << "\n";
            conflicting += conflicts[i];
        }
        ctx.out.flush();
        if (conflicting) {
            ctx.err << conflicting << " 个文件名称冲突\n";
            status = kFailure;
        }
        return status;
    }
    if (p.allowSwaps) {
        std::vector<std::string> before;
        for (const auto& r : rows) before.push_back(r.oldName);
        const SwapRunResult result = runRenameWithSwaps(rows, p.settings);
        for (std::size_t i = 0; i < rows.size(); ++i)
            ctx.out << shown(rows[i].folder, before[i]) << " -> " << shown(rows[i].folder, rows[i].newName)
                    << "\t" << (result.error.empty() ? "更名成功" : "更名失败") << "\n";
        ctx.out.flush();
        if (!result.error.empty()) ctx.err << "tavrin-cli rename: " << result.error << "\n";
        ctx.err << withLineFeeds(renameSummary(result.count)) << "\n";
        return result.error.empty() ? 0 : kFailure;
    }
    std::vector<std::string> before;
    for (const auto& r : rows) before.push_back(r.oldName);
    const RunCount count = runRename(rows, p.settings, [&](std::size_t i, bool ok) {
        ctx.out << shown(rows[i].folder, before[i]) << " -> " << shown(rows[i].folder, rows[i].newName)
                << "\t" << (ok ? "更名成功" : "更名失败：" + rows[i].failure) << "\n";
    });
    ctx.out.flush();
    ctx.err << withLineFeeds(renameSummary(count)) << "\n";
    return count.allSucceeded() ? 0 : kFailure;
}

}  // namespace tavrin::renamer
