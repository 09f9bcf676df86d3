#pragma once
// The engine's connection under DbConnection: an SQLite file or a MySQL/MariaDB server, chosen by the
// connection string, with transactions nested through savepoints.
// Every call first forgets the error of the previous call and leaves its own error text (empty on
// success) for the wrapper's error check; nothing throws.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "customtags/db_backend.h"
#include "customtags/db_call_error.h"
#include "customtags/db_engine.h"
#include "customtags/db_value.h"

namespace tavrin::customtags::detail {

class RecordsetObject;
struct ConnectionString;

// Always made with std::make_shared: result sets keep their connection alive.
class ConnectionObject : public CallError, public std::enable_shared_from_this<ConnectionObject> {
public:
    ConnectionObject() = default;
    ConnectionObject(const ConnectionObject&) = delete;
    ConnectionObject& operator=(const ConnectionObject&) = delete;
    ~ConnectionObject();

    void setConnectionString(std::string text);
    bool open();  // with the connection string set before
    bool close();
    // One statement, with `params` bound to its "?" marks in order. A statement that returns rows gives
    // an open result set and affected -1; any other statement that ran gives a closed one and the number
    // of rows it changed. Null on failure.
    std::shared_ptr<RecordsetObject> execute(const std::string& statement, std::int64_t& affected,
                                             const std::vector<Variant>& params = {});

    int state() const { return m_db ? kStateOpen : kStateClosed; }
    int cursorLocation();
    bool setCursorLocation(int location);
    int mode();
    bool setMode(int mode);
    int connectionTimeout();
    bool setConnectionTimeout(int seconds);
    int beginTrans();  // the new nesting level, 0 on failure
    bool commitTrans();
    bool rollbackTrans();
    std::string provider();
    std::string version();

    StatementBackend* backend() const { return m_db.get(); }
    // Put before the names of the program's own tables on this connection (a shared server database).
    const std::string& tablePrefix() const { return m_tablePrefix; }
    void setTablePrefix(std::string prefix) { m_tablePrefix = std::move(prefix); }
    // The last open was of a database server (whether or not it worked).
    bool onServer() const { return m_onServer; }
    // The SQLite handle when the connection is open on an SQLite file, else null.
    sqlite3* db() const { return m_db ? m_db->sqliteHandle() : nullptr; }
    // The engine's result code of the last open that failed (0 after one that worked, or on a server).
    int openFailureCode() const { return m_openFailureCode; }

private:
    bool requireOpen();
    bool openServer(const ConnectionString& cs);
    bool runPlain(const std::string& sql);

    std::unique_ptr<StatementBackend> m_db;
    std::string m_tablePrefix;
    bool m_onServer = false;
    std::string m_connectionString;
    std::string m_provider = "MSDASQL.1";
    int m_cursorLocation = kUseServer;
    int m_mode = 0;
    int m_timeoutSeconds = kDefaultConnectionTimeoutSeconds;
    int m_transLevel = 0;
    int m_openFailureCode = 0;
};

}  // namespace tavrin::customtags::detail
