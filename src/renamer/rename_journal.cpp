/*
 * Keeps a record of a batch rename in the program folder, so a run stopped partway can be finished
 * or rolled back and a finished run can be undone. `begin` writes the whole plan (kind and every
 * step) atomically, then keeps the file open for appending; `record` adds one state line per step
 * as the caller renames; `close` writes the undo file from the outcome and deletes the journal.
 * `resume` reads a leftover journal back, replays its state lines and settles from the files the
 * step that was running when the program stopped. `findInterruptedBatch` and `recoverBatch` build
 * on `resume`. `lastBatch` and `undoLastBatch` read the undo file and run the inverse steps as an
 * Undo batch through the same journal.
 */
#include "renamer/rename_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>

#include "renamer/rename_run.h"
#include "text/atomic_file.h"
#include "text/system_error.h"

namespace tavrin::renamer {

namespace fs = std::filesystem;

namespace {

constexpr const char* kJournalName = "rename-journal.txt";
constexpr const char* kUndoName = "rename-undo.txt";
// Headers are compared exactly on reading: a journal with another first line is reported broken,
// and an undo file with another first line is ignored.
constexpr std::string_view kJournalHead = "tavrin rename journal 1";
constexpr std::string_view kUndoHead = "tavrin rename undo 1";
// Ends the step list; every line after it is a state line such as "done 3".
constexpr std::string_view kPlanEnd = "plan end";

fs::path journalFile(const fs::path& programFolder) {
    return programFolder / kJournalName;
}

fs::path undoFile(const fs::path& programFolder) {
    return programFolder / kUndoName;
}

// Names may hold any byte but '/' and NUL: tabs and line breaks are escaped.
std::string escaped(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
            // The backslash is doubled first, so a name holding a backslash followed by 't'
            // becomes "\\\\t" and cannot read back as a tab.
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Inverse of escaped. A lone backslash at the end or an unknown escape makes the whole field
// invalid rather than being kept as it stands.
std::optional<std::string> unescaped(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i == s.size()) return std::nullopt;
        switch (s[i]) {
            case '\\':
                out += '\\';
                break;
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                return std::nullopt;
        }
    }
    return out;
}

// One plan line: "step ", then folder, old name and new name separated by tabs. Escaping keeps
// tabs and line breaks inside names from splitting fields or lines.
std::string stepLine(const JournalStep& s) {
    return "step " + escaped(s.folder.native()) + "\t" + escaped(s.from) + "\t" + escaped(s.to) + "\n";
}

// Splits at the first two tabs only. Any later raw tab stays in the new name, but escaped never
// writes raw tabs.
std::optional<JournalStep> parseStep(std::string_view line) {
    if (!line.starts_with("step ")) return std::nullopt;
    line.remove_prefix(5);
    const std::size_t a = line.find('\t');
    if (a == std::string_view::npos) return std::nullopt;
    const std::size_t b = line.find('\t', a + 1);
    if (b == std::string_view::npos) return std::nullopt;
    auto folder = unescaped(line.substr(0, a));
    auto from = unescaped(line.substr(a + 1, b - a - 1));
    auto to = unescaped(line.substr(b + 1));
    if (!folder || !from || !to) return std::nullopt;
    return JournalStep{*folder, *from, *to};
}

const char* kindName(BatchKind k) {
    switch (k) {
        case BatchKind::Swap:
            return "swap";
        case BatchKind::Undo:
            return "undo";
        case BatchKind::Rename:
            break;
    }
    return "rename";
}

// resume reads back "done", "failed" and "undone" but has no case for "pending", so such a line
// leaves the step's state unchanged.
const char* stateName(StepState s) {
    switch (s) {
        case StepState::Done:
            return "done";
        case StepState::Failed:
            return "failed";
        case StepState::Undone:
            return "undone";
        case StepState::Pending:
            break;
    }
    return "pending";
}

// Missing: nothing at the path. Broken: something is there, even a dangling link, but it could not
// be opened or read whole.
enum class ReadResult { Missing, Ok, Broken };

ReadResult readText(const fs::path& file, std::string& text) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::error_code ec;
        // A journal that exists but cannot be opened is reported rather than taken for "no
        // interrupted batch".
        return fs::exists(fs::symlink_status(file, ec)) ? ReadResult::Broken : ReadResult::Missing;
    }
    text.assign(std::istreambuf_iterator<char>(in), {});
    // Only bad() counts as failure; the fail and eof flags set by reading to the end are normal.
    return in.bad() ? ReadResult::Broken : ReadResult::Ok;
}

// Lines are returned without their '\n'. For "a\nb\n" the result is {"a", "b"}; an empty text
// gives no lines.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) break;  // a last line without its end was cut off: not counted
        out.push_back(text.substr(pos, nl - pos));
        pos = nl + 1;
    }
    return out;
}

// An empty folder leaves the name relative to the current directory.
fs::path pathOf(const JournalStep& s, const std::string& name) {
    return s.folder.empty() ? fs::path(name) : s.folder / name;
}

// symlink_status makes a dangling symlink count as present; a status error counts as absent.
bool present(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// The step took effect: its old name is gone and its new name is there. A name no file can have (a row
// whose new name was refused) never took effect.
bool looksDone(const JournalStep& s) {
    if (!isValidNewName(s.from) || !isValidNewName(s.to)) return false;
    // A step that keeps its name counts as done as long as the file exists.
    if (s.from == s.to) return present(pathOf(s, s.from));
    return !present(pathOf(s, s.from)) && present(pathOf(s, s.to));
}

// The step is undone: its new name is gone and its old name is back.
bool looksUndone(const JournalStep& s) {
    if (!isValidNewName(s.from) || !isValidNewName(s.to)) return false;
    if (s.from == s.to) return present(pathOf(s, s.from));
    return !present(pathOf(s, s.to)) && present(pathOf(s, s.from));
}

// Same folder with the names swapped, so renaming by it takes the new name back to the old one.
JournalStep inverted(const JournalStep& s) {
    return {s.folder, s.to, s.from};
}

// An empty list deletes the undo file, so lastBatch finds nothing; otherwise the file is replaced
// atomically with the header and one step line per step.
std::string writeUndo(const fs::path& programFolder, const std::vector<JournalStep>& steps) {
    const fs::path file = undoFile(programFolder);
    if (steps.empty()) {
        std::error_code ec;
        fs::remove(file, ec);
        return ec ? "无法删除 " + file.string() + "：" + text::systemErrorText(ec) : std::string();
    }
    std::string out(kUndoHead);
    out += "\n";
    for (const JournalStep& s : steps) out += stepLine(s);
    return text::writeFileAtomically(file, out);
}

std::string brokenJournal(const fs::path& file) {
    return "更名日志 " + file.string() + " 已损坏，无法据此恢复；请按其中记录的文件名检查后删除它";
}

}  // namespace

// Refuses to start while an earlier journal is still open. findInterruptedBatch first closes a
// journal whose steps all ran, so only a truly unfinished batch blocks.
text::Result<std::unique_ptr<RenameJournal>> RenameJournal::begin(const fs::path& programFolder,
                                                                  BatchKind kind,
                                                                  std::vector<JournalStep> steps) {
    const auto left = findInterruptedBatch(programFolder);
    if (!left) return text::Failure{left.message()};
    if (*left) return text::Failure{(*left)->describe() + "。请先完成或撤回它，再开始新的更名。"};

    std::unique_ptr<RenameJournal> j(new RenameJournal);
    j->m_folder = programFolder;
    j->m_kind = kind;
    j->m_steps = std::move(steps);
    // Every step starts Pending; states change only through record.
    j->m_states.assign(j->m_steps.size(), StepState::Pending);
    std::string plan(kJournalHead);
    plan += "\nkind ";
    plan += kindName(kind);
    plan += "\n";
    for (const JournalStep& s : j->m_steps) plan += stepLine(s);
    plan += kPlanEnd;
    plan += "\n";
    const fs::path file = journalFile(programFolder);
    // The plan reaches disk whole before any rename. resume relies on this: a journal without
    // "plan end" is reported broken.
    if (std::string failure = text::writeFileAtomically(file, plan); !failure.empty())
        return text::Failure{"无法写入更名日志，未更名任何文件：" + failure};
    // O_APPEND puts every state line after the plan. The descriptor stays open until close() or
    // the destructor.
    j->m_fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (j->m_fd < 0) {
        text::Failure failure{"无法写入更名日志，未更名任何文件：" + text::writeFailureText(file, errno)};
        std::error_code ec;
        // Without a descriptor no step could be recorded, so the plan is removed; otherwise the
        // next start would report a batch that never ran.
        fs::remove(file, ec);
        return failure;
    }
    return j;
}

// Closes only the descriptor. The journal file stays, so a batch dropped without close() is found
// as interrupted on the next start.
RenameJournal::~RenameJournal() {
    if (m_fd >= 0) ::close(m_fd);
}

// The in-memory state changes even when the append fails, so counts taken later in this run follow
// it. Lines use the zero-based index, e.g. "done 0" for the first step.
text::Status RenameJournal::record(std::size_t step, StepState state) {
    if (step >= m_states.size()) return text::Failure{"更名日志中没有第 " + std::to_string(step + 1) + " 步"};
    m_states[step] = state;
    return appendLine(std::string(stateName(state)) + " " + std::to_string(step) + "\n");
}

text::Status RenameJournal::appendLine(const std::string& line) {
    // After the first write failure every later append fails with the same message, so no state
    // line is written after a gap.
    if (!m_writeFailure.empty()) return text::Failure{m_writeFailure};
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(m_fd, line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR) continue;
        // A write that returns zero bytes is reported as ENOSPC.
        if (n <= 0) {
            m_writeFailure =
                "无法写入更名日志：" + text::writeFailureText(journalFile(m_folder), n < 0 ? errno : ENOSPC);
            return text::Failure{m_writeFailure};
        }
        written += static_cast<std::size_t>(n);
    }
    return {};
}

// The undo file is written before the journal is removed. If it cannot be written, the journal and
// its descriptor stay, and the next start offers the batch for recovery again.
text::Status RenameJournal::close() {
    std::vector<JournalStep> undo;
    if (m_kind == BatchKind::Undo) {
        // What the undo did not reach stays for another try, in the batch's own order and direction.
        for (std::size_t i = m_steps.size(); i-- > 0;)
            if (m_states[i] != StepState::Done) undo.push_back(inverted(m_steps[i]));
    } else {
        // For rename and swap batches, only done steps that changed a name are kept, in run order;
        // undoLastBatch later reverses and inverts them.
        for (std::size_t i = 0; i < m_steps.size(); ++i)
            if (m_states[i] == StepState::Done && m_steps[i].from != m_steps[i].to)
                undo.push_back(m_steps[i]);
    }
    if (std::string failure = writeUndo(m_folder, undo); !failure.empty())
        return text::Failure{"无法保存撤消信息：" + failure};
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    const fs::path file = journalFile(m_folder);
    // ENOENT is accepted because the journal may already be gone.
    if (::unlink(file.c_str()) != 0 && errno != ENOENT)
        return text::Failure{"无法删除更名日志 " + file.string() + "：" + text::systemErrorText(errno)};
    return {};
}

// Returns a null pointer when there is no journal. A malformed plan fails before any file is
// touched. State lines that do not parse are skipped.
text::Result<std::unique_ptr<RenameJournal>> RenameJournal::resume(const fs::path& programFolder) {
    const fs::path file = journalFile(programFolder);
    std::string content;
    const ReadResult read = readText(file, content);
    if (read == ReadResult::Missing) return std::unique_ptr<RenameJournal>();
    if (read == ReadResult::Broken) return text::Failure{"无法读取更名日志 " + file.string()};
    const std::vector<std::string_view> all = lines(content);
    std::unique_ptr<RenameJournal> j(new RenameJournal);
    j->m_folder = programFolder;
    // At least a header, a kind line and one more line are needed; the plan-end check below
    // catches a plan that stops short.
    if (all.size() < 3 || all[0] != kJournalHead || !all[1].starts_with("kind "))
        return text::Failure{brokenJournal(file)};
    const std::string_view kind = all[1].substr(5);
    if (kind == "swap")
        j->m_kind = BatchKind::Swap;
    else if (kind == "undo")
        j->m_kind = BatchKind::Undo;
    else if (kind != "rename") {
        return text::Failure{brokenJournal(file)};
    }
    std::size_t i = 2;
    for (; i < all.size() && all[i] != kPlanEnd; ++i) {
        auto step = parseStep(all[i]);
        if (!step) return text::Failure{brokenJournal(file)};
        j->m_steps.push_back(std::move(*step));
    }
    if (i == all.size())  // the plan is written whole before any rename: a cut plan cannot be
        return text::Failure{brokenJournal(file)};
    j->m_states.assign(j->m_steps.size(), StepState::Pending);
    // Later lines override earlier ones for the same step: "done 2" followed by "undone 2" leaves
    // step 2 Undone.
    for (++i; i < all.size(); ++i) {
        const std::string_view line = all[i];
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos) continue;
        std::size_t step = 0;
        const std::string_view number = line.substr(space + 1);
        // The 18-digit cap keeps the value built by the digit loop below 10^18.
        if (number.empty() || number.size() > 18 ||
            !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        for (char c : number) step = step * 10 + static_cast<std::size_t>(c - '0');
        // Indexes outside the plan are ignored.
        if (step >= j->m_steps.size()) continue;
        const std::string_view state = line.substr(0, space);
        if (state == "done")
            j->m_states[step] = StepState::Done;
        else if (state == "failed")
            j->m_states[step] = StepState::Failed;
        else if (state == "undone")
            j->m_states[step] = StepState::Undone;
        else if (state == "rollback")
            j->m_rollingBack = true;
    }
    // The descriptor must be open before the settling records below can be appended; if it cannot
    // be opened, resume fails.
    j->m_fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (j->m_fd < 0) {
        return text::Failure{"无法写入更名日志 " + file.string() + "：" + text::systemErrorText(errno)};
    }
    // The step under way when the program stopped has no record yet: the files tell whether it was done.
    // Steps run one after another, so the first one that was not done ends the search. A record that cannot
    // be written here is settled again from the files next time.
    for (std::size_t s = 0; s < j->m_steps.size(); ++s) {
        if (j->m_states[s] != StepState::Pending) continue;
        if (!looksDone(j->m_steps[s])) break;
        static_cast<void>(j->record(s, StepState::Done));
    }
    // A roll-back cut short: the step being undone may be undone already.
    for (std::size_t s = j->m_steps.size(); s-- > 0;) {
        // Only the newest Done step is checked: a roll-back undoes steps newest first, so that is
        // the one that may have been mid-rename. The loop breaks right after it.
        if (j->m_states[s] != StepState::Done) continue;
        if (j->rollingBack() && looksUndone(j->m_steps[s]))
            static_cast<void>(j->record(s, StepState::Undone));
        break;
    }
    return j;
}

// An index past the end reads as Pending.
StepState RenameJournal::state(std::size_t step) const {
    return step < m_states.size() ? m_states[step] : StepState::Pending;
}

// Also true once any step is Undone, so a roll-back whose marker line was lost is still seen as
// one.
bool RenameJournal::rollingBack() const {
    return m_rollingBack || std::find(m_states.begin(), m_states.end(), StepState::Undone) != m_states.end();
}

// Written before the first step is undone, so resume knows to check the newest Done step against
// the files.
text::Status RenameJournal::markRollBack() {
    m_rollingBack = true;
    return appendLine("rollback 0\n");
}

std::string InterruptedBatch::describe() const {
    const char* what = kind == BatchKind::Undo ? "上次的撤消" : "上次的批量更名";
    // The failed count is left out of the text when it is zero.
    return std::string(what) + "在中途中断：共 " + std::to_string(total) + " 步，已完成 " +
           std::to_string(done) + " 步，" +
           (failed ? "失败 " + std::to_string(failed) + " 步，" : std::string()) + "未完成 " +
           std::to_string(pending) + " 步";
}

std::string InterruptedBatch::recoveryQuestion() const {
    if (kind == BatchKind::Undo)
        return describe() + "。\n\n选“是”完成余下的撤消，选“否”让已撤消的文件恢复撤消前的名称。";
    return describe() + "。\n\n选“是”完成余下的更名，选“否”把已更名的文件全部改回原名。";
}

namespace {

// Undone steps count as pending, because finishing the batch runs them again.
InterruptedBatch countsOf(const RenameJournal& j) {
    InterruptedBatch b;
    b.kind = j.kind();
    b.total = j.steps().size();
    for (std::size_t i = 0; i < b.total; ++i) {
        switch (j.state(i)) {
            case StepState::Done:
                ++b.done;
                break;
            case StepState::Failed:
                ++b.failed;
                break;
            case StepState::Pending:
            case StepState::Undone:
                ++b.pending;
                break;
        }
    }
    return b;
}

}  // namespace

text::Result<std::optional<InterruptedBatch>> findInterruptedBatch(const fs::path& programFolder) {
    auto resumed = RenameJournal::resume(programFolder);
    if (!resumed) return text::Failure{resumed.message()};
    std::unique_ptr<RenameJournal>& j = *resumed;
    if (!j) return std::optional<InterruptedBatch>();
    InterruptedBatch b = countsOf(*j);
    // All steps are done or failed and no roll-back is under way, so only the closing is missing.
    // Closing here writes the undo file, and no batch is reported.
    if (b.pending == 0 && !j->rollingBack()) {
        // Every step ran: only the closing was cut short.
        if (text::Status closing = j->close(); !closing) return text::Failure{closing.message()};
        return std::optional<InterruptedBatch>();
    }
    return std::optional<InterruptedBatch>(b);
}

std::string RecoveryResult::summary() const {
    std::string s = "已处理 " + std::to_string(renamed) + " 个文件";
    if (failed) s += "，" + std::to_string(failed) + " 个文件未能处理";
    if (!error.empty()) s += "\n" + error;
    return s;
}

namespace {

// Undoes the steps done, newest first. Returns the steps that could not be undone. Recovery goes on when the
// journal cannot be written: the files tell the next start which steps were done.
std::size_t rollBack(RenameJournal& j, RecoveryResult& r, std::string& stuck) {
    std::size_t failed = 0;
    // Failures to write the marker and each record are ignored so that recovery keeps going.
    static_cast<void>(j.markRollBack());
    for (std::size_t i = j.steps().size(); i-- > 0;) {
        if (j.state(i) != StepState::Done) continue;
        const JournalStep& s = j.steps()[i];
        // A step that kept its name needs no rename. One whose old name is already back
        // (looksUndone) also counts, so a second roll-back after a cut one does not fail on it.
        if (s.from == s.to || renameNoReplace(s.folder, s.to, s.from) == RenameOutcome::Renamed ||
            looksUndone(s)) {
            static_cast<void>(j.record(i, StepState::Undone));
            ++r.renamed;
        } else {
            ++failed;
            stuck += "\n" + pathOf(s, s.to).string() + " 未能改回 " + s.from;
        }
    }
    return failed;
}

}  // namespace

// Reruns outstanding steps in order, or rolls back the done ones. It then always calls close(),
// which writes the undo file from the steps left Done; steps marked Undone are not in it.
RecoveryResult recoverBatch(const fs::path& programFolder, Recovery choice) {
    RecoveryResult r;
    auto resumed = RenameJournal::resume(programFolder);
    if (!resumed || !*resumed) {
        // The error text reads "no interrupted batch" when there is no journal, and carries
        // resume's message when reading failed.
        r.error = resumed ? "没有中断的批量更名" : resumed.message();
        return r;
    }
    std::unique_ptr<RenameJournal>& j = *resumed;
    std::string stuck;
    bool anyFailed = false;
    for (std::size_t i = 0; i < j->steps().size(); ++i)
        anyFailed = anyFailed || j->state(i) == StepState::Failed;
    // A swap batch is all or nothing: one that failed can only go back.
    if (j->kind() == BatchKind::Swap && anyFailed) choice = Recovery::RollBack;
    if (choice == Recovery::Finish) {
        for (std::size_t i = 0; i < j->steps().size(); ++i) {
            // A step a roll-back cut short had undone runs again.
            if (j->state(i) != StepState::Pending && j->state(i) != StepState::Undone) continue;
            const JournalStep& s = j->steps()[i];
            const RenameOutcome outcome = renameNoReplace(s.folder, s.from, s.to);
            // looksDone accepts a target already in place, such as a step renamed before the stop
            // that resume did not settle because an earlier step stopped its search.
            if (outcome == RenameOutcome::Renamed || looksDone(s)) {
                static_cast<void>(j->record(i, StepState::Done));
                ++r.renamed;
                continue;
            }
            static_cast<void>(j->record(i, StepState::Failed));
            ++r.failed;
            stuck += "\n" + pathOf(s, s.from).string() + " 未能改名为 " + s.to + "：" +
                     renameFailureReason(outcome);
            // In a swap batch one failure undoes everything. renamed is reset, and rollBack counts
            // each file put back into it again, so it ends as the number restored.
            if (j->kind() == BatchKind::Swap) {
                r.renamed = 0;
                r.failed += rollBack(*j, r, stuck);
                r.error = "有文件未能更名，已全部改回原名";
                break;
            }
        }
    } else {
        r.failed = rollBack(*j, r, stuck);
    }
    if (!stuck.empty()) r.error += stuck;
    if (const text::Status closing = j->close(); !closing)
        r.error += (r.error.empty() ? "" : "\n") + closing.message();
    return r;
}

// An unreadable file, a wrong header or any bad line gives an empty list, so nothing is undone
// from a damaged file; a file with only the header also gives an empty list.
std::vector<JournalStep> lastBatch(const fs::path& programFolder) {
    std::string text;
    if (readText(undoFile(programFolder), text) != ReadResult::Ok) return {};
    const std::vector<std::string_view> all = lines(text);
    if (all.empty() || all[0] != kUndoHead) return {};
    std::vector<JournalStep> steps;
    for (std::size_t i = 1; i < all.size(); ++i) {
        auto step = parseStep(all[i]);
        if (!step) return {};
        steps.push_back(std::move(*step));
    }
    return steps;
}

// Reverses the stored steps and swaps each step's names, so the batch's last rename is undone
// first: a→b, c→d become d→c, then b→a.
UndoResult undoLastBatch(const fs::path& programFolder) {
    UndoResult r;
    const std::vector<JournalStep> done = lastBatch(programFolder);
    std::vector<JournalStep> steps;
    for (auto it = done.rbegin(); it != done.rend(); ++it) steps.push_back(inverted(*it));
    r.total = steps.size();
    if (steps.empty()) return r;
    // begin refuses while another journal is unfinished, so an undo never starts over an
    // interrupted batch.
    auto begun = RenameJournal::begin(programFolder, BatchKind::Undo, steps);
    if (!begun) {
        r.error = begun.message();
        return r;
    }
    std::unique_ptr<RenameJournal>& j = *begun;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const JournalStep& s = steps[i];
        // A failed rename is recorded as Failed and the loop goes on; only a journal write failure
        // stops it.
        const bool ok = renameNoReplace(s.folder, s.from, s.to) == RenameOutcome::Renamed;
        if (const text::Status recorded = j->record(i, ok ? StepState::Done : StepState::Failed); !recorded) {
            r.error = recorded.message() + "；撤消已停止";
            return r;  // the journal stays: the next start offers to finish or roll back
        }
        if (ok) {
            ++r.undone;
            r.restored.push_back(s);
        }
    }
    // close() keeps the steps not Done, turned back to the batch's direction, in the undo file, so
    // a partly failed undo can be tried again.
    if (const text::Status closing = j->close(); !closing) r.error = closing.message();
    return r;
}

}  // namespace tavrin::renamer
