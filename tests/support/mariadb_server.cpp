/*
 * Runs a throw-away MariaDB server for tests. start finds the installer and server programs, makes
 * a private folder with data and tmp subfolders, and runs the installer. It then launches the
 * server on a socket in that folder, and on a loopback TCP port when asked, and polls by
 * connecting until it answers or the deadline passes. MariaDbConnection owns one client handle and
 * returns rows as optional strings. The server keeps its argument list so restart can relaunch it
 * on the same data, and the destructor stops the process before removing the folder.
 */
#include "support/mariadb_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string_view>
#include <thread>

// The process environment, copied by spawn so the child keeps it apart from TMPDIR.
extern char** environ;

namespace tavrin::testsupport {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Names form the outer loop, so an earlier name wins over a later one wherever it lies. For
// {"mariadb-install-db", "mysql_install_db"}, the first in /usr/sbin beats the second in /usr/bin.
// Returns an empty string when no candidate is executable.
std::string findProgram(std::initializer_list<const char*> names) {
    std::vector<std::string> dirs;
    if (const char* path = std::getenv("PATH")) {
        std::stringstream in(path);
        // Empty PATH entries are skipped, so "::" adds no directory.
        for (std::string dir; std::getline(in, dir, ':');)
            if (!dir.empty()) dirs.push_back(dir);
    }
    // Debian keeps the server in sbin, which is not on every user's PATH.
    for (const char* dir : {"/usr/sbin", "/usr/local/sbin", "/sbin", "/usr/bin", "/usr/local/bin"})
        dirs.emplace_back(dir);
    for (const char* name : names)
        for (const auto& dir : dirs) {
            const std::string candidate = dir + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
    return {};
}

// Starts argv[0] with stdin from /dev/null and stdout and stderr appended to log, and TMPDIR set to `tmp`;
// -1 on failure.
pid_t spawn(const std::vector<std::string>& args, const fs::path& log, const fs::path& tmp) {
    // These pointers point into `args`, which must stay unchanged until posix_spawn returns.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // File actions apply in order, so stderr is duplicated from fd 1 only after fd 1 has been
    // opened on the log; both streams append to one file.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // The installer and the server keep their temporary tables and files in the server's own folder: in
    // the shared /tmp, servers started beside each other (several test programs at once) can meet.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with("TMPDIR=")) env.emplace_back(*e);
    env.push_back("TMPDIR=" + tmp.native());
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so argv[0] must be a full path such as findProgram
    // returns. A nonzero rc is an error number, not -1.
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Waits for a child until the deadline; its exit status, or -1 when it is still running.
int waitUntil(pid_t pid, Clock::time_point deadline) {
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        // A child ended by a signal gives 128 plus its number, so SIGKILL (9) gives 137.
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // A waitpid error, such as a child already reaped, counts as ended with 255 rather than as
        // still running.
        if (r < 0) return 255;
        // The deadline is checked only after one poll, so a deadline of Clock::now() makes a
        // single non-blocking check.
        if (Clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The blocking waitpid reaps the killed child so it does not remain a zombie.
void killAndReap(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// Binds to port 0 so the system picks a port, then closes the socket. 0 means failure, and the
// port is free again, so it can be taken before the server binds it.
int freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

// Keeps the last maxBytes. A 10000-byte log with maxBytes 4000 yields bytes 6000 to 9999, and a
// missing file yields "".
std::string tail(const fs::path& file, std::size_t maxBytes) {
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.size() > maxBytes ? text.substr(text.size() - maxBytes) : text;
}

// Settings that keep the server small and quick to start; they suit a test, not a site.
const std::vector<std::string> kLeanServer = {"--innodb-log-file-size=4M", "--innodb-buffer-pool-size=8M",
                                              "--skip-log-bin", "--skip-name-resolve"};

}  // namespace

MariaDbConnection::~MariaDbConnection() {
    if (m_handle) mysql_close(m_handle);
}

// Always returns false, so a failing call can report and return in one step.
bool MariaDbConnection::fail() {
    m_errno = mysql_errno(m_handle);
    m_error = mysql_error(m_handle);
    return false;
}

bool MariaDbConnection::execute(std::string_view sql) {
    return query(sql).has_value();
}

std::optional<std::vector<MariaDbConnection::Row>> MariaDbConnection::query(std::string_view sql) {
    // Cleared first so that lastError and the affected count describe only this statement.
    m_error.clear();
    m_errno = 0;
    m_affected = 0;
    if (mysql_real_query(m_handle, sql.data(), sql.size()) != 0) {
        fail();
        return std::nullopt;
    }
    std::vector<Row> rows;
    MYSQL_RES* result = mysql_store_result(m_handle);
    if (!result) {
        // No result with a nonzero field count means rows were due but could not be fetched. Zero
        // means a statement without rows, such as INSERT, whose affected count is kept.
        if (mysql_field_count(m_handle) != 0) {
            fail();
            return std::nullopt;
        }
        m_affected = mysql_affected_rows(m_handle);
        return rows;
    }
    const unsigned columns = mysql_num_fields(result);
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        // Explicit lengths keep values with embedded zero bytes whole.
        const unsigned long* lengths = mysql_fetch_lengths(result);
        Row& out = rows.emplace_back();
        for (unsigned i = 0; i < columns; ++i) {
            // SQL NULL becomes nullopt, which stays distinct from an empty string.
            if (row[i])
                out.emplace_back(std::string(row[i], lengths[i]));
            else
                out.emplace_back(std::nullopt);
        }
    }
    mysql_free_result(result);
    // For a statement that returns rows, the affected count is the row count.
    m_affected = rows.size();
    return rows;
}

std::unique_ptr<MariaDbServer> MariaDbServer::start(const MariaDbServerOptions& options, std::string* error) {
    // Returning nullptr lets every failure path write the message and return in one statement.
    auto say = [error](std::string text) {
        if (error) *error = std::move(text);
        return nullptr;
    };
    const std::string installer = findProgram({"mariadb-install-db", "mysql_install_db"});
    const std::string daemon = findProgram({"mariadbd", "mysqld"});
    if (installer.empty() || daemon.empty())
        return say(
            "mariadb-install-db or mariadbd not found (install mariadb-server; scripts/setup.sh does)");

    // A Unix socket path must stay under about 100 bytes, so fall back to /tmp when TMPDIR is deep.
    fs::path base = fs::temp_directory_path();
    // The longest path built here adds 34 bytes ("/tavrin-mariadb-XXXXXX/mysqld.sock"), so a base
    // of up to 60 stays under the socket limit.
    if (base.native().size() > 60) base = "/tmp";
    std::string pattern = (base / "tavrin-mariadb-XXXXXX").native();
    // mkdtemp rewrites the X's in place, so `pattern` then names the created folder.
    if (!::mkdtemp(pattern.data())) return say("cannot create a temporary folder under " + base.native());

    std::unique_ptr<MariaDbServer> server(new MariaDbServer);
    server->m_folder = pattern;
    server->m_socket = server->m_folder / "mysqld.sock";
    const fs::path data = server->m_folder / "data";
    const fs::path tmp = server->m_folder / "tmp";
    fs::create_directory(tmp);
    // The server refuses to run as root unless told to; CI runs the tests as root.
    const bool root = ::geteuid() == 0;
    // One deadline covers the installer and every server attempt together.
    const auto deadline = Clock::now() + options.startTimeout;

    std::vector<std::string> install = {installer,
                                        "--no-defaults",
                                        "--datadir=" + data.native(),
                                        "--auth-root-authentication-method=normal",
                                        "--skip-test-db",
                                        "--tmpdir=" + tmp.native()};
    install.insert(install.end(), kLeanServer.begin(), kLeanServer.end());
    if (root) install.push_back("--user=root");
    const fs::path installLog = server->m_folder / "install.log";
    const pid_t installer_pid = spawn(install, installLog, tmp);
    if (installer_pid < 0) return say("cannot start " + installer);
    const int installed = waitUntil(installer_pid, deadline);
    // Below zero means the installer was still running at the deadline, so it is killed before its
    // log is reported.
    if (installed != 0) {
        if (installed < 0) killAndReap(installer_pid);
        return say(installer + " failed:\n" + tail(installLog, 4000));
    }

    // A port picked free can be taken before the server binds it; then try another.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Each pass builds the arguments afresh because the TCP port changes. Only a TCP server
        // retries; a socket-only one stops after one attempt.
        std::vector<std::string> run = {daemon,
                                        "--no-defaults",
                                        "--datadir=" + data.native(),
                                        "--socket=" + server->m_socket.native(),
                                        "--pid-file=" + (server->m_folder / "mysqld.pid").native(),
                                        "--log-error=" + (server->m_folder / "error.log").native(),
                                        "--tmpdir=" + tmp.native()};
        run.insert(run.end(), kLeanServer.begin(), kLeanServer.end());
        if (options.tcp) {
            // A fresh port on every attempt, since the previous one may have been the one lost to
            // another process.
            server->m_port = freeLoopbackPort();
            if (server->m_port == 0) return say("no free TCP port on 127.0.0.1");
            run.push_back("--bind-address=127.0.0.1");
            run.push_back("--port=" + std::to_string(server->m_port));
        } else {
            run.push_back("--skip-networking");
        }
        if (root) run.push_back("--user=root");
        // Saved for restart, which relaunches with the same port, socket and data folder.
        server->m_run = run;
        server->m_pid = spawn(run, server->m_folder / "server.out", tmp);
        if (server->m_pid < 0) return say("cannot start " + daemon);

        for (;;) {
            std::string ignored;
            // Readiness means a full client connection succeeds, not just that the process exists.
            if (server->connect({}, &ignored)) return server;
            // A single non-blocking check; any result of 0 or more means the process has ended.
            // Clearing m_pid stops the destructor from signalling a process that is gone.
            if (waitUntil(server->m_pid, Clock::now()) >= 0) {
                server->m_pid = -1;
                break;  // it ended: retry with another port, or report below
            }
            if (Clock::now() >= deadline)
                return say("MariaDB did not become ready in time:\n" + server->logTail());
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!options.tcp) break;
    }
    // Reached when every TCP attempt ended early, or when the socket-only server ended once.
    return say("MariaDB stopped while starting:\n" + server->logTail());
}

MariaDbServer::~MariaDbServer() {
    // Stopping first means the server no longer writes into the folder while it is removed.
    stop();
    std::error_code ignored;
    if (!m_folder.empty()) fs::remove_all(m_folder, ignored);
}

void MariaDbServer::stop() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    if (waitUntil(m_pid, Clock::now() + std::chrono::seconds(60)) < 0) killAndReap(m_pid);
    m_pid = -1;
}

void MariaDbServer::kill() {
    if (m_pid <= 0) return;
    // Ends the server at once, without a clean shutdown.
    killAndReap(m_pid);
    m_pid = -1;
}

bool MariaDbServer::restart(std::string* error, std::chrono::seconds timeout) {
    stop();
    // If spawn fails, m_pid is -1, the loop is skipped and the error is reported.
    m_pid = spawn(m_run, m_folder / "server.out", m_folder / "tmp");
    const auto deadline = Clock::now() + timeout;
    while (m_pid > 0) {
        std::string ignored;
        if (connect({}, &ignored)) return true;
        if (waitUntil(m_pid, Clock::now()) >= 0) m_pid = -1;
        // On timeout m_pid stays set, so a later stop or the destructor still ends the process.
        if (Clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (error) *error = "MariaDB did not start again:\n" + logTail();
    return false;
}

std::unique_ptr<MariaDbConnection> MariaDbServer::connect(const std::string& database, std::string* error,
                                                          bool viaTcp) const {
    MYSQL* handle = mysql_init(nullptr);
    if (!handle) {
        if (error) *error = "mysql_init failed";
        return nullptr;
    }
    // Caps each connection attempt at five seconds, including the polls made by start and restart.
    const unsigned timeout = 5;
    mysql_options(handle, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    mysql_options(handle, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (viaTcp) {
        const unsigned protocol = MYSQL_PROTOCOL_TCP;
        mysql_options(handle, MYSQL_OPT_PROTOCOL, &protocol);
    }
    // An empty name connects without a default database.
    const char* db = database.empty() ? nullptr : database.c_str();
    // TCP works only if the server was started with options.tcp, since m_port is otherwise unset.
    // Both ways use an empty password.
    const bool ok =
        viaTcp ? mysql_real_connect(handle, "127.0.0.1", user(), "", db, static_cast<unsigned>(m_port),
                                    nullptr, 0) != nullptr
               : mysql_real_connect(handle, "localhost", user(), "", db, 0, m_socket.c_str(), 0) != nullptr;
    if (!ok) {
        if (error) *error = mysql_error(handle);
        mysql_close(handle);
        return nullptr;
    }
    // The connection takes the handle and closes it in its destructor.
    return std::make_unique<MariaDbConnection>(handle);
}

bool MariaDbServer::createDatabase(const std::string& name, const std::string& charset,
                                   std::string* error) const {
    auto db = connect({}, error);
    if (!db) return false;
    // The name is quoted in backticks and the charset is inserted as given.
    if (db->execute("CREATE DATABASE `" + name + "` CHARACTER SET " + charset)) return true;
    if (error) *error = db->lastError();
    return false;
}

std::string MariaDbServer::logTail(std::size_t maxBytes) const {
    // The server's error log comes first, then its captured output, each cut to maxBytes, so the
    // result can reach twice maxBytes.
    return tail(m_folder / "error.log", maxBytes) + tail(m_folder / "server.out", maxBytes);
}

}  // namespace tavrin::testsupport
