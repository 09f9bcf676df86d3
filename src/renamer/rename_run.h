#pragma once
// Renaming files on disk, one row at a time, and undoing the last run.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "renamer/rename_rules.h"

namespace tavrin::renamer {

// One file of the list. Names are in on-disk form, without the folder.
struct FileRow {
    std::filesystem::path folder;
    std::string oldName;
    std::string newName;   // last computed new name
    std::string undoName;  // the name before the last run renamed it; empty: nothing to undo
    std::string failure;   // why the last run could not rename this row; empty when it did
};

enum class RenameOutcome {
    Renamed,
    InvalidName,
    TargetExists,
    SourceMissing,
    PermissionDenied,
    NameTooLong,
    DiskFull,  // the file system had no room for the new name
    IoError,   // the disk failed
    Failed
};

// Why a row failed, for the user.
std::string renameFailureReason(RenameOutcome outcome);

// A name that would leave the folder or that no file can have: empty, ".", "..", or holding "/" or NUL.
bool isValidNewName(std::string_view name);

// Renames folder/from to folder/to without ever replacing an existing file, atomically where the file
// system allows it. Renaming a file to its own name succeeds without touching it, and so does a change of
// letter case on a file system that ignores case.
RenameOutcome renameNoReplace(const std::filesystem::path& folder, const std::string& from,
                              const std::string& to);

struct RunCount {
    std::size_t total = 0;
    std::size_t succeeded = 0;
    // The run's journal could not be written: the run did not start, or stopped after the rows counted.
    std::string error;
    bool allSucceeded() const { return succeeded == total && error.empty(); }
};

// One rename of a file in its folder, never replacing anything.
using RenameStep = std::function<RenameOutcome(const std::filesystem::path& folder, const std::string& from,
                                               const std::string& to)>;

// Called after each row with its index and whether it succeeded.
using RowDone = std::function<void(std::size_t row, bool ok)>;

// Computes every row's new name with `settings` and renames the rows in order. A renamed row takes its new
// name as its old one and remembers the old one for undo; a failed row keeps its name and has nothing to
// undo. A row that fails never stops the run.
//
// With a `journalFolder` (the program folder), the run is journaled (renamer/rename_journal.h): nothing is
// renamed when the journal cannot be written or an interrupted batch waits there, and the run stops when a
// step cannot be recorded; both set the count's error. Its renames are then the last batch that undo knows.
// `step` stands in for the rename itself (tests); empty: renameNoReplace.
RunCount runRename(std::vector<FileRow>& rows, const RuleSettings& settings, const RowDone& done = {},
                   const std::filesystem::path& journalFolder = {}, const RenameStep& step = {});

// Renames every row back to its undo name; rows without one fail.
RunCount runUndo(std::vector<FileRow>& rows, const RowDone& done = {});

// Names of the files in `folder` (hidden ones included, sub-folders not entered), sorted by name. Empty when
// the folder cannot be read.
std::vector<std::string> filesInFolder(const std::filesystem::path& folder);

// The summaries shown after the runs.
std::string renameSummary(const RunCount& c);
std::string undoSummary(const RunCount& c);

// Blocks of the progress bar after row `done` of `total`.
std::string progressBar(std::size_t done, std::size_t total);

}  // namespace tavrin::renamer
