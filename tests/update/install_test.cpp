/*
 * Tests the install helpers. downloadTarget picks where a download goes, and the update record is
 * written into a text file under a fixed section. replaceExecutable swaps in a new program with a
 * backup, and removeLeftovers clears what is left on the next start. The download-progress texts
 * are checked as well. File cases use a TempFolder and read results back with readFile.
 */
#include "update/install.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/files.h"
#include "text/ini_file.h"

namespace tavrin::update {
namespace {

namespace fs = std::filesystem;
using tavrin::testsupport::readFile;
using tavrin::testsupport::TempFolder;

TEST(Install, DownloadTargets) {
    const fs::path exe = "/opt/app";
    const fs::path data = "/home/u/.local/app";
    const struct {
        const char* address;
        fs::path expected;
    } cases[] = {
        {"http://h/APP.EXE", exe / "update"},
        {"http://h/a.exe?x=1", exe / "update"},
        {"http://h/files/setup.zip", data / "setup.zip"},
        {"http://h/files/setup.zip?v=2#top", data / "setup.zip"},
        {"http://h/files/", data / "update.download"},
        {"http://h/files/..", data / "update.download"},
        {"http://h/a..b/x.v2.deb", data / "x.v2.deb"},
    };
    // An address ending in .exe, in any case and even with a query, goes to "update" beside the
    // program. Anything else goes to the data folder under its last path segment, without query or
    // fragment. An empty or ".." segment falls back to "update.download", and dots elsewhere in a
    // name are kept.
    for (const auto& c : cases) EXPECT_EQ(downloadTarget(c.address, exe, data), c.expected) << c.address;
}

TEST(Install, UpdateRecordKeepsTheNotesAndOtherKeys) {
    TempFolder dir;
    std::tm when{};
    // tm_year counts from 1900 and tm_mon from zero, so the record shows month tm_mon + 1.
    when.tm_year = 2024 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 5;
    when.tm_hour = 9;
    // The value is the time text, a blank line, then the notes.
    EXPECT_EQ(updateRecordValue(when, "a\r\nb"), "2024年3月5日9时\r\n\r\na\r\nb");
    ASSERT_TRUE(writeUpdateRecord(dir.path, when, "新版"));
    // A second write replaces the key's value, so the first notes must be gone.
    ASSERT_TRUE(writeUpdateRecord(dir.path, when, "再版"));
    const std::string file = readFile(dir.path / "更新记录.txt");
    EXPECT_NE(file.find("[用户更新记录]"), std::string::npos);
    EXPECT_NE(file.find("用户更新时间=2024年3月5日9时\r\n\r\n再版"), std::string::npos) << file;
    EXPECT_EQ(file.find("新版"), std::string::npos) << "each update writes the key again";
}

TEST(Install, ReplacesTheExecutableAndLeavesTheBackupForTheNextStart) {
    TempFolder dir;
    const fs::path exe = dir.path / "tavrin";
    const fs::path update = dir.path / "update";
    std::ofstream(exe) << "old";
    std::ofstream(update) << "new";
    // The update file has no execute bit, yet the replaced program must have owner execute
    // afterwards.
    fs::permissions(update, fs::perms::owner_read | fs::perms::owner_write);

    const text::Status replaced = replaceExecutable(exe, update);
    ASSERT_TRUE(replaced) << replaced.message();
    EXPECT_EQ(readFile(exe), "new");
    EXPECT_EQ(readFile(dir.path / "tavrin.bak"), "old");
    EXPECT_FALSE(fs::exists(update));
    EXPECT_NE(fs::status(exe).permissions() & fs::perms::owner_exec, fs::perms::none);

    std::ofstream(update) << "stray";
    // Two leftovers are removed, the backup and the stray update file; a second call finds none.
    EXPECT_EQ(removeLeftovers(exe), 2);
    EXPECT_FALSE(fs::exists(dir.path / "tavrin.bak"));
    EXPECT_FALSE(fs::exists(update));
    EXPECT_EQ(removeLeftovers(exe), 0);
    EXPECT_EQ(readFile(exe), "new");
}

TEST(Install, AFailedReplacementPutsTheOldProgramBack) {
    TempFolder dir;
    const fs::path exe = dir.path / "tavrin";
    std::ofstream(exe) << "old";
    // The update file does not exist, so replacement fails, the old program stays in place and no
    // backup is left behind.
    const text::Status refused = replaceExecutable(exe, dir.path / "missing");
    EXPECT_FALSE(refused);
    EXPECT_FALSE(refused.message().empty());
    EXPECT_EQ(readFile(exe), "old");
    EXPECT_FALSE(fs::exists(dir.path / "tavrin.bak"));
}

TEST(Install, ProgressTexts) {
    constexpr std::uint64_t M = 1048576;
    EXPECT_EQ(sizeText(M, 2 * M), "1M/2M  ");
    EXPECT_EQ(statusText(sizeText(M, 2 * M), speedText(0), ""), "已下:1M/2M  速度:0KB/S  剩余:");
    EXPECT_EQ(megabytes(M + M / 2), "1.5");
    // 5243 / 1048576 is about 0.005, so the value rounds to "1.01".
    EXPECT_EQ(megabytes(M + 5243), "1.01");
    EXPECT_EQ(megabytes(0), "0");
    // 2047 bytes per second shows as 1KB/S, the fraction being dropped.
    EXPECT_EQ(speedText(2047), "1KB/S  ");
    const struct {
        std::uint64_t done, total;
        int bar;
        const char* percent;
    } bars[] = {{M, 2 * M, 166, "已完成...(50)%"},
                {0, 100, 0, "已完成...(0)%"},
                {100, 100, 332, "已完成...(100)%"},
                {1, 3, 110, "已完成...(33)%"}};
    for (const auto& b : bars) {
        EXPECT_EQ(barPosition(b.done, b.total), b.bar);
        EXPECT_EQ(percentText(b.bar), b.percent);
    }
    // A total of 0 gives position 0.
    EXPECT_EQ(barPosition(5, 0), 0);
    const struct {
        std::uint64_t done, total, speed;
        const char* text;
    } remaining[] = {{0, 125, 1, "2Min5S"},
                     {0, 100, 0, ""},
                     {99, 100, 2, ""},
                     {0, 3725, 1, "1H2Min5S"},
                     {0, 59, 1, "0Min59S"}};
    for (const auto& r : remaining) EXPECT_EQ(remainingText(r.done, r.total, r.speed), r.text);
}

}  // namespace
}  // namespace tavrin::update
