#pragma once
// What the result-set layer needs from a database engine: run one statement with bound values and hand
// back its rows, describe a table's columns, and quote names. One back end per engine (SQLite file,
// MySQL/MariaDB server); everything above them is shared.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "customtags/db_value.h"

struct sqlite3;

namespace tavrin::customtags::detail {

struct Column {
    std::string name;
    std::string origin;  // column of the base table, empty for an expression
    int type = 12;       // the data-type code callers know (3 integer, 202 text, 203 long text, ...)
    int definedSize = 0;
    int attributes = 0;
};

struct StatementResult {
    bool hasRows = false;  // the statement returns rows (possibly none)
    std::vector<Column> columns;
    // Base table of each column; empty for an expression or a column of another database.
    std::vector<std::string> tables;
    std::vector<std::vector<Variant>> rows;
    std::int64_t affected = 0;  // rows changed (matched, for an update) by a statement without rows
    std::int64_t insertId = 0;  // key given to the last inserted row
};

struct TableColumn {
    std::string name;
    bool notNull = false;
    bool key = false;         // part of the primary key
    bool integerKey = false;  // an integer primary-key column
};

class StatementBackend {
public:
    virtual ~StatementBackend() = default;
    // Exactly one statement; `params` fill its "?" marks in order. False with `error` on failure.
    virtual bool run(const std::string& sql, const std::vector<Variant>& params, StatementResult& out,
                     std::string& error) = 0;
    virtual bool describeTable(const std::string& table, std::vector<TableColumn>& out,
                               std::string& error) = 0;
    virtual std::string quoteName(const std::string& name) const = 0;
    // An insert of a row with every column at its default.
    virtual std::string insertDefaults(const std::string& quotedTable) const = 0;
    virtual bool autocommit() = 0;
    virtual std::string version() = 0;
    // The SQLite handle, for callers that tell SQLite's failures apart; null for other engines.
    virtual sqlite3* sqliteHandle() const { return nullptr; }
};

// An SQLite file that must exist. `failureCode`: SQLite's result code when the open fails.
// Settings SQLite takes only before its first use; every opening of a database calls this first.
void setUpSqlite();
std::unique_ptr<StatementBackend> openSqliteBackend(const std::string& path, bool readOnly, int busyTimeoutMs,
                                                    std::string& error, int& failureCode);

struct ServerAddress {
    std::string host;
    unsigned port = 0;
    std::string socket;  // a Unix socket; used when host is empty or "localhost"
    std::string database;
    std::string user;
    std::string password;
    bool requireTls = false;  // refuse a plain connection and verify the server's certificate
    std::string tlsCa;        // certificate authority file for the check; empty: the system's
    int connectTimeoutSeconds = 15;
    int ioTimeoutSeconds = 60;  // a server that stops answering in the middle of a statement
    bool readOnly = false;
};

// A MySQL or MariaDB server through the MariaDB client library. A lost connection makes the failing
// call say so; the next call connects again.
std::unique_ptr<StatementBackend> openMariaDbBackend(const ServerAddress& address, std::string& error);

}  // namespace tavrin::customtags::detail
