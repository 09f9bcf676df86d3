// tavrin-cli rename: the batch renamer's four rules on files named on the command line.

#include <map>
#include <optional>
#include <ostream>

#include "cli/command.h"
#include "cli/verbs.h"
#include "renamer/rename_journal.h"
#include "renamer/rename_plan.h"
#include "renamer/rename_run.h"

namespace tavrin::cli {

using namespace renamer;

namespace fs = std::filesystem;

namespace {

// Renames files in their own folders under one of four rules, or recovers or undoes a batch kept
// in the program folder's journal. parse turns the options into RuleSettings and mode flags.
// rowsFor turns each file, or each file inside a named folder, into a FileRow. A dry run fills in
// new names with PreparedRule and flags clashes with findConflicts without touching the disk. With
// --allow-swaps the whole batch goes through runRenameWithSwaps; otherwise runRename reports each
// row through a callback. Every real run prints old -> new with its result, then a summary on the
// error stream. If a batch was interrupted, a hint to use --recover follows.
constexpr std::string_view kForms[] = {"[规则] [设置...] [--dry-run] [--] 文件...",
                                       "--recover finish|rollback", "--undo"};
constexpr OptionSpec kOptions[] = {
    {"--dry-run", ""},     {"--allow-swaps", ""},
    {"--general", ""},     {"--scope", "name|ext|all"},
    {"--start", "N"},      {"--increment", "N"},
    {"--prefix", "T"},     {"--name", "T"},
    {"--digits", "N"},     {"--suffix", "T"},
    {"--ext-prefix", "T"}, {"--ext", "T"},
    {"--ext-digits", "N"}, {"--ext-suffix", "T"},
    {"--replace", ""},     {"--find", "T"},
    {"--with", "T"},       {"--case-sensitive", ""},
    {"--insert", ""},      {"--name-text", "T"},
    {"--name-pos", "N"},   {"--name-end", ""},
    {"--ext-text", "T"},   {"--ext-pos", "N"},
    {"--ext-end", ""},     {"--same", ""},
    {"--case", ""},        {"--name-case", "C"},
    {"--ext-case", "C"},   {"--recover", "finish|rollback"},
    {"--undo", ""},
};
constexpr std::string_view kDetails =
    "按一条规则在各自的文件夹中给每个“文件”更名; 从不替换已有的文件。是文件夹的“文件”代表其中的\n"
    "文件 (不含子文件夹)。各行按顺序更名, 从 0 计数。\n"
    "  --dry-run                对每个文件输出 旧名 -> 新名, 不更名; 新名与已有文件或另一个新名\n"
    "                           相同时标为 名称冲突, 退出状态为 1\n"
    "  --allow-swaps            把全部文件作为一体经临时名更名, 名字可以互换 (a -> b, b -> a);\n"
    "                           新名与本次之外的文件相同时拒绝; 任何一步失败时所有文件恢复旧名\n"
    "规则 (默认 --general):\n"
    "  --general   前缀、主名、计数和后缀\n"
    "      --scope name|ext|all      更名的部分 (默认 name)\n"
    "      --start N  --increment N  计数的起始值 (默认 0) 和步长 (默认 1)\n"
    "      --prefix T --name T --digits N --suffix T\n"
    "                                名字部分: 前缀、主名、计数位数 (默认 1)、后缀\n"
    "      --ext-prefix T --ext T --ext-digits N --ext-suffix T\n"
    "                                扩展名; 给出 --ext-digits 时计数; 四个都不给时去掉扩展名\n"
    "  --replace   查找替换; 替换为空即删除\n"
    "      --find T --with T --case-sensitive --scope name|ext|all (默认 name)\n"
    "  --insert    插入字符\n"
    "      --name-text T (--name-pos N | --name-end)   插入名字部分的第 N 字节 (默认 1) 处或末尾\n"
    "      --ext-text T (--ext-pos N | --ext-end)      插入扩展名的第 N 字节 (默认 1) 之后或末尾\n"
    "      --same                                      扩展名也用名字的文字\n"
    "  --case      字母大小写\n"
    "      --name-case C --ext-case C   C: upper (默认), lower, first-upper, first-lower\n"
    "位置和长度按 GBK 字节计算 (一个汉字占两个字节); 从不拆开一个字符。\n"
    "实际更名时输出每个文件的 旧名 -> 新名 和结果 (失败时附原因), 然后在标准错误输出汇总;\n"
    "有文件未能更名时退出状态为 1, 加 --dry-run 时有文件不存在也是 1。\n"
    "每一批更名先记入程序文件夹的更名日志; 一批在中途中断 (程序被结束、断电) 时, 下一批在处理它之前\n"
    "不会开始:\n"
    "  --recover finish         完成中断的一批中余下的更名\n"
    "  --recover rollback       把中断的一批中已更名的文件全部改回原名\n"
    "  --undo                   撤消上一批更名 (按记下的文件名, 程序重新启动后也可以)\n";

// Maps a scope word to Scope. On an unknown word, out is left as it was and false is returned.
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

// Maps a case word to LetterCase. On an unknown word, out is left as it was and false is returned.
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

// What parse produces: the rule settings, the mode flags, the files, and recover, which is
// "finish", "rollback" or empty.
struct Parsed {
    RuleSettings settings;
    bool dryRun = false;
    bool allowSwaps = false;
    bool sameText = false;
    bool undo = false;
    std::string recover;
    std::vector<std::string> files;
};

// Returns an error text, empty on success.
std::string parse(const ParsedArgs& args, Parsed& p) {
    // Every option of every rule is stored, whichever rule ends up chosen.
    RuleSettings& s = p.settings;
    std::string scope;
    // Options whose values are copied as text into the settings. Numbers such as --start stay text
    // here and are read by the rule code. --scope goes to a local so it can be checked after the
    // loop and applied to two rules.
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
    // Every positional argument is a file, or a folder whose files are renamed.
    p.files = args.arguments;
    // The last rule option wins; for example "--replace --case" selects Case.
    for (const auto& [a, v] : args.options) {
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
        else if (a == "--allow-swaps")
            p.allowSwaps = true;
        else if (a == "--case-sensitive")
            s.replace.caseSensitive = true;
        else if (a == "--name-end")
            s.insert.nameAtEnd = true;
        else if (a == "--ext-end")
            s.insert.extAtEnd = true;
        else if (a == "--same")
            p.sameText = true;
        else if (a == "--undo")
            p.undo = true;
        else if (a == "--recover") {
            // Anything other than finish or rollback is refused before recovery starts.
            if (v != "finish" && v != "rollback") return "--recover 的值只能是 finish 或 rollback: " + v;
            p.recover = v;
        } else if (a == "--name-case" || a == "--ext-case") {
            // The option name decides whether the name part or the extension part gets the case.
            if (!parseCase(v, a == "--name-case" ? s.letterCase.name : s.letterCase.ext))
                return "未知的大小写: " + v;
        } else if (auto it = texts.find(a); it != texts.end()) {
            *it->second = v;
        }
    }
    // Applied after the loop, so the last --scope sets both the general and the replace rule,
    // whichever rule is chosen.
    if (!scope.empty()) {
        Scope parsed{};
        if (!parseScope(scope, parsed)) return "未知的范围: " + scope;
        s.general.scope = parsed;
        s.replace.scope = parsed;
    }
    // Copied after the loop, so --same overrides any --ext-text regardless of where each appears.
    if (p.sameText) s.insert.extText = s.insert.nameText;
    // --recover and --undo exclude each other and take no files. Either one ends the checks here.
    if (!p.recover.empty() || p.undo) {
        if (!p.files.empty() || (!p.recover.empty() && p.undo))
            return "--recover 和 --undo 各自单独使用, 不带文件";
        return {};
    }
    if (p.files.empty()) return "没有给出文件";
    return {};
}

// A folder adds one row per name that filesInFolder gives. Any other path, including one that does
// not exist, becomes its parent folder plus its file name, so a missing file only surfaces when it
// is renamed or dry-run. For example, "a.txt" becomes an empty folder with the name "a.txt".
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

// A bare name (empty folder) is shown as given. Otherwise the folder and the name are joined.
std::string shown(const fs::path& folder, const std::string& name) {
    return folder.empty() ? name : (folder / name).string();
}

// Removes the CR of each CRLF; for example "a\r\nb" becomes "a\nb".
std::string withLineFeeds(std::string s) {
    for (std::size_t p; (p = s.find("\r\n")) != std::string::npos;) s.erase(p, 1);
    return s;
}

// Printed after a failed run when the journal shows a batch waiting for --recover.
constexpr const char* kRecoverHint = "(tavrin-cli rename --recover finish 完成, 或 --recover rollback 改回)";

// A batch cut short waits for --recover.
bool batchWaits(const std::filesystem::path& programFolder) {
    // True only when the journal could be read and it holds an interrupted batch. A failed read
    // counts as nothing waiting.
    const auto left = findInterruptedBatch(programFolder);
    return left && *left;
}

// A failed journal read is a failure, and no interrupted batch is reported with status 0.
// Otherwise the batch is described and finished or rolled back, and the counts go to the error
// stream. Status 0 needs no error and no file left unhandled.
int recover(const Parsed& p, CliContext& ctx) {
    Command command(ctx, kRenameVerb);
    const auto left = findInterruptedBatch(ctx.programFolder());
    if (!left) return command.fail(left.message());
    if (!*left) {
        ctx.err << "没有中断的批量更名\n";
        return 0;
    }
    ctx.err << (*left)->describe() << "\n";
    const RecoveryResult r =
        recoverBatch(ctx.programFolder(), p.recover == "finish" ? Recovery::Finish : Recovery::RollBack);
    if (!r.error.empty()) command.tell(r.error);
    ctx.err << (p.recover == "finish" ? "已更名 " : "已改回 ") << r.renamed << " 个文件";
    if (r.failed) ctx.err << ", " << r.failed << " 个文件未能处理";
    ctx.err << "\n";
    return r.error.empty() && r.failed == 0 ? 0 : kFailed;
}

// Prints each restored step as from -> to, then any error and the summary. Full success means no
// error and every step of the batch undone.
int undoLast(CliContext& ctx) {
    Command command(ctx, kRenameVerb);
    const UndoResult r = undoLastBatch(ctx.programFolder());
    for (const JournalStep& s : r.restored)
        ctx.out << shown(s.folder, s.from) << " -> " << shown(s.folder, s.to) << "\n";
    ctx.out.flush();
    if (!r.error.empty()) command.tell(r.error);
    // A total of zero with no error means the journal held nothing to undo.
    if (r.total == 0 && r.error.empty()) return command.fail("没有可撤消的更名");
    ctx.err << withLineFeeds(undoSummary({r.total, r.undone, r.error})) << "\n";
    return r.error.empty() && r.undone == r.total ? 0 : kFailed;
}

}  // namespace

constinit const VerbSpec kRenameVerb{
    .name = "rename",
    .summary = "文件批量更名",
    .forms = kForms,
    .details = kDetails,
    .options = kOptions,
    .first = Offer::Files,
    .rest = Offer::Files,
    .dataFolder = true,
    .run = runRenameVerb,
};

// Recovery and undo are handled before any rows are built. A normal run needs at least one file,
// as parse ensures.
int runRenameVerb(const CliArgs& args, CliContext& ctx) {
    Command command(ctx, kRenameVerb);
    ParsedArgs parsed;
    if (const auto done = command.parse(args, parsed)) return *done;
    Parsed p;
    if (const auto error = parse(parsed, p); !error.empty()) return command.usage(error);
    if (!p.recover.empty()) return recover(p, ctx);
    if (p.undo) return undoLast(ctx);
    std::vector<FileRow> rows = rowsFor(p.files);
    if (p.dryRun) {
        // A file that is not there would fail the real run: the dry run says so too.
        int status = 0;
        const PreparedRule rule(p.settings);
        // Rows are numbered from 0 in the order built, and that index feeds the rule's counter.
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i].newName = rule.newName(rows[i].oldName, i);
        // With allowSwaps, names that trade places inside the batch are not counted as clashes.
        const std::vector<bool> conflicts = findConflicts(rows, p.allowSwaps);
        std::size_t conflicting = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::string old = shown(rows[i].folder, rows[i].oldName);
            std::error_code ec;
            // symlink_status makes a dangling symlink count as present. A missing source is
            // reported and skipped, so its conflict flag is never counted.
            if (!fs::exists(fs::symlink_status(old, ec))) {
                command.tell(renameFailureReason(RenameOutcome::SourceMissing) + "：" + old);
                status = kFailed;
                continue;
            }
            ctx.out << old << " -> " << shown(rows[i].folder, rows[i].newName);
            if (conflicts[i]) ctx.out << "\t" << kConflictStatus;
            ctx.out << "\n";
            // The bool adds 0 or 1.
            conflicting += conflicts[i];
        }
        ctx.out.flush();
        if (conflicting) {
            ctx.err << conflicting << " 个文件名称冲突\n";
            status = kFailed;
        }
        return status;
    }
    if (p.allowSwaps) {
        // The names before the run. They are printed next to rows[i].newName once the run has
        // finished.
        std::vector<std::string> before;
        for (const auto& r : rows) before.push_back(r.oldName);
        const SwapRunResult result =
            runRenameWithSwaps(rows, p.settings, renameNoReplace, ctx.programFolder());
        // The swap run succeeds or fails as a whole, so every row shows the same result.
        for (std::size_t i = 0; i < rows.size(); ++i)
            ctx.out << shown(rows[i].folder, before[i]) << " -> " << shown(rows[i].folder, rows[i].newName)
                    << "\t" << (result.error.empty() ? "更名成功" : "更名失败") << "\n";
        ctx.out.flush();
        if (!result.error.empty()) {
            command.tell(result.error);
            if (batchWaits(ctx.programFolder())) ctx.err << kRecoverHint << "\n";
        }
        ctx.err << withLineFeeds(renameSummary(result.count)) << "\n";
        return result.error.empty() ? 0 : kFailed;
    }
    std::vector<std::string> before;
    for (const auto& r : rows) before.push_back(r.oldName);
    std::size_t reported = 0;
    // The callback is called once for each row that the run reports, with its index and whether it
    // was renamed.
    const RunCount count = runRename(
        rows, p.settings,
        [&](std::size_t i, bool ok) {
            ++reported;
            ctx.out << shown(rows[i].folder, before[i]) << " -> " << shown(rows[i].folder, rows[i].newName)
                    << "\t" << (ok ? "更名成功" : "更名失败：" + rows[i].failure) << "\n";
        },
        ctx.programFolder());
    ctx.out.flush();
    if (!count.error.empty()) {
        command.tell(count.error);
        if (batchWaits(ctx.programFolder())) ctx.err << kRecoverHint << "\n";
        // When the run stopped before reporting any row, the summary is skipped.
        if (reported == 0) return kFailed;  // nothing was renamed
    }
    ctx.err << withLineFeeds(renameSummary(count)) << "\n";
    // Any row that failed makes the exit status kFailed.
    return count.allSucceeded() ? 0 : kFailed;
}

}  // namespace tavrin::cli
