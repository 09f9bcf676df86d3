/*
 * Runs renames on a real folder. runRename applies a rule to rows in order and reports each row
 * through a callback, and runUndo restores one level. The summary functions give the user's
 * messages, renameNoReplace reports one outcome for a single rename, and isValidNewName rejects
 * unusable names. progressBar draws whole blocks. Each test gets its own temp folder with a random
 * suffix, where every file holds "content of " plus its first name, so contents show which file
 * ended where.
 */
#include "renamer/rename_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <random>
#include <set>

#include "support/unprivileged_user.h"

namespace tavrin::renamer {
namespace {

namespace fs = std::filesystem;

using tavrin::testing::asUnprivilegedUser;

class RenameRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("tavrin_rename_" + std::to_string(std::random_device{}()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Each file holds its own first name, so a test can tell which file ended where.
    void make(const std::string& name) {
        // The content records the name at creation, so later renames can be traced.
        std::ofstream(m_dir / name, std::ios::binary) << "content of " << name;
    }
    std::string content(const std::string& name) {
        std::ifstream in(m_dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::set<std::string> listing() {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(m_dir)) out.insert(e.path().filename().string());
        return out;
    }
    std::vector<FileRow> rows(const std::vector<std::string>& names) {
        std::vector<FileRow> out;
        for (const auto& n : names) out.push_back({m_dir, n, {}, {}});
        return out;
    }

    fs::path m_dir;
};

TEST_F(RenameRunTest, RenamesInOrderAndUndoRestores) {
    make("a.txt");
    make("b.txt");
    auto list = rows({"a.txt", "b.txt"});
    std::vector<std::pair<std::size_t, bool>> reported;
    // The callback receives each row's index and success, in row order.
    const RunCount c = runRename(list, RuleSettings{}, [&](std::size_t i, bool ok) {
        reported.push_back({i, ok});
    });
    EXPECT_EQ(c.total, 2u);
    EXPECT_EQ(c.succeeded, 2u);
    EXPECT_EQ(reported, (std::vector<std::pair<std::size_t, bool>>{{0, true}, {1, true}}));
    EXPECT_EQ(listing(), (std::set<std::string>{"0.txt", "1.txt"}));
    EXPECT_EQ(content("0.txt"), "content of a.txt");
    // A successful row's oldName becomes its current name and undoName keeps the old one, which
    // runUndo renames back.
    EXPECT_EQ(list[0].oldName, "0.txt");
    EXPECT_EQ(list[0].undoName, "a.txt");
    // A fully successful run gets the short message; a mixed result gets the counted form shown in
    // the next test.
    EXPECT_EQ(renameSummary(c), "文件更名完毕！");

    const RunCount u = runUndo(list);
    EXPECT_TRUE(u.allSucceeded());
    EXPECT_EQ(listing(), (std::set<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(content("b.txt"), "content of b.txt");
    EXPECT_EQ(undoSummary(u), "上一次的操作已经成功撤消！");
    // One level only: a second undo has nothing to restore and touches nothing.
    EXPECT_EQ(runUndo(list).succeeded, 0u);
    EXPECT_EQ(listing(), (std::set<std::string>{"a.txt", "b.txt"}));
}

TEST_F(RenameRunTest, ExistingTargetFailsItsRowWithoutLoss) {
    make("a.txt");
    make("b.txt");
    make("0.txt");  // another file already has row 1's new name
    auto list = rows({"a.txt", "b.txt"});
    const RunCount c = runRename(list, RuleSettings{});
    // Row 0, a.txt->0.txt, fails because 0.txt exists; row 1, b.txt->1.txt, succeeds.
    EXPECT_EQ(c.succeeded, 1u);
    EXPECT_EQ(content("0.txt"), "content of 0.txt");
    EXPECT_EQ(content("a.txt"), "content of a.txt");
    EXPECT_EQ(content("1.txt"), "content of b.txt");
    // A failed row keeps its oldName, newName still shows the wanted name, undoName stays empty
    // and failure holds the reason. A successful row's failure stays empty.
    EXPECT_EQ(list[0].oldName, "a.txt");
    EXPECT_EQ(list[0].newName, "0.txt");
    EXPECT_EQ(list[0].undoName, "");
    EXPECT_EQ(list[0].failure, "目标文件已存在");
    EXPECT_EQ(list[1].failure, "");
    EXPECT_EQ(renameSummary(c), "文件总数：2 个文件\r\n\r\n1 个文件更名成功！\r\n1 个文件更名失败！");

    // The failed row has nothing to undo and is counted as an undo failure.
    const RunCount u = runUndo(list);
    EXPECT_EQ(u.succeeded, 1u);
    EXPECT_EQ(undoSummary(u), "文件总数：2 个文件\r\n\r\n1 个文件撤消成功！\r\n1 个文件撤消失败！");
    EXPECT_EQ(listing(), (std::set<std::string>{"0.txt", "a.txt", "b.txt"}));
}

TEST_F(RenameRunTest, SwapFailsWithoutLosingAFile) {
    make("1.txt");
    make("0.txt");
    auto list = rows({"1.txt", "0.txt"});  // the default rule asks 1 -> 0 and 0 -> 1
    // In order, 1->0 finds 0.txt taken, and then 0->1 finds 1.txt still taken, so neither file
    // moves.
    EXPECT_EQ(runRename(list, RuleSettings{}).succeeded, 0u);
    EXPECT_EQ(content("1.txt"), "content of 1.txt");
    EXPECT_EQ(content("0.txt"), "content of 0.txt");
}

TEST_F(RenameRunTest, InvalidNewNamesFailAndNothingLeavesTheFolder) {
    fs::create_directory(m_dir / "sub");
    make("subXfile");
    make("txt.txt");
    make("ab.");
    RuleSettings slash;
    slash.rule = Rule::Replace;
    slash.replace.find = "X";
    // A slash would move the file into sub; the empty sub folder shows the rename was refused
    // instead.
    slash.replace.replacement = "/";
    auto list = rows({"subXfile"});
    EXPECT_EQ(runRename(list, slash).succeeded, 0u);
    EXPECT_TRUE(fs::is_empty(m_dir / "sub"));

    RuleSettings del;
    del.rule = Rule::Replace;
    del.replace.find = "txt";
    del.replace.scope = Scope::Both;
    list = rows({"txt.txt"});  // becomes ""
    EXPECT_EQ(runRename(list, del).succeeded, 0u);
    del.replace.find = "ab";
    list = rows({"ab."});  // becomes "."
    EXPECT_EQ(runRename(list, del).succeeded, 0u);
    EXPECT_EQ(listing(), (std::set<std::string>{"sub", "subXfile", "txt.txt", "ab."}));

    // Empty names, "." and "..", and names containing "/" or an embedded NUL are rejected. "...",
    // names with a leading dot, spaces and Chinese are accepted.
    for (const char* bad : {"", ".", "..", "a/b", "/"}) EXPECT_FALSE(isValidNewName(bad)) << bad;
    EXPECT_FALSE(isValidNewName(std::string("a\0b", 3)));
    for (const char* good : {"...", ".a", "a b", "中文"}) EXPECT_TRUE(isValidNewName(good)) << good;
}

TEST_F(RenameRunTest, OutcomesOfSingleRenames) {
    make("same.txt");
    make("x");
    // Renaming a file to its own name counts as success.
    EXPECT_EQ(renameNoReplace(m_dir, "same.txt", "same.txt"), RenameOutcome::Renamed);
    EXPECT_EQ(renameNoReplace(m_dir, "gone", "new"), RenameOutcome::SourceMissing);
    EXPECT_EQ(renameNoReplace(m_dir, "x", "same.txt"), RenameOutcome::TargetExists);
    EXPECT_EQ(renameNoReplace(m_dir, "x", ".."), RenameOutcome::InvalidName);
    // A folder that does not exist is also reported as SourceMissing.
    EXPECT_EQ(renameNoReplace(m_dir / "nofolder", "x", "y"), RenameOutcome::SourceMissing);
    // 300 bytes is more than the usual 255-byte file-name limit.
    EXPECT_EQ(renameNoReplace(m_dir, "x", std::string(300, 'n')), RenameOutcome::NameTooLong);
    ::chmod(m_dir.c_str(), 0555);
    // With the folder read-only, the call runs as an unprivileged user because root ignores
    // permission bits. The folder is made writable again afterwards so TearDown can remove it.
    EXPECT_EQ(asUnprivilegedUser([&] { return static_cast<int>(renameNoReplace(m_dir, "x", "y")); }),
              static_cast<int>(RenameOutcome::PermissionDenied));
    ::chmod(m_dir.c_str(), 0755);
    // None of the failed calls changed the folder.
    EXPECT_EQ(listing(), (std::set<std::string>{"same.txt", "x"}));
    // Each outcome but success has its reason for the user.
    for (RenameOutcome o :
         {RenameOutcome::InvalidName, RenameOutcome::TargetExists, RenameOutcome::SourceMissing,
          RenameOutcome::PermissionDenied, RenameOutcome::NameTooLong, RenameOutcome::DiskFull,
          RenameOutcome::IoError, RenameOutcome::Failed})
        EXPECT_NE(renameFailureReason(o), "");
    // Success has no reason text; every failure outcome listed above has one.
    EXPECT_EQ(renameFailureReason(RenameOutcome::Renamed), "");
}

TEST_F(RenameRunTest, RawGbkNameKeepsItsBytes) {
    const std::string raw = "\xD6\xD0\xCE\xC4.txt";  // "中文.txt" in GBK, not valid UTF-8
    make(raw);
    RuleSettings s;
    s.rule = Rule::Insert;
    s.insert.nameText = "图";
    s.insert.nameAtEnd = true;
    auto list = rows({raw});
    EXPECT_EQ(runRename(list, s).succeeded, 1u);
    // The existing name bytes stay raw with no UTF-8 conversion, and undo later restores exactly
    // the original bytes.
    const std::string expected = "\xD6\xD0\xCE\xC4\xCD\xBC.txt";
    EXPECT_EQ(listing(), (std::set<std::string>{expected}));
    EXPECT_EQ(runUndo(list).succeeded, 1u);
    EXPECT_EQ(listing(), (std::set<std::string>{raw}));
}

TEST(RenameProgress, GrowsByWholeBlocks) {
    const std::string block = "■";
    // Counts blocks by dividing the bar's byte length by the UTF-8 length of one block.
    auto blocks = [&](std::size_t i, std::size_t n) { return progressBar(i, n).size() / block.size(); };
    EXPECT_EQ(blocks(0, 3), 0u);
    // A full bar is 20 blocks, and partial progress rounds down to whole blocks. 1 of 3 gives 6, 1
    // of 60 gives 0 and 3 of 60 gives 1.
    EXPECT_EQ(blocks(1, 3), 6u);
    EXPECT_EQ(blocks(3, 3), 20u);
    EXPECT_EQ(blocks(1, 60), 0u);
    EXPECT_EQ(blocks(3, 60), 1u);
    EXPECT_EQ(progressBar(0, 0), "");
}

}  // namespace
}  // namespace tavrin::renamer
