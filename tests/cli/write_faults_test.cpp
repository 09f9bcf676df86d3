// Every writer of the program on a disk that breaks or fills up: each call it makes to write, sync or
// rename fails in turn (EIO, then ENOSPC), and it runs on a small tmpfs filled to several levels. Each
// failure must be told with the file and the cause, leave the old content in place and leave no
// temporary file behind; the tag library must stay a sound database.
#include "support/write_faults.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <future>
#include <sstream>

#include "cli/verbs.h"
#include "renamer/rename_journal.h"
#include "support/files.h"
#include "support/local_server.h"
#include "update/downloader.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using tavrin::testsupport::readFile;
using tavrin::testsupport::SmallDisk;
using tavrin::testsupport::TempFolder;
using tavrin::testsupport::WriteFaults;
using tavrin::testsupport::writeFile;

struct Attempt {
    bool ok = false;
    std::string message;
};

// One writer: puts the old state into `dir`, writes the new one, and says whether the folder holds the
// old state or the new one.
struct Writer {
    std::string name;
    std::string file;  // the file named in the message, relative to dir; empty: any file in dir
    std::function<void(const fs::path& dir)> prepare;
    std::function<Attempt(const fs::path& dir)> run;
    std::function<bool(const fs::path& dir)> isOld;
    std::function<bool(const fs::path& dir)> isNew;
    // SQLite tells that a sync failed, not why: a sync refused for want of room reads as an I/O error.
    bool syncCauseKnown = true;
};

// What must hold after one run; `err` is the cause expected in a failure's message.
void checkOutcome(const Writer& w, const fs::path& dir, const Attempt& a, const std::set<std::string>& before,
                  int err, const std::string& when, bool onFullDisk = false) {
    SCOPED_TRACE(w.name + ", " + when + ": " + a.message);
    if (a.ok) {
        EXPECT_TRUE(w.isNew(dir));
    } else {
        EXPECT_NE(a.message.find("写入失败"), std::string::npos);
        // A writer of many files names the one that failed, somewhere in its folder.
        EXPECT_NE(a.message.find(w.file.empty() ? dir.string() : fs::path(w.file).filename().string()),
                  std::string::npos);
        const char* cause = err == ENOSPC ? "磁盘空间不足" : "输入/输出错误";
        if (onFullDisk || w.syncCauseKnown || a.message.find("输入/输出错误") == std::string::npos) {
            EXPECT_NE(a.message.find(cause), std::string::npos);
        }
        EXPECT_TRUE(w.isOld(dir));
    }
    std::set<std::string> after = SmallDisk::namesBelow(dir);
    if (a.ok)  // a new file may appear, never a temporary one
        for (const std::string& name : after) EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
    else
        EXPECT_EQ(after, before);
}

// Fails the 1st, 2nd, ... call of every kind on files below the folder, until a run makes no fault.
void runUnderFaults(const Writer& w, const fs::path& dir) {
    for (int err : {EIO, ENOSPC}) {
        int faulted = 0;
        for (long at = 1; at < 400; ++at) {
            fs::remove_all(dir);
            fs::create_directories(dir);
            w.prepare(dir);
            const std::set<std::string> before = SmallDisk::namesBelow(dir);
            WriteFaults::arm(tavrin::testsupport::kAllWriteCalls, at, err, dir);
            const Attempt a = w.run(dir);
            const bool fired = WriteFaults::fired();
            WriteFaults::disarm();
            if (!fired) {
                EXPECT_TRUE(a.ok) << w.name << ": " << a.message;
                EXPECT_TRUE(w.isNew(dir)) << w.name;
                break;
            }
            ++faulted;
            checkOutcome(w, dir, a, before, err,
                         "call " + std::to_string(at) + (err == EIO ? " EIO" : " ENOSPC"));
        }
        EXPECT_GT(faulted, 0) << w.name << ": no call was counted";
        std::printf("%s: %d calls failed with %s\n", w.name.c_str(), faulted, err == EIO ? "EIO" : "ENOSPC");
    }
}

// Runs the writer on the small disk with less and less room: from none to enough.
void runOnFullDisk(const Writer& w, SmallDisk& disk) {
    const fs::path dir = disk.path() / "w";
    bool succeeded = false;
    int failures = 0;
    for (std::uint64_t left = 0; left <= 2u << 20 && !succeeded; left = left < 4096 ? 4096 : left * 2) {
        fs::remove(disk.path() / SmallDisk::kFiller);
        fs::remove_all(dir);
        fs::create_directories(dir);
        w.prepare(dir);
        const std::set<std::string> before = SmallDisk::namesBelow(dir);
        ASSERT_TRUE(disk.leaveFree(left)) << left;
        const Attempt a = w.run(dir);
        succeeded = a.ok;
        failures += a.ok ? 0 : 1;
        checkOutcome(w, dir, a, before, ENOSPC, std::to_string(left) + " bytes free", true);
    }
    fs::remove(disk.path() / SmallDisk::kFiller);
    std::printf("%s: %d runs on a full disk failed before one had room\n", w.name.c_str(), failures);
    EXPECT_TRUE(succeeded) << w.name;
    EXPECT_GT(failures, 0) << w.name << ": never met a full disk";
}

class WriteFaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WriteFaults::loaded()) << "run with LD_PRELOAD=" << TAVRIN_FAULT_SHIM;
        ASSERT_FALSE(m_temp.path.empty());
    }
    // A tmpfs of 2 MB: CI runs as root, where it must work; elsewhere the test is skipped.
    std::unique_ptr<SmallDisk> smallDisk() {
        std::string error;
        auto disk = SmallDisk::mount(2u << 20, &error);
        if (!disk && ::geteuid() == 0) ADD_FAILURE() << "no tmpfs as root: " << error;
        return disk;
    }
    void runEverywhere(const Writer& w) {
        runUnderFaults(w, m_temp.path / "faults");
        if (auto disk = smallDisk())
            runOnFullDisk(w, *disk);
        else if (::geteuid() != 0)
            GTEST_SKIP() << "a tmpfs of its own needs root";
    }

    TempFolder m_temp{"tavrin-faults"};
};

Attempt cli(int (*verb)(const tavrin::CliArgs&, tavrin::CliContext&), const tavrin::CliArgs& args,
            const fs::path& folder, const std::string& input = {}) {
    std::istringstream in(input);
    std::ostringstream out, err;
    tavrin::CliContext ctx{in, out, err, folder};
    const int status = verb(args, ctx);
    return {status == 0, err.str()};
}

// A GBK text of some 600 KB: big enough to need several writes.
std::string gbkText() {
    std::string text = "<meta charset=\"gbk\">\n";
    for (int i = 0; i < 40000; ++i) text += "\xd6\xd0\xce\xc4 line " + std::to_string(i) + "\n";
    return text;
}

TEST_F(WriteFaultsTest, Transcode) {
    const fs::path input = m_temp.path / "in.html";
    writeFile(input, gbkText());
    runEverywhere({"transcode", "out.html", [](const fs::path& dir) { writeFile(dir / "out.html", "old"); },
                   [&](const fs::path& dir) {
                       return cli(tavrin::cli::runTranscodeVerb,
                                  {"gbk2utf8", input.string(), (dir / "out.html").string()}, dir);
                   },
                   [](const fs::path& dir) { return readFile(dir / "out.html") == "old"; },
                   [](const fs::path& dir) {
                       const std::string out = readFile(dir / "out.html");
                       return out.size() > 600000 && out.rfind("line 39999\n") == out.size() - 11;
                   }});
}

TEST_F(WriteFaultsTest, Settings) {
    const std::string old = "[lookup]\nip-host=old.example\n";
    runEverywhere(
        {"settings", "dat/config.ini",
         [&](const fs::path& dir) { writeFile(dir / "dat" / "config.ini", old); },
         [](const fs::path& dir) {
             return cli(tavrin::cli::runConfigVerb, {"set", "update.address", "http://127.0.0.1/u"}, dir);
         },
         [&](const fs::path& dir) { return readFile(dir / "dat" / "config.ini") == old; },
         [](const fs::path& dir) {
             const std::string now = readFile(dir / "dat" / "config.ini");
             return now.find("ip-host=old.example") != std::string::npos &&
                    now.find("http://127.0.0.1/u") != std::string::npos;
         }});
}

// The names and contents of the local tag library, or nothing when it does not pass SQLite's own check.
std::optional<std::vector<std::string>> soundTags(const fs::path& file) {
    sqlite3* db = nullptr;
    std::optional<std::vector<std::string>> rows;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        std::vector<std::string> found;
        bool sound = false;
        auto collect = [](void* out, int columns, char** values, char**) {
            std::string row;
            for (int i = 0; i < columns; ++i) row += std::string(values[i] ? values[i] : "NULL") + "|";
            static_cast<std::vector<std::string>*>(out)->push_back(row);
            return 0;
        };
        std::vector<std::string> check;
        if (sqlite3_exec(db, "PRAGMA integrity_check", collect, &check, nullptr) == SQLITE_OK)
            sound = check == std::vector<std::string>{"ok|"};
        if (sound &&
            sqlite3_exec(db, "SELECT 标签名字, length(标签内容), substr(标签内容, -8) FROM tag ORDER BY id",
                         collect, &found, nullptr) == SQLITE_OK)
            rows = found;
    }
    sqlite3_close(db);
    return rows;
}

TEST_F(WriteFaultsTest, TagLibraryOnSqlite) {
    const TempFolder seed("tavrin-faults-seed");
    ASSERT_TRUE(cli(tavrin::cli::runTagsVerb, {"add", "首页"}, seed.path, "<div>首页</div>").ok);
    ASSERT_TRUE(
        cli(tavrin::cli::runTagsVerb, {"add", "底部"}, seed.path, std::string(3000, 'x') + "底部end").ok);
    const std::string library = readFile(seed.path / "dat" / "tavrin.dat");
    const auto oldRows = soundTags(seed.path / "dat" / "tavrin.dat");
    ASSERT_TRUE(oldRows && oldRows->size() == 2);
    std::string content;
    for (int i = 0; i < 4000; ++i) content += "<li>{dede:field.title/} " + std::to_string(i) + "</li>\n";
    content += "tag-end";
    std::vector<std::string> newRows = *oldRows;
    newRows.push_back("新标签|" + std::to_string(content.size()) + "|" + content.substr(content.size() - 8) +
                      "|");

    runEverywhere({"tag library", "dat/tavrin.dat",
                   [&](const fs::path& dir) { writeFile(dir / "dat" / "tavrin.dat", library); },
                   [&](const fs::path& dir) {
                       return cli(tavrin::cli::runTagsVerb, {"add", "新标签"}, dir, content);
                   },
                   [&](const fs::path& dir) { return soundTags(dir / "dat" / "tavrin.dat") == oldRows; },
                   [&](const fs::path& dir) { return soundTags(dir / "dat" / "tavrin.dat") == newRows; },
                   false});
}

TEST_F(WriteFaultsTest, UpdateDownload) {
    const std::string body(700000, 'u');
    tavrin::testsupport::LocalServer server([&](const tavrin::testsupport::ReceivedRequest&) {
        return std::optional<std::string>(tavrin::testsupport::httpResponse(200, "", body));
    });
    runEverywhere({"update download", "setup.exe",
                   [](const fs::path& dir) { writeFile(dir / "setup.exe", "old"); },
                   [&](const fs::path& dir) {
                       tavrin::update::Downloader d;
                       std::promise<tavrin::update::DownloadResult> finished;
                       d.start(server.url("/setup.exe"), dir / "setup.exe", 0, {},
                               [&](const tavrin::update::DownloadResult& r) { finished.set_value(r); });
                       const tavrin::update::DownloadResult r = finished.get_future().get();
                       d.wait();
                       return Attempt{r.ok(), r.message()};
                   },
                   [](const fs::path& dir) { return readFile(dir / "setup.exe") == "old"; },
                   [&](const fs::path& dir) { return readFile(dir / "setup.exe") == body; }});
}

// A small GBK site with a template, settings, a picture and a database dump: its conversion writes
// several files into a staging folder and moves them into place.
void writeGbkSite(const fs::path& site, const fs::path& dump) {
    writeFile(site / "index.html",
              "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
              "</head><body>\xd6\xd0\xce\xc4</body></html>\n");
    writeFile(site / "templets/default/index.htm",
              "<meta charset=\"gbk\">{dede:arclist titlelen='30'}[field:title/]{/dede:arclist}\xd6\xd0\n");
    writeFile(site / "data/common.inc.php", "<?php\n$cfg_db_language = 'gbk';\n$cfg_soft_lang = 'gb2312';\n");
    writeFile(site / "images/logo.gif", std::string(70000, '\x89'));
    std::string sql =
        "SET NAMES gbk;\nCREATE TABLE `dede_arctype` (`id` int(11) NOT NULL, `typename` "
        "varchar(30)) ENGINE=MyISAM DEFAULT CHARSET=gbk;\n";
    for (int i = 0; i < 2000; ++i)
        sql += "INSERT INTO `dede_arctype` VALUES (" + std::to_string(i) + ",'\xd6\xd0\xce\xc4 " +
               std::to_string(i) + "');\n";
    writeFile(dump, sql);
}

Writer siteConversion(const fs::path& site, const fs::path& dump, bool outExists) {
    const auto converted = [](const fs::path& dir) {
        return readFile(dir / "out/index.html").find("中文") != std::string::npos &&
               readFile(dir / "out/images/logo.gif").size() == 70000 &&
               readFile(dir / "db.utf8.sql").find("VALUES (1999,'中文 1999');") != std::string::npos &&
               fs::exists(dir / "out.report.txt");
    };
    return {
        outExists ? "site conversion into an empty folder" : "site conversion", "",
        [=](const fs::path& dir) {
            if (outExists) fs::create_directories(dir / "out");
        },
        [=](const fs::path& dir) {
            return cli(
                tavrin::cli::runSiteVerb,
                {"convert", "gbk2utf8", site.string(), (dir / "out").string(), "--dump", dump.string()}, dir);
        },
        // Nothing new beside the folder, and the folder as it was: absent, or there and empty.
        [=](const fs::path& dir) {
            std::error_code ec;
            return fs::exists(dir / "out") == outExists && (!outExists || fs::is_empty(dir / "out", ec)) &&
                   !fs::exists(dir / "db.utf8.sql") && !fs::exists(dir / "out.report.txt");
        },
        converted};
}

TEST_F(WriteFaultsTest, SiteConversion) {
    const fs::path site = m_temp.path / "site", dump = m_temp.path / "db.sql";
    writeGbkSite(site, dump);
    runEverywhere(siteConversion(site, dump, false));
    runEverywhere(siteConversion(site, dump, true));
}

// Each file of a batch under its old name or its new one, with its own content, and nothing else there.
::testing::AssertionResult eachFileOldOrNew(const fs::path& files, int count, bool* allOld, bool* allNew) {
    *allOld = *allNew = true;
    std::set<std::string> expected;
    for (int i = 1; i <= count; ++i) {
        const std::string n = std::to_string(i), oldName = "a" + n + ".txt", newName = "b" + n + ".txt";
        const bool hasOld = fs::exists(files / oldName), hasNew = fs::exists(files / newName);
        if (hasOld == hasNew)
            return ::testing::AssertionFailure() << "file " << n << (hasOld ? " under both names" : " lost");
        const std::string& name = hasOld ? oldName : newName;
        if (readFile(files / name) != "content " + n)
            return ::testing::AssertionFailure() << name << " holds " << readFile(files / name);
        expected.insert(name);
        *allOld = *allOld && hasOld;
        *allNew = *allNew && hasNew;
    }
    if (SmallDisk::namesBelow(files) != expected)
        return ::testing::AssertionFailure() << "other files beside the batch's";
    return ::testing::AssertionSuccess();
}

// A batch of renames whose journal and files are on a failing or full disk. However it ends, each file
// has its old name or its new one, the program folder holds no temporary file, and what is left on disk
// brings every file back: a journal left behind is finished or rolled back, a batch that ended is undone.
class RenameBatch {
public:
    explicit RenameBatch(fs::path dir) : m_dir(std::move(dir)) {}
    fs::path files() const { return m_dir / "files"; }
    fs::path program() const { return m_dir / "program"; }

    void prepare() const {
        fs::remove_all(m_dir);
        for (int i = 1; i <= kCount; ++i)
            writeFile(files() / ("a" + std::to_string(i) + ".txt"), "content " + std::to_string(i));
        fs::create_directories(program());
    }
    // The batch through tavrin-cli, what it printed on both outputs.
    Attempt run() const {
        std::istringstream in;
        std::ostringstream out, err;
        tavrin::CliContext ctx{in, out, err, program()};
        const int status =
            tavrin::cli::runRenameVerb({"--replace", "--find", "a", "--with", "b", files().string()}, ctx);
        return {status == 0, out.str() + err.str()};
    }
    // Checks the outcome of one run; `err` is the cause a failure must name. `finish` picks how a batch
    // cut short is recovered.
    void check(const Attempt& a, int err, bool finish, const std::string& when) const {
        SCOPED_TRACE(when + ": " + a.message);
        bool allOld = false, allNew = false;
        ASSERT_TRUE(eachFileOldOrNew(files(), kCount, &allOld, &allNew));
        for (const std::string& name : SmallDisk::namesBelow(program()))
            EXPECT_TRUE(name == "rename-journal.txt" || name == "rename-undo.txt") << name;
        if (a.ok) {
            EXPECT_TRUE(allNew);
            EXPECT_FALSE(fs::exists(program() / "rename-journal.txt"));
        } else {
            EXPECT_NE(a.message.find(err == ENOSPC ? "磁盘空间不足" : "输入/输出错误"), std::string::npos);
            EXPECT_NE(a.message.find(m_dir.string()), std::string::npos);
        }
        // What is on disk is enough to bring every file to one side.
        const auto left = tavrin::renamer::findInterruptedBatch(program());
        if (left && *left) {
            const auto r = tavrin::renamer::recoverBatch(
                program(), finish ? tavrin::renamer::Recovery::Finish : tavrin::renamer::Recovery::RollBack);
            EXPECT_EQ(r.error, "");
            ASSERT_TRUE(eachFileOldOrNew(files(), kCount, &allOld, &allNew));
            EXPECT_TRUE(finish ? allNew : allOld);
            EXPECT_FALSE(fs::exists(program() / "rename-journal.txt"));
        }
        EXPECT_EQ(left.message(), "");
        // Every file under a new name is in the record of the last batch, so undo reaches it.
        const auto undo = tavrin::renamer::undoLastBatch(program());
        EXPECT_EQ(undo.error, "");
        EXPECT_EQ(undo.undone, undo.total);
        ASSERT_TRUE(eachFileOldOrNew(files(), kCount, &allOld, &allNew));
        EXPECT_TRUE(allOld);
        EXPECT_FALSE(fs::exists(program() / "rename-journal.txt"));
    }

    static constexpr int kCount = 5;

private:
    fs::path m_dir;
};

TEST_F(WriteFaultsTest, RenameJournal) {
    RenameBatch batch(m_temp.path / "rename");
    for (int err : {EIO, ENOSPC}) {
        int faulted = 0;
        for (long at = 1; at < 400; ++at) {
            batch.prepare();
            WriteFaults::arm(tavrin::testsupport::kAllWriteCalls, at, err, m_temp.path / "rename");
            const Attempt a = batch.run();
            const bool fired = WriteFaults::fired();
            WriteFaults::disarm();
            if (!fired) {
                EXPECT_TRUE(a.ok) << a.message;
                batch.check(a, err, false, "no fault");
                break;
            }
            ++faulted;
            batch.check(a, err, at % 2 == 0,
                        "call " + std::to_string(at) + (err == EIO ? " EIO" : " ENOSPC"));
        }
        EXPECT_GT(faulted, RenameBatch::kCount) << "the renames themselves were not counted";
        std::printf("rename journal: %d calls failed with %s\n", faulted, err == EIO ? "EIO" : "ENOSPC");
    }

    auto disk = smallDisk();
    if (!disk) GTEST_SKIP() << "a tmpfs of its own needs root";
    RenameBatch full(disk->path() / "rename");
    int failures = 0;
    bool succeeded = false;
    for (std::uint64_t left = 0; left <= 64 * 1024 && !succeeded; left += 4096) {
        fs::remove(disk->path() / SmallDisk::kFiller);
        full.prepare();
        ASSERT_TRUE(disk->leaveFree(left));
        const Attempt a = full.run();
        fs::remove(disk->path() / SmallDisk::kFiller);
        succeeded = a.ok;
        failures += a.ok ? 0 : 1;
        full.check(a, ENOSPC, failures % 2 == 0, std::to_string(left) + " bytes free");
    }
    std::printf("rename journal: %d runs on a full disk failed before one had room\n", failures);
    EXPECT_TRUE(succeeded);
    EXPECT_GT(failures, 0);
}

// A child process with its standard output on `out`; the status and what it wrote to standard error.
Attempt runProgram(const std::vector<std::string>& args, const std::vector<std::string>& env,
                   const fs::path& in, const fs::path& out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int errPipe[2];
    if (::pipe(errPipe) != 0) return {};
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);
    std::vector<std::string> args2 = args, env2 = env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("LD_PRELOAD=", 0) != 0) env2.push_back(*e);
    std::vector<char*> argv, envp;
    for (auto& a : args2) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env2) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(errPipe[1]);
    std::string err;
    char buffer[4096];
    for (ssize_t n; (n = ::read(errPipe[0], buffer, sizeof buffer)) > 0;)
        err.append(buffer, static_cast<size_t>(n));
    ::close(errPipe[0]);
    int status = -1;
    if (spawned == 0) ::waitpid(pid, &status, 0);
    return {spawned == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0, err};
}

// Standard output on a file that cannot take it: the command fails and says so, never exit status 0.
TEST_F(WriteFaultsTest, ConvertToStandardOutput) {
    const fs::path input = m_temp.path / "in.txt";
    std::string text;
    for (int i = 0; i < 30000; ++i) text += "简体中文的文字 " + std::to_string(i) + "\n";
    writeFile(input, text);
    const std::vector<std::string> args = {TAVRIN_CLI, "convert", "s2t", "-"};
    const auto converted = [](const std::string& out) {
        return out.size() > 400000 && out.find("簡體中文的文字 29999\n") != std::string::npos;
    };

    const fs::path dir = m_temp.path / "stdout";
    fs::create_directories(dir);
    const fs::path log = m_temp.path / "fault.log";
    for (int err : {EIO, ENOSPC}) {
        int faulted = 0;
        for (long at = 1; at < 400; ++at) {
            fs::remove(log);
            const Attempt a =
                runProgram(args, WriteFaults::faultEnvironment(TAVRIN_FAULT_SHIM, at, err, dir, log), input,
                           dir / "out.txt");
            if (!fs::exists(log)) {
                EXPECT_TRUE(a.ok) << a.message;
                EXPECT_TRUE(converted(readFile(dir / "out.txt")));
                break;
            }
            ++faulted;
            // A failed flush of the C library's stream, which this program leaves empty, loses nothing.
            if (a.ok)
                EXPECT_TRUE(converted(readFile(dir / "out.txt"))) << "call " << at << ": " << readFile(log);
            else
                EXPECT_NE(a.message.find("写入失败：标准输出"), std::string::npos) << a.message;
        }
        EXPECT_GT(faulted, 0);
    }

    auto disk = smallDisk();
    if (!disk) GTEST_SKIP() << "a tmpfs of its own needs root";
    for (std::uint64_t left : {0u, 4096u, 65536u}) {
        ASSERT_TRUE(disk->leaveFree(left));
        const Attempt a = runProgram(args, {}, input, disk->path() / "out.txt");
        EXPECT_FALSE(a.ok) << left;
        EXPECT_NE(a.message.find("写入失败：标准输出（磁盘空间不足）"), std::string::npos) << a.message;
        fs::remove(disk->path() / "out.txt");
    }
    fs::remove(disk->path() / SmallDisk::kFiller);
    const Attempt a = runProgram(args, {}, input, disk->path() / "out.txt");
    EXPECT_TRUE(a.ok) << a.message;
    EXPECT_TRUE(converted(readFile(disk->path() / "out.txt")));
}

// The image packs are written into a source file of the program by the pack builder, a tool of the build:
// a build that stops on a broken or full disk keeps the last complete file.
TEST_F(WriteFaultsTest, ImagePacks) {
    if (std::string(TAVRIN_PACK_BUILDER).empty()) GTEST_SKIP() << "built without the window and its packs";
    const auto packs = [](const fs::path& dir) { return readFile(dir / "packs.cpp"); };
    const auto complete = [&](const fs::path& dir) {
        const std::string text = packs(dir);
        return text.size() > 100000 && text.find("builtInDialogPackDense()") != std::string::npos;
    };
    const std::vector<std::string> args = {TAVRIN_PACK_BUILDER};
    const fs::path log = m_temp.path / "pack-fault.log";
    const fs::path in = "/dev/null";
    const auto build = [&](const fs::path& dir, const std::vector<std::string>& env) {
        std::vector<std::string> all = args;
        all.push_back((dir / "packs.cpp").string());
        std::vector<std::string> environment = env;
        environment.push_back("QT_QPA_PLATFORM=offscreen");
        return runProgram(all, environment, in, m_temp.path / "pack-builder.out");
    };

    const fs::path dir = m_temp.path / "packs";
    for (int err : {EIO, ENOSPC}) {
        int faulted = 0;
        for (long at = 1; at < 50; ++at) {
            fs::remove_all(dir);
            fs::create_directories(dir);
            writeFile(dir / "packs.cpp", "old");
            fs::remove(log);
            const Attempt a = build(dir, WriteFaults::faultEnvironment(TAVRIN_FAULT_SHIM, at, err, dir, log));
            if (!fs::exists(log)) {
                EXPECT_TRUE(a.ok) << a.message;
                EXPECT_TRUE(complete(dir));
                break;
            }
            ++faulted;
            SCOPED_TRACE("call " + std::to_string(at) + ": " + readFile(log) + a.message);
            if (a.ok) {
                EXPECT_TRUE(complete(dir));
            } else {
                EXPECT_NE(a.message.find("写入失败：" + (dir / "packs.cpp").string()), std::string::npos);
                EXPECT_EQ(packs(dir), "old");
            }
            EXPECT_EQ(SmallDisk::namesBelow(dir), std::set<std::string>{"packs.cpp"});
        }
        EXPECT_GT(faulted, 0);
    }

    auto disk = smallDisk();
    if (!disk) GTEST_SKIP() << "a tmpfs of its own needs root";
    writeFile(disk->path() / "packs.cpp", "old");
    ASSERT_TRUE(disk->leaveFree(4096));
    const Attempt a = build(disk->path(), {});
    EXPECT_FALSE(a.ok);
    EXPECT_NE(a.message.find("磁盘空间不足"), std::string::npos) << a.message;
    EXPECT_EQ(packs(disk->path()), "old");
    EXPECT_EQ(disk->names(), std::set<std::string>{"packs.cpp"});
}

}  // namespace
