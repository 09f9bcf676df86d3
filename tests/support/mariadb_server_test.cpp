/*
 * Checks one server with TCP on, end to end: rows are written over the Unix socket and read back
 * over loopback TCP. Once the server object is destroyed, its folder and its process must both be
 * gone.
 */
#include "support/mariadb_server.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>

namespace tavrin::testsupport {
namespace {

// The TCP variant covers both ways in; the socket-only variant is what the database tests use.
TEST(MariaDbServer, ServesSocketAndLoopbackTcpAndCleansUp) {
    std::string error;
    std::filesystem::path folder;
    pid_t pid = -1;
    {
        auto server = MariaDbServer::start({.tcp = true}, &error);
        ASSERT_TRUE(server) << error;
        folder = server->folder();
        EXPECT_GT(server->tcpPort(), 0);
        // The pid comes from the pid file the server wrote into its folder. It is kept outside the
        // block for the check after destruction.
        std::ifstream pidFile(folder / "mysqld.pid");
        pidFile >> pid;
        ASSERT_GT(pid, 0);

        ASSERT_TRUE(server->createDatabase("site", "utf8mb4", &error)) << error;
        auto bySocket = server->connect("site", &error);
        ASSERT_TRUE(bySocket) << error;
        ASSERT_TRUE(bySocket->execute("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20))"))
            << bySocket->lastError();
        ASSERT_TRUE(bySocket->execute("INSERT INTO t VALUES (1, '汉字'), (2, NULL)"))
            << bySocket->lastError();
        EXPECT_EQ(bySocket->affectedRows(), 2u);

        auto byTcp = server->connect("site", &error, /*viaTcp=*/true);
        ASSERT_TRUE(byTcp) << error;
        // @@port matches tcpPort() only when this connection reached this server over TCP.
        const auto rows = byTcp->query("SELECT id, name, @@port FROM t ORDER BY id");
        ASSERT_TRUE(rows) << byTcp->lastError();
        ASSERT_EQ(rows->size(), 2u);
        // Text written over the socket must come back unchanged over TCP, since both connections
        // speak utf8mb4.
        EXPECT_EQ((*rows)[0][1], "汉字");
        EXPECT_EQ((*rows)[1][1], std::nullopt);
        EXPECT_EQ((*rows)[0][2], std::to_string(server->tcpPort()));

        EXPECT_FALSE(byTcp->execute("SELECT * FROM missing"));
        EXPECT_EQ(byTcp->lastErrorNumber(), 1146u) << byTcp->lastError();  // no such table
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
    // Signal 0 sends nothing and only fails when no such process can be signalled, so a nonzero
    // result means the server ended.
    EXPECT_NE(::kill(pid, 0), 0) << "server still running";
}

}  // namespace
}  // namespace tavrin::testsupport
