/*
 * Tests IniFile's reading and writing against data files and a temporary folder. load and parse
 * build an object whose look-ups follow the rules in the tables below. writeValue and writeValues
 * rewrite one file on disk. Each test gets a fresh TempFolder, and dirEntries lets a test check
 * that a write leaves no extra file behind. The write tests seed the file with writeFile, call the
 * static writer, compare readFile byte for byte, and often reload to check that the value reads
 * back.
 */
#include "text/ini_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"

namespace tavrin::text {
namespace {

namespace fs = std::filesystem;
using tavrin::testsupport::readFile;
using tavrin::testsupport::TempFolder;
using tavrin::testsupport::writeFile;

// The data files come from the text subfolder of the folder named by the TAVRIN_TEST_DATA macro.
const fs::path kData = fs::path(TAVRIN_TEST_DATA) / "text";

class IniFileTest : public ::testing::Test {
protected:
    // An empty path would make every later path relative to the working folder, so the test stops
    // at once.
    void SetUp() override { ASSERT_FALSE(m_dir.empty()); }

    // Returns only file names, in directory_iterator order, which is unspecified. Callers compare
    // against a single name or against empty, so the order never matters.
    std::vector<std::string> dirEntries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_dir)) names.push_back(e.path().filename().string());
        return names;
    }

    // m_dir is a reference into m_folder, so m_folder must stay declared first. Members are
    // initialised in declaration order, and swapping them would bind the reference before the
    // folder exists.
    TempFolder m_folder{"tavrin-ini"};
    const fs::path& m_dir = m_folder.path;
};

TEST_F(IniFileTest, LooksUpLikeWindows) {
    const IniFile ini = IniFile::load(kData / "settings.ini");
    ASSERT_TRUE(ini.fileRead());
    // A nullopt expectation means value() must report the key as absent, not as empty; the Empty
    // row shows that the two differ.
    struct Case {
        std::string section, key;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"预览选项", "自动预览", "开"},
        {"预览选项", "预览数量", "25"},
        {"预览选项", "QUOTED", "  spaced  "},  // one pair of quotes dropped, what is inside kept
        {"预览选项", "single", "x"},
        {"预览选项", "Mismatch", "\"y'"},
        {"预览选项", "Empty", ""},
        {"预览选项", "Dup", "first"},
        {"预览选项", "not a key line", std::nullopt},
        {"", "top", "before any section"},
        {"", "; comment", std::nullopt},
        {"COLORS", "back", "8429696"},             // the first section of a name wins...
        {"colors", "OnlyInSecond", std::nullopt},  // ...and later ones are not searched
        {"Spaced Section", "key with spaces", "value with spaces"},
        {"Missing", "Back", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section + " / " + c.key);
        EXPECT_EQ(ini.value(c.section, c.key), c.expected);
    }
    // The fallback is used only for an absent key. An existing but empty value is returned as it
    // is, as the next line checks.
    EXPECT_EQ(ini.value("Missing", "x", "fallback"), "fallback");
    EXPECT_EQ(ini.value("预览选项", "Empty", "fallback"), "");
    // intValue parses the stored text as a number. The default 7 is used only when the key is
    // absent or its text is empty, as the next two lines check.
    EXPECT_EQ(ini.intValue("Colors", "Font", 7), 12);
    EXPECT_EQ(ini.intValue("预览选项", "Empty", 7), 7);  // empty stands for the default
    EXPECT_EQ(ini.intValue("预览选项", "Absent", 7), 7);
}

// renamer_gbk.ini is not valid UTF-8, so it is decoded as GBK, and the UTF-8 names in the look-ups
// must still match.
TEST_F(IniFileTest, ReadsGbkFileWhenNotUtf8) {
    const IniFile ini = IniFile::load(kData / "renamer_gbk.ini");
    EXPECT_EQ(ini.value("字体", "字体名称"), "宋体");
    EXPECT_EQ(ini.intValue("字体", "字体大小", 0), 10);
}

// A missing file is not an error for load: fileRead() reports it, and every look-up falls back to
// its default.
TEST_F(IniFileTest, MissingFileGivesDefaults) {
    const IniFile ini = IniFile::load(m_dir / "none.ini");
    EXPECT_FALSE(ini.fileRead());
    EXPECT_EQ(ini.value("a", "b", "d"), "d");
    EXPECT_EQ(ini.intValue("a", "b", 10), 10);
}

// Each row resets config.ini, runs one write and compares the whole file byte for byte. Line
// endings, the spacing of other lines and a byte order mark are therefore part of the result.
TEST_F(IniFileTest, WriteValueChangesOnlyThatKey) {
    struct Case {
        std::string name;
        std::optional<std::string> before;  // nullopt: no file yet
        std::string section, key, value, after;
    };
    // The rows pin the rewrite rules. Sections match without regard to case, and a replaced line
    // becomes key=value with the file's key spelling. A new key goes after the section's last key,
    // ahead of comments and blank lines. A new section gets a blank line before it. The file's own
    // line ending is reused, and CRLF is used when the file has none.
    const std::vector<Case> cases = {
        {"replace keeps spelling and other lines", "; head\r\n[a]\r\n X = 1\r\ny=2\r\n\r\n[b]\r\nx=3\r\n",
         "A", "x", "9", "; head\r\n[a]\r\nX=9\r\ny=2\r\n\r\n[b]\r\nx=3\r\n"},
        {"new key after the section's last key", "[a]\nx=1\n; note\n\n[b]\n", "a", "new", "v",
         "[a]\nx=1\nnew=v\n; note\n\n[b]\n"},
        {"new key in an empty section", "[a]\n[b]\n", "a", "k", "v", "[a]\nk=v\n[b]\n"},
        {"commented key is not the key", "[a]\n;x=1\n", "a", "x", "2", "[a]\nx=2\n;x=1\n"},
        {"new section at the end", "[a]\r\nx=1\r\n", "新", "键", "值", "[a]\r\nx=1\r\n\r\n[新]\r\n键=值\r\n"},
        {"replace in unterminated last line", "[a]\nx=1", "a", "x", "2", "[a]\nx=2"},
        {"add after unterminated last line", "[a]\nx=1", "a", "y", "2", "[a]\nx=1\ny=2\n"},
        {"new section after unterminated line", "[a]\nx=1", "b", "y", "2", "[a]\nx=1\n\n[b]\ny=2\n"},
        {"missing file is created", std::nullopt, "皮肤", "皮肤地址", "/home/u/图.png",
         "[皮肤]\r\n皮肤地址=/home/u/图.png\r\n"},
        {"empty file", "", "s", "k", "v", "[s]\r\nk=v\r\n"},
        {"only the first of two sections", "[a]\nx=1\n[A]\nx=2\n", "a", "x", "3", "[a]\nx=3\n[A]\nx=2\n"},
        {"key above all sections is not in the section", "x=0\n[a]\nx=1\n", "a", "x", "2", "x=0\n[a]\nx=2\n"},
        {"byte order mark kept", "\xEF\xBB\xBF[a]\nx=1\n", "a", "x", "2", "\xEF\xBB\xBF[a]\nx=2\n"},
        {"GBK file is rewritten as UTF-8",
         "[\xD7\xD6\xCC\xE5]\r\n\xD7\xD6\xCC\xE5\xC3\xFB\xB3\xC6=\xCB\xCE\xCC\xE5\r\n", "字体", "字体名称",
         "黑体", "[字体]\r\n字体名称=黑体\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the file first makes the missing-file row really start without one; fs::remove
        // returns false rather than throwing for an absent path.
        const fs::path file = m_dir / "config.ini";
        fs::remove(file);
        if (c.before) writeFile(file, *c.before);
        const Status written = IniFile::writeValue(file, c.section, c.key, c.value);
        ASSERT_TRUE(written) << written.message();
        EXPECT_EQ(readFile(file), c.after);
        EXPECT_EQ(dirEntries(), std::vector<std::string>{"config.ini"});  // no temporary file left behind
        // The reload check is limited to one-line values; every value in the table is one line, so
        // it runs on each row.
        if (c.value.find('\n') == std::string::npos) {
            EXPECT_EQ(IniFile::load(file).value(c.section, c.key), c.value);
        }
    }
}

// Each pair must be refused with a message. The pairs cover an empty or blank section, a section
// holding ']' or a newline, an empty key, and a key holding '=' or a carriage return. They also
// cover a key starting with ';' or '[', and names that are not UTF-8.
TEST_F(IniFileTest, WriteValueRefusesNamesThatCannotBeReadBack) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "k"},
        {" ", "k"},
        {"a]", "k"},
        {"a\nb", "k"},
        {"a", ""},
        {"a", "k=v"},
        {"a", "k\r"},
        {"a", ";k"},
        {"a", "[k"},
        // Not UTF-8 (GBK bytes): the file is UTF-8, so such a name could not be found again.
        {"\xD7\xD6", "k"},
        {"a\xFF", "k"},
        {"a", "\xD7\xD6"},
        {"a", "k\xC3"},
    };
    for (const auto& [section, key] : cases) {
        SCOPED_TRACE(section + " / " + key);
        const Status written = IniFile::writeValue(m_dir / "x.ini", section, key, "v");
        EXPECT_FALSE(written);
        EXPECT_FALSE(written.message().empty());
    }
    // No refused call may create x.ini or anything else in the folder.
    EXPECT_TRUE(dirEntries().empty());
}

// A line break in a value could add lines, here a whole new section, and non-UTF-8 bytes could not
// be read back. Each such value is refused and the file keeps its bytes.
TEST_F(IniFileTest, WriteValueRefusesValuesThatCannotBeReadBackAndKeepsTheFile) {
    const std::string before = "[更新]\r\n地址=https://example.test/\r\n\r\n[皮肤]\r\n皮肤地址=a.png\r\n";
    const fs::path file = m_dir / "config.ini";
    for (const std::string value : {"/home/u/\xD7\xD6.png", "a\r\n[更新]\r\n地址=x", "a\nb", "a\rb"}) {
        SCOPED_TRACE(value);
        // The file is rewritten before each value so that every attempt starts from the same
        // bytes.
        writeFile(file, before);
        const Status written = IniFile::writeValue(file, "皮肤", "皮肤地址", value);
        EXPECT_FALSE(written);
        EXPECT_FALSE(written.message().empty());
        EXPECT_EQ(readFile(file), before);
    }
}

// parse decodes line by line, so the lines around the one bad line still decode as UTF-8.
TEST_F(IniFileTest, OneLineThatIsNotUtf8CostsNoOtherLine) {
    const IniFile ini = IniFile::parse(
        "[更新]\r\n地址=u\r\n[皮肤]\r\n皮肤地址=/home/\xD7\xD6.png\r\n[查询接口]\r\n键=值\r\n");
    EXPECT_EQ(ini.value("更新", "地址"), "u");
    EXPECT_EQ(ini.value("查询接口", "键"), "值");
    EXPECT_EQ(ini.value("皮肤", "皮肤地址"), "/home/字.png");  // the bad line itself read as GBK
}

// The parent folder dat does not exist. The write fails without creating it, and the message names
// it.
TEST_F(IniFileTest, WriteValueFailsWithoutFolderAndLeavesNothing) {
    const Status written = IniFile::writeValue(m_dir / "dat" / "config.ini", "s", "k", "v");
    EXPECT_FALSE(written);
    EXPECT_NE(written.message().find("dat"), std::string::npos);
    EXPECT_TRUE(dirEntries().empty());
}

// The write goes through link.ini to real.ini. The link stays a link, the target gets the new
// text, and the target keeps its owner-only mode.
TEST_F(IniFileTest, WriteValueKeepsModeAndWritesThroughLinks) {
    const fs::path real = m_dir / "real.ini";
    const fs::path link = m_dir / "link.ini";
    writeFile(real, "[s]\nk=1\n");
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(real, link);

    ASSERT_TRUE(IniFile::writeValue(link, "s", "k", "2"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(real), "[s]\nk=2\n");
    // Masking with perms::all drops the set-id and sticky bits, so only the nine permission bits
    // are compared.
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(IniFileTest, WriteValuesSetsSeveralKeysInOneWriteAndAddsDefaultsOnlyWhereMissing) {
    const fs::path file = m_dir / "config.ini";
    // Entries apply in order: plain ones set or add, while those with the fourth field true only
    // add a missing key, so x keeps 2 and w is added. b is appended as a new section after a blank
    // line, as writeValue does.
    writeFile(file, "[a]\nx=1\n");
    ASSERT_TRUE(IniFile::writeValues(file, {{"a", "x", "2"},
                                            {"a", "y", "3"},
                                            {"b", "z", "4"},
                                            {"a", "x", "default", true},
                                            {"b", "w", "default", true}}));
    EXPECT_EQ(readFile(file), "[a]\nx=2\ny=3\n\n[b]\nz=4\nw=default\n");

    // One refused entry: nothing is written, and the message names the file.
    const Status refused = IniFile::writeValues(file, {{"a", "x", "5"}, {"a", "bad", "two\nlines"}});
    EXPECT_FALSE(refused);
    // The refusal message must contain the full path string.
    EXPECT_NE(refused.message().find(file.string()), std::string::npos) << refused.message();
    EXPECT_EQ(readFile(file), "[a]\nx=2\ny=3\n\n[b]\nz=4\nw=default\n");

    // Only defaults, all there: the file is not touched at all.
    const auto before = fs::last_write_time(file);
    // The time is moved an hour back, so an unchanged time proves that no write happened, even
    // where timestamps are coarse.
    fs::last_write_time(file, before - std::chrono::hours(1));
    ASSERT_TRUE(IniFile::writeValues(file, {{"a", "y", "d", true}}));
    EXPECT_EQ(fs::last_write_time(file), before - std::chrono::hours(1));
    EXPECT_EQ(dirEntries(), std::vector<std::string>{"config.ini"});
}

// A writer waits while another holds the lock, and a lock file left by a writer that was killed does not
// stop the next one.
TEST_F(IniFileTest, WritersTakeTurnsOnTheLockFile) {
    const fs::path file = m_dir / "config.ini";
    const fs::path lock = m_dir / "config.ini.lock";
    // An empty lock file is left behind, as a killed writer would leave it. The write must still
    // succeed, and afterwards only config.ini may remain.
    writeFile(lock, "");
    ASSERT_TRUE(IniFile::writeValue(file, "s", "a", "1"));
    EXPECT_EQ(dirEntries(), std::vector<std::string>{"config.ini"});

    // The test holds flock on the lock file itself, so a writer taking the same lock must wait
    // until it is released.
    const int fd = ::open(lock.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    std::atomic<bool> written = false;
    std::thread writer([&] {
        EXPECT_TRUE(IniFile::writeValue(file, "s", "b", "2"));
        written = true;
    });
    // The 150 ms pause gives the writer time to reach the lock; written being true already would
    // mean that it did not wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(written);  // still waiting
    // The holder changes the file meanwhile, as another program would; the waiting writer reads it after.
    writeFile(file, "[s]\na=1\nc=3\n");
    ::unlink(lock.c_str());
    ::close(fd);
    writer.join();
    // The result keeps the holder's c=3 line, so the writer read the file only after it got the
    // lock.
    EXPECT_EQ(readFile(file), "[s]\na=1\nc=3\nb=2\n");
    // No lock file remains once the writer finishes.
    EXPECT_EQ(dirEntries(), std::vector<std::string>{"config.ini"});
}

}  // namespace
}  // namespace tavrin::text
