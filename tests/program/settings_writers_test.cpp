// Several programs writing settings at once, as the window and scripts of tavrin-cli do: each keeps its keys.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "program/settings.h"
#include "text/ini_file.h"

extern char** environ;

namespace tavrin::program {
namespace {

namespace fs = std::filesystem;

pid_t start(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

int waitFor(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class SettingsWritersTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = fs::temp_directory_path() / ("tavrin_writers_" + std::to_string(std::random_device{}()));
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }
    fs::path m_folder;
};

// Keys of both settings files, each set by its own process; every round starts them together, half the
// rounds on a first start (no settings files yet), where each process also adds the missing defaults.
TEST_F(SettingsWritersTest, ProgramsWritingDifferentKeysAtOnceLoseNone) {
    if (std::string(TAVRIN_CLI).empty()) GTEST_SKIP() << "built without tavrin-cli";
    const fs::path exe = m_folder / "tavrin-cli";  // its own folder is the program folder
    fs::copy_file(TAVRIN_CLI, exe);
    const char* keys[] = {"lookup.ip-host",       "lookup.weight-host",  "update.address",
                          "taglibrary.host",      "taglibrary.database", "renamer.font-name",
                          "renamer.preview-count"};
    for (int round = 0; round < 16; ++round) {
        if (round % 2 == 0) {
            fs::remove(m_folder / "dat" / "config.ini");
            fs::remove(m_folder / "config.ini");
        }
        std::vector<std::string> values;
        std::vector<pid_t> pids;
        for (const char* key : keys) {
            const std::string k = key;
            values.push_back(k.starts_with("lookup") || k.starts_with("update")
                                 ? "http://h" + std::to_string(round) + ".example/" + k
                             : k == "renamer.preview-count"
                                 ? std::to_string(100 + round)
                                 : "v" + std::to_string(round) + "_" + k.substr(k.find('.') + 1));
            pids.push_back(start({exe.string(), "config", "set", key, values.back()}));
            ASSERT_GT(pids.back(), 0);
        }
        for (pid_t pid : pids) EXPECT_EQ(waitFor(pid), 0) << "round " << round;
        for (std::size_t i = 0; i < std::size(keys); ++i)
            EXPECT_EQ(settings::read(m_folder, *findSetting(keys[i])), values[i])
                << keys[i] << ", round " << round;
        // The defaults the first start adds are all there, and no lock or temporary file stayed behind.
        EXPECT_EQ(settings::read(m_folder, *findSetting("update.separator")), "$#$") << "round " << round;
        EXPECT_EQ(settings::read(m_folder, *findSetting("renamer.font-size")), "10") << "round " << round;
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(m_folder / "dat")) left.push_back(e.path().filename());
        EXPECT_EQ(left, std::vector<std::string>{"config.ini"}) << "round " << round;
        if (HasFailure()) break;
    }
}

// Threads of one program take turns too (each write opens the lock file on its own).
TEST_F(SettingsWritersTest, ThreadsWritingManyKeysLoseNone) {
    const fs::path file = m_folder / "s.ini";
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&file, t] {
            for (int i = 0; i < 25; ++i) {
                const text::Status written = text::IniFile::writeValue(
                    file, "t" + std::to_string(t), "k" + std::to_string(i), std::to_string(i));
                EXPECT_TRUE(written) << written.message();
            }
        });
    for (auto& t : threads) t.join();
    const text::IniFile ini = text::IniFile::load(file);
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ(ini.value("t" + std::to_string(t), "k" + std::to_string(i)), std::to_string(i));
}

}  // namespace
}  // namespace tavrin::program
