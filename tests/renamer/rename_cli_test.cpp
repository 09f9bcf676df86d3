#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "cli/verbs.h"
#include "renamer/rename_journal.h"

namespace tavrin::renamer {
namespace {

namespace fs = std::filesystem;

struct CliRun {
    int status;
    std::string out, err;
};

// The program folder of the runs, where the journal and the last batch are kept: the test's own.
fs::path g_programFolder;

CliRun run(const CliArgs& args) {
    std::istringstream in;
    std::ostringstream out, err;
    CliContext ctx{in, out, err, g_programFolder};
    const int status = cli::runRenameVerb(args, ctx);
    return {status, out.str(), err.str()};
}

class RenameCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("tavrin_cli_" + std::to_string(std::random_device{}()));
        fs::create_directories(m_dir);
        for (const char* n : {"a.txt", "b.txt"}) std::ofstream(m_dir / n) << n;
        g_programFolder = m_dir.string() + "-program";
        fs::create_directories(g_programFolder);
    }
    void TearDown() override {
        fs::remove_all(m_dir);
        fs::remove_all(g_programFolder);
    }
    std::string p(const std::string& name) const { return (m_dir / name).string(); }
    fs::path m_dir;
};

TEST_F(RenameCliTest, DryRunPrintsAndRenamesNothing) {
    const auto r = run({"--general", "--prefix", "img_", "--digits=3", "--dry-run", p("a.txt"), p("b.txt")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              p("a.txt") + " -> " + p("img_000.txt") + "\n" + p("b.txt") + " -> " + p("img_001.txt") + "\n");
    EXPECT_TRUE(fs::exists(m_dir / "a.txt"));

    // A folder stands for its files; each rule takes its page's settings.
    const auto c =
        run({"--case", "--name-case", "first-upper", "--ext-case=lower", "--dry-run", m_dir.string()});
    EXPECT_EQ(c.out, p("a.txt") + " -> " + p("A.txt") + "\n" + p("b.txt") + " -> " + p("B.txt") + "\n");
    const auto i = run({"--insert", "--name-text", "X", "--same", "--dry-run", p("a.txt")});
    EXPECT_EQ(i.out, p("a.txt") + " -> " + p("Xa.Xtxt") + "\n");
    const auto d = run({"--replace", "--find", "T", "--scope", "all", "--dry-run", p("a.txt")});
    EXPECT_EQ(d.out, p("a.txt") + " -> " + p("a.x") + "\n");

    // A file that is not there is an error, as it would be in a real run.
    const auto missing = run({"--dry-run", p("none.jpg"), p("b.txt")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, p("b.txt") + " -> " + p("1.txt") + "\n");
    EXPECT_NE(missing.err.find(p("none.jpg")), std::string::npos) << missing.err;
}

TEST_F(RenameCliTest, RealRunReportsRowsAndFailsWhenARowFails) {
    std::ofstream(m_dir / "0.txt") << "keep";
    const auto r = run({p("a.txt"), p("b.txt")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, p("a.txt") + " -> " + p("0.txt") + "\t更名失败：目标文件已存在\n" + p("b.txt") + " -> " +
                         p("1.txt") + "\t更名成功\n");
    EXPECT_EQ(r.err, "文件总数：2 个文件\n\n1 个文件更名成功！\n1 个文件更名失败！\n");
    EXPECT_TRUE(fs::exists(m_dir / "1.txt"));

    const auto ok = run({"--ext", "bak", "--scope", "ext", p("a.txt")});
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.err, "文件更名完毕！\n");
    EXPECT_TRUE(fs::exists(m_dir / "a.bak"));
}

TEST_F(RenameCliTest, DryRunMarksConflictsAndSwapsRenameAsOne) {
    // b.txt -> a.txt is taken by a.txt, which only moves on in a swap run.
    const CliArgs rule = {"--replace", "--find", "b", "--with", "a", "--scope", "name"};
    auto with = [&](CliArgs extra) {
        CliArgs args = rule;
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(p("b.txt"));
        return run(args);
    };
    auto r = with({"--dry-run"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, p("b.txt") + " -> " + p("a.txt") + "\t名称冲突\n");
    EXPECT_EQ(r.err, "1 个文件名称冲突\n");
    EXPECT_EQ(with({"--dry-run", "--allow-swaps"}).status, 1);  // a.txt is not part of the run

    // The default rule over b.txt, a.txt gives 0.txt, 1.txt; with 1.txt and 0.txt present that is a swap.
    fs::rename(m_dir / "a.txt", m_dir / "1.txt");
    fs::rename(m_dir / "b.txt", m_dir / "0.txt");
    r = run({"--dry-run", p("1.txt"), p("0.txt")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(run({"--dry-run", "--allow-swaps", p("1.txt"), p("0.txt")}).status, 0);
    r = run({"--allow-swaps", p("1.txt"), p("0.txt")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, p("1.txt") + " -> " + p("0.txt") + "\t更名成功\n" + p("0.txt") + " -> " + p("1.txt") +
                         "\t更名成功\n");
    std::ifstream in(m_dir / "0.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a.txt");
}

TEST_F(RenameCliTest, UsageErrors) {
    for (const CliArgs& args : std::vector<CliArgs>{{},
                                                    {"--bogus", p("a.txt")},
                                                    {"--scope", "neither", p("a.txt")},
                                                    {"--find"},
                                                    {"--dry-run=yes", p("a.txt")}}) {
        const auto r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.empty());
        EXPECT_NE(r.err.find("用法:"), std::string::npos);
    }
    const auto h = run({"-h"});
    EXPECT_EQ(h.status, 0);
    EXPECT_NE(h.out.find("--dry-run"), std::string::npos);
}

// A batch cut short after its first step (as a kill would leave it): a new batch is refused with the counts
// and the way out; --recover finish completes it; --undo then works by the recorded names.
TEST_F(RenameCliTest, InterruptedBatchIsRecoveredAndTheLastBatchUndone) {
    {
        auto journal = RenameJournal::begin(g_programFolder, BatchKind::Rename,
                                            {{m_dir, "a.txt", "0.txt"}, {m_dir, "b.txt", "1.txt"}});
        ASSERT_TRUE(journal) << journal.message();
        fs::rename(m_dir / "a.txt", m_dir / "0.txt");
        ASSERT_TRUE((*journal)->record(0, StepState::Done));
    }
    CliRun r = run({"--ext", "bak", "--scope", "ext", p("b.txt")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("共 2 步，已完成 1 步，未完成 1 步"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--recover finish"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(m_dir / "b.txt"));

    EXPECT_EQ(run({"--recover", "maybe"}).status, 2);
    EXPECT_EQ(run({"--recover", "finish", p("b.txt")}).status, 2);
    r = run({"--recover", "finish"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "上次的批量更名在中途中断：共 2 步，已完成 1 步，未完成 1 步\n已更名 1 个文件\n");
    EXPECT_TRUE(fs::exists(m_dir / "0.txt") && fs::exists(m_dir / "1.txt"));
    r = run({"--recover", "rollback"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "没有中断的批量更名\n");

    r = run({"--undo"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, p("1.txt") + " -> " + p("b.txt") + "\n" + p("0.txt") + " -> " + p("a.txt") + "\n");
    EXPECT_EQ(r.err, "上一次的操作已经成功撤消！\n");
    EXPECT_TRUE(fs::exists(m_dir / "a.txt") && fs::exists(m_dir / "b.txt"));
    r = run({"--undo"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tavrin-cli rename: 没有可撤消的更名\n");
}

// A journal that is not one: every command that would act on it fails with the reason on one line, the
// verb's own, and no file changes its name.
TEST_F(RenameCliTest, ADamagedJournalFailsEveryCommandThatReadsItWithItsReason) {
    std::ofstream(fs::path(g_programFolder) / "rename-journal.txt") << "garbage\n";
    const std::vector<CliArgs> commands = {
        {"--recover", "finish"},
        {"--recover", "rollback"},
        {"--ext", "bak", "--scope", "ext", p("b.txt")},
        {"--general", "--prefix", "x_", "--allow-swaps", p("a.txt"), p("b.txt")},
    };
    for (const CliArgs& args : commands) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const CliRun r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("tavrin-cli rename: 更名日志 ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("已损坏"), std::string::npos) << r.err;
        EXPECT_TRUE(fs::exists(m_dir / "a.txt") && fs::exists(m_dir / "b.txt"));
    }
}

}  // namespace
}  // namespace tavrin::renamer
