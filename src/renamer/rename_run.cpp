/*
 * Renames files on disk without ever replacing another file, runs a batch of rows, and undoes the
 * last batch. runRename computes every new name with PreparedRule and, when asked, writes the plan
 * to a RenameJournal before anything moves. It then renames each row through the given step or
 * through renameIn, recording each outcome in the journal. renameIn uses a FolderCache shared by
 * the run to hold a directory descriptor, and renameAt works relative to it: first renameat2 with
 * RENAME_NOREPLACE, then a link-and-unlink fallback. runUndo walks the rows again using their undo
 * names, and the remaining functions build file lists, summaries and progress text.
 */
#include "renamer/rename_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "renamer/rename_journal.h"

namespace tavrin::renamer {

namespace {

// Folds only ASCII letters, so case-only renames are recognised only for ASCII differences.
bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool exists(int dir, const std::string& name, struct stat* st) {
    // AT_SYMLINK_NOFOLLOW makes a symlink count as itself, not as its target.
    return ::fstatat(dir, name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The outcome a failed call's errno stands for.
RenameOutcome failureFor(int error) {
    switch (error) {
        case EEXIST:
        case ENOTEMPTY:
            return RenameOutcome::TargetExists;
        case ENOENT:
        case ENOTDIR:
            return RenameOutcome::SourceMissing;
        case EACCES:
        case EPERM:
        case EROFS:
            return RenameOutcome::PermissionDenied;
        case ENAMETOOLONG:
            return RenameOutcome::NameTooLong;
        case ENOSPC:
        case EDQUOT:
            return RenameOutcome::DiskFull;
        case EIO:
            return RenameOutcome::IoError;
        default:
            return RenameOutcome::Failed;
    }
}

// For file systems without a no-replace rename: a hard link cannot replace anything either.
RenameOutcome linkAndUnlink(int dir, const std::string& from, const std::string& to) {
    // linkat fails with EEXIST when the target exists, so this fallback cannot replace a file
    // either.
    if (::linkat(dir, from.c_str(), dir, to.c_str(), 0) != 0) return failureFor(errno);
    // If the old name cannot be removed, the new link is removed again, so the file keeps only its
    // old name.
    if (::unlinkat(dir, from.c_str(), 0) != 0) {
        const int error = errno;
        ::unlinkat(dir, to.c_str(), 0);
        return failureFor(error);
    }
    return RenameOutcome::Renamed;
}

RenameOutcome renameAt(int dir, const std::string& from, const std::string& to) {
    if (!isValidNewName(to)) return RenameOutcome::InvalidName;
    struct stat src {};
    // Same name: nothing moves, and the result only reports whether the file is there.
    if (from == to) return exists(dir, from, &src) ? RenameOutcome::Renamed : RenameOutcome::SourceMissing;
    if (::renameat2(dir, from.c_str(), dir, to.c_str(), RENAME_NOREPLACE) == 0) return RenameOutcome::Renamed;
    switch (errno) {
        // These errors mean the call or its no-replace flag is unsupported here, so the link
        // fallback takes over.
        case EINVAL:
        case ENOSYS:
        case EOPNOTSUPP:
            return linkAndUnlink(dir, from, to);
        case EEXIST:
        case ENOTEMPTY:
            break;
        default:
            return failureFor(errno);
    }
    // The target may be the source itself on a file system that ignores letter case: one directory entry
    // (a single link) found under both spellings. Only then may a plain rename run, since it cannot lose
    // another file.
    struct stat dst {};
    if (!exists(dir, from, &src)) return RenameOutcome::SourceMissing;
    if (exists(dir, to, &dst) && src.st_dev == dst.st_dev && src.st_ino == dst.st_ino && src.st_nlink == 1 &&
        equalIgnoringAsciiCase(from, to))
        return ::renameat(dir, from.c_str(), dir, to.c_str()) == 0 ? RenameOutcome::Renamed
                                                                   : failureFor(errno);
    // The target is a different file, or a second link to the same one, so nothing is moved.
    return RenameOutcome::TargetExists;
}

// Keeps the folder of the previous row open: rows of one folder come in runs.
class FolderCache {
public:
    ~FolderCache() { close(); }
    // Reuses the descriptor only for the same folder while it is open. A failed open leaves -1 and
    // its errno for renameIn to read, and the next call for that folder tries again.
    int open(const std::filesystem::path& folder) {
        if (m_fd >= 0 && folder == m_folder) return m_fd;
        close();
        m_folder = folder;
        // An O_PATH descriptor suffices for the *at calls; an empty folder means the current
        // directory.
        m_fd = ::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        return m_fd;
    }

private:
    void close() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }
    std::filesystem::path m_folder;
    int m_fd = -1;
};

RenameOutcome renameIn(FolderCache& cache, const std::filesystem::path& folder, const std::string& from,
                       const std::string& to) {
    // Checked before the folder is opened, so an invalid name never touches the disk.
    if (!isValidNewName(to)) return RenameOutcome::InvalidName;
    const int dir = cache.open(folder);
    if (dir < 0) return failureFor(errno);
    return renameAt(dir, from, to);
}

std::string summary(const RunCount& c, const char* allDone, const char* succeeded, const char* failed) {
    // The short text appears only when every row succeeded and no journal error was set; otherwise
    // the totals are shown, with failures as total minus succeeded.
    if (c.allSucceeded()) return allDone;
    return "文件总数：" + std::to_string(c.total) + " 个文件\r\n\r\n" + std::to_string(c.succeeded) +
           succeeded + "\r\n" + std::to_string(c.total - c.succeeded) + failed;
}

}  // namespace

std::string renameFailureReason(RenameOutcome outcome) {
    switch (outcome) {
        case RenameOutcome::Renamed:
            return {};
        case RenameOutcome::InvalidName:
            return "新文件名无效";
        case RenameOutcome::TargetExists:
            return "目标文件已存在";
        case RenameOutcome::SourceMissing:
            return "文件不存在";
        case RenameOutcome::PermissionDenied:
            return "没有权限";
        case RenameOutcome::NameTooLong:
            return "文件名太长";
        case RenameOutcome::DiskFull:
            return "磁盘空间不足";
        case RenameOutcome::IoError:
            return "输入/输出错误";
        case RenameOutcome::Failed:
            break;
    }
    return "无法更名";
}

bool isValidNewName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

RenameOutcome renameNoReplace(const std::filesystem::path& folder, const std::string& from,
                              const std::string& to) {
    FolderCache cache;
    return renameIn(cache, folder, from, to);
}

RunCount runRename(std::vector<FileRow>& rows, const RuleSettings& settings, const RowDone& done,
                   const std::filesystem::path& journalFolder, const RenameStep& step) {
    const PreparedRule rule(settings);
    // Every new name is computed before anything moves, so the journal can hold the whole plan.
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].newName = rule.newName(rows[i].oldName, i);
    RunCount count{rows.size(), 0, {}};
    std::unique_ptr<RenameJournal> journal;
    if (!journalFolder.empty() && !rows.empty()) {
        std::vector<JournalStep> plan;
        plan.reserve(rows.size());
        for (const FileRow& r : rows) plan.push_back({r.folder, r.oldName, r.newName});
        auto begun = RenameJournal::begin(journalFolder, BatchKind::Rename, std::move(plan));
        if (!begun) {
            count.error = begun.message();
            return count;  // nothing renamed; the rows keep what they had
        }
        journal = std::move(*begun);
    }
    FolderCache cache;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        FileRow& r = rows[i];
        const RenameOutcome outcome =
            step ? step(r.folder, r.oldName, r.newName) : renameIn(cache, r.folder, r.oldName, r.newName);
        const bool ok = outcome == RenameOutcome::Renamed;
        r.failure = renameFailureReason(outcome);
        if (ok) {
            r.undoName = r.oldName;
            r.oldName = r.newName;
            ++count.succeeded;
        } else {
            // A failed row has nothing to undo, so runUndo leaves it alone.
            r.undoName.clear();
        }
        const text::Status recorded =
            journal ? journal->record(i, ok ? StepState::Done : StepState::Failed) : text::Status();
        if (done) done(i, ok);
        if (!recorded) {
            count.error = recorded.message() + "；更名已停止，下次打开批量更名时可以完成或改回这一批";
            // Rows after the stop were never tried, so they keep their names and get nothing to
            // undo.
            for (std::size_t k = i + 1; k < rows.size(); ++k) rows[k].undoName.clear();
            return count;
        }
    }
    // Any message from closing the journal becomes the count's error.
    if (journal) count.error = journal->close().message();
    return count;
}

RunCount runUndo(std::vector<FileRow>& rows, const RowDone& done) {
    FolderCache cache;
    RunCount count{rows.size(), 0, {}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        FileRow& r = rows[i];
        const RenameOutcome outcome =
            r.undoName.empty() ? RenameOutcome::Failed : renameIn(cache, r.folder, r.oldName, r.undoName);
        const bool ok = outcome == RenameOutcome::Renamed;
        // A row without an undo name fails with its own reason and no file is touched; a failed
        // undo keeps the undo name, so it can be tried again.
        r.failure = r.undoName.empty() ? "没有可撤消的更名" : renameFailureReason(outcome);
        if (ok) {
            r.oldName = r.undoName;
            r.undoName.clear();  // one level of undo
            ++count.succeeded;
        }
        if (done) done(i, ok);
    }
    return count;
}

std::vector<std::string> filesInFolder(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code overloads end the listing quietly on an unreadable folder instead of
    // throwing.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // is_directory follows symlinks, so a link to a folder is left out, and an entry whose
        // type cannot be read is kept as a file.
        if (!it->is_directory(typeError)) names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string renameSummary(const RunCount& c) {
    return summary(c, "文件更名完毕！", " 个文件更名成功！", " 个文件更名失败！");
}

std::string undoSummary(const RunCount& c) {
    return summary(c, "上一次的操作已经成功撤消！", " 个文件撤消成功！", " 个文件撤消失败！");
}

std::string progressBar(std::size_t done, std::size_t total) {
    if (total == 0) return {};
    // Twenty blocks mean done, and done is clamped to total. Example: done 3 of 7 gives 60 / 7 = 8
    // blocks.
    const std::size_t blocks = 20 * std::min(done, total) / total;
    std::string out;
    for (std::size_t i = 0; i < blocks; ++i) out += "■";
    return out;
}

}  // namespace tavrin::renamer
