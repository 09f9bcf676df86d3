// The tag library on a server that dies or stops answering: the test's own MariaDB is killed by its
// process id, stopped with SIGSTOP, or stood in for by a socket that takes connections and never answers.
// Every operation ends within the time-outs of the settings with a message, stores a tag whole or not at
// all, and once the server is back the next operation reconnects.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "cli/verbs.h"
#include "customtags/tag_library.h"
#include "customtags/tag_store.h"
#include "support/files.h"
#include "support/local_server.h"
#include "support/mariadb_server.h"

namespace {

using namespace tavrin::customtags;
namespace fs = std::filesystem;
using tavrin::testsupport::MariaDbServer;
using tavrin::testsupport::TempFolder;
using Clock = std::chrono::steady_clock;

int tags(const fs::path& folder, const tavrin::CliArgs& args, std::string* err = nullptr) {
    std::istringstream in;
    std::ostringstream out, errors;
    tavrin::CliContext ctx{in, out, errors, folder};
    const int status = tavrin::cli::runTagsVerb(args, ctx);
    if (err) *err = errors.str();
    return status;
}

// Sets the time-outs of the library in the program folder's settings, in seconds.
void setTimeouts(const fs::path& folder, int seconds) {
    for (const char* key : {"taglibrary.connect-timeout", "taglibrary.timeout"}) {
        std::istringstream in;
        std::ostringstream out, err;
        tavrin::CliContext ctx{in, out, err, folder};
        ASSERT_EQ(tavrin::cli::runConfigVerb({"set", key, std::to_string(seconds)}, ctx), 0) << err.str();
    }
}

// Stops a process with SIGSTOP and waits until every thread of it has stopped: the signal only asks, and a
// thread already at work would otherwise still answer.
bool stopProcess(pid_t pid) {
    if (::kill(pid, SIGSTOP) != 0) return false;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
        bool all = true;
        std::error_code ec;
        for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
            std::ifstream stat(task.path() / "stat");
            std::string line;
            std::getline(stat, line);
            const auto close = line.rfind(')');
            const char state = close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
            all = all && (state == 'T' || state == 't');
        }
        if (all && !ec) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

class TagServerFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        m_server = MariaDbServer::start({.tcp = true}, &error);
        ASSERT_TRUE(m_server) << error;
        ASSERT_TRUE(m_server->createDatabase("site", "utf8mb4", &error)) << error;
        ASSERT_EQ(tags(m_folder.path,
                       {"library", "server", "localhost", "site", "root", "--socket",
                        m_server->socketPath().string(), "--prefix", "team_"},
                       &error),
                  0)
            << error;
        setTimeouts(m_folder.path, 2);
    }
    // The rows of the tag table as "name|content", straight from the server.
    std::vector<std::string> rows() {
        std::string error;
        auto db = m_server->connect("site", &error);
        std::vector<std::string> found;
        if (!db) return {"no connection: " + error};
        const auto result = db->query("SELECT 标签名字, 标签内容 FROM team_tag ORDER BY id");
        if (!result) return {"no rows: " + db->lastError()};
        for (const auto& row : *result)
            found.push_back(row[0].value_or("NULL") + "|" + row[1].value_or("NULL"));
        return found;
    }

    TempFolder m_folder{"tavrin-tag-server"};
    std::unique_ptr<MariaDbServer> m_server;
};

TEST_F(TagServerFailureTest, AKilledServerIsToldAndTheNextOperationReconnects) {
    DbConnection connection;
    ASSERT_EQ(openTagLibrary(connection, m_folder.path, {}).message(), "");
    ASSERT_TRUE(addTag(connection, "首页", "<p>首页</p>").stored);

    // Killed between two operations.
    m_server->kill();
    TagOutcome out = addTag(connection, "底部", "<p>底部</p>");
    EXPECT_FALSE(out.stored);
    EXPECT_NE(out.message.find("数据库服务器"), std::string::npos) << out.message;
    std::string error;
    ASSERT_TRUE(m_server->restart(&error)) << error;
    out = addTag(connection, "底部", "<p>底部</p>");
    EXPECT_TRUE(out.stored) << out.message;
    EXPECT_EQ(rows(), (std::vector<std::string>{"首页|<p>首页</p>", "底部|<p>底部</p>"}));

    // Killed during an operation: a second client holds the table, so the insert waits inside the server.
    auto holder = m_server->connect("site", &error);
    ASSERT_TRUE(holder) << error;
    ASSERT_TRUE(holder->execute("LOCK TABLES team_tag WRITE")) << holder->lastError();
    const std::string big(200000, 'x');
    auto pending = std::async(std::launch::async, [&] { return addTag(connection, "列表", big + "end"); });
    ASSERT_EQ(pending.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
    m_server->kill();
    out = pending.get();
    EXPECT_FALSE(out.stored);
    EXPECT_NE(out.message.find("数据库服务器"), std::string::npos) << out.message;
    holder.reset();
    ASSERT_TRUE(m_server->restart(&error)) << error;
    EXPECT_EQ(rows(), (std::vector<std::string>{"首页|<p>首页</p>", "底部|<p>底部</p>"}));
    out = addTag(connection, "列表", big + "end");
    EXPECT_TRUE(out.stored) << out.message;
    EXPECT_EQ(readTagList(connection).value().size(), 3u);
}

// A server that stops answering in the middle (SIGSTOP), and one that never answers at all: each operation
// gives up after the time-out of the settings (2 s here, against the minute a read could take before).
TEST_F(TagServerFailureTest, AServerThatStopsAnsweringTimesOut) {
    DbConnection connection;
    ASSERT_EQ(openTagLibrary(connection, m_folder.path, {}).message(), "");
    ASSERT_TRUE(addTag(connection, "首页", "a").stored);

    ASSERT_TRUE(stopProcess(m_server->pid()));
    auto started = Clock::now();
    TagOutcome out = addTag(connection, "底部", "b");
    auto took = Clock::now() - started;
    ::kill(m_server->pid(), SIGCONT);
    EXPECT_FALSE(out.stored);
    EXPECT_NE(out.message.find("超时"), std::string::npos) << out.message;
    EXPECT_LT(took, std::chrono::seconds(30));
    out = addTag(connection, "底部", "b");
    EXPECT_TRUE(out.stored) << out.message;
    EXPECT_EQ(rows(), (std::vector<std::string>{"首页|a", "底部|b"}));

    // Takes connections (the system queues them) and never reads a byte.
    int port = 0;
    const int silent = tavrin::testsupport::LocalServer::listenOnLoopback(8, &port);
    ASSERT_EQ(tags(m_folder.path, {"library", "server", "127.0.0.1", "site", "root", "--port",
                                   std::to_string(port), "--tls", "no", "--prefix", "team_"}),
              0);
    DbConnection hung;
    started = Clock::now();
    const std::string failure = openTagLibrary(hung, m_folder.path, {}).message();
    took = Clock::now() - started;
    ::close(silent);
    EXPECT_NE(failure.find("超时"), std::string::npos) << failure;
    EXPECT_LT(took, std::chrono::seconds(30));
}

}  // namespace
