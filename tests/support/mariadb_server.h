#pragma once
// A throw-away MariaDB server for tests. It is installed into a fresh temporary folder, listens on a Unix
// socket there (and, when asked, on a free loopback TCP port), and is stopped and deleted with the object.
// Start it once per test binary: installing the system tables takes several seconds.
//
//     std::string error;
//     auto server = MariaDbServer::start({}, &error);     // nullptr and a reason when it cannot start
//     server->createDatabase("site", "utf8mb4", &error);
//     auto db = server->connect("site", &error);
//     db->execute("CREATE TABLE t (id INT)");
//     auto rows = db->query("SELECT id FROM t");         // std::nullopt on error, see db->lastError()
//
// The user is root with an empty password; the server reads no option file of the machine.

#include <mysql.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::testsupport {

struct MariaDbServerOptions {
    bool tcp = false;  // also listen on 127.0.0.1 at a free port (otherwise --skip-networking)
    std::chrono::seconds startTimeout{120};
};

class MariaDbConnection {
public:
    using Row = std::vector<std::optional<std::string>>;  // NULL is std::nullopt

    explicit MariaDbConnection(MYSQL* handle) : m_handle(handle) {}
    ~MariaDbConnection();
    MariaDbConnection(const MariaDbConnection&) = delete;
    MariaDbConnection& operator=(const MariaDbConnection&) = delete;

    // Runs one statement; a result set, if any, is read and dropped.
    bool execute(std::string_view sql);
    // Runs one statement and returns its rows (none for a statement without a result set).
    std::optional<std::vector<Row>> query(std::string_view sql);
    // Rows changed by the last execute() or query().
    unsigned long long affectedRows() const { return m_affected; }
    const std::string& lastError() const { return m_error; }
    unsigned lastErrorNumber() const { return m_errno; }
    MYSQL* handle() { return m_handle; }

private:
    bool fail();
    MYSQL* m_handle;
    unsigned long long m_affected = 0;
    std::string m_error;
    unsigned m_errno = 0;
};

class MariaDbServer {
public:
    static std::unique_ptr<MariaDbServer> start(const MariaDbServerOptions& options, std::string* error);
    ~MariaDbServer();  // stops the server and deletes its folder
    MariaDbServer(const MariaDbServer&) = delete;
    MariaDbServer& operator=(const MariaDbServer&) = delete;

    const std::filesystem::path& folder() const { return m_folder; }
    const std::filesystem::path& socketPath() const { return m_socket; }
    int tcpPort() const { return m_port; }  // 0 without TCP
    pid_t pid() const { return m_pid; }
    // Ends the server at once (SIGKILL), as a crash or a power cut would.
    void kill();
    // Starts the server again on the same data, socket and port; false and a reason when it does not come up.
    bool restart(std::string* error, std::chrono::seconds timeout = std::chrono::seconds(120));
    static constexpr const char* user() { return "root"; }

    // A connection over the socket, or over TCP to 127.0.0.1 when viaTcp (needs options.tcp).
    // database may be empty. The connection speaks utf8mb4.
    std::unique_ptr<MariaDbConnection> connect(const std::string& database, std::string* error,
                                               bool viaTcp = false) const;
    bool createDatabase(const std::string& name, const std::string& charset, std::string* error) const;
    // The end of the server's error log, for failure messages.
    std::string logTail(std::size_t maxBytes = 4000) const;

private:
    MariaDbServer() = default;
    void stop();

    std::filesystem::path m_folder;
    std::filesystem::path m_socket;
    int m_port = 0;
    pid_t m_pid = -1;
    std::vector<std::string> m_run;  // the server's command line
};

}  // namespace tavrin::testsupport
