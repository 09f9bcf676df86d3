#pragma once
// The journal of a batch of renames, so that a batch cut short (a crash, a kill, a power cut) can be
// finished or rolled back at the next start, and the record of the last batch, so that it can be undone
// after a restart.
//
// Before the first rename of a batch its plan, every step (folder, old name, new name) in order, is written
// to `rename-journal.txt` in the program folder and synced to disk. Each step's outcome is appended as it
// happens. When the batch is over, the steps that took effect are stored in `rename-undo.txt` (replacing the
// previous batch's) and the journal is removed. A journal found at start is a batch that did not end.
//
// Outcomes are appended without a sync of their own: a killed program leaves them all, and after a power cut
// the files themselves tell which steps were done (an old name gone and the new one there).

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "text/result.h"

namespace tavrin::renamer {

struct JournalStep {
    std::filesystem::path folder;
    std::string from, to;
};

enum class BatchKind {
    Rename,  // rows in order; a row that fails leaves the rest going
    Swap,    // all or nothing, through temporary names
    Undo,    // the last batch, backwards
};

enum class StepState { Pending, Done, Failed, Undone };

class RenameJournal {
public:
    // Writes and syncs the plan. Refused when the journal cannot be written or a batch that did not end is
    // still waiting to be finished or rolled back.
    static text::Result<std::unique_ptr<RenameJournal>> begin(const std::filesystem::path& programFolder,
                                                              BatchKind kind, std::vector<JournalStep> steps);
    // Reopens a journal left behind, its steps' states read from the records and settled against the files.
    // Null when there is none; a failure when it cannot be read.
    static text::Result<std::unique_ptr<RenameJournal>> resume(const std::filesystem::path& programFolder);
    ~RenameJournal();
    RenameJournal(const RenameJournal&) = delete;
    RenameJournal& operator=(const RenameJournal&) = delete;

    // Appends a step's outcome. A failure when the journal cannot be written (and every later record fails
    // alike): the batch should stop, as it could no longer be recovered reliably.
    text::Status record(std::size_t step, StepState state);
    // Notes that the steps done are being undone, before the first is.
    text::Status markRollBack();
    // The batch is over: stores what can be undone and removes the journal. On failure the journal stays,
    // and the next start offers it again.
    text::Status close();

    const std::vector<JournalStep>& steps() const { return m_steps; }
    StepState state(std::size_t step) const;
    bool rollingBack() const;  // some step was undone already
    BatchKind kind() const { return m_kind; }

private:
    RenameJournal() = default;
    text::Status appendLine(const std::string& line);

    std::filesystem::path m_folder;
    BatchKind m_kind = BatchKind::Rename;
    std::vector<JournalStep> m_steps;
    std::vector<StepState> m_states;
    int m_fd = -1;
    bool m_rollingBack = false;
    std::string m_writeFailure;  // once a record could not be written, no later one is
};

// A batch that did not end, as found in the journal.
struct InterruptedBatch {
    BatchKind kind = BatchKind::Rename;
    std::size_t total = 0, done = 0, failed = 0, pending = 0;  // steps
    // For the user: what was cut short and the counts.
    std::string describe() const;
    // The question put to the user at the next start (answered 是 to finish, 否 to roll back).
    std::string recoveryQuestion() const;
};

// A journal left behind, settled against the files on disk (a step whose old name is gone and whose new name
// is there was done before the program stopped). A journal with no step left to run is closed here (its
// undo stored), so only a batch the user must decide on is returned; nothing when there is none. A journal
// that cannot be read or closed is a failure.
text::Result<std::optional<InterruptedBatch>> findInterruptedBatch(
    const std::filesystem::path& programFolder);

enum class Recovery { Finish, RollBack };

struct RecoveryResult {
    std::size_t renamed = 0;  // steps run (finish) or undone (roll back)
    std::size_t failed = 0;
    // Empty on success; else what went wrong, naming the files.
    std::string error;
    std::string summary() const;
};

// Runs the steps left (Finish) or undoes the steps done, newest first (RollBack), then closes the journal.
// A swap batch is all or nothing: when a step fails while it is finished, it is rolled back.
RecoveryResult recoverBatch(const std::filesystem::path& programFolder, Recovery choice);

// The steps of the last batch that took effect, in order; empty when there is nothing to undo.
std::vector<JournalStep> lastBatch(const std::filesystem::path& programFolder);

struct UndoResult {
    std::size_t total = 0, undone = 0;
    std::string error;  // the journal could not be written: nothing was undone
    // Each step undone (new name back to old), in the order run.
    std::vector<JournalStep> restored;
};

// Undoes the last batch by its file names, newest step first, itself as a journaled batch. Steps that cannot
// be undone stay recorded for another try.
UndoResult undoLastBatch(const std::filesystem::path& programFolder);

}  // namespace tavrin::renamer
