// The MySQL/MariaDB back end: statements go to the server as prepared statements, so every value
// travels as a bound parameter and never as SQL text.
#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "customtags/db_backend.h"
#include "text/shared_library.h"

namespace tavrin::customtags::detail {

namespace {

// The client library is opened on the first connection to a server, not at every start: most runs never
// need it. mysql_init sets the library up once per process by itself, safe from any thread.
struct MariaDbCalls {
    // mariaDbCalls fills each member from the library symbol of the same name, and decltype keeps
    // each pointer's signature identical to the header's declaration.
    decltype(&mariadb_get_infov) get_infov;
    decltype(&mysql_affected_rows) affected_rows;
    decltype(&mysql_close) close;
    decltype(&mysql_errno) error_number;  // errno is a macro
    decltype(&mysql_error) error;
    decltype(&mysql_fetch_fields) fetch_fields;
    decltype(&mysql_fetch_lengths) fetch_lengths;
    decltype(&mysql_fetch_row) fetch_row;
    decltype(&mysql_field_count) field_count;
    decltype(&mysql_free_result) free_result;
    decltype(&mysql_get_server_info) get_server_info;
    decltype(&mysql_get_ssl_cipher) get_ssl_cipher;
    decltype(&mysql_init) init;
    decltype(&mysql_insert_id) insert_id;
    decltype(&mysql_num_fields) num_fields;
    decltype(&mysql_options) options;
    decltype(&mysql_real_connect) real_connect;
    decltype(&mysql_real_query) real_query;
    decltype(&mysql_stmt_affected_rows) stmt_affected_rows;
    decltype(&mysql_stmt_bind_param) stmt_bind_param;
    decltype(&mysql_stmt_bind_result) stmt_bind_result;
    decltype(&mysql_stmt_close) stmt_close;
    decltype(&mysql_stmt_errno) stmt_errno;
    decltype(&mysql_stmt_error) stmt_error;
    decltype(&mysql_stmt_execute) stmt_execute;
    decltype(&mysql_stmt_fetch) stmt_fetch;
    decltype(&mysql_stmt_fetch_column) stmt_fetch_column;
    decltype(&mysql_stmt_field_count) stmt_field_count;
    decltype(&mysql_stmt_init) stmt_init;
    decltype(&mysql_stmt_insert_id) stmt_insert_id;
    decltype(&mysql_stmt_num_rows) stmt_num_rows;
    decltype(&mysql_stmt_param_count) stmt_param_count;
    decltype(&mysql_stmt_prepare) stmt_prepare;
    decltype(&mysql_stmt_result_metadata) stmt_result_metadata;
    decltype(&mysql_stmt_store_result) stmt_store_result;
    decltype(&mysql_store_result) store_result;
};

// The && chain stops at the first symbol that cannot be bound, so the lambda reports failure
// rather than leaving a partly filled table behind.
text::Result<const MariaDbCalls*> mariaDbCalls() {
    return text::loadCalls<MariaDbCalls>({"libmariadb.so.3"}, [](text::SharedLibrary& lib, MariaDbCalls& c) {
        return lib.bind(c.get_infov, "mariadb_get_infov") &&
               lib.bind(c.affected_rows, "mysql_affected_rows") && lib.bind(c.close, "mysql_close") &&
               lib.bind(c.error_number, "mysql_errno") && lib.bind(c.error, "mysql_error") &&
               lib.bind(c.fetch_fields, "mysql_fetch_fields") &&
               lib.bind(c.fetch_lengths, "mysql_fetch_lengths") && lib.bind(c.fetch_row, "mysql_fetch_row") &&
               lib.bind(c.field_count, "mysql_field_count") && lib.bind(c.free_result, "mysql_free_result") &&
               lib.bind(c.get_server_info, "mysql_get_server_info") &&
               lib.bind(c.get_ssl_cipher, "mysql_get_ssl_cipher") && lib.bind(c.init, "mysql_init") &&
               lib.bind(c.insert_id, "mysql_insert_id") && lib.bind(c.num_fields, "mysql_num_fields") &&
               lib.bind(c.options, "mysql_options") && lib.bind(c.real_connect, "mysql_real_connect") &&
               lib.bind(c.real_query, "mysql_real_query") &&
               lib.bind(c.stmt_affected_rows, "mysql_stmt_affected_rows") &&
               lib.bind(c.stmt_bind_param, "mysql_stmt_bind_param") &&
               lib.bind(c.stmt_bind_result, "mysql_stmt_bind_result") &&
               lib.bind(c.stmt_close, "mysql_stmt_close") && lib.bind(c.stmt_errno, "mysql_stmt_errno") &&
               lib.bind(c.stmt_error, "mysql_stmt_error") && lib.bind(c.stmt_execute, "mysql_stmt_execute") &&
               lib.bind(c.stmt_fetch, "mysql_stmt_fetch") &&
               lib.bind(c.stmt_fetch_column, "mysql_stmt_fetch_column") &&
               lib.bind(c.stmt_field_count, "mysql_stmt_field_count") &&
               lib.bind(c.stmt_init, "mysql_stmt_init") &&
               lib.bind(c.stmt_insert_id, "mysql_stmt_insert_id") &&
               lib.bind(c.stmt_num_rows, "mysql_stmt_num_rows") &&
               lib.bind(c.stmt_param_count, "mysql_stmt_param_count") &&
               lib.bind(c.stmt_prepare, "mysql_stmt_prepare") &&
               lib.bind(c.stmt_result_metadata, "mysql_stmt_result_metadata") &&
               lib.bind(c.stmt_store_result, "mysql_stmt_store_result") &&
               lib.bind(c.store_result, "mysql_store_result");
    });
}

// failWith puts this prefix first, then the time-out sentence when one applies, then the library's
// own text.
constexpr const char* kLost = "与数据库服务器的连接已断开，下一次操作时会重新连接。原因：";

// The client library tells a time-out only in its English text: by the system's code (ETIMEDOUT) or in
// words.
bool timedOut(const std::string& text) {
    // find is case-sensitive, which is why both "timeout" and "Timeout" are searched for.
    return text.find("system error: 110") != std::string::npos || text.find("timeout") != std::string::npos ||
           text.find("timed out") != std::string::npos || text.find("Timeout") != std::string::npos;
}

// What a refused connection means, in the user's words, for the failures a user can put right; the
// server's own text follows it.
std::string connectFailureReason(unsigned code) {
    // Any other code yields an empty string, so the message goes straight from its prefix to the
    // library's text.
    switch (code) {
        case ER_ACCESS_DENIED_ERROR:
            return "用户名或密码不对；";
        case ER_DBACCESS_DENIED_ERROR:
            return "这个用户不能使用该数据库；";
        case ER_BAD_DB_ERROR:
            return "数据库不存在；";
        case CR_CONNECTION_ERROR:
        case CR_CONN_HOST_ERROR:
            return "服务器拒绝连接（那里没有数据库服务器在运行，或地址、端口不对）；";
        case CR_UNKNOWN_HOST:
            return "找不到这个服务器；";
        case CR_SSL_CONNECTION_ERROR:
            return "加密连接（TLS）没有建立：服务器不提供加密，或它的证书不对；";
        default:
            return {};
    }
}

// Used both for a refused connection and for a lost one, always with the limit already raised to
// at least one second.
std::string timeoutText(int seconds) {
    return "数据库服务器在 " + std::to_string(seconds) + " 秒内没有回答（超时）；";
}

// A code in this set marks the session as lost (m_lost), so the next run reconnects before it
// sends anything.
bool connectionLost(unsigned code) {
    return code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST || code == CR_SERVER_LOST_EXTENDED ||
           code == ER_CONNECTION_KILLED;
}

// Type code and defined size of a result column.
void describeField(const MYSQL_FIELD& f, Column& c) {
    // f.length is in bytes, so text lengths are divided by the four bytes a utf8mb4 character may
    // take, and binary lengths by one.
    const bool binary = f.charsetnr == 63;
    const int charWidth = binary ? 1 : 4;  // utf8mb4
    switch (f.type) {
        case MYSQL_TYPE_TINY:
            // Only a TINYINT with display length 1 gets the boolean code; any other TINYINT falls
            // through and is treated as an integer.
            if (f.length == 1) {
                c.type = 11, c.definedSize = 2;  // BOOLEAN is TINYINT(1)
                return;
            }
            [[fallthrough]];
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_LONG:
        case MYSQL_TYPE_INT24:
        case MYSQL_TYPE_YEAR:
            c.type = 3, c.definedSize = 4;
            return;
        case MYSQL_TYPE_LONGLONG:
            c.type = 20, c.definedSize = 8;
            return;
        case MYSQL_TYPE_BIT:
            // BIT(1) maps like a boolean, and every wider BIT maps to the 8-byte integer code.
            c.type = f.length == 1 ? 11 : 20, c.definedSize = f.length == 1 ? 2 : 8;
            return;
        case MYSQL_TYPE_FLOAT:
        case MYSQL_TYPE_DOUBLE:
            c.type = 5, c.definedSize = 8;
            return;
        case MYSQL_TYPE_DECIMAL:
        case MYSQL_TYPE_NEWDECIMAL:
            c.type = 131, c.definedSize = 19;
            return;
        case MYSQL_TYPE_DATE:
        case MYSQL_TYPE_TIME:
        case MYSQL_TYPE_DATETIME:
        case MYSQL_TYPE_TIMESTAMP:
        case MYSQL_TYPE_NEWDATE:
            c.type = 7, c.definedSize = 8;
            return;
        case MYSQL_TYPE_TINY_BLOB:
        case MYSQL_TYPE_MEDIUM_BLOB:
        case MYSQL_TYPE_LONG_BLOB:
        case MYSQL_TYPE_BLOB:
            if (binary)
                c.type = 205, c.definedSize = 2147483647;
            else
                c.type = 203, c.definedSize = 536870910;
            return;
        case MYSQL_TYPE_VARCHAR:
        case MYSQL_TYPE_VAR_STRING:
        case MYSQL_TYPE_STRING:
            // Example: a utf8mb4 VARCHAR(50) reports length 200, giving defined size 200 / 4 = 50.
            // A binary VARBINARY(50) reports 50 and keeps it.
            c.type = binary ? 128 : 202, c.definedSize = static_cast<int>(f.length / charWidth);
            return;
        case MYSQL_TYPE_NULL:
            c.type = 12, c.definedSize = 16;
            return;
        default:
            // Any type not listed above is sized the same way as a string and gets the long text
            // or long binary code.
            c.type = binary ? 205 : 203, c.definedSize = static_cast<int>(f.length / charWidth);
    }
}

// The server's bytes are not NUL-terminated, so they are copied with their length before strtoll
// or strtod reads them. A value that does not parse gives 0.
Variant valueOf(const char* data, unsigned long length, int type) {
    std::string text(data, length);
    switch (type) {
        case 11:
            // Any nonzero integer text is true: "1" and "-1" give true, "0" gives false.
            return Variant(std::strtoll(text.c_str(), nullptr, 10) != 0);
        case 3:
        case 20:
            return Variant(static_cast<long long>(std::strtoll(text.c_str(), nullptr, 10)));
        case 5:
        case 131:
            // Decimals become doubles, so they keep only a double's precision.
            return Variant(std::strtod(text.c_str(), nullptr));
        case 7: {
            DbDate d;
            if (DbDate::parse(text, d)) return Variant(d);
            return Variant(std::move(text));  // a zero date or a time of day
        }
        case 128:
        case 205:
            // Binary columns keep their bytes unchanged, including any zero bytes.
            return Variant(Bytes(text.begin(), text.end()));
        default:
            return Variant(std::move(text));
    }
}

// The statement without the ';' and blanks a client may end it with.
std::string withoutEnd(const std::string& sql) {
    // Example: "SELECT 1 ;\n" becomes "SELECT 1". A statement made only of blanks and semicolons
    // becomes empty, and run rejects it.
    size_t end = sql.size();
    while (end > 0 && std::strchr(" \t\r\n;", sql[end - 1])) --end;
    return sql.substr(0, end);
}

// Frees the result metadata and then closes the statement when the scope ends, so every early
// return in run releases both. The call table must outlive it.
struct Stmt {
    const MariaDbCalls& db;
    MYSQL_STMT* stmt = nullptr;
    MYSQL_RES* meta = nullptr;
    ~Stmt() {
        if (meta) db.free_result(meta);
        if (stmt) db.stmt_close(stmt);
    }
};

// Storage behind the MYSQL_BIND of one parameter.
struct ParamBuffer {
    std::string text;
    long long number = 0;
    double real = 0;
    signed char flag = 0;
    unsigned long length = 0;
};

// Owns at most one client handle. connect builds it, run reconnects when it is missing or marked
// lost, and disconnect releases it. All queries go through run or runText.
class MariaDbBackend : public StatementBackend {
public:
    MariaDbBackend(const MariaDbCalls& db, ServerAddress address) : m_db(db), m_address(std::move(address)) {}
    ~MariaDbBackend() override { disconnect(); }

    bool connect(std::string& error) {
        // Any earlier handle is closed first, so the same method also serves as the reconnect that
        // run performs.
        disconnect();
        m_mysql = m_db.init(nullptr);
        if (!m_mysql) {
            error = "内存不足";
            return false;
        }
        // Limits below one second are raised to one: a configured 0 becomes 1.
        const unsigned connectTimeout = static_cast<unsigned>(std::max(m_address.connectTimeoutSeconds, 1));
        const unsigned ioTimeout = static_cast<unsigned>(std::max(m_address.ioTimeoutSeconds, 1));
        m_db.options(m_mysql, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
        m_db.options(m_mysql, MYSQL_OPT_READ_TIMEOUT, &ioTimeout);
        m_db.options(m_mysql, MYSQL_OPT_WRITE_TIMEOUT, &ioTimeout);
        m_db.options(m_mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        const my_bool no = 0, yes = 1;
        m_db.options(m_mysql, MYSQL_OPT_RECONNECT, &no);     // reconnecting is ours, told to the user
        m_db.options(m_mysql, MYSQL_OPT_LOCAL_INFILE, &no);  // the server may not read our files
        // A socket is used only when one is configured and the host is empty or "localhost";
        // otherwise the TCP host and port are used.
        const bool viaSocket = usesSocket();
        if (!viaSocket) {
            // TLS whenever the server offers it; when required, also the server's certificate is checked.
            m_db.options(m_mysql, MYSQL_OPT_SSL_ENFORCE, &yes);
            m_db.options(m_mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, m_address.requireTls ? &yes : &no);
            if (!m_address.tlsCa.empty()) m_db.options(m_mysql, MYSQL_OPT_SSL_CA, m_address.tlsCa.c_str());
        }
        // FOUND_ROWS: an update counts the rows it matched, as the SQLite engine does.
        const bool ok = viaSocket
                            ? m_db.real_connect(m_mysql, "localhost", m_address.user.c_str(),
                                                m_address.password.c_str(), nullOrText(m_address.database), 0,
                                                m_address.socket.c_str(), CLIENT_FOUND_ROWS) != nullptr
                            : m_db.real_connect(m_mysql, m_address.host.c_str(), m_address.user.c_str(),
                                                m_address.password.c_str(), nullOrText(m_address.database),
                                                m_address.port, nullptr, CLIENT_FOUND_ROWS) != nullptr;
        // Example: for a wrong password the error reads prefix, then the access-denied reason,
        // then the library's text. A time-out replaces the reason with the seconds waited.
        if (!ok) {
            const std::string why = m_db.error(m_mysql);
            error = "无法连接数据库服务器：" +
                    (timedOut(why) ? timeoutText(std::max(m_address.connectTimeoutSeconds, 1))
                                   : connectFailureReason(m_db.error_number(m_mysql))) +
                    why;
            // Closing here leaves m_mysql null, so the next run tries a fresh connect.
            disconnect();
            return false;
        }
        // A Unix socket never leaves this machine, so only a network connection must be encrypted.
        if (m_address.requireTls && !viaSocket && !m_db.get_ssl_cipher(m_mysql)) {
            error = "数据库服务器没有使用加密连接（TLS），设置要求加密，连接已放弃";
            disconnect();
            return false;
        }
        if (m_address.readOnly) {
            StatementResult ignored;
            // Sent as plain text because it carries no values. If it fails, the connection is
            // dropped rather than left writable.
            if (!runText("SET SESSION TRANSACTION READ ONLY", ignored, error)) {
                disconnect();
                return false;
            }
        }
        // The lost flag is cleared only after every step above succeeded.
        m_lost = false;
        return true;
    }

    bool run(const std::string& sqlText, const std::vector<Variant>& params, StatementResult& out,
             std::string& error) override {
        // The result is reset first, so a failure never hands back rows from an earlier call.
        out = {};
        if (m_lost || !m_mysql) {
            std::string why;
            // The connect error goes to the caller as it is, without the lost-connection prefix.
            if (!connect(why)) {
                error = why;
                return false;
            }
        }
        const std::string sql = withoutEnd(sqlText);
        if (sql.empty()) {
            error = "语句为空";
            return false;
        }
        Stmt s{m_db};
        // failWith measures elapsed time from this stamp to tell a read time-out from another lost
        // connection.
        m_sent = std::chrono::steady_clock::now();
        s.stmt = m_db.stmt_init(m_mysql);
        if (!s.stmt) return failConnection(error);
        if (m_db.stmt_prepare(s.stmt, sql.data(), sql.size()) != 0) {
            const unsigned code = m_db.stmt_errno(s.stmt);
            // A statement the server cannot prepare is rerun as text, but only when it has no
            // values to bind; with values it fails as usual.
            if (code == ER_UNSUPPORTED_PS && params.empty()) return runText(sql, out, error);
            return failStatement(s.stmt, error);
        }
        if (m_db.stmt_param_count(s.stmt) != params.size()) {
            error = "语句的参数个数不对";
            return false;
        }
        // Both vectors are sized once, before any bind points into buffers. Growing them
        // afterwards would move the storage the binds refer to.
        std::vector<ParamBuffer> buffers(params.size());
        std::vector<MYSQL_BIND> binds(params.size());
        for (size_t i = 0; i < params.size(); ++i) bindParam(params[i], buffers[i], binds[i]);
        if (!binds.empty() && m_db.stmt_bind_param(s.stmt, binds.data())) return failStatement(s.stmt, error);
        if (m_db.stmt_execute(s.stmt) != 0) return failStatement(s.stmt, error);
        // No metadata together with a zero field count means the statement produced no result set,
        // only counts.
        s.meta = m_db.stmt_result_metadata(s.stmt);
        if (!s.meta) {
            if (m_db.stmt_field_count(s.stmt) != 0) return failStatement(s.stmt, error);
            out.affected = static_cast<std::int64_t>(m_db.stmt_affected_rows(s.stmt));
            out.insertId = static_cast<std::int64_t>(m_db.stmt_insert_id(s.stmt));
            return true;
        }
        // The whole result is stored on the client, so the row count for reserve is known and
        // single columns can be fetched again later.
        if (m_db.stmt_store_result(s.stmt) != 0) return failStatement(s.stmt, error);
        const unsigned n = m_db.num_fields(s.meta);
        describeColumns(m_db.fetch_fields(s.meta), n, out);

        // Values come as text in a small buffer each; a longer one is fetched again at its length.
        constexpr unsigned long kInline = 64;
        // Every column is bound as MYSQL_TYPE_STRING in a 64-byte buffer, so each value arrives as
        // text that valueOf parses by the column's type code.
        std::vector<std::vector<char>> data(n, std::vector<char>(kInline));
        std::vector<unsigned long> lengths(n);
        std::vector<my_bool> nulls(n), truncated(n);
        std::vector<MYSQL_BIND> result(n);
        for (unsigned i = 0; i < n; ++i) {
            std::memset(&result[i], 0, sizeof(MYSQL_BIND));
            result[i].buffer_type = MYSQL_TYPE_STRING;
            result[i].buffer = data[i].data();
            result[i].buffer_length = kInline;
            result[i].length = &lengths[i];
            result[i].is_null = &nulls[i];
            result[i].error = &truncated[i];
        }
        if (m_db.stmt_bind_result(s.stmt, result.data())) return failStatement(s.stmt, error);
        out.rows.reserve(m_db.stmt_num_rows(s.stmt));
        std::vector<char> big;
        for (;;) {
            // Besides 0 and MYSQL_NO_DATA, a fetch may return MYSQL_DATA_TRUNCATED when a value
            // did not fit. That case goes on, because lengths then holds the full length.
            const int rc = m_db.stmt_fetch(s.stmt);
            if (rc == MYSQL_NO_DATA) break;
            if (rc == 1) return failStatement(s.stmt, error);
            std::vector<Variant> row(n);
            for (unsigned i = 0; i < n; ++i) {
                // A NULL leaves the default-constructed Variant, which is empty.
                if (nulls[i]) continue;
                // Example: a 100-byte text has length 100, which exceeds 64, so it is fetched
                // again from offset 0 into big, sized 100. big is reused across columns and rows.
                if (lengths[i] <= kInline) {
                    row[i] = valueOf(data[i].data(), lengths[i], out.columns[i].type);
                    continue;
                }
                big.resize(lengths[i]);
                MYSQL_BIND one;
                std::memset(&one, 0, sizeof one);
                unsigned long got = 0;
                one.buffer_type = MYSQL_TYPE_STRING;
                one.buffer = big.data();
                one.buffer_length = lengths[i];
                one.length = &got;
                if (m_db.stmt_fetch_column(s.stmt, &one, i, 0) != 0) return failStatement(s.stmt, error);
                row[i] = valueOf(big.data(), lengths[i], out.columns[i].type);
            }
            out.rows.push_back(std::move(row));
        }
        return true;
    }

    // Reads the columns of a table in the connection's current database, in declaration order. The
    // table name is bound as a parameter.
    bool describeTable(const std::string& table, std::vector<TableColumn>& out, std::string& error) override {
        out.clear();
        StatementResult r;
        if (!run("SELECT COLUMN_NAME, DATA_TYPE, IS_NULLABLE, COLUMN_KEY FROM information_schema.COLUMNS "
                 "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? ORDER BY ORDINAL_POSITION",
                 {Variant(table)}, r, error))
            return false;
        for (const auto& row : r.rows) {
            TableColumn c;
            c.name = row[0].toText();
            const std::string type = row[1].toText();
            c.notNull = row[2].toText() == "NO";
            c.key = row[3].toText() == "PRI";
            // integerKey is true for a primary-key column whose data type contains "int", such as
            // "int" or "bigint".
            c.integerKey = c.key && type.find("int") != std::string::npos;
            out.push_back(std::move(c));
        }
        return true;
    }

    // Backticks inside the name are doubled: a`b becomes `a``b`.
    std::string quoteName(const std::string& name) const override {
        std::string r = "`";
        for (char c : name) {
            if (c == '`') r += '`';
            r += c;
        }
        return r + "`";
    }
    // An empty column list with an empty value list lets every column take its default.
    std::string insertDefaults(const std::string& quotedTable) const override {
        return "INSERT INTO " + quotedTable + " () VALUES ()";
    }
    // Reports true when there is no connection or the status cannot be read, and false while the
    // server reports an open transaction.
    bool autocommit() override {
        unsigned status = 0;
        if (!m_mysql || m_db.get_infov(m_mysql, MARIADB_CONNECTION_SERVER_STATUS, &status) != 0) return true;
        return (status & SERVER_STATUS_IN_TRANS) == 0;
    }
    std::string version() override {
        return m_mysql ? std::string("MariaDB/MySQL ") + m_db.get_server_info(m_mysql) : std::string();
    }

private:
    // An empty database name is passed as a null pointer, so the connection selects no default
    // database.
    static const char* nullOrText(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }
    bool usesSocket() const {
        return !m_address.socket.empty() && (m_address.host.empty() || m_address.host == "localhost");
    }

    // Safe to call repeatedly: the handle is nulled after it is closed.
    void disconnect() {
        if (m_mysql) m_db.close(m_mysql);
        m_mysql = nullptr;
    }

    // Lost-connection codes mark the session for reconnection and get the explanatory prefix. Any
    // other error passes the library text through and keeps the connection.
    bool failWith(unsigned code, const char* text, std::string& error) {
        if (connectionLost(code)) {
            m_lost = true;
            // A read that timed out reads "lost connection" as well; only the time it took tells them apart.
            const int limit = std::max(m_address.ioTimeoutSeconds, 1);
            // The 200 ms margin allows for timer slack. With a 30-second limit, any wait of 29.8 s
            // or more counts as a time-out.
            const bool waitedOut = std::chrono::steady_clock::now() - m_sent >=
                                   std::chrono::seconds(limit) - std::chrono::milliseconds(200);
            error = std::string(kLost) + (timedOut(text) || waitedOut ? timeoutText(limit) : std::string()) +
                    text;
        } else {
            error = text;
        }
        return false;
    }
    bool failStatement(MYSQL_STMT* stmt, std::string& error) {
        return failWith(m_db.stmt_errno(stmt), m_db.stmt_error(stmt), error);
    }
    bool failConnection(std::string& error) {
        return failWith(m_db.error_number(m_mysql), m_db.error(m_mysql), error);
    }

    // tables[i] is filled only for a column taken from a real table in the connection's current
    // database. Computed columns and other databases leave it empty.
    void describeColumns(const MYSQL_FIELD* fields, unsigned n, StatementResult& out) {
        out.hasRows = true;
        out.columns.resize(n);
        out.tables.resize(n);
        const char* current = m_mysql->db;
        for (unsigned i = 0; i < n; ++i) {
            const MYSQL_FIELD& f = fields[i];
            Column& c = out.columns[i];
            c.name.assign(f.name, f.name_length);
            c.origin.assign(f.org_name ? f.org_name : "", f.org_name ? f.org_name_length : 0);
            describeField(f, c);
            if (f.org_table && f.org_table_length > 0 && f.db && current && std::strcmp(f.db, current) == 0)
                out.tables[i].assign(f.org_table, f.org_table_length);
        }
    }

    // Statements the server cannot prepare, run as text; they carry no values.
    bool runText(const std::string& sql, StatementResult& out, std::string& error) {
        // Errors here come from the connection handle, not from a statement, so failConnection
        // reads them.
        m_sent = std::chrono::steady_clock::now();
        if (m_db.real_query(m_mysql, sql.data(), sql.size()) != 0) return failConnection(error);
        MYSQL_RES* res = m_db.store_result(m_mysql);
        if (!res) {
            // A null result with a nonzero field count means the result could not be read. A zero
            // field count means there were no rows, only counts.
            if (m_db.field_count(m_mysql) != 0) return failConnection(error);
            out.affected = static_cast<std::int64_t>(m_db.affected_rows(m_mysql));
            out.insertId = static_cast<std::int64_t>(m_db.insert_id(m_mysql));
            return true;
        }
        const unsigned n = m_db.num_fields(res);
        describeColumns(m_db.fetch_fields(res), n, out);
        while (MYSQL_ROW row = m_db.fetch_row(res)) {
            const unsigned long* lengths = m_db.fetch_lengths(res);
            std::vector<Variant> values(n);
            for (unsigned i = 0; i < n; ++i)
                if (row[i]) values[i] = valueOf(row[i], lengths[i], out.columns[i].type);
            out.rows.push_back(std::move(values));
        }
        m_db.free_result(res);
        return true;
    }

    // The bind points into b, so b must stay in place until the statement has executed. Zeroing
    // the bind first leaves every unset field, such as is_null, at zero.
    static void bindParam(const Variant& v, ParamBuffer& b, MYSQL_BIND& bind) {
        std::memset(&bind, 0, sizeof bind);
        switch (v.type()) {
            case Variant::Type::Empty:
                // A NULL parameter needs only its type; no buffer is attached.
                bind.buffer_type = MYSQL_TYPE_NULL;
                return;
            case Variant::Type::Integer:
                b.number = v.toInt();
                bind.buffer_type = MYSQL_TYPE_LONGLONG;
                bind.buffer = &b.number;
                return;
            case Variant::Type::Real:
                b.real = v.toNumber();
                bind.buffer_type = MYSQL_TYPE_DOUBLE;
                bind.buffer = &b.real;
                return;
            case Variant::Type::Bool:
                b.flag = v.toBool() ? 1 : 0;
                bind.buffer_type = MYSQL_TYPE_TINY;
                bind.buffer = &b.flag;
                return;
            // Blob and text cases break out of the switch to share the length and buffer setup
            // below. Dates are sent as their text form.
            case Variant::Type::Blob: {
                const Bytes bytes = v.toBytes();
                b.text.assign(bytes.begin(), bytes.end());
                bind.buffer_type = MYSQL_TYPE_BLOB;
                break;
            }
            case Variant::Type::Text:
            case Variant::Type::Date:
                b.text = v.toText();
                bind.buffer_type = MYSQL_TYPE_STRING;
                break;
        }
        b.length = b.text.size();
        bind.buffer = b.text.data();
        bind.buffer_length = b.length;
        bind.length = &b.length;
    }

    // m_address is kept because every reconnect reuses its host, credentials, timeouts and TLS
    // settings.
    const MariaDbCalls& m_db;
    ServerAddress m_address;
    MYSQL* m_mysql = nullptr;
    bool m_lost = false;
    std::chrono::steady_clock::time_point m_sent;  // when the statement now running went to the server
};

}  // namespace

// On failure it returns null with error filled. If the client library cannot be loaded, its
// message gets the same prefix as a refused connection.
std::unique_ptr<StatementBackend> openMariaDbBackend(const ServerAddress& address, std::string& error) {
    const auto db = mariaDbCalls();
    if (!db) {
        error = "无法连接数据库服务器：" + db.message();
        return nullptr;
    }
    auto backend = std::make_unique<MariaDbBackend>(**db, address);
    if (!backend->connect(error)) return nullptr;
    return backend;
}

}  // namespace tavrin::customtags::detail
