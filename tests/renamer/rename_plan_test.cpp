/*
 * Checks the conflict check that runs before a rename batch, and the swap-aware runner that moves
 * files through temporary names. Each test gets a fresh folder under the system temp directory,
 * with a random suffix. SetUp fills it with files a, b, c and keep, each holding its own name, and
 * TearDown removes the folder. The plan helper turns old/new pairs into FileRow values in that
 * folder for findConflicts. runRenameWithSwaps is driven by the default counter rule, once with an
 * injected rename step that fails on a chosen call. Results are checked against the folder listing
 * and the file contents.
 */
#include "renamer/rename_plan.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <set>

namespace tavrin::renamer {
namespace {

namespace fs = std::filesystem;

class RenamePlanTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random suffix gives each fixture its own folder, so files left by another run cannot
        // affect the checks.
        m_dir = fs::temp_directory_path() / ("tavrin_plan_" + std::to_string(std::random_device{}()));
        fs::create_directories(m_dir);
        // Each file holds its own name as content, so after moves a test can read which file ended
        // under which name.
        for (const char* n : {"a", "b", "c", "keep"}) std::ofstream(m_dir / n, std::ios::binary) << n;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string content(const std::string& name) {
        std::ifstream in(m_dir / name, std::ios::binary);
        // Reads the whole file as raw bytes; a file that cannot be opened reads as an empty
        // string.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::set<std::string> listing() {
        std::set<std::string> out;
        // Lists only the folder's direct entries. The swap tests compare this set's size and
        // contents to prove that no temporary name is left behind.
        for (const auto& e : fs::directory_iterator(m_dir)) out.insert(e.path().filename().string());
        return out;
    }
    // Rows old -> new, as the preview computed them.
    std::vector<FileRow> plan(const std::vector<std::pair<std::string, std::string>>& moves) {
        std::vector<FileRow> out;
        // Every row lives in the test folder. The fourth field stays empty because only the old
        // and new names matter to findConflicts.
        for (const auto& [from, to] : moves) out.push_back({m_dir, from, to, {}});
        return out;
    }

    fs::path m_dir;
};

TEST_F(RenamePlanTest, ConflictsWithFilesAndBetweenRowsInOrderAndAsSwaps) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> moves;
        // Each vector holds one flag per row. inOrder is the result of findConflicts with its
        // default second argument, and asSwaps the result with true. For example, in "a name freed
        // only later", row a->b is flagged in order because b still exists when row 0 would run.
        // With swaps it is not flagged, because b also moves away in the same batch.
        std::vector<bool> inOrder, asSwaps;
    };
    const std::vector<Case> cases = {
        {"existing file outside the run", {{"a", "keep"}, {"b", "x"}}, {true, false}, {true, false}},
        {"two rows want one name",
         {{"a", "x"}, {"b", "x"}, {"c", "y"}},
         {true, true, false},
         {true, true, false}},
        {"unchanged rows never collide", {{"a", "a"}, {"b", "a"}}, {false, true}, {false, true}},
        {"a name freed by an earlier row", {{"b", "x"}, {"a", "b"}}, {false, false}, {false, false}},
        {"a name freed only later", {{"a", "b"}, {"b", "x"}}, {true, false}, {false, false}},
        {"a swap", {{"a", "b"}, {"b", "a"}}, {true, true}, {false, false}},
        {"a three-cycle", {{"a", "b"}, {"b", "c"}, {"c", "a"}}, {true, true, true}, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Unchanged rows are never flagged, but their names stay taken. So in "unchanged rows
        // never collide", b->a is flagged in both modes while a->a is not.
        EXPECT_EQ(findConflicts(plan(c.moves)), c.inOrder);
        EXPECT_EQ(findConflicts(plan(c.moves), true), c.asSwaps);
    }
}

// New names that differ only in letter case are two names where the folder tells case apart (as this test's
// folder does) and one name where it ignores case.
TEST_F(RenamePlanTest, NamesThatDifferOnlyInCaseCollideWhereTheFolderIgnoresCase) {
    const std::vector<std::pair<std::string, std::string>> moves = {
        {"a", "Page.HTML"}, {"b", "page.html"}, {"c", "other"}};
    // Case folding is checked in both swap modes, so it does not depend on how the rows are
    // ordered.
    for (bool swaps : {false, true}) {
        SCOPED_TRACE(swaps);
        // The two-argument call gives the same flags as TellsCaseApart in this folder.
        EXPECT_EQ(findConflicts(plan(moves), swaps), (std::vector<bool>{false, false, false}));
        EXPECT_EQ(findConflicts(plan(moves), swaps, FolderCase::TellsCaseApart),
                  (std::vector<bool>{false, false, false}));
        // IgnoresCase folds Page.HTML and page.html into one name, so rows 0 and 1 collide while
        // row 2 does not.
        EXPECT_EQ(findConflicts(plan(moves), swaps, FolderCase::IgnoresCase),
                  (std::vector<bool>{true, true, false}));
    }
    // Rows whose new names are the same in any case collide either way.
    EXPECT_EQ(findConflicts(plan({{"a", "x"}, {"b", "x"}}), false, FolderCase::IgnoresCase),
              (std::vector<bool>{true, true}));
}

// The default rule names rows 0, 1, 2, ... in row order, so rows "1", "0" swap and "1", "2", "0" cycle.
TEST_F(RenamePlanTest, SwapsAndCyclesSucceedThroughTemporaryNames) {
    // Under the default rule, row i is renamed to i. So {"1","0"} asks for 1->0 and 0->1, and
    // {"1","2","0"} asks for 1->0, 2->1 and 0->2.
    for (const auto& order : std::vector<std::vector<std::string>>{{"1", "0"}, {"1", "2", "0"}}) {
        SCOPED_TRACE(order.size());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        std::vector<FileRow> rows;
        for (const auto& n : order) {
            std::ofstream(m_dir / n, std::ios::binary) << "was " << n;
            rows.push_back({m_dir, n, {}, {}});
        }
        EXPECT_EQ(runRename(rows, RuleSettings{}).succeeded, 0u);  // in order, every target is still taken

        const SwapRunResult r = runRenameWithSwaps(rows, RuleSettings{});
        EXPECT_EQ(r.error, "");
        EXPECT_TRUE(r.count.allSucceeded());
        for (std::size_t i = 0; i < order.size(); ++i) {
            EXPECT_EQ(content(std::to_string(i)), "was " + order[i]);
            // After a successful swap run, each row's oldName holds its new current name and
            // undoName the name it had before. With order {"1","2","0"}, row 0 ends as "0" with
            // undoName "1".
            EXPECT_EQ(rows[i].oldName, std::to_string(i));
            EXPECT_EQ(rows[i].undoName, order[i]);
        }
        EXPECT_EQ(listing().size(), order.size());  // no temporary name left
    }
}

TEST_F(RenamePlanTest, AFailingStepUndoesEveryStepAndACollisionMovesNothing) {
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    // Under the default rule these three files form a three-cycle, so every final name is taken
    // when the run starts.
    for (const char* n : {"1", "2", "0"}) std::ofstream(m_dir / n, std::ios::binary) << "was " << n;
    const std::set<std::string> before = listing();
    // Rows are rebuilt for each attempt because a run writes back into the FileRow values it is
    // given.
    auto rows = [&] {
        return std::vector<FileRow>{{m_dir, "1", {}, {}}, {m_dir, "2", {}, {}}, {m_dir, "0", {}, {}}};
    };

    // Three files step aside, then the second of the three final renames fails.
    for (int failAt : {2, 5}) {
        // Calls 1 to 3 move the files aside and calls 4 to 6 are the final renames. failAt 2
        // therefore fails while files are being moved aside, and failAt 5 fails on the second
        // final rename.
        SCOPED_TRACE(failAt);
        int calls = 0;
        auto list = rows();
        const SwapRunResult r = runRenameWithSwaps(
            list, RuleSettings{},
            [&](const fs::path& folder, const std::string& from, const std::string& to) {
                // The injected step counts calls and hands every call except the failing one to
                // renameNoReplace, so the earlier steps really move files and must be rolled back.
                return ++calls == failAt ? RenameOutcome::Failed : renameNoReplace(folder, from, to);
            });
        EXPECT_NE(r.error, "");
        EXPECT_EQ(r.count.succeeded, 0u);
        // An equal listing shows that the rollback removed every temporary name and restored every
        // original name.
        EXPECT_EQ(listing(), before);
        for (const char* n : {"0", "1", "2"}) EXPECT_EQ(content(n), std::string("was ") + n);
        // After a full rollback no row has anything to undo.
        for (const auto& row : list) EXPECT_EQ(row.undoName, "");
    }

    // A new name held by a file outside the run: refused before anything moves.
    std::ofstream(m_dir / "3", std::ios::binary) << "outside";
    auto list = rows();
    list.push_back({m_dir, "4", {}, {}});  // would become "3"
    std::ofstream(m_dir / "4", std::ios::binary) << "was 4";
    const SwapRunResult r = runRenameWithSwaps(list, RuleSettings{});
    // The refusal message contains the same conflict text that the page shows in its status
    // column.
    EXPECT_NE(r.error.find("名称冲突"), std::string::npos);
    EXPECT_EQ(content("3"), "outside");
    EXPECT_EQ(content("4"), "was 4");
    // File "1" is untouched, which shows that the conflict was found before any file was moved
    // aside.
    EXPECT_EQ(content("1"), "was 1");
}

}  // namespace
}  // namespace tavrin::renamer
