#include "text/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "support/files.h"

namespace tavrin::text {
namespace {

namespace fs = std::filesystem;

// Every test runs twice: with unnamed temporary files (O_TMPFILE, as on ext4 or tmpfs) and with the named
// temporary files a file system without them gets.
class AtomicFileTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_dir.empty());
        useNamedTemporariesOnly(named());
    }
    void TearDown() override { useNamedTemporariesOnly(false); }
    static bool named() { return GetParam(); }

    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void write(const fs::path& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary) << bytes;
    }
    static std::set<std::string> entries(const fs::path& dir) {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
        return names;
    }
    testsupport::TempFolder m_folder{"tavrin-atomic"};
    const fs::path& m_dir = m_folder.path;
};

TEST_P(AtomicFileTest, ALinkStaysAndTheFileItPointsToIsReplacedInItsOwnFolder) {
    fs::create_directories(m_dir / "links");
    fs::create_directories(m_dir / "real");
    write(m_dir / "real" / "page.html", "old");
    fs::create_symlink("../real/page.html", m_dir / "links" / "page.html");
    fs::create_symlink("../real/new.html", m_dir / "links" / "dangling.html");

    EXPECT_EQ(writeFileAtomically(m_dir / "links" / "page.html", "new"), "");
    EXPECT_TRUE(fs::is_symlink(m_dir / "links" / "page.html"));
    EXPECT_EQ(read(m_dir / "real" / "page.html"), "new");
    // A link to a file that does not exist yet makes that file.
    EXPECT_EQ(writeFileAtomically(m_dir / "links" / "dangling.html", "made"), "");
    EXPECT_TRUE(fs::is_symlink(m_dir / "links" / "dangling.html"));
    EXPECT_EQ(read(m_dir / "real" / "new.html"), "made");
    // Made only where there is nothing: an existing link or file of that name stays as it is.
    EXPECT_NE(writeFileAtomically(m_dir / "links" / "page.html", "x", AtomicMode::CreateNew), "");
    EXPECT_EQ(read(m_dir / "real" / "page.html"), "new");
    EXPECT_EQ(writeFileAtomically(m_dir / "real" / "fresh.html", "fresh", AtomicMode::CreateNew), "");
    EXPECT_EQ(read(m_dir / "real" / "fresh.html"), "fresh");
    EXPECT_EQ(entries(m_dir / "links"), (std::set<std::string>{"dangling.html", "page.html"}));
    EXPECT_EQ(entries(m_dir / "real"), (std::set<std::string>{"fresh.html", "new.html", "page.html"}));
}

TEST_P(AtomicFileTest, CreateNewNeverReplacesWhatIsThere) {
    write(m_dir / "file", "theirs");
    fs::create_symlink("missing", m_dir / "dangling");
    ASSERT_EQ(::mkfifo((m_dir / "pipe").c_str(), 0600), 0);
    fs::create_directories(m_dir / "folder");
    for (const char* name : {"file", "dangling", "pipe", "folder"})
        EXPECT_NE(writeFileAtomically(m_dir / name, "mine", AtomicMode::CreateNew), "") << name;
    EXPECT_EQ(read(m_dir / "file"), "theirs");
    EXPECT_FALSE(fs::exists(m_dir / "missing"));  // nothing made where the link points
    EXPECT_NE(writeFileAtomically(m_dir / "none" / "new", "x", AtomicMode::CreateNew)
                  .find("文件夹不存在：" + (m_dir / "none").string()),
              std::string::npos);

    // Another writer that makes the file while this one writes keeps its file.
    {
        AtomicFile late(m_dir / "raced", AtomicMode::CreateNew);
        ASSERT_TRUE(late.write("late"));
        write(m_dir / "raced", "first");
        EXPECT_NE(late.commit(), "");
    }
    EXPECT_EQ(read(m_dir / "raced"), "first");
    EXPECT_EQ(entries(m_dir), (std::set<std::string>{"dangling", "file", "folder", "pipe", "raced"}));
}

TEST_P(AtomicFileTest, APipeIsWrittenDirectlyAndAMissingFolderIsNamed) {
    const fs::path pipe = m_dir / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opened for reading first, so neither side waits for the other.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(writeFileAtomically(pipe, "through the pipe"), "");
    char buffer[64] = {};
    EXPECT_EQ(::read(reader, buffer, sizeof buffer), 16);
    EXPECT_EQ(std::string(buffer), "through the pipe");
    ::close(reader);
    EXPECT_TRUE(fs::is_fifo(pipe));
    // The same through a link into /proc, as /dev/stdout is.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    EXPECT_EQ(writeFileAtomically("/proc/self/fd/" + std::to_string(ends[1]), "stdout"), "");
    ::close(ends[1]);
    EXPECT_EQ(::read(ends[0], buffer, sizeof buffer), 6);
    ::close(ends[0]);

    const std::string error = writeFileAtomically(m_dir / "missing" / "out.html", "x");
    EXPECT_NE(error.find((m_dir / "missing").string()), std::string::npos) << error;
    EXPECT_EQ(error.find(".tmp"), std::string::npos) << error;
}

TEST_P(AtomicFileTest, AKilledWriterLeavesTheTargetAndNoTemporaryFileForGood) {
    const fs::path target = m_dir / "out.txt";
    write(target, "old");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AtomicFile file(target);
        file.write(std::string(1 << 20, 'x'));
        ::_exit(0);  // killed before the commit: no destructor runs
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(read(target), "old");

    // Where the file system has no unnamed files, a killed writer leaves a named one: the next writer in
    // the folder removes it, but not the file of a writer still at work, nor anyone else's file.
    const std::string stale = ".out.txt.tmp-" + std::to_string(child) + "-7";
    const std::string live = ".out.txt.tmp-" + std::to_string(::getpid()) + "-999999";
    write(m_dir / stale, "partial");
    write(m_dir / live, "partial");
    write(m_dir / ".notes.tmp-x", "mine");
    EXPECT_EQ(writeFileAtomically(target, "new"), "");
    EXPECT_EQ(read(target), "new");
    EXPECT_EQ(entries(m_dir), (std::set<std::string>{".notes.tmp-x", live, "out.txt"}));
}

// While it is written, the new file has a name in the folder only on the named path; either way the folder
// holds just the target afterwards.
TEST_P(AtomicFileTest, TheTemporaryFileIsNamedOnlyWhereItMustBe) {
    const fs::path target = m_dir / "page.html";
    write(target, "old");
    {
        AtomicFile file(target);
        ASSERT_TRUE(file.write("new"));
        const auto during = entries(m_dir);
        EXPECT_EQ(during.size(), named() ? 2u : 1u);
        for (const auto& name : during) {
            if (name != "page.html") {
                EXPECT_EQ(name.rfind(".page.html.tmp-" + std::to_string(::getpid()) + "-", 0), 0u) << name;
            }
        }
        EXPECT_EQ(file.commit(), "");
    }
    EXPECT_EQ(read(target), "new");
    EXPECT_EQ(entries(m_dir), std::set<std::string>{"page.html"});
    // An abandoned writer takes its temporary file with it.
    {
        AtomicFile file(m_dir / "other.html");
        ASSERT_TRUE(file.write("never"));
    }
    EXPECT_EQ(entries(m_dir), std::set<std::string>{"page.html"});
}

std::string temporariesName(const ::testing::TestParamInfo<bool>& param) {
    return param.param ? "Named" : "Unnamed";
}
INSTANTIATE_TEST_SUITE_P(Temporaries, AtomicFileTest, ::testing::Values(false, true), temporariesName);

}  // namespace
}  // namespace tavrin::text
