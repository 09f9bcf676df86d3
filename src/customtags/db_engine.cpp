#include "customtags/db_engine.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "text/atomic_file.h"

namespace tavrin::customtags::detail {

namespace {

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

// A name fit for SQL: in double quotes, inner quotes doubled.
std::string quoteName(const std::string& name) {
    std::string r = "\"";
    for (char c : name) {
        if (c == '"') r += '"';
        r += c;
    }
    return r + "\"";
}

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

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
        case Variant::Type::Bytes: {
            const Bytes b = v.toBytes();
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
            if (type == 7 && DbDate::parse(text, d)) return Variant(d);
            return Variant(std::move(text));
        }
    }
}

}  // namespace

bool writeNewFile(const std::filesystem::path& target, const std::string& bytes, std::string& error) {
    error = text::writeFileAtomically(target, bytes, text::AtomicMode::CreateNew);
    return error.empty();
}

namespace {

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

ConnectionObject::~ConnectionObject() {
    if (m_db) sqlite3_close_v2(m_db);
}

bool ConnectionObject::fail(std::string text) {
    m_error = std::move(text);
    return false;
}

bool ConnectionObject::requireOpen() {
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
    if (m_db) return fail("连接已经打开");
    auto cs = ConnectionString::parse(m_connectionString, m_error);
    if (!cs) return false;

    const std::string* providerText = cs->find("provider");
    const std::string provider = providerText ? lowerAscii(*providerText) : std::string();
    std::string path, password;
    if (provider == "microsoft.jet.oledb.4.0") {
        if (const std::string* ext = cs->find("extended properties"); ext && !ext->empty())
            return fail("没有可用的数据提供程序：" + *providerText + "（" + *ext + "）");
        if (const std::string* p = cs->find("data source")) path = *p;
        if (const std::string* p = cs->find("jet oledb:database password")) password = *p;
    } else if (provider.empty() || provider == "msdasql" || provider == "msdasql.1") {
        std::string driver;
        if (const std::string* d = cs->find("driver")) driver = *d;
        if (const std::string* ext = cs->find("extended properties")) {
            if (auto inner = ConnectionString::parse(*ext, m_error))
                if (const std::string* d = inner->find("driver")) driver = *d;
            m_error.clear();
        }
        if (lowerAscii(driver).find("sqlite") == std::string::npos)
            return fail("没有可用的 ODBC 驱动：" + (driver.empty() ? std::string("（未指定）") : driver));
        if (const std::string* p = cs->find("database")) path = *p;
        if (const std::string* p = cs->find("pwd")) password = *p;
    } else {
        return fail("没有可用的数据提供程序：" + *providerText);
    }
    if (path.empty()) return fail("连接字符串中没有数据库文件");
    // The engine has no passwords; opening anyway would give a false sense of protection.
    if (!password.empty()) return fail("此数据库引擎不支持数据库密码");

    const int flags =
        (m_mode == kModeRead ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    sqlite3* db = nullptr;
    // No SQLITE_OPEN_CREATE: a missing file is an error, never a new empty database.
    m_openFailureCode = 0;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        m_openFailureCode = db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM;
        fail(std::string(db ? sqlite3_errmsg(db) : "out of memory") + "：" + path);
        sqlite3_close_v2(db);
        return false;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Reading the schema now tells a damaged file from a database at once.
    char* message = nullptr;
    if (sqlite3_exec(db, "PRAGMA synchronous=FULL; SELECT count(*) FROM sqlite_master;", nullptr, nullptr,
                     &message) != SQLITE_OK) {
        m_openFailureCode = sqlite3_extended_errcode(db);
        fail(std::string(message ? message : sqlite3_errmsg(db)) + "：" + path);
        sqlite3_free(message);
        sqlite3_close_v2(db);
        return false;
    }
    m_db = db;
    m_provider = providerText ? *providerText : "MSDASQL.1";
    m_transLevel = 0;
    return true;
}

bool ConnectionObject::close() {
    clearError();
    if (!requireOpen()) return false;
    sqlite3_close_v2(m_db);  // an open transaction is rolled back
    m_db = nullptr;
    m_transLevel = 0;
    return true;
}

std::shared_ptr<RecordsetObject> ConnectionObject::execute(const std::string& statement,
                                                           std::int64_t& affected,
                                                           const std::vector<Variant>& params) {
    clearError();
    affected = 0;
    if (!requireOpen()) return nullptr;
    Statement s;
    if (!prepareOne(m_db, statement, s, m_error) || !bindAll(m_db, s.stmt, params, m_error)) return nullptr;
    const int rc = sqlite3_step(s.stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        fail(sqlite3_errmsg(m_db));
        return nullptr;
    }
    auto result = std::make_shared<RecordsetObject>();
    if (sqlite3_column_count(s.stmt) > 0) {
        affected = -1;
        if (!result->load(s.stmt, shared_from_this(), rc == SQLITE_ROW)) {
            fail(result->error());
            return nullptr;
        }
        return result;
    }
    affected = sqlite3_changes64(m_db);
    return result;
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
    const std::string sql =
        m_transLevel == 0 ? "BEGIN" : "SAVEPOINT level" + std::to_string(m_transLevel + 1);
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        fail(sqlite3_errmsg(m_db));
        return 0;
    }
    return ++m_transLevel;
}

bool ConnectionObject::commitTrans() {
    clearError();
    if (!requireOpen()) return false;
    if (m_transLevel == 0) return fail("没有活动的事务");
    const std::string sql = m_transLevel == 1 ? "COMMIT" : "RELEASE level" + std::to_string(m_transLevel);
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(sqlite3_errmsg(m_db));
    --m_transLevel;
    return true;
}

bool ConnectionObject::rollbackTrans() {
    clearError();
    if (!requireOpen()) return false;
    if (m_transLevel == 0) return fail("没有活动的事务");
    const std::string level = "level" + std::to_string(m_transLevel);
    const std::string sql = m_transLevel == 1 ? "ROLLBACK" : "ROLLBACK TO " + level + "; RELEASE " + level;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(sqlite3_errmsg(m_db));
    --m_transLevel;
    return true;
}

std::string ConnectionObject::provider() {
    clearError();
    return m_provider;
}

std::string ConnectionObject::version() {
    clearError();
    return std::string("SQLite ") + sqlite3_libversion();
}

// ---- recordset ----

bool RecordsetObject::fail(std::string text) {
    m_error = std::move(text);
    return false;
}

bool RecordsetObject::requireOpen() {
    return m_open || fail(kClosedObject);
}

bool RecordsetObject::hasCurrent() const {
    return !m_currentDeleted && m_pos >= 0 && m_pos < size();
}

bool RecordsetObject::open(const std::string& statement, const std::shared_ptr<ConnectionObject>& connection,
                           const std::vector<Variant>& params) {
    clearError();
    if (m_open) return fail("对象打开时，不允许此操作");
    if (!connection || !connection->db()) return fail("连接无效或者没有打开");
    Statement s;
    if (!prepareOne(connection->db(), statement, s, m_error) ||
        !bindAll(connection->db(), s.stmt, params, m_error))
        return false;
    const int rc = sqlite3_step(s.stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(sqlite3_errmsg(connection->db()));
    if (sqlite3_column_count(s.stmt) == 0)
        return true;  // the statement ran and returned no rows: stays closed
    return load(s.stmt, connection, rc == SQLITE_ROW);
}

bool RecordsetObject::load(void* stepped, const std::shared_ptr<ConnectionObject>& connection, bool hasRow) {
    auto* stmt = static_cast<sqlite3_stmt*>(stepped);
    sqlite3* db = connection->db();
    const int n = sqlite3_column_count(stmt);
    std::vector<Column> columns(n);
    std::string table;
    bool oneTable = true;
    for (int i = 0; i < n; ++i) {
        Column& c = columns[i];
        c.name = sqlite3_column_name(stmt, i);
        const char* decl = sqlite3_column_decltype(stmt, i);
        describeType(decl ? decl : "", c);
        const char* t = sqlite3_column_table_name(stmt, i);
        const char* o = sqlite3_column_origin_name(stmt, i);
        const char* d = sqlite3_column_database_name(stmt, i);
        if (o) c.origin = o;
        if (!t || !d || std::string_view(d) != "main" || (!table.empty() && table != t))
            oneTable = false;
        else
            table = t;
    }
    std::vector<std::vector<Variant>> rows;
    for (bool row = hasRow; row;) {
        std::vector<Variant> values(n);
        for (int i = 0; i < n; ++i) values[i] = readValue(stmt, i, columns[i].type);
        rows.push_back(std::move(values));
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(sqlite3_errmsg(db));
        row = rc == SQLITE_ROW;
    }

    // Rows can be written back when they come from one table with an integer key among them.
    int keyColumn = -1;
    if (oneTable && !table.empty()) {
        Statement info;
        std::string key;
        int keys = 0;
        std::vector<std::string> notNull;
        if (sqlite3_prepare_v2(db, ("PRAGMA table_info(" + quoteName(table) + ")").c_str(), -1, &info.stmt,
                               nullptr) == SQLITE_OK) {
            while (sqlite3_step(info.stmt) == SQLITE_ROW) {
                const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(info.stmt, 1));
                const char* type = reinterpret_cast<const char*>(sqlite3_column_text(info.stmt, 2));
                if (sqlite3_column_int(info.stmt, 3)) notNull.push_back(name);
                if (sqlite3_column_int(info.stmt, 5) > 0) {
                    ++keys;
                    if (type && upperAscii(type) == "INTEGER") key = name;
                }
            }
        }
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
    if (!sort.empty() && !parseSort(sort, m_names, keys, m_error)) return false;
    m_sort = sort;
    m_sortKeys = std::move(keys);
    return rebuildView();
}

bool RecordsetObject::setFilter(const std::string& filter) {
    clearError();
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
    m_edit.assign(m_columns.size(), Variant());
    m_dirty.assign(m_columns.size(), false);
    m_editMode = kEditAdd;
    return true;
}

bool RecordsetObject::reloadRow(std::int64_t key, std::vector<Variant>& row) {
    std::string sql = "SELECT ";
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (i) sql += ", ";
        sql += m_columns[i].origin.empty() ? std::string("NULL") : quoteName(m_columns[i].origin);
    }
    sql += " FROM " + quoteName(m_table) + " WHERE " + quoteName(m_columns[m_keyColumn].origin) + " = ?";
    Statement s;
    sqlite3* db = m_connection->db();
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s.stmt, nullptr) != SQLITE_OK)
        return fail(sqlite3_errmsg(db));
    sqlite3_bind_int64(s.stmt, 1, key);
    if (sqlite3_step(s.stmt) != SQLITE_ROW) return fail("找不到刚写入的记录");
    row.resize(m_columns.size());
    for (size_t i = 0; i < m_columns.size(); ++i)
        row[i] = readValue(s.stmt, static_cast<int>(i), m_columns[i].type);
    return true;
}

bool RecordsetObject::commitPending() {
    if (m_editMode == kEditNone) return true;
    if (!m_connection || !m_connection->db()) return fail("连接已经关闭，不能写入");
    sqlite3* db = m_connection->db();
    std::vector<int> changed;
    for (size_t i = 0; i < m_dirty.size(); ++i)
        if (m_dirty[i]) {
            if (m_columns[i].origin.empty())
                return fail("字段 " + m_columns[i].name + " 是计算出来的，不能写入");
            changed.push_back(static_cast<int>(i));
        }
    if (m_editMode == kEditInProgress && changed.empty()) {
        m_editMode = kEditNone;
        return true;
    }
    std::string sql;
    if (m_editMode == kEditAdd) {
        if (changed.empty()) {
            sql = "INSERT INTO " + quoteName(m_table) + " DEFAULT VALUES";
        } else {
            std::string names, marks;
            for (int i : changed) {
                names += (names.empty() ? "" : ", ") + quoteName(m_columns[i].origin);
                marks += marks.empty() ? "?" : ", ?";
            }
            sql = "INSERT INTO " + quoteName(m_table) + " (" + names + ") VALUES (" + marks + ")";
        }
    } else {
        sql = "UPDATE " + quoteName(m_table) + " SET ";
        for (size_t k = 0; k < changed.size(); ++k)
            sql += (k ? ", " : "") + quoteName(m_columns[changed[k]].origin) + " = ?";
        sql += " WHERE " + quoteName(m_columns[m_keyColumn].origin) + " = ?";
    }
    Statement s;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s.stmt, nullptr) != SQLITE_OK)
        return fail(sqlite3_errmsg(db));
    int index = 1;
    for (int i : changed)
        if (!bind(s.stmt, index++, m_edit[i])) return fail(sqlite3_errmsg(db));
    const std::vector<Variant>* current = hasCurrent() ? &m_rows[m_view[m_pos]] : nullptr;
    if (m_editMode == kEditInProgress) {
        if (!current) return fail(kNoCurrentRecord);
        bind(s.stmt, index, (*current)[m_keyColumn]);
    }
    if (sqlite3_step(s.stmt) != SQLITE_DONE) return fail(sqlite3_errmsg(db));

    if (m_editMode == kEditAdd) {
        std::vector<Variant> row;
        if (!reloadRow(sqlite3_last_insert_rowid(db), row)) {
            m_editMode = kEditNone;  // the row is stored; only the read-back failed
            return false;
        }
        m_rows.push_back(std::move(row));
        m_gone.push_back(false);
        m_view.push_back(m_rows.size() - 1);
        m_pos = size() - 1;
        m_currentDeleted = false;
    } else {
        if (sqlite3_changes(db) == 0) return fail("找不到要更新的记录，它可能已被删除");
        m_rows[m_view[m_pos]] = m_edit;
    }
    m_editMode = kEditNone;
    return true;
}

bool RecordsetObject::update() {
    clearError();
    return requireOpen() && commitPending();
}

bool RecordsetObject::deleteRows(const std::vector<size_t>& viewIndices) {
    if (m_keyColumn < 0) return fail("记录集不能更新：它的行不是来自一张带整数主键的表");
    if (!m_connection || !m_connection->db()) return fail("连接已经关闭，不能写入");
    sqlite3* db = m_connection->db();
    const bool ownTransaction = viewIndices.size() > 1 && sqlite3_get_autocommit(db);
    if (ownTransaction && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(sqlite3_errmsg(db));
    Statement s;
    const std::string sql =
        "DELETE FROM " + quoteName(m_table) + " WHERE " + quoteName(m_columns[m_keyColumn].origin) + " = ?";
    bool ok = sqlite3_prepare_v2(db, sql.c_str(), -1, &s.stmt, nullptr) == SQLITE_OK;
    int missing = 0;
    for (size_t k = 0; ok && k < viewIndices.size(); ++k) {
        sqlite3_reset(s.stmt);
        bind(s.stmt, 1, m_rows[m_view[viewIndices[k]]][m_keyColumn]);
        ok = sqlite3_step(s.stmt) == SQLITE_DONE;
        if (ok && sqlite3_changes(db) == 0) ++missing;
    }
    if (!ok) {
        fail(sqlite3_errmsg(db));
        if (ownTransaction) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    if (ownTransaction && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        fail(sqlite3_errmsg(db));
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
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
    std::int64_t base = m_pos;
    if (start == 1) base = 0;
    if (start == 2) base = size() - 1;
    if (start == 0 && count != 0 && ((m_pos < 0 && count < 0) || (m_pos >= size() && count > 0)))
        return fail(kNoCurrentRecord);
    if (start == 0 && m_currentDeleted && count > 0) --count;
    return goTo(base + count);
}

bool RecordsetObject::find(const std::string& criteria, int direction) {
    clearError();
    if (!requireOpen() || !commitPending()) return false;
    auto c = Criteria::parse(criteria, m_names, true, m_error);
    if (!c) return false;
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
    return static_cast<int>(m_pos / m_pageSize + 1);
}

bool RecordsetObject::setAbsolutePage(int page) {
    clearError();
    if (!requireOpen() || !commitPending()) return false;
    if (page < 1 || page > pageCount()) return fail("页号超出范围");
    return goTo(static_cast<std::int64_t>(page - 1) * m_pageSize);
}

int RecordsetObject::editMode() {
    clearError();
    return requireOpen() ? m_editMode : kEditNone;
}

bool RecordsetObject::saveXml(const std::string& path) {
    clearError();
    if (!requireOpen()) return false;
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
    return fail("不支持 ADTG 格式，请保存为 XML");
}

}  // namespace tavrin::customtags::detail
