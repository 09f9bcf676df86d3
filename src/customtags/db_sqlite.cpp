// The SQLite back end of the tag database.
#include <sqlite3.h>

#include <cstdlib>
#include <mutex>

#include "customtags/db_backend.h"

namespace tavrin::customtags::detail {

namespace {

// Owns one prepared statement and finalizes it on every return path; finalizing a null statement
// does nothing.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

// After the first statement, only whitespace and semicolons may follow. "SELECT 1; ;" passes,
// while "SELECT 1; SELECT 2" and a trailing comment are refused.
bool onlySpaceLeft(const char* tail) {
    for (; tail && *tail; ++tail)
        if (*tail != ' ' && *tail != '\t' && *tail != '\r' && *tail != '\n' && *tail != ';') return false;
    return true;
}

// Prepares exactly one statement; more than one is refused so that a text can never smuggle in a second.
bool prepareOne(sqlite3* db, const std::string& sql, Statement& s, std::string& error) {
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &s.stmt, &tail) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return false;
    }
    // Text that is empty or holds only comments prepares successfully with a null statement.
    if (!s.stmt) {
        error = "语句为空";
        return false;
    }
    if (!onlySpaceLeft(tail)) {
        error = "一次只能执行一条语句";
        return false;
    }
    return true;
}

// Bool is bound as integer 0 or 1, and Date is bound as its text form.
bool bind(sqlite3_stmt* stmt, int index, const Variant& v) {
    switch (v.type()) {
        case Variant::Type::Empty:
            return sqlite3_bind_null(stmt, index) == SQLITE_OK;
        case Variant::Type::Integer:
            return sqlite3_bind_int64(stmt, index, v.toInt()) == SQLITE_OK;
        case Variant::Type::Real:
            return sqlite3_bind_double(stmt, index, v.toNumber()) == SQLITE_OK;
        case Variant::Type::Bool:
            return sqlite3_bind_int(stmt, index, v.toBool() ? 1 : 0) == SQLITE_OK;
        case Variant::Type::Blob: {
            const Bytes b = v.toBytes();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, because b is destroyed when this
            // returns.
            return sqlite3_bind_blob64(stmt, index, b.data(), b.size(), SQLITE_TRANSIENT) == SQLITE_OK;
        }
        case Variant::Type::Text:
        case Variant::Type::Date: {
            const std::string t = v.toText();
            return sqlite3_bind_text64(stmt, index, t.data(), t.size(), SQLITE_TRANSIENT, SQLITE_UTF8) ==
                   SQLITE_OK;
        }
    }
    return false;
}

// Binds `params` to the statement's marks; every mark needs its value.
bool bindAll(sqlite3* db, sqlite3_stmt* stmt, const std::vector<Variant>& params, std::string& error) {
    // The count must match exactly: both missing and extra values are errors.
    if (sqlite3_bind_parameter_count(stmt) != static_cast<int>(params.size())) {
        error = "语句的参数个数不对";
        return false;
    }
    for (size_t i = 0; i < params.size(); ++i)
        if (!bind(stmt, static_cast<int>(i) + 1, params[i])) {
            error = sqlite3_errmsg(db);
            return false;
        }
    return true;
}

bool contains(const std::string& upperType, const char* part) {
    return upperType.find(part) != std::string::npos;
}

std::string upperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Type code and defined size from a declared column type.
void describeType(const std::string& declared, Column& c) {
    const std::string t = upperAscii(declared);
    int size = 0;
    // The size comes from the first '(': "VARCHAR(40)" gives 40, and "DECIMAL(10,2)" gives 10,
    // which its branch then ignores.
    if (auto open = t.find('('); open != std::string::npos) size = std::atoi(t.c_str() + open + 1);
    if (t.empty()) {
        c.type = 12, c.definedSize = 16;  // any value
    } else if (contains(t, "BOOL") || contains(t, "BIT")) {
        c.type = 11, c.definedSize = 2;
    } else if (contains(t, "BIGINT")) {
        c.type = 20, c.definedSize = 8;
    } else if (contains(t, "INT")) {
        c.type = 3, c.definedSize = 4;
    } else if (contains(t, "DATE") || contains(t, "TIME")) {
        c.type = 7, c.definedSize = 8;
    } else if (contains(t, "CHAR") || contains(t, "CLOB") || contains(t, "TEXT") || contains(t, "MEMO")) {
        // A character type with no declared size falls to the long type.
        if (size > 0)
            c.type = 202, c.definedSize = size;
        else
            c.type = 203, c.definedSize = 536870910;
    } else if (contains(t, "BLOB") || contains(t, "BINARY")) {
        c.type = 205, c.definedSize = 2147483647;
    } else if (contains(t, "REAL") || contains(t, "FLOA") || contains(t, "DOUB")) {
        c.type = 5, c.definedSize = 8;
    } else {
        c.type = 131, c.definedSize = 19;  // numeric
    }
}

// The type code from describeType decides whether an integer becomes a bool and whether text is
// tried as a date.
Variant readValue(sqlite3_stmt* stmt, int i, int type) {
    switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER: {
            const std::int64_t v = sqlite3_column_int64(stmt, i);
            if (type == 11) return Variant(v != 0);
            return Variant(static_cast<long long>(v));
        }
        case SQLITE_FLOAT:
            return Variant(sqlite3_column_double(stmt, i));
        case SQLITE_BLOB: {
            const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, i));
            return Variant(Bytes(p, p + sqlite3_column_bytes(stmt, i)));
        }
        default: {
            std::string text(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                             static_cast<size_t>(sqlite3_column_bytes(stmt, i)));
            DbDate d;
            // Text that does not parse as a date stays text.
            if (type == 7 && DbDate::parse(text, d)) return Variant(d);
            return Variant(std::move(text));
        }
    }
}

class SqliteBackend : public StatementBackend {
public:
    explicit SqliteBackend(sqlite3* db) : m_db(db) {}
    ~SqliteBackend() override { sqlite3_close_v2(m_db); }  // an open transaction is rolled back

    bool run(const std::string& sql, const std::vector<Variant>& params, StatementResult& out,
             std::string& error) override {
        // Resetting out keeps results from an earlier call from leaking through.
        out = {};
        Statement s;
        if (!prepareOne(m_db, sql, s, error) || !bindAll(m_db, s.stmt, params, error)) return false;
        int rc = sqlite3_step(s.stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            error = sqlite3_errmsg(m_db);
            return false;
        }
        const int n = sqlite3_column_count(s.stmt);
        // A statement with no result columns runs to completion in this one step, so the change
        // count and last rowid are read right away.
        if (n == 0) {
            out.affected = sqlite3_changes64(m_db);
            out.insertId = sqlite3_last_insert_rowid(m_db);
            return true;
        }
        out.hasRows = true;
        out.columns.resize(n);
        out.tables.resize(n);
        for (int i = 0; i < n; ++i) {
            Column& c = out.columns[i];
            c.name = sqlite3_column_name(s.stmt, i);
            const char* decl = sqlite3_column_decltype(s.stmt, i);
            describeType(decl ? decl : "", c);
            const char* t = sqlite3_column_table_name(s.stmt, i);
            const char* o = sqlite3_column_origin_name(s.stmt, i);
            const char* d = sqlite3_column_database_name(s.stmt, i);
            if (o) c.origin = o;
            // A table is recorded only for the main database; expression columns and attached
            // databases leave it empty, which makes the set read-only.
            if (t && d && std::string_view(d) == "main") out.tables[i] = t;
        }
        // The loop starts with the row that the first step already produced.
        for (; rc == SQLITE_ROW; rc = sqlite3_step(s.stmt)) {
            std::vector<Variant> values(n);
            for (int i = 0; i < n; ++i) values[i] = readValue(s.stmt, i, out.columns[i].type);
            out.rows.push_back(std::move(values));
        }
        if (rc != SQLITE_DONE) {
            error = sqlite3_errmsg(m_db);
            return false;
        }
        return true;
    }

    bool describeTable(const std::string& table, std::vector<TableColumn>& out, std::string& error) override {
        out.clear();
        Statement info;
        if (sqlite3_prepare_v2(m_db, ("PRAGMA table_info(" + quoteName(table) + ")").c_str(), -1, &info.stmt,
                               nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(m_db);
            return false;
        }
        while (sqlite3_step(info.stmt) == SQLITE_ROW) {
            TableColumn c;
            c.name = reinterpret_cast<const char*>(sqlite3_column_text(info.stmt, 1));
            const char* type = reinterpret_cast<const char*>(sqlite3_column_text(info.stmt, 2));
            c.notNull = sqlite3_column_int(info.stmt, 3) != 0;
            c.key = sqlite3_column_int(info.stmt, 5) > 0;
            // Only a declared type of exactly INTEGER makes the key the rowid alias, so
            // last_insert_rowid gives its value; "INT PRIMARY KEY" does not count.
            c.integerKey = c.key && type && upperAscii(type) == "INTEGER";
            out.push_back(std::move(c));
        }
        return true;
    }

    std::string quoteName(const std::string& name) const override {
        std::string r = "\"";
        for (char c : name) {
            // Embedded quotes are doubled, so a"b becomes "a""b".
            if (c == '"') r += '"';
            r += c;
        }
        return r + "\"";
    }
    std::string insertDefaults(const std::string& quotedTable) const override {
        return "INSERT INTO " + quotedTable + " DEFAULT VALUES";
    }
    // Returns false inside a BEGIN that has not ended.
    bool autocommit() override { return sqlite3_get_autocommit(m_db) != 0; }
    std::string version() override { return std::string("SQLite ") + sqlite3_libversion(); }
    sqlite3* sqliteHandle() const override { return m_db; }

private:
    sqlite3* m_db;
};

}  // namespace

void setUpSqlite() {
    static std::once_flag once;
    // sqlite3_config works only before the library initializes, and call_once makes sure it runs
    // once.
    std::call_once(once, [] {
        // No page cache allocated ahead for each connection: a tag library is read a few pages at a time, and
        // the 20 pages set aside by default cost a page fault each before anything is read.
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
    });
}

std::unique_ptr<StatementBackend> openSqliteBackend(const std::string& path, bool readOnly, int busyTimeoutMs,
                                                    std::string& error, int& failureCode) {
    failureCode = 0;
    setUpSqlite();
    // NOMUTEX opens in multi-thread mode, where the connection must not be used from two threads
    // at the same time.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    sqlite3* db = nullptr;
    // No SQLITE_OPEN_CREATE: a missing file is an error, never a new empty database.
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        // Open can fail yet still hand back a handle, which must be closed; closing a null handle
        // does nothing.
        failureCode = db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM;
        error = std::string(db ? sqlite3_errmsg(db) : "out of memory") + "：" + path;
        sqlite3_close_v2(db);
        return nullptr;
    }
    // Waits up to busyTimeoutMs for a locked database instead of failing at once.
    sqlite3_busy_timeout(db, busyTimeoutMs);
    // Reading the schema now tells a damaged file from a database at once.
    char* message = nullptr;
    // sqlite3_exec runs both statements in turn; FULL synchronous syncs at each commit.
    if (sqlite3_exec(db, "PRAGMA synchronous=FULL; SELECT count(*) FROM sqlite_master;", nullptr, nullptr,
                     &message) != SQLITE_OK) {
        failureCode = sqlite3_extended_errcode(db);
        error = std::string(message ? message : sqlite3_errmsg(db)) + "：" + path;
        // The message comes from SQLite's allocator, so it is freed with sqlite3_free; null is
        // allowed.
        sqlite3_free(message);
        sqlite3_close_v2(db);
        return nullptr;
    }
    return std::make_unique<SqliteBackend>(db);
}

}  // namespace tavrin::customtags::detail
