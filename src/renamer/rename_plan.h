#pragma once
// Checks a whole run before it starts, and the run that lets names trade places.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "renamer/rename_run.h"

namespace tavrin::renamer {

// Status text of a row whose new name collides.
inline constexpr const char* kConflictStatus = "名称冲突";

// For each row (by its newName), whether the new name collides: with a file in the row's folder other than
// the row's own file, or with the new name of another row in the same folder. On a folder that ignores
// letter case, names that differ only in case collide. A row whose name does not change never collides.
// With `swaps`, a file that another row of the run renames away does not count: the swap run moves it first.
// Whether a folder ignores case is found out by looking at it, unless `folderCase` says.
enum class FolderCase { AsTheFolderSays, IgnoresCase, TellsCaseApart };
std::vector<bool> findConflicts(const std::vector<FileRow>& rows, bool swaps = false,
                                FolderCase folderCase = FolderCase::AsTheFolderSays);

struct SwapRunResult {
    RunCount count;
    // Why nothing was renamed; empty when the run succeeded.
    std::string error;
};

// Computes every row's new name and renames all rows as one: every file that changes name first moves to a
// temporary name in its folder, then to its new name, so names may trade places (a -> b, b -> a). Refused
// before anything moves when a new name is invalid or collides (findConflicts with swaps). When any step
// fails, every step done is undone in reverse order, every file keeps its old name and no row counts as
// renamed. On success the rows take their new names and remember the old ones for undo.
// With a `journalFolder`, every step, the temporary names included, is journaled first as in runRename, so
// a run cut short can be finished or rolled back; the run is refused when the journal cannot be written.
SwapRunResult runRenameWithSwaps(std::vector<FileRow>& rows, const RuleSettings& settings,
                                 const RenameStep& step = renameNoReplace,
                                 const std::filesystem::path& journalFolder = {});

}  // namespace tavrin::renamer
