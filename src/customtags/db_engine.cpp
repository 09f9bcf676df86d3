/*
 * Implements the connection and recordset objects on top of a StatementBackend, together with
 * connection-string parsing and XML export. ConnectionObject parses its connection string on open,
 * picks an SQLite file or a MySQL/MariaDB server from the provider and driver keys, and maps its
 * nesting counter onto BEGIN, SAVEPOINT, RELEASE, COMMIT and ROLLBACK. RecordsetObject holds all
 * rows of a result in memory: m_rows keeps the read order, m_gone marks deleted rows, m_view lists
 * the indices of the visible rows in filter and sort order, and m_pos is a position in m_view.
 * Edits collect in m_edit and m_dirty, and commitPending writes them back before any move, sort or
 * filter; writing back needs one source table with a single integer key. Each public call clears
 * the previous error first and reports failure through its return value and the error text.
 */
#include "customtags/db_engine.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "text/atomic_file.h"

namespace tavrin::customtags::detail {

namespace {

// Error texts shared by every call on a closed object, and by every call that needs a current
// record.
constexpr const char* kClosedObject = "对象已关闭，不允许此操作";
constexpr const char* kNoCurrentRecord = "BOF 或 EOF 为真，或者当前记录已被删除，此操作需要一个当前记录";

std::string lowerAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

std::string trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return std::string(s);
}

}  // namespace

// Returns true when writeFileAtomically, in CreateNew mode, gives back an empty error text;
// otherwise `error` holds that text.
bool writeNewFile(const std::filesystem::path& target, const std::string& bytes, std::string& error) {
    error = text::writeFileAtomically(target, bytes, text::AtomicMode::CreateNew);
    return error.empty();
}

namespace {

// Escapes text for a double-quoted attribute. CR, LF and tab become character references so that
// XML attribute-value normalisation does not turn them into spaces. The single quote is left as it
// is because the attributes are always double-quoted.
std::string xmlEscaped(const std::string& s) {
    std::string r;
    for (char c : s) {
        switch (c) {
            case '&':
                r += "&amp;";
                break;
            case '<':
                r += "&lt;";
                break;
            case '>':
                r += "&gt;";
                break;
            case '"':
                r += "&quot;";
                break;
            case '\r':
                r += "&#13;";
                break;
            case '\n':
                r += "&#10;";
                break;
            case '\t':
                r += "&#9;";
                break;
            default:
                r += c;
        }
    }
    return r;
}

}  // namespace

// ---- connection strings ----

const std::string* ConnectionString::find(std::string_view key) const {
    const std::string k = lowerAscii(key);
    for (const auto& [name, value] : parts)
        if (name == k) return &value;
    return nullptr;
}

std::optional<ConnectionString> ConnectionString::parse(std::string_view s, std::string& error) {
    ConnectionString cs;
    size_t i = 0;
    while (i < s.size()) {
        const size_t eq = s.find('=', i);
        const size_t semi = s.find(';', i);
        if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
            // Only blanks may stand between separators.
            const std::string rest = trimmed(s.substr(i, semi == std::string_view::npos ? s.npos : semi - i));
            if (!rest.empty()) {
                error = "连接字符串的格式不对：" + rest;
                return std::nullopt;
            }
            if (semi == std::string_view::npos) break;
            i = semi + 1;
            continue;
        }
        const std::string key = lowerAscii(trimmed(s.substr(i, eq - i)));
        size_t j = eq + 1;
        while (j < s.size() && (s[j] == ' ' || s[j] == '\t')) ++j;
        std::string value;
        if (j < s.size() && (s[j] == '"' || s[j] == '\'')) {
            const char q = s[j++];
            bool closed = false;
            while (j < s.size()) {
                if (s[j] == q) {
                    if (j + 1 < s.size() && s[j + 1] == q) {
                        value += q;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                value += s[j++];
            }
            if (!closed) {
                error = "连接字符串中的引号没有闭合";
                return std::nullopt;
            }
            while (j < s.size() && (s[j] == ' ' || s[j] == '\t')) ++j;
            if (j < s.size() && s[j] != ';') {
                error = "连接字符串的格式不对：引号后还有内容";
                return std::nullopt;
            }
        } else {
            // Braces hold a value with ';' in it ("Driver={...}").
            size_t end = j;
            int depth = 0;
            while (end < s.size() && (depth > 0 || s[end] != ';')) {
                if (s[end] == '{') ++depth;
                if (s[end] == '}' && depth > 0) --depth;
                ++end;
            }
            value = trimmed(s.substr(j, end - j));
            j = end;
        }
        cs.parts.emplace_back(key, std::move(value));
        i = j < s.size() ? j + 1 : j;
    }
    return cs;
}

std::string connectionValue(const std::string& value) {
    const bool plain = value.find_first_of(";\"'") == std::string::npos && value == trimmed(value);
    if (plain) return value;
    std::string r = "\"";
    for (char c : value) {
        if (c == '"') r += '"';
        r += c;
    }
    return r + "\"";
}

// ---- connection ----

ConnectionObject::~ConnectionObject() = default;

// Stores the error text and returns false, so that callers can write `return fail(...)`.
bool ConnectionObject::fail(std::string text) {
    m_error = std::move(text);
    return false;
}

bool ConnectionObject::requireOpen() {
    // The connection counts as open exactly when a backend exists.
    return m_db || fail(kClosedObject);
}

void ConnectionObject::setConnectionString(std::string text) {
    clearError();
    if (m_db) {
        fail("连接打开时不能改变连接字符串");
        return;
    }
    m_connectionString = std::move(text);
}

bool ConnectionObject::open() {
    clearError();
    m_openFailureCode = 0;
    if (m_db) return fail("连接已经打开");
    // Reset before parsing; only openServer sets it, so a failure before that point leaves it
    // false.
    m_onServer = false;
    auto cs = ConnectionString::parse(m_connectionString, m_error);
    if (!cs) return false;

    const std::string* providerText = cs->find("provider");
    const std::string provider = providerText ? lowerAscii(*providerText) : std::string();
    std::string path, password;
    // For this provider, a non-empty Extended Properties is refused. The file path comes from Data
    // Source and the password key is read so that it can be rejected below.
    if (provider == "microsoft.jet.oledb.4.0") {
        if (const std::string* ext = cs->find("extended properties"); ext && !ext->empty())
            return fail("没有可用的数据提供程序：" + *providerText + "（" + *ext + "）");
        if (const std::string* p = cs->find("data source")) path = *p;
        if (const std::string* p = cs->find("jet oledb:database password")) password = *p;
    } else if (provider.empty() || provider == "msdasql" || provider == "msdasql.1") {
        std::string driver;
        if (const std::string* d = cs->find("driver")) driver = *d;
        // A Driver inside Extended Properties overrides the outer one, and errors from parsing
        // that inner string are dropped. The database path and pwd are still taken from the outer
        // string.
        if (const std::string* ext = cs->find("extended properties")) {
            if (auto inner = ConnectionString::parse(*ext, m_error))
                if (const std::string* d = inner->find("driver")) driver = *d;
            m_error.clear();
        }
        const std::string lowerDriver = lowerAscii(driver);
        // The driver is chosen by substring, without case: any name containing mysql or mariadb
        // goes to a server, and one containing sqlite goes to a file.
        if (lowerDriver.find("mysql") != std::string::npos ||
            lowerDriver.find("mariadb") != std::string::npos)
            return openServer(*cs);
        if (lowerDriver.find("sqlite") == std::string::npos)
            return fail("没有可用的 ODBC 驱动：" + (driver.empty() ? std::string("（未指定）") : driver));
        if (const std::string* p = cs->find("database")) path = *p;
        if (const std::string* p = cs->find("pwd")) password = *p;
    } else {
        return fail("没有可用的数据提供程序：" + *providerText);
    }
    if (path.empty()) return fail("连接字符串中没有数据库文件");
    // The engine has no passwords; opening anyway would give a false sense of protection.
    if (!password.empty()) return fail("此数据库引擎不支持数据库密码");

    // Read-only exactly when the mode is kModeRead. On failure the backend fills m_error and
    // m_openFailureCode.
    m_db = openSqliteBackend(path, m_mode == kModeRead, kBusyTimeoutMs, m_error, m_openFailureCode);
    if (!m_db) return false;
    // Keeps the provider as it was written, or the default name when the string had none.
    m_provider = providerText ? *providerText : "MSDASQL.1";
    m_transLevel = 0;
    return true;
}

bool ConnectionObject::openServer(const ConnectionString& cs) {
    m_onServer = true;
    auto value = [&cs](const char* key) {
        const std::string* v = cs.find(key);
        return v ? *v : std::string();
    };
    ServerAddress a;
    a.host = value("server");
    a.socket = value("socket");
    a.database = value("database");
    a.user = value("uid");
    a.password = value("pwd");
    a.tlsCa = value("sslca");
    const std::string tls = lowerAscii(value("sslmode"));
    if (!tls.empty() && tls != "preferred" && tls != "required" && tls != "verify_ca" &&
        tls != "verify_identity")
        return fail("不支持的 SSLMODE：" + value("sslmode"));
    // TLS is required for every accepted mode except preferred; an empty SSLMODE also leaves it
    // off.
    a.requireTls = !tls.empty() && tls != "preferred";
    const std::string port = value("port");
    if (!port.empty()) {
        char* end = nullptr;
        // The whole value must be digits in range: "3306" is accepted, while "33a" and "70000" are
        // rejected. An empty PORT leaves the ServerAddress default.
        const long n = std::strtol(port.c_str(), &end, 10);
        if (*end != '\0' || n < 0 || n > 65535) return fail("端口号不对：" + port);
        a.port = static_cast<unsigned>(n);
    }
    // A host or a socket is enough; both are passed on when both are given.
    if (a.host.empty() && a.socket.empty()) return fail("连接字符串中没有数据库服务器（SERVER）");
    if (a.database.empty()) return fail("连接字符串中没有数据库名（DATABASE）");
    a.connectTimeoutSeconds = m_timeoutSeconds;
    a.readOnly = m_mode == kModeRead;
    m_db = openMariaDbBackend(a, m_error);
    if (!m_db) return false;
    m_provider = "MSDASQL.1";
    m_transLevel = 0;
    return true;
}

bool ConnectionObject::close() {
    clearError();
    if (!requireOpen()) return false;
    m_db.reset();  // an open transaction is rolled back
    // A fresh connection starts outside any transaction.
    m_transLevel = 0;
    return true;
}

// affected is 0 on every failure path. A statement that returns rows yields a recordset holding
// shared_from_this(), which requires the connection to be owned by a shared_ptr. A statement
// without rows yields a never-opened recordset and the changed-row count.
std::shared_ptr<RecordsetObject> ConnectionObject::execute(const std::string& statement,
                                                           std::int64_t& affected,
                                                           const std::vector<Variant>& params) {
    clearError();
    affected = 0;
    if (!requireOpen()) return nullptr;
    StatementResult r;
    if (!m_db->run(statement, params, r, m_error)) return nullptr;
    auto result = std::make_shared<RecordsetObject>();
    if (r.hasRows) {
        affected = -1;
        if (!result->load(std::move(r), shared_from_this())) {
            fail(result->error());
            return nullptr;
        }
        return result;
    }
    affected = r.affected;
    return result;
}

// Runs a statement that has no parameters and no useful result, used for transaction control.
bool ConnectionObject::runPlain(const std::string& sql) {
    StatementResult ignored;
    return m_db->run(sql, {}, ignored, m_error);
}

int ConnectionObject::cursorLocation() {
    clearError();
    return m_cursorLocation;
}

bool ConnectionObject::setCursorLocation(int location) {
    clearError();
    if (location != kUseServer && location != kUseClient)
        return fail("游标位置只能是 2（服务器端）或 3（客户端）");
    m_cursorLocation = location;
    return true;
}

int ConnectionObject::mode() {
    clearError();
    return m_mode;
}

bool ConnectionObject::setMode(int mode) {
    clearError();
    // Only kModeRead is looked at, and only when open runs; any other integer is stored as given.
    if (m_db) return fail("连接打开时不能改变访问模式");
    m_mode = mode;
    return true;
}

int ConnectionObject::connectionTimeout() {
    clearError();
    return m_timeoutSeconds;
}

bool ConnectionObject::setConnectionTimeout(int seconds) {
    clearError();
    if (seconds < 0) return fail("连接超时不能小于0");
    m_timeoutSeconds = seconds;
    return true;
}

int ConnectionObject::beginTrans() {
    clearError();
    if (!requireOpen()) return 0;
    // Example: three calls run BEGIN, SAVEPOINT level2 and SAVEPOINT level3 and return 1, 2 and 3.
    // The counter only moves after the statement succeeds.
    if (!runPlain(m_transLevel == 0 ? "BEGIN" : "SAVEPOINT level" + std::to_string(m_transLevel + 1)))
        return 0;
    return ++m_transLevel;
}

bool ConnectionObject::commitTrans() {
    clearError();
    if (!requireOpen()) return false;
    if (m_transLevel == 0) return fail("没有活动的事务");
    // At level 3 this runs RELEASE SAVEPOINT level3 and leaves level 2; at level 1 it commits the
    // whole transaction.
    if (!runPlain(m_transLevel == 1 ? "COMMIT" : "RELEASE SAVEPOINT level" + std::to_string(m_transLevel)))
        return false;
    --m_transLevel;
    return true;
}

bool ConnectionObject::rollbackTrans() {
    clearError();
    if (!requireOpen()) return false;
    if (m_transLevel == 0) return fail("没有活动的事务");
    const std::string level = "level" + std::to_string(m_transLevel);
    if (m_transLevel == 1) {
        if (!runPlain("ROLLBACK")) return false;
    } else if (!runPlain("ROLLBACK TO SAVEPOINT " + level) || !runPlain("RELEASE SAVEPOINT " + level)) {
        return false;
    }
    --m_transLevel;
    return true;
}

std::string ConnectionObject::provider() {
    clearError();
    return m_provider;
}

std::string ConnectionObject::version() {
    clearError();
    if (!requireOpen()) return {};
    return m_db->version();
}

// ---- recordset ----

bool RecordsetObject::fail(std::string text) {
    m_error = std::move(text);
    return false;
}

bool RecordsetObject::requireOpen() {
    return m_open || fail(kClosedObject);
}

// False after a delete until the next move, and false at BOF or EOF.
bool RecordsetObject::hasCurrent() const {
    return !m_currentDeleted && m_pos >= 0 && m_pos < size();
}

bool RecordsetObject::open(const std::string& statement, const std::shared_ptr<ConnectionObject>& connection,
                           const std::vector<Variant>& params) {
    clearError();
    if (m_open) return fail("对象打开时，不允许此操作");
    if (!connection || !connection->backend()) return fail("连接无效或者没有打开");
    StatementResult r;
    if (!connection->backend()->run(statement, params, r, m_error)) return false;
    // An open recordset is refused. A statement that succeeds without rows returns true and leaves
    // the recordset closed.
    if (!r.hasRows) return true;  // the statement ran and returned no rows: stays closed
    return load(std::move(r), connection);
}

bool RecordsetObject::load(StatementResult&& result, const std::shared_ptr<ConnectionObject>& connection) {
    StatementBackend* db = connection->backend();
    std::vector<Column> columns = std::move(result.columns);
    const int n = static_cast<int>(columns.size());
    std::string table;
    bool oneTable = true;
    // Every column must report the same non-empty table. A join, or an expression column with no
    // table, makes the rows read-only.
    for (int i = 0; i < n; ++i) {
        const std::string& t = result.tables[i];
        if (t.empty() || (!table.empty() && table != t))
            oneTable = false;
        else
            table = t;
    }
    std::vector<std::vector<Variant>> rows = std::move(result.rows);

    // Rows can be written back when they come from one table with an integer key among them.
    int keyColumn = -1;
    if (oneTable && !table.empty()) {
        std::vector<TableColumn> info;
        std::string ignored;
        // Errors are ignored: `info` stays empty, no key is found, and the rows stay read-only.
        db->describeTable(table, info, ignored);
        std::string key;
        int keys = 0;
        std::vector<std::string> notNull;
        for (const TableColumn& c : info) {
            if (c.notNull) notNull.push_back(c.name);
            if (c.key) {
                ++keys;
                if (c.integerKey) key = c.name;
            }
        }
        // A key column is set only when the table has exactly one key column, that key is an
        // integer key, and the result contains it, matched by origin without case.
        for (int i = 0; keys == 1 && !key.empty() && i < n; ++i)
            if (lowerAscii(columns[i].origin) == lowerAscii(key)) keyColumn = i;
        for (int i = 0; i < n; ++i) {
            Column& c = columns[i];
            if (c.origin.empty()) continue;
            if (keyColumn >= 0) c.attributes |= 0x4;  // updatable
            if (i == keyColumn)
                c.attributes |= 0x8000 | 0x10;  // key, fixed length
            else if (std::find(notNull.begin(), notNull.end(), c.origin) == notNull.end())
                c.attributes |= 0x20 | 0x40;  // may be null, is nullable
            if (c.type == 203 || c.type == 205)
                c.attributes |= 0x80;  // long
            else if (c.type != 202 && c.type != 12)
                c.attributes |= 0x10;
        }
    }

    m_connection = connection;
    m_columns = std::move(columns);
    m_names.clear();
    for (const Column& c : m_columns) m_names.push_back(c.name);
    m_rows = std::move(rows);
    m_gone.assign(m_rows.size(), false);
    m_table = keyColumn >= 0 ? table : std::string();
    m_keyColumn = keyColumn;
    m_editMode = kEditNone;
    m_currentDeleted = false;
    m_open = true;
    // A sort or filter set before opening applies to the rows just read.
    if (!m_filter.empty() || !m_sort.empty()) {
        std::string error;
        if (!m_filter.empty() && !(m_criteria = Criteria::parse(m_filter, m_names, false, error)))
            return close(), fail(error);
        if (!m_sort.empty() && !parseSort(m_sort, m_names, m_sortKeys, error)) return close(), fail(error);
    }
    rebuildView();
    return true;
}

void RecordsetObject::close() {
    clearError();
    if (!m_open) {
        fail(kClosedObject);
        return;
    }
    // The filter and sort texts are kept, so that they apply again to the next rows loaded.
    m_open = false;  // a pending, not yet updated edit is dropped
    m_connection.reset();
    m_columns.clear();
    m_names.clear();
    m_rows.clear();
    m_gone.clear();
    m_view.clear();
    m_pos = -1;
    m_editMode = kEditNone;
    m_edit.clear();
    m_dirty.clear();
    m_criteria.reset();
    m_sortKeys.clear();
}

// Keeps the rows that are neither deleted nor filtered out, in read order. The stable sort then
// leaves ties in that order, and the position moves to the first row.
bool RecordsetObject::rebuildView() {
    m_view.clear();
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (!m_gone[i] && (!m_criteria || m_criteria->matches(m_rows[i]))) m_view.push_back(i);
    if (!m_sortKeys.empty())
        std::stable_sort(m_view.begin(), m_view.end(), [this](size_t a, size_t b) {
            for (const SortKey& k : m_sortKeys) {
                const int c = compareValues(m_rows[a][k.column], m_rows[b][k.column]);
                if (c != 0) return k.descending ? c > 0 : c < 0;
            }
            return false;
        });
    m_pos = m_view.empty() ? -1 : 0;
    m_currentDeleted = false;
    return true;
}

bool RecordsetObject::setSort(const std::string& sort) {
    clearError();
    if (!m_open) {
        m_sort = sort;  // applies when the rows are read
        return true;
    }
    if (!commitPending()) return false;
    std::vector<SortKey> keys;
    // The new sort is parsed before anything changes, so a bad sort keeps the old order; an empty
    // text removes all sort keys.
    if (!sort.empty() && !parseSort(sort, m_names, keys, m_error)) return false;
    m_sort = sort;
    m_sortKeys = std::move(keys);
    return rebuildView();
}

bool RecordsetObject::setFilter(const std::string& filter) {
    clearError();
    // Both "" and "0" mean no filter.
    const bool none = filter.empty() || filter == "0";
    if (!m_open) {
        m_filter = none ? std::string() : filter;
        return true;
    }
    if (!commitPending()) return false;
    std::optional<Criteria> criteria;
    if (!none && !(criteria = Criteria::parse(filter, m_names, false, m_error))) return false;
    m_filter = none ? std::string() : filter;
    m_criteria = std::move(criteria);
    return rebuildView();
}

bool RecordsetObject::addNew() {
    clearError();
    if (!requireOpen() || !commitPending()) return false;
    if (m_keyColumn < 0) return fail("记录集不能更新：它的行不是来自一张带整数主键的表");
    // Every field of a new record starts empty and unchanged, so an update without any values
    // inserts the table's defaults.
    m_edit.assign(m_columns.size(), Variant());
    m_dirty.assign(m_columns.size(), false);
    m_editMode = kEditAdd;
    return true;
}

bool RecordsetObject::reloadRow(std::int64_t key, std::vector<Variant>& row) {
    StatementBackend* db = m_connection->backend();
    // Reads the stored row back by its key; computed columns, which have no origin, come back as
    // NULL.
    std::string sql = "SELECT ";
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (i) sql += ", ";
        sql += m_columns[i].origin.empty() ? std::string("NULL") : db->quoteName(m_columns[i].origin);
    }
    sql +=
        " FROM " + db->quoteName(m_table) + " WHERE " + db->quoteName(m_columns[m_keyColumn].origin) + " = ?";
    StatementResult r;
    if (!db->run(sql, {Variant(static_cast<long long>(key))}, r, m_error)) return false;
    if (r.rows.empty()) return fail("找不到刚写入的记录");
    row = std::move(r.rows.front());
    row.resize(m_columns.size());
    // The stored row read back through the engine keeps the types this result set reads its values as.
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].type == 11 && row[i].type() == Variant::Type::Integer)
            row[i] = Variant(row[i].toInt() != 0);
    return true;
}

bool RecordsetObject::commitPending() {
    if (m_editMode == kEditNone) return true;
    if (!m_connection || !m_connection->backend()) return fail("连接已经关闭，不能写入");
    StatementBackend* db = m_connection->backend();
    std::vector<int> changed;
    for (size_t i = 0; i < m_dirty.size(); ++i)
        if (m_dirty[i]) {
            if (m_columns[i].origin.empty())
                return fail("字段 " + m_columns[i].name + " 是计算出来的，不能写入");
            changed.push_back(static_cast<int>(i));
        }
    // An edit that changed nothing ends without touching the database.
    if (m_editMode == kEditInProgress && changed.empty()) {
        m_editMode = kEditNone;
        return true;
    }
    const std::string table = db->quoteName(m_table);
    std::string sql;
    std::vector<Variant> params;
    // Parameters follow the changed columns in order. For an UPDATE the key value is added last,
    // for the WHERE: changed columns 1 and 3 give "UPDATE t SET a = ?, b = ? WHERE id = ?" with
    // edit[1], edit[3] and the key.
    for (int i : changed) params.push_back(m_edit[i]);
    if (m_editMode == kEditAdd) {
        if (changed.empty()) {
            sql = db->insertDefaults(table);
        } else {
            std::string names, marks;
            for (int i : changed) {
                names += (names.empty() ? "" : ", ") + db->quoteName(m_columns[i].origin);
                marks += marks.empty() ? "?" : ", ?";
            }
            sql = "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
        }
    } else {
        sql = "UPDATE " + table + " SET ";
        for (size_t k = 0; k < changed.size(); ++k)
            sql += (k ? ", " : "") + db->quoteName(m_columns[changed[k]].origin) + " = ?";
        sql += " WHERE " + db->quoteName(m_columns[m_keyColumn].origin) + " = ?";
        if (!hasCurrent()) return fail(kNoCurrentRecord);
        params.push_back(m_rows[m_view[m_pos]][m_keyColumn]);
    }
    StatementResult r;
    if (!db->run(sql, params, r, m_error)) return false;

    if (m_editMode == kEditAdd) {
        std::vector<Variant> row;
        // The new row is read back by the insert id, then appended to the end of the view whatever
        // the sort or filter, and becomes current.
        if (!reloadRow(r.insertId, row)) {
            m_editMode = kEditNone;  // the row is stored; only the read-back failed
            return false;
        }
        m_rows.push_back(std::move(row));
        m_gone.push_back(false);
        m_view.push_back(m_rows.size() - 1);
        m_pos = size() - 1;
        m_currentDeleted = false;
    } else {
        // Returns while still in edit mode, so the edit stays pending.
        if (r.affected == 0) return fail("找不到要更新的记录，它可能已被删除");
        // The cached row takes the edited values as they are, without reading them back from the
        // database.
        m_rows[m_view[m_pos]] = m_edit;
    }
    m_editMode = kEditNone;
    return true;
}

bool RecordsetObject::update() {
    clearError();
    return requireOpen() && commitPending();
}

// viewIndices are positions in m_view, not in m_rows.
bool RecordsetObject::deleteRows(const std::vector<size_t>& viewIndices) {
    if (m_keyColumn < 0) return fail("记录集不能更新：它的行不是来自一张带整数主键的表");
    if (!m_connection || !m_connection->backend()) return fail("连接已经关闭，不能写入");
    StatementBackend* db = m_connection->backend();
    StatementResult r;
    std::string ignored;
    // Several deletes in autocommit mode run inside their own transaction, so all of them apply or
    // none do. Inside the caller's transaction they simply join it.
    const bool ownTransaction = viewIndices.size() > 1 && db->autocommit();
    if (ownTransaction && !db->run("BEGIN", {}, r, m_error)) return false;
    const std::string sql = "DELETE FROM " + db->quoteName(m_table) + " WHERE " +
                            db->quoteName(m_columns[m_keyColumn].origin) + " = ?";
    bool ok = true;
    int missing = 0;
    for (size_t k = 0; ok && k < viewIndices.size(); ++k) {
        ok = db->run(sql, {m_rows[m_view[viewIndices[k]]][m_keyColumn]}, r, m_error);
        if (ok && r.affected == 0) ++missing;
    }
    if (ok && ownTransaction) ok = db->run("COMMIT", {}, r, m_error);
    if (!ok) {
        // The rollback's error goes to a scratch string, so m_error keeps the first failure.
        if (ownTransaction) db->run("ROLLBACK", {}, r, ignored);
        return false;
    }
    // Rows are marked and dropped from the view without rebuildView, so m_pos stays where it is.
    // Rows that were already missing are still dropped, and reported after.
    for (size_t v : viewIndices) m_gone[m_view[v]] = true;
    std::vector<size_t> kept;
    for (size_t i = 0; i < m_view.size(); ++i)
        if (!m_gone[m_view[i]]) kept.push_back(m_view[i]);
    m_view = std::move(kept);
    if (missing > 0) return fail("找不到要删除的记录，它可能已被删除");
    return true;
}

bool RecordsetObject::remove(int option) {
    clearError();
    if (!requireOpen() || !commitPending()) return false;
    // 1 deletes the current record, 2 deletes the filtered rows, and any other value deletes every
    // visible row.
    if (option == 1) {
        if (!hasCurrent()) return fail(kNoCurrentRecord);
        const std::int64_t at = m_pos;
        const bool ok = deleteRows({static_cast<size_t>(at)});
        // The deleted record stays current (without values) until the next move.
        if (ok) m_currentDeleted = true;
        return ok;
    }
    if (option == 2 && !m_criteria) return fail("删除一组记录需要先设置过滤条件");
    std::vector<size_t> all(m_view.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = i;
    // An empty view makes no database call; afterwards the position moves to the first remaining
    // row.
    const bool ok = all.empty() || deleteRows(all);
    m_pos = m_view.empty() ? -1 : 0;
    m_currentDeleted = false;
    return ok;
}

int RecordsetObject::fieldCount() {
    clearError();
    return m_open ? static_cast<int>(m_columns.size()) : 0;
}

int RecordsetObject::fieldIndex(const std::string& name) const {
    return findColumn(m_names, name);
}

const Column* RecordsetObject::column(int index) const {
    return index >= 0 && index < static_cast<int>(m_columns.size()) ? &m_columns[index] : nullptr;
}

std::optional<Variant> RecordsetObject::value(int index) {
    clearError();
    if (!requireOpen()) return std::nullopt;
    if (!column(index)) return fail("找不到字段"), std::nullopt;
    // During an edit or an add, the edit buffer is read, even before a new record exists.
    if (m_editMode != kEditNone) return m_edit[index];
    if (!hasCurrent()) return fail(kNoCurrentRecord), std::nullopt;
    return m_rows[m_view[m_pos]][index];
}

bool RecordsetObject::setValue(int index, const Variant& v) {
    clearError();
    if (!requireOpen()) return false;
    if (!column(index)) return fail("找不到字段");
    if (m_keyColumn < 0) return fail("记录集不能更新：它的行不是来自一张带整数主键的表");
    if (m_columns[index].origin.empty())
        return fail("字段 " + m_columns[index].name + " 是计算出来的，不能写入");
    // The first change copies the current row into the buffer; later changes only alter the
    // buffer.
    if (m_editMode == kEditNone) {
        if (!hasCurrent()) return fail(kNoCurrentRecord);
        m_edit = m_rows[m_view[m_pos]];
        m_dirty.assign(m_columns.size(), false);
        m_editMode = kEditInProgress;
    }
    m_edit[index] = v;
    m_dirty[index] = true;
    return true;
}

bool RecordsetObject::goTo(std::int64_t index) {
    // -1 stands for BOF and size() for EOF; any farther target stops at one of them.
    m_pos = std::clamp<std::int64_t>(index, -1, size());
    m_currentDeleted = false;
    return true;
}

bool RecordsetObject::moveFirst() {
    clearError();
    return requireOpen() && commitPending() && goTo(m_view.empty() ? -1 : 0);
}

bool RecordsetObject::moveLast() {
    clearError();
    return requireOpen() && commitPending() && goTo(size() - 1);
}

bool RecordsetObject::moveNext() {
    clearError();
    if (!requireOpen() || !commitPending()) return false;
    // The delete shortened the view, so staying at m_pos lands on the record that followed.
    if (m_currentDeleted) return goTo(m_pos);  // the next record already took the deleted one's place
    if (eof()) return fail(kNoCurrentRecord);
    return goTo(m_pos + 1);
}

bool RecordsetObject::movePrevious() {
    clearError();
    if (!requireOpen() || !commitPending()) return false;
    if (bof()) return fail(kNoCurrentRecord);
    return goTo(m_pos - 1);
}

bool RecordsetObject::move(std::int64_t count, int start) {
    clearError();
    if (!requireOpen() || !commitPending()) return false;
    // start 0 counts from the current record, 1 from the first and 2 from the last. Example: start
    // 1 with count 3 goes to position 3, clamped to EOF when the view is shorter.
    std::int64_t base = m_pos;
    if (start == 1) base = 0;
    if (start == 2) base = size() - 1;
    if (start == 0 && count != 0 && ((m_pos < 0 && count < 0) || (m_pos >= size() && count > 0)))
        return fail(kNoCurrentRecord);
    // Moving forward from a deleted current record counts one step fewer, since the next record
    // already sits at m_pos.
    if (start == 0 && m_currentDeleted && count > 0) --count;
    return goTo(base + count);
}

bool RecordsetObject::find(const std::string& criteria, int direction) {
    clearError();
    if (!requireOpen() || !commitPending()) return false;
    auto c = Criteria::parse(criteria, m_names, true, m_error);
    if (!c) return false;
    // The search includes the current record; from BOF a forward search starts at 0. With no
    // match, a forward search ends at EOF and a backward search at BOF.
    std::int64_t i = m_pos;
    if (direction >= 0) {
        for (i = std::max<std::int64_t>(i, 0); i < size(); ++i)
            if (c->matches(m_rows[m_view[i]])) break;
        return goTo(i);
    }
    for (i = std::min<std::int64_t>(i, size() - 1); i >= 0; --i)
        if (c->matches(m_rows[m_view[i]])) break;
    return goTo(i);
}

int RecordsetObject::recordCount() {
    clearError();
    return requireOpen() ? static_cast<int>(m_view.size()) : -1;
}

bool RecordsetObject::bof() {
    clearError();
    return requireOpen() && (m_view.empty() || m_pos < 0);
}

bool RecordsetObject::eof() {
    clearError();
    return requireOpen() && (m_view.empty() || m_pos >= size());
}

int RecordsetObject::pageCount() {
    clearError();
    if (!requireOpen()) return -1;
    // Rounds up: 11 rows with 5 per page give 3 pages.
    return static_cast<int>((size() + m_pageSize - 1) / m_pageSize);
}

int RecordsetObject::pageSize() {
    clearError();
    return m_pageSize;
}

bool RecordsetObject::setPageSize(int size) {
    clearError();
    if (size < 1) return fail("每页的记录数必须大于0");
    m_pageSize = size;
    return true;
}

int RecordsetObject::absolutePage() {
    clearError();
    if (!requireOpen()) return kPosUnknown;
    if (m_view.empty()) return kPosUnknown;
    if (m_pos < 0) return kPosBof;
    if (m_pos >= size()) return kPosEof;
    // Pages count from 1: position 7 with 5 per page is page 2.
    return static_cast<int>(m_pos / m_pageSize + 1);
}

bool RecordsetObject::setAbsolutePage(int page) {
    clearError();
    if (!requireOpen() || !commitPending()) return false;
    if (page < 1 || page > pageCount()) return fail("页号超出范围");
    // Page 2 with 5 per page moves to position 5, the first record of that page.
    return goTo(static_cast<std::int64_t>(page - 1) * m_pageSize);
}

int RecordsetObject::editMode() {
    clearError();
    return requireOpen() ? m_editMode : kEditNone;
}

bool RecordsetObject::saveXml(const std::string& path) {
    clearError();
    if (!requireOpen()) return false;
    // Writes the columns, then the visible rows in view order. Each value is an attribute named f
    // plus its column index, and empty values are left out.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<recordset>\n  <fields>\n";
    for (const Column& c : m_columns)
        xml += "    <field name=\"" + xmlEscaped(c.name) + "\" type=\"" + std::to_string(c.type) +
               "\" size=\"" + std::to_string(c.definedSize) + "\"/>\n";
    xml += "  </fields>\n  <rows>\n";
    for (size_t r : m_view) {
        xml += "    <row";
        for (size_t i = 0; i < m_columns.size(); ++i) {
            const Variant& v = m_rows[r][i];
            if (v.isEmpty()) continue;
            std::string text;
            if (v.type() == Variant::Type::Bytes) {
                static const char* hex = "0123456789abcdef";
                // Bytes are written as lowercase hex, two digits per byte.
                for (std::uint8_t b : v.toBytes()) text += {hex[b >> 4], hex[b & 15]};
            } else {
                text = v.toText();
            }
            xml += " f" + std::to_string(i) + "=\"" + xmlEscaped(text) + "\"";
        }
        xml += "/>\n";
    }
    xml += "  </rows>\n</recordset>\n";
    return writeNewFile(path, xml, m_error);
}

bool RecordsetObject::saveAdtg(const std::string& path) {
    clearError();
    if (!requireOpen()) return false;
    // Fails on every call; only XML can be saved.
    return fail("不支持 ADTG 格式，请保存为 XML");
}

}  // namespace tavrin::customtags::detail
