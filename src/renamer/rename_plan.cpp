#include "renamer/rename_plan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <optional>
#include <tuple>

#include "renamer/rename_journal.h"

namespace tavrin::renamer {

namespace {

struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator<(const FileId& o) const { return std::tie(dev, ino) < std::tie(o.dev, o.ino); }
    bool operator==(const FileId& o) const { return dev == o.dev && ino == o.ino; }
};

std::string flippedCase(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

std::string folded(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// One folder of the list, opened once: its identity and whether it tells names apart by letter case.
class Folder {
public:
    explicit Folder(const std::filesystem::path& path)
        : m_fd(::open(path.empty() ? "." : path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {
        struct stat st {};
        if (m_fd >= 0 && ::fstat(m_fd, &st) == 0) m_id = {st.st_dev, st.st_ino};
    }
    ~Folder() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    bool open() const { return m_fd >= 0; }
    FileId id() const { return m_id; }

    std::optional<FileId> file(const std::string& name) const {
        struct stat st {};
        if (m_fd < 0 || name.empty() || ::fstatat(m_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return std::nullopt;
        return FileId{st.st_dev, st.st_ino};
    }

    // A name with letters, looked up with every letter's case turned, finds the same file only where the
    // file system ignores case. The names of the rows are tried first, then the folder's own entries.
    bool ignoresCase(const std::vector<std::string>& names) {
        if (m_ignoresCase) return *m_ignoresCase;
        auto probe = [this](const std::string& name) -> std::optional<bool> {
            const std::string other = flippedCase(name);
            if (other == name) return std::nullopt;
            const auto a = file(name);
            if (!a) return std::nullopt;
            const auto b = file(other);
            return b && *a == *b;
        };
        for (const auto& n : names)
            if (const auto r = probe(n)) return *(m_ignoresCase = *r);
        const int fd = m_fd >= 0 ? ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        if (DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr) {
            for (dirent* e; (e = ::readdir(dir)) != nullptr;) {
                const std::string name = e->d_name;
                if (name == "." || name == "..") continue;
                if (const auto r = probe(name)) {
                    m_ignoresCase = *r;
                    break;
                }
            }
            ::closedir(dir);
        } else if (fd >= 0) {
            ::close(fd);
        }
        if (!m_ignoresCase) m_ignoresCase = false;
        return *m_ignoresCase;
    }

private:
    int m_fd = -1;
    FileId m_id;
    std::optional<bool> m_ignoresCase;
};

}  // namespace

std::vector<bool> findConflicts(const std::vector<FileRow>& rows, bool swaps, FolderCase folderCase) {
    const std::size_t n = rows.size();
    std::vector<bool> conflict(n, false);
    std::map<std::string, std::unique_ptr<Folder>> folders;
    std::map<std::string, std::vector<std::string>> namesByFolder;
    for (const auto& r : rows) namesByFolder[r.folder.string()].push_back(r.oldName);
    auto folderOf = [&](const FileRow& r) -> Folder& {
        auto& f = folders[r.folder.string()];
        if (!f) f = std::make_unique<Folder>(r.folder);
        return *f;
    };

    // The rows that move, and whose file each one is.
    std::vector<bool> moves(n, false);
    std::map<FileId, std::size_t> mover;
    for (std::size_t i = 0; i < n; ++i) {
        const FileRow& r = rows[i];
        if (r.newName == r.oldName || !isValidNewName(r.newName)) continue;
        moves[i] = true;
        if (const auto own = folderOf(r).file(r.oldName)) mover.emplace(*own, i);
    }

    // Two rows that want one name in one folder both collide.
    std::map<std::pair<FileId, std::string>, std::vector<std::size_t>> wanted;
    for (std::size_t i = 0; i < n; ++i) {
        if (!moves[i]) continue;
        Folder& f = folderOf(rows[i]);
        if (!f.open()) continue;
        const bool anyCase = folderCase == FolderCase::AsTheFolderSays
                                 ? f.ignoresCase(namesByFolder[rows[i].folder.string()])
                                 : folderCase == FolderCase::IgnoresCase;
        wanted[{f.id(), anyCase ? folded(rows[i].newName) : rows[i].newName}].push_back(i);
    }
    for (const auto& [key, who] : wanted)
        if (who.size() > 1)
            for (std::size_t i : who) conflict[i] = true;

    // A file already under the new name collides, unless the run moves it away first: a swap run moves every
    // file before any takes its new name; a run in order only frees the names of earlier rows that succeed.
    for (std::size_t i = 0; i < n; ++i) {
        if (!moves[i]) continue;
        const Folder& f = folderOf(rows[i]);
        const auto there = f.file(rows[i].newName);
        if (!there || there == f.file(rows[i].oldName)) continue;
        const auto it = mover.find(*there);
        const bool vacated = it != mover.end() && (swaps || (it->second < i && !conflict[it->second]));
        if (!vacated) conflict[i] = true;
    }
    return conflict;
}

namespace {

struct Step {
    std::filesystem::path folder;
    std::string from, to;
    std::size_t index;  // in the journal's plan
};

std::string temporaryName(std::size_t row) {
    return ".tavrin-swap-" + std::to_string(::getpid()) + "-" + std::to_string(row) + ".tmp";
}

}  // namespace

SwapRunResult runRenameWithSwaps(std::vector<FileRow>& rows, const RuleSettings& settings,
                                 const RenameStep& step, const std::filesystem::path& journalFolder) {
    const PreparedRule rule(settings);
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].newName = rule.newName(rows[i].oldName, i);
    SwapRunResult result;
    result.count.total = rows.size();
    auto refuse = [&](std::string why) {
        for (auto& r : rows) r.undoName.clear();
        result.error = std::move(why);
        return result;
    };
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].newName != rows[i].oldName && !isValidNewName(rows[i].newName))
            return refuse("第 " + std::to_string(i + 1) + " 行的新名称无效：“" + rows[i].newName + "”");
    const std::vector<bool> conflicts = findConflicts(rows, true);
    std::size_t conflicting = 0;
    for (bool c : conflicts) conflicting += c;
    if (conflicting) return refuse(std::to_string(conflicting) + " 个文件名称冲突，未更名任何文件");

    // The plan: every file that changes name steps aside first, so no new name is still taken by a file of
    // the run; then each takes its new name. A file that keeps its name is only looked for.
    std::vector<std::string> aside(rows.size());
    std::vector<JournalStep> plan;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const FileRow& r = rows[i];
        if (r.newName != r.oldName) aside[i] = temporaryName(i);
        plan.push_back({r.folder, r.oldName, aside[i].empty() ? r.oldName : aside[i]});
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!aside[i].empty()) plan.push_back({rows[i].folder, aside[i], rows[i].newName});
    std::unique_ptr<RenameJournal> journal;
    if (!journalFolder.empty() && !plan.empty()) {
        auto begun = RenameJournal::begin(journalFolder, BatchKind::Swap, plan);
        if (!begun) return refuse(begun.message());
        journal = std::move(*begun);
    }

    std::vector<Step> done;
    auto undoAll = [&](const std::string& why) {
        // The files are put back even when the journal can no longer be written.
        if (journal) static_cast<void>(journal->markRollBack());
        std::string stuck;
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            if (step(it->folder, it->to, it->from) != RenameOutcome::Renamed) {
                stuck += "\n" + (it->folder / it->to).string() + " 未能改回 " + it->from;
                continue;
            }
            if (journal) static_cast<void>(journal->record(it->index, StepState::Undone));
        }
        // Closed only when every file is back: otherwise the journal tells the next start what is left.
        if (journal && stuck.empty()) static_cast<void>(journal->close());
        return refuse(why + (stuck.empty() ? "；已全部改回原名" : stuck));
    };
    for (std::size_t k = 0; k < plan.size(); ++k) {
        const JournalStep& s = plan[k];
        const bool ok = step(s.folder, s.from, s.to) == RenameOutcome::Renamed;
        const text::Status recorded =
            journal ? journal->record(k, ok ? StepState::Done : StepState::Failed) : text::Status();
        if (ok && s.from != s.to) done.push_back({s.folder, s.from, s.to, k});
        if (!recorded) return undoAll(recorded.message());
        if (ok) continue;
        const FileRow& r = rows[k < rows.size() ? k : 0];
        if (k < rows.size()) return undoAll("“" + (r.folder / r.oldName).string() + "”未能更名");
        // A second-phase step: find its row by the temporary name.
        std::size_t row = 0;
        while (row < rows.size() && aside[row] != s.from) ++row;
        return undoAll("“" + (rows[row].folder / rows[row].oldName).string() + "”未能改名为“" +
                       rows[row].newName + "”");
    }
    if (journal) {
        if (const text::Status closed = journal->close(); !closed) {
            // Every file has its new name; only the record for undo is missing, and the journal stays.
            result.error = closed.message();
        }
    }
    for (auto& r : rows) {
        r.undoName = r.oldName;
        r.oldName = r.newName;
    }
    result.count.succeeded = rows.size();
    return result;
}

}  // namespace tavrin::renamer
