#include "renamer/rename_journal.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <random>
#include <set>

#include "renamer/rename_plan.h"
#include "renamer/rename_run.h"

namespace tavrin::renamer {
namespace {

namespace fs = std::filesystem;

class RenameJournalTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = fs::temp_directory_path() / ("tavrin_journal_" + std::to_string(std::random_device{}()));
        m_dir = m_root / "files";
        m_program = m_root / "program";
        fs::create_directories(m_dir);
        fs::create_directories(m_program);
    }
    void TearDown() override { fs::remove_all(m_root); }

    // Each file holds its own first name, so a test can tell which file ended where.
    void make(const std::vector<std::string>& names) {
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        for (const auto& n : names) std::ofstream(m_dir / n, std::ios::binary) << "content of " << n;
    }
    // name -> content of every file in the folder
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::directory_iterator(m_dir)) {
            std::ifstream in(e.path(), std::ios::binary);
            out[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return out;
    }
    std::vector<FileRow> rows(const std::vector<std::string>& names) const {
        std::vector<FileRow> out;
        for (const auto& n : names) out.push_back({m_dir, n, {}, {}, {}});
        return out;
    }
    // The files as they are before the batch, and as the batch leaves them: old name -> new name.
    std::map<std::string, std::string> named(const std::map<std::string, std::string>& renames) const {
        std::map<std::string, std::string> out;
        for (const auto& [from, to] : renames) out[to] = "content of " + from;
        return out;
    }

    // Runs the batch in a child process that is killed at `point`: an even point 2i just before step i's
    // rename, an odd one 2i+1 just after it, before its outcome is recorded; the last point after every
    // step is recorded, before the batch closes. Returns whether the child was killed.
    bool runKilledAt(int point, bool swaps, const std::vector<std::string>& names, const RuleSettings& rule) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            int calls = 0;
            const RenameStep step = [&](const fs::path& folder, const std::string& from,
                                        const std::string& to) {
                if (point == 2 * calls) ::_exit(9);
                const RenameOutcome o = renameNoReplace(folder, from, to);
                if (point == 2 * calls + 1) ::_exit(9);
                ++calls;
                return o;
            };
            std::vector<FileRow> list = rows(names);
            if (swaps) {
                RenameStep last = [&](const fs::path& f, const std::string& a, const std::string& b) {
                    return step(f, a, b);
                };
                runRenameWithSwaps(list, rule, last, m_program);
            } else {
                runRename(
                    list, rule,
                    [&](std::size_t i, bool) {
                        if (i + 1 == list.size() && point == 2 * calls) ::_exit(9);
                    },
                    m_program, step);
            }
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 9;
    }

    fs::path m_root, m_dir, m_program;
};

// Killed at every step of a small batch, in order and with names trading places: recovery, either way,
// leaves every file under all old or all new names, none lost, none overwritten, no temporary name left.
// Names hold a tab and a line break, which the journal must keep apart from its own.
TEST_F(RenameJournalTest, KilledAtEveryStepRecoversToAllOldOrAllNew) {
    RuleSettings rule;
    rule.general.namePrefix = "new";
    const std::vector<std::string> plain = {"a.txt", "b\tc.txt", "d\ne.txt"};
    const std::map<std::string, std::string> plainRenames = {
        {"a.txt", "new0.txt"}, {"b\tc.txt", "new1.txt"}, {"d\ne.txt", "new2.txt"}};
    // The default rule on 1.txt, 0.txt, 2.txt: the first two trade names, the third keeps its own.
    const std::vector<std::string> swap = {"1.txt", "0.txt", "2.txt"};
    const std::map<std::string, std::string> swapRenames = {
        {"1.txt", "0.txt"}, {"0.txt", "1.txt"}, {"2.txt", "2.txt"}};
    struct Batch {
        bool swaps;
        const std::vector<std::string>& names;
        const std::map<std::string, std::string>& renames;
        const RuleSettings rule;
        // Kill points: two per step (a plain batch has one step per row; a swap batch one per row and one
        // per moving row), and for the plain batch one after the last step.
        int points;
    } batches[] = {{false, plain, plainRenames, rule, 2 * 3 + 1}, {true, swap, swapRenames, {}, 2 * 5}};

    for (const Batch& b : batches) {
        std::map<std::string, std::string> before;
        for (const auto& n : b.names) before[n] = "content of " + n;
        const auto after = named(b.renames);
        for (int point = 0; point < b.points; ++point) {
            for (Recovery choice : {Recovery::Finish, Recovery::RollBack}) {
                SCOPED_TRACE((b.swaps ? "swap batch, point " : "batch, point ") + std::to_string(point) +
                             (choice == Recovery::Finish ? ", finish" : ", roll back"));
                make(b.names);
                fs::remove(m_program / "rename-undo.txt");
                ASSERT_TRUE(runKilledAt(point, b.swaps, b.names, b.rule));
                const auto found = findInterruptedBatch(m_program);
                ASSERT_TRUE(found) << found.message();
                const std::optional<InterruptedBatch>& left = *found;
                // Killed after the last rename: every step had run, so the next start only closes the
                // batch, and it can be undone.
                if (point >= b.points - (b.swaps ? 1 : 2)) {
                    EXPECT_FALSE(left);
                    EXPECT_EQ(files(), after);
                    EXPECT_EQ(undoLastBatch(m_program).error, "");
                    EXPECT_EQ(files(), before);
                    continue;
                }
                ASSERT_TRUE(left);
                // Steps recorded, and the one cut short if its rename happened. The swap batch's third step
                // (2.txt keeps its name) only looks for its file, so it counts as done as soon as the step
                // before it is.
                std::size_t done = static_cast<std::size_t>(point / 2 + point % 2);
                if (b.swaps && done == 2) done = 3;
                EXPECT_EQ(left->done, done);
                // A new batch waits until this one is settled.
                std::vector<FileRow> other = rows(b.names);
                EXPECT_NE(runRename(other, b.rule, {}, m_program).error, "");

                const RecoveryResult r = recoverBatch(m_program, choice);
                EXPECT_EQ(r.error, "");
                EXPECT_EQ(r.failed, 0u);
                EXPECT_EQ(files(), choice == Recovery::Finish ? after : before);
                EXPECT_EQ(findInterruptedBatch(m_program).value(), std::nullopt);
                EXPECT_FALSE(fs::exists(m_program / "rename-journal.txt"));
                if (choice == Recovery::Finish) {
                    // The finished batch is the last batch: undo works by its names.
                    const UndoResult undo = undoLastBatch(m_program);
                    EXPECT_EQ(undo.error, "");
                    EXPECT_EQ(files(), before);
                }
                EXPECT_TRUE(lastBatch(m_program).empty());
            }
        }
    }
}

// A batch with a row that cannot be renamed (its new name is taken) finishes the rest; undo gives back what
// the batch renamed, and a step that cannot be undone stays for another try.
TEST_F(RenameJournalTest, FailedRowsStayAndUndoKeepsWhatItCouldNotReach) {
    make({"a", "b", "c", "1"});
    std::vector<FileRow> list = rows({"a", "b", "c"});
    const RunCount count = runRename(list, {}, {}, m_program);
    EXPECT_EQ(count.succeeded, 2u);  // b -> 1 is blocked
    EXPECT_EQ(count.error, "");
    EXPECT_EQ(lastBatch(m_program).size(), 2u);

    // Someone takes the name "a" meanwhile: that step cannot go back, "c" still can.
    std::ofstream(m_dir / "a") << "another";
    UndoResult undo = undoLastBatch(m_program);
    EXPECT_EQ(undo.total, 2u);
    EXPECT_EQ(undo.undone, 1u);
    EXPECT_EQ(files(), (std::map<std::string, std::string>{{"0", "content of a"},
                                                           {"1", "content of 1"},
                                                           {"a", "another"},
                                                           {"b", "content of b"},
                                                           {"c", "content of c"}}));
    ASSERT_EQ(lastBatch(m_program).size(), 1u);
    EXPECT_EQ(lastBatch(m_program)[0].to, "0");
    fs::remove(m_dir / "a");
    undo = undoLastBatch(m_program);
    EXPECT_EQ(undo.undone, 1u);
    EXPECT_EQ(files().count("a"), 1u);
    EXPECT_TRUE(lastBatch(m_program).empty());
}

// The journal cannot be written (the program folder is gone): nothing is renamed, and the run says why.
TEST_F(RenameJournalTest, NoJournalNoRename) {
    make({"a"});
    std::vector<FileRow> list = rows({"a"});
    const RunCount count = runRename(list, {}, {}, m_root / "missing");
    EXPECT_EQ(count.succeeded, 0u);
    EXPECT_NE(count.error.find("更名日志"), std::string::npos) << count.error;
    EXPECT_EQ(files(), (std::map<std::string, std::string>{{"a", "content of a"}}));

    // A journal that is not one is not guessed at: no new batch until a person has looked.
    std::ofstream(m_program / "rename-journal.txt") << "garbage\n";
    const auto broken = findInterruptedBatch(m_program);
    EXPECT_FALSE(broken);
    EXPECT_NE(broken.message().find("已损坏"), std::string::npos) << broken.message();
    EXPECT_NE(runRename(list, {}, {}, m_program).error, "");
    EXPECT_EQ(files(), (std::map<std::string, std::string>{{"a", "content of a"}}));
}

}  // namespace
}  // namespace tavrin::renamer
