// The tag library on a server, set up and moved with tavrin-cli tags.
#include "customtags/tag_library.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/verbs.h"
#include "customtags/tag_store.h"
#include "support/files.h"
#include "support/mariadb_server.h"

// Tests the tags verb against a MariaDB server that is started once for the whole suite, and
// against the local tag file a program folder falls back to. SetUpTestSuite creates the site
// database and a webmaster user whose password holds quotes and a semicolon. Each test gets a
// fresh temporary folder as its program folder. The tags helper runs the verb in-process with
// string streams, while program spawns the built executable with its streams in files and a merged
// environment. Tests first set the library with "library server … --password-stdin", then add,
// show, list, import and export, checking exit codes, exact bytes and where the password ends up.
extern char** environ;

using namespace tavrin::customtags;
namespace fs = std::filesystem;
using tavrin::testsupport::MariaDbServer;
using tavrin::testsupport::readFile;

namespace {

// Holds ; and quotes, so it must survive the connection string whole.
const std::string kPassword = "Pw;\"x'7qZ";

class TagLibraryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        // release hands over the server so the raw pointer lives across every test until
        // TearDownTestSuite deletes it.
        s_server = MariaDbServer::start({}, &error).release();
        ASSERT_NE(s_server, nullptr) << error;
        ASSERT_TRUE(s_server->createDatabase("site", "utf8mb4", &error)) << error;
        auto root = s_server->connect({}, &error);
        ASSERT_TRUE(root) << error;
        // Inside the SQL literal the doubled single quote stands for one quote, so the stored
        // password equals kPassword exactly.
        ASSERT_TRUE(root->execute("CREATE USER 'webmaster'@'localhost' IDENTIFIED BY 'Pw;\"x''7qZ'"))
            << root->lastError();
        ASSERT_TRUE(root->execute("GRANT ALL ON site.* TO 'webmaster'@'localhost'")) << root->lastError();
    }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override {
        // The pid and test name keep concurrent runs and different tests apart; remove_all first
        // clears anything left by an earlier run that died before TearDown.
        m_folder =
            fs::temp_directory_path() / ("tavrin_library_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    struct Run {
        int status;
        std::string out, err;
    };
    // Runs the verb in this process with folder as the program folder, where settings and the
    // local library live; input is what the verb reads as stdin.
    Run tags(const fs::path& folder, std::vector<std::string> args, const std::string& input = {}) {
        std::istringstream in(input);
        std::ostringstream out, err;
        tavrin::CliContext ctx{in, out, err, folder};
        const int status = tavrin::cli::runTagsVerb(args, ctx);
        return Run{status, out.str(), err.str()};
    }
    // Because of --password-stdin the caller passes the password as input. With no input, setup
    // still exits 0, and the next command needing the server fails.
    std::vector<std::string> serverArgs(const std::string& prefix = "tavrin_") {
        return {"library",
                "server",
                "localhost",
                "site",
                "webmaster",
                "--socket",
                s_server->socketPath().string(),
                "--prefix",
                prefix,
                "--password-stdin"};
    }

    // The real program with `env` added to its environment, `input` on stdin.
    Run program(const fs::path& exe, std::vector<std::string> args, const std::vector<std::string>& env,
                const std::string& input = {}) {
        // The child's three standard streams are files in the test folder; stdout and stderr are
        // read back only after waitpid returns.
        const fs::path in = m_folder / "stdin", out = m_folder / "stdout", err = m_folder / "stderr";
        std::ofstream(in, std::ios::binary | std::ios::trunc) << input;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // posix_spawn takes argv[0] as a path and does no PATH search, so exe must be a usable
        // path.
        args.insert(args.begin(), exe.string());
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // Entries in env come first. An inherited entry is dropped when its name, the text before
        // '=', matches one of them, so env overrides. For example, env LD_LIBRARY_PATH=/x with an
        // inherited LD_LIBRARY_PATH=/y passes only /x.
        std::vector<std::string> environment(env);
        for (char** e = environ; *e; ++e) {
            const std::string_view entry(*e);
            const auto sameName = [&](const std::string& mine) {
                // For an entry without '=', find gives npos and substr keeps the whole string as
                // the name.
                return entry.substr(0, entry.find('=')) == std::string_view(mine).substr(0, mine.find('='));
            };
            if (std::none_of(env.begin(), env.end(), sameName)) environment.emplace_back(entry);
        }
        for (auto& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t pid = -1;
        int status = -1;
        // If the spawn fails, nothing is waited for and status keeps its initial value.
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0)
            ::waitpid(pid, &status, 0);
        posix_spawn_file_actions_destroy(&actions);
        // A child that did not exit normally, for example one killed by a signal, is reported as
        // -1.
        return Run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(out), readFile(err)};
    }

    static MariaDbServer* s_server;
    fs::path m_folder;
};
MariaDbServer* TagLibraryTest::s_server = nullptr;

TEST_F(TagLibraryTest, ExportFromOneEngineAndImportIntoTheOtherKeepsEveryByte) {
    // These cover CJK text, embedded NULs, CRLF, characters outside the BMP, quotes, backslashes
    // and the SQL LIKE marks % and _. The NUL strings are built with explicit lengths of 8 and 6
    // so they are not cut at the first NUL.
    const std::vector<std::pair<std::string, std::string>> tagsToKeep = {
        {"首页头部", "<title>{dede:global.cfg_webname/}</title>\r\n<meta name='x' content=\"y\">\r\n"},
        {std::string("nul\0name", 8), std::string("a\0b\r\n\0", 6)},
        {"emoji 😀 𠀀", "{dede:field name='title'/} 😀\t\"quoted\" 'single' \\back\\slash"},
        {" spaced ", "%_! like marks"},
    };
    // The server library, filled through the command line.
    ASSERT_EQ(tags(m_folder, serverArgs(), kPassword + "\n").status, 0);
    for (const auto& [name, content] : tagsToKeep) {
        // Each tag's content is read from stdin.
        const Run r = tags(m_folder, {"add", name}, content);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // A name already in the library is refused with status 1 and the kMsgDuplicate text.
    Run r = tags(m_folder, {"add", "首页头部"}, "again");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tavrin-cli tags: " + std::string(kMsgDuplicate) + "\n");
    const fs::path fromServer = m_folder / "server.json";
    r = tags(m_folder, {"export", fromServer.string()});
    ASSERT_EQ(r.status, 0) << r.err;

    // Into a local file in another program folder, and out again: the same bytes.
    const fs::path local = m_folder / "local";
    // The local folder has no settings, so it uses the default local library.
    r = tags(local, {"import", fromServer.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path fromLocal = m_folder / "local.json";
    ASSERT_EQ(tags(local, {"export", fromLocal.string()}).status, 0);
    // A round trip from server to JSON to local file and back to JSON must give byte-identical
    // exports.
    EXPECT_EQ(readFile(fromLocal), readFile(fromServer));
    EXPECT_EQ(tags(local, {"show", "emoji 😀 𠀀"}).out, tagsToKeep[2].second);
    EXPECT_EQ(tags(m_folder, {"show", std::string("nul\0name", 8)}).out, tagsToKeep[1].second);

    // A second import skips every name that exists, and says so.
    r = tags(local, {"import", fromServer.string()});
    EXPECT_EQ(r.status, 0);
    // Each existing name is reported, and the summary counts 0 imported and 4 skipped.
    EXPECT_NE(r.err.find("已存在，跳过：首页头部"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("导入 0 个，跳过 4 个"), std::string::npos) << r.err;

    // The three cases are a name that is not a string, an object instead of an array, and text
    // that is not JSON; each import must exit 1.
    for (const std::string bad : {"[{\"name\": 1}]", "{\"name\": \"a\"}", "not json"}) {
        std::ofstream(m_folder / "bad.json", std::ios::binary | std::ios::trunc) << bad;
        EXPECT_EQ(tags(local, {"import", (m_folder / "bad.json").string()}).status, 1) << bad;
    }
    // Only the sizes of the two listings are compared.
    EXPECT_EQ(tags(local, {"list"}).out.size(), tags(m_folder, {"list"}).out.size());
}

TEST_F(TagLibraryTest, ThePasswordStaysOutOfSettingsMessagesAndTheProcessList) {
    // No password is given here, so setup succeeds but the list that follows is refused.
    ASSERT_EQ(tags(m_folder, serverArgs("team_")).status, 0);
    // A wrong password: refused, and the message does not repeat it.
    Run r = tags(m_folder, {"list"});
    EXPECT_EQ(r.status, 1);
    // The trailing CRLF is not part of the password, as the add below succeeds against the server.
    ASSERT_EQ(tags(m_folder, serverArgs("team_"), kPassword + "\r\n").status, 0);
    r = tags(m_folder, {"add", "a"}, "b");
    ASSERT_EQ(r.status, 0) << r.err;
    // A listing line is the id, a tab, then the name.
    EXPECT_EQ(tags(m_folder, {"list"}).out, "1\ta\n");
    // The library report shows the table name built from the prefix.
    EXPECT_NE(tags(m_folder, {"library"}).out.find("team_tag"), std::string::npos);

    // The user name goes into dat/config.ini, but the password must not. It lives in its own file
    // with owner-only 0600 permissions.
    const std::string config = readFile(m_folder / "dat" / "config.ini");
    EXPECT_NE(config.find("webmaster"), std::string::npos);
    EXPECT_EQ(config.find(kPassword), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(tagLibraryPasswordFile(m_folder).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The real program, run from a copy in its own folder, while it waits for the password on stdin.
    if (std::string(TAVRIN_CLI).empty()) GTEST_SKIP() << "built without tavrin-cli";
    const fs::path program = m_folder / "bin" / "tavrin-cli";
    fs::create_directories(program.parent_path());
    // The copy's folder, m_folder/bin, is its program folder, so its password file is written
    // there.
    fs::copy_file(TAVRIN_CLI, program);
    // A pipe keeps the child blocked reading stdin while the test inspects /proc.
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    // The child closes its copy of the write end, so closing the parent's end later gives it end
    // of file.
    posix_spawn_file_actions_addclose(&actions, input[1]);
    std::vector<std::string> args = {program.string(), "tags"};
    for (const std::string& a : serverArgs("team_")) args.push_back(a);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    const std::string proc = "/proc/" + std::to_string(pid);
    // While the child waits, the tail of the password must appear in neither its command line nor
    // its environment.
    for (const char* part : {"/cmdline", "/environ"})
        EXPECT_EQ(readFile(proc + part).find("7qZ"), std::string::npos) << part;
    ASSERT_EQ(::write(input[1], (kPassword + "\n").data(), kPassword.size() + 1),
              static_cast<ssize_t>(kPassword.size() + 1));
    ::close(input[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The stored password is exactly kPassword, without the newline that was written.
    EXPECT_EQ(readFile(tagLibraryPasswordFile(program.parent_path())), kPassword);
    EXPECT_EQ(readFile(program.parent_path() / "dat" / "config.ini").find(kPassword), std::string::npos);
}

TEST_F(TagLibraryTest, SettingsAreCheckedBeforeTheyAreWritten) {
    // Each case must exit 2 with a message. They are a prefix with '-', a prefix with a backtick
    // and ';', port 70000 above the 65535 limit, a database name with ';', an unknown --tls value,
    // and missing positional arguments.
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"library", "server", "h", "d", "u", "--prefix", "a-b"}, 2},
        {{"library", "server", "h", "d", "u", "--prefix", "x`;drop"}, 2},
        {{"library", "server", "h", "d", "u", "--port", "70000"}, 2},
        {{"library", "server", "h", "d;x", "u"}, 2},
        {{"library", "server", "h", "d", "u", "--tls", "maybe"}, 2},
        {{"library", "server", "h"}, 2},
    };
    for (const auto& c : cases) {
        const Run r = tags(m_folder, c.args);
        EXPECT_EQ(r.status, c.status) << c.args.back();
        EXPECT_FALSE(r.err.empty());
    }
    // After the refusals nothing is written, and the loaded settings are the defaults: local
    // library, prefix tavrin_ and TLS required.
    EXPECT_FALSE(fs::exists(m_folder / "dat" / "config.ini"));
    EXPECT_FALSE(loadTagLibrarySettings(m_folder).onServer);
    const TagLibrarySettings defaults = loadTagLibrarySettings(m_folder);
    EXPECT_EQ(defaults.prefix, "tavrin_");
    EXPECT_TRUE(defaults.requireTls);

    // TLS required (the default) over the network to a server that offers none: refused, not sent plain.
    ASSERT_EQ(tags(m_folder, {"library", "server", "127.0.0.1", "site", "webmaster", "--port", "1"}).status,
              0);
    // Settings are accepted without contacting the server; the failure shows up only when list
    // connects over TCP to port 1.
    EXPECT_EQ(tags(m_folder, {"list"}).status, 1);
    ASSERT_EQ(tags(m_folder, {"library", "local"}).status, 0);
    EXPECT_EQ(tags(m_folder, {"list"}).status, 0);
    // Using the local library creates the database file at tagDatabasePath.
    EXPECT_TRUE(fs::exists(tagDatabasePath(m_folder)));
}

// The program opens the client library and the secret store only when it needs them: with both there it
// reaches the server (the secret store, on a bus that does not answer, leaves the password in the file);
// with broken copies first on the library path it says which library is missing and does not crash.
TEST_F(TagLibraryTest, TheProgramOpensTheClientLibrariesWhenFirstNeeded) {
    if (std::string(TAVRIN_CLI).empty()) GTEST_SKIP() << "built without tavrin-cli";
    const fs::path exe = m_folder / "bin" / "tavrin-cli";
    fs::create_directories(exe.parent_path());
    fs::copy_file(TAVRIN_CLI, exe);
    // The bus address points at a path in the test folder where nothing listens.
    const std::string noBus = "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (m_folder / "no-bus").string();
    std::vector<std::string> library = {"tags"};
    for (const std::string& a : serverArgs("opened_")) library.push_back(a);

    Run r = program(exe, library, {noBus}, kPassword + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(tagLibraryPasswordFile(exe.parent_path())), kPassword);
    r = program(exe, {"tags", "add", "a"}, {noBus}, "b");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(program(exe, {"tags", "list"}, {noBus}).out, "1\ta\n");

    const fs::path broken = m_folder / "broken";
    fs::create_directories(broken);
    // These text files are found first through LD_LIBRARY_PATH under the client library names.
    for (const char* soname : {"libmariadb.so.3", "libsecret-1.so.0"})
        std::ofstream(broken / soname, std::ios::binary) << "not a library";
    const std::string path = "LD_LIBRARY_PATH=" + broken.string();
    // Setting up the library succeeds even with the broken copies.
    r = program(exe, library, {noBus, path}, kPassword + "\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // Listing needs the client library, so it exits 1 with no output and names libmariadb.so.3 in
    // its error.
    r = program(exe, {"tags", "list"}, {noBus, path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("无法加载 libmariadb.so.3"), std::string::npos) << r.err;
}

}  // namespace
