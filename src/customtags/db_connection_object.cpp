/*
 * Opens and drives one database connection. open parses the stored connection string, picks an
 * SQLite file or a MySQL/MariaDB server back end from its provider and driver keys, and keeps it
 * in m_db; holding a back end is what being open means. execute runs a statement through the back
 * end and wraps any rows in a RecordsetObject. Transactions nest as one BEGIN followed by numbered
 * savepoints, counted in m_transLevel. Every public call clears the error text first and records a
 * failure through fail; the connection string and the access mode change only while closed.
 */
#include "customtags/db_connection_object.h"

#include <cstdlib>

#include "customtags/db_connection_string.h"
#include "customtags/db_recordset_object.h"

namespace tavrin::customtags::detail {

ConnectionObject::~ConnectionObject() = default;

// Records the closed-object error and yields false when no back end is held.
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
    // Reset so that a failure in the string or provider checks does not report the code of an
    // earlier failed SQLite open.
    m_openFailureCode = 0;
    if (m_db) return fail("连接已经打开");
    // Cleared here and set by openServer, so it tells which path the latest open took.
    m_onServer = false;
    auto cs = ConnectionString::parse(m_connectionString, m_error);
    if (!cs) return false;

    const std::string* providerText = cs->find("provider");
    const std::string provider = providerText ? lowerAscii(*providerText) : std::string();
    std::string path, password;
    if (provider == "microsoft.jet.oledb.4.0") {
        // A Jet string with extended properties, as openExcel builds, asks for a format other than
        // a database file, so it is refused rather than opened as SQLite.
        if (const std::string* ext = cs->find("extended properties"); ext && !ext->empty())
            return fail("没有可用的数据提供程序：" + *providerText + "（" + *ext + "）");
        if (const std::string* p = cs->find("data source")) path = *p;
        if (const std::string* p = cs->find("jet oledb:database password")) password = *p;
    } else if (provider.empty() || provider == "msdasql" || provider == "msdasql.1") {
        // No provider counts as ODBC. A driver named inside Extended Properties wins over a
        // top-level one, since openSqlite puts it there; a parse error of that inner string is
        // dropped because the outer string already parsed.
        std::string driver;
        if (const std::string* d = cs->find("driver")) driver = *d;
        if (const std::string* ext = cs->find("extended properties")) {
            if (auto inner = ConnectionString::parse(*ext, m_error))
                if (const std::string* d = inner->find("driver")) driver = *d;
            m_error.clear();
        }
        const std::string lowerDriver = lowerAscii(driver);
        // Driver names are matched as lowercase substrings: a name containing mysql or mariadb
        // goes to the server path, one containing sqlite stays here, any other is refused.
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

    // Read-only exactly when the mode is kModeRead; when the file cannot be opened,
    // m_openFailureCode receives SQLite's result code.
    m_db = openSqliteBackend(path, m_mode == kModeRead, kBusyTimeoutMs, m_error, m_openFailureCode);
    if (!m_db) return false;
    // Without a provider key the provider reads as MSDASQL.1.
    m_provider = providerText ? *providerText : "MSDASQL.1";
    m_transLevel = 0;
    return true;
}

bool ConnectionObject::openServer(const ConnectionString& cs) {
    m_onServer = true;
    // A missing key reads as an empty string, so absence and an empty value are treated alike
    // below.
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
    // An empty or preferred SSLMODE allows a plain connection; required, verify_ca and
    // verify_identity, in any case, all set requireTls; any other value is refused.
    const std::string tls = lowerAscii(value("sslmode"));
    if (!tls.empty() && tls != "preferred" && tls != "required" && tls != "verify_ca" &&
        tls != "verify_identity")
        return fail("不支持的 SSLMODE：" + value("sslmode"));
    a.requireTls = !tls.empty() && tls != "preferred";
    const std::string port = value("port");
    if (!port.empty()) {
        char* end = nullptr;
        // The whole text must be a decimal number from 0 to 65535: 3306 passes, 3306x stops at x
        // and fails; no PORT key leaves the port at 0.
        const long n = std::strtol(port.c_str(), &end, 10);
        if (*end != '\0' || n < 0 || n > 65535) return fail("端口号不对：" + port);
        a.port = static_cast<unsigned>(n);
    }
    if (a.host.empty() && a.socket.empty()) return fail("连接字符串中没有数据库服务器（SERVER）");
    if (a.database.empty()) return fail("连接字符串中没有数据库名（DATABASE）");
    // The connect timeout comes from setConnectionTimeout, in seconds; the I/O timeout keeps its
    // default unless a key below sets it.
    a.connectTimeoutSeconds = m_timeoutSeconds;
    // The time-outs of reading and writing, in seconds, as the ODBC driver names them.
    for (const char* key : {"readtimeout", "writetimeout"}) {
        const std::string seconds = value(key);
        if (seconds.empty()) continue;
        char* end = nullptr;
        const long n = std::strtol(seconds.c_str(), &end, 10);
        // Each value must be a whole number from 1 to 3600; writetimeout is read last, so when
        // both keys are present it decides ioTimeoutSeconds.
        if (*end != '\0' || n < 1 || n > 3600) return fail("超时秒数不对：" + seconds);
        a.ioTimeoutSeconds = static_cast<int>(n);
    }
    a.readOnly = m_mode == kModeRead;
    m_db = openMariaDbBackend(a, m_error);
    if (!m_db) return false;
    // A server connection reports MSDASQL.1 whatever provider key the string held.
    m_provider = "MSDASQL.1";
    m_transLevel = 0;
    return true;
}

bool ConnectionObject::close() {
    clearError();
    if (!requireOpen()) return false;
    m_db.reset();  // an open transaction is rolled back
    // Reset so that a later open does not start with savepoints to release.
    m_transLevel = 0;
    return true;
}

std::shared_ptr<RecordsetObject> ConnectionObject::execute(const std::string& statement,
                                                           std::int64_t& affected,
                                                           const std::vector<Variant>& params) {
    clearError();
    // Zeroed up front so that a failure before the run reports 0.
    affected = 0;
    if (!requireOpen()) return nullptr;
    StatementResult r;
    if (!m_db->run(statement, params, r, m_error)) return nullptr;
    auto result = std::make_shared<RecordsetObject>();
    // Rows make affected -1 and go to the record set together with a shared reference to this
    // connection, which keeps it alive while the record set exists; a load failure becomes this
    // call's error.
    if (r.hasRows) {
        affected = -1;
        if (!result->load(std::move(r), shared_from_this())) {
            fail(result->error());
            return nullptr;
        }
        return result;
    }
    // A statement without rows still gets an empty record set, so only a null result means
    // failure; affected is the back end's count.
    affected = r.affected;
    return result;
}

bool ConnectionObject::runPlain(const std::string& sql) {
    // Errors land in m_error; every caller clears it before calling.
    StatementResult ignored;
    return m_db->run(sql, {}, ignored, m_error);
}

int ConnectionObject::cursorLocation() {
    return property(m_cursorLocation);
}

bool ConnectionObject::setCursorLocation(int location) {
    // Only kUseServer or kUseClient are accepted; any other value keeps the old location and
    // records the error.
    return setProperty(m_cursorLocation, location, location == kUseServer || location == kUseClient,
                       "游标位置只能是 2（服务器端）或 3（客户端）");
}

int ConnectionObject::mode() {
    return property(m_mode);
}

bool ConnectionObject::setMode(int mode) {
    // Accepted only while no back end is held, because open reads the mode when it creates one.
    return setProperty(m_mode, mode, !m_db, "连接打开时不能改变访问模式");
}

int ConnectionObject::connectionTimeout() {
    return property(m_timeoutSeconds);
}

bool ConnectionObject::setConnectionTimeout(int seconds) {
    return setProperty(m_timeoutSeconds, seconds, seconds >= 0, "连接超时不能小于0");
}

int ConnectionObject::beginTrans() {
    clearError();
    if (!requireOpen()) return 0;
    // Level 0 begins a real transaction; deeper levels use savepoints named after the new level:
    // at level 1 this runs SAVEPOINT level2 and returns 2. A failed statement returns 0 and keeps
    // the level.
    if (!runPlain(m_transLevel == 0 ? "BEGIN" : "SAVEPOINT level" + std::to_string(m_transLevel + 1)))
        return 0;
    return ++m_transLevel;
}

bool ConnectionObject::commitTrans() {
    clearError();
    if (!requireOpen()) return false;
    if (m_transLevel == 0) return fail("没有活动的事务");
    // Ends the innermost level: at level 2, RELEASE SAVEPOINT level2 folds it into the outer
    // transaction; at level 1, COMMIT ends everything.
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
    return property(m_provider);
}

std::string ConnectionObject::version() {
    clearError();
    // Unlike the property reads, the version comes from the back end and so needs an open
    // connection.
    if (!requireOpen()) return {};
    return m_db->version();
}

}  // namespace tavrin::customtags::detail
