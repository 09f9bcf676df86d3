/*
 * Turns each provider-specific opener into one connection string and forwards every call to the
 * shared ConnectionObject, copying its error text into this handle. Each opener either passes its
 * values through connectionValue or fills placeholders, then hands the string to openWith, which
 * stores it on the object and opens. Which engine serves a string is decided by
 * ConnectionObject::open. openAccess and openSqlite reach an SQLite file and openMySql reaches a
 * server, while the Ace, Excel and SQL Server openers produce strings that open refuses.
 */
#include "customtags/db_connection.h"

#include <unistd.h>

#include "customtags/db_connection_string.h"

namespace tavrin::customtags {

namespace {

constexpr const char* kNotCreated = "数据库连接对象没有创建";

// Each search resumes just past the inserted text, so a replacement that itself contains `from` is
// not rescanned: replacing "%PWD" with "x%PWD" in "a%PWDb" matches once at 1, then searches from 6
// and stops.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string machineName() {
    // The buffer starts zeroed and gethostname gets one byte less than its size, so the name keeps
    // a terminating zero even when cut short; a failing call falls back to "localhost".
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return "localhost";
    return name;
}

}  // namespace

using Object = detail::ConnectionObject;

DbConnection::DbConnection() : EngineHandle(std::make_shared<Object>(), kNotCreated) {}

// The object's error is copied into m_error when present, so the text of the latest failing engine
// call survives after the object clears it at the start of its next call.
std::string DbConnection::errorsText() {
    if (m_object && !m_object->error().empty()) m_error = m_object->error();
    return m_error;
}

int DbConnection::state() {
    // An unusable handle reads as state 0, which isOpen takes as closed.
    if (!usable()) return 0;
    const int s = m_object->state();
    checkError();
    return s;
}

int DbConnection::cursorLocation() {
    return read(0, &Object::cursorLocation);
}

bool DbConnection::setCursorLocation(int location) {
    return run(&Object::setCursorLocation, location);
}

bool DbConnection::openExcel(const std::string& path) {
    return open("Provider=Microsoft.Jet.OLEDB.4.0; Data Source=" + detail::connectionValue(path) +
                    "; Extended Properties=Excel 8.0;",
                detail::kUseClient);
}

bool DbConnection::openSqlite(const std::string& path, const std::string& password) {
    std::string text =
        "Provider=MSDASQL.1;Extended Properties=Driver={SQLite3 ODBC "
        "Driver};Database=%Source;PWD='%Password';";
    // Each value is put in once, so a path holding "%Password" stays as it is.
    const size_t at = text.find("%Password");
    // The password sits between single quotes in the string, so each quote in it is doubled: it's
    // becomes it''s.
    std::string quotedPassword = password;
    replaceAll(quotedPassword, "'", "''");
    // 9 and 7 are the lengths of the two placeholders; "%Source" is searched for after the
    // password is in, and still hits the template's own mark because it stands before PWD.
    text.replace(at, 9, quotedPassword);
    text.replace(text.find("%Source"), 7, detail::connectionValue(path));
    return open(text, detail::kUseClient);
}

bool DbConnection::openMySql(const std::string& server, const std::string& database, const std::string& user,
                             const std::string& password, const std::string& port,
                             const std::string& driverVersion, int cursorLocation) {
    std::string text =
        "Driver=MySQL ODBC %bb Driver;SERVER=%Server;UID=%UID;PWD=%PWD;DATABASE=%Database;PORT=%PORT";
    // Every occurrence of each placeholder is replaced, in this order; the driver name containing
    // MySQL is what ConnectionObject::open uses to choose the server back end.
    replaceAll(text, "%Server", server);
    replaceAll(text, "%Database", database);
    replaceAll(text, "%UID", user);
    replaceAll(text, "%PWD", password);
    replaceAll(text, "%PORT", port);
    replaceAll(text, "%bb", driverVersion);
    return open(text, cursorLocation);
}

bool DbConnection::open(const std::string& connectionString, int cursorLocation) {
    if (!usable()) return false;
    // The cursor location is set before the string, so a location the object rejects stops the
    // open before anything is stored.
    if (!setCursorLocation(cursorLocation)) return false;
    return openWith(connectionString);
}

bool DbConnection::openWith(const std::string& connectionString) {
    // Storing the string is refused while the connection is already open, which ends the open here
    // with that error text.
    m_object->setConnectionString(connectionString);
    if (!checkError()) return false;
    m_object->open();
    return checkError();
}

bool DbConnection::openAccess(const std::string& path, const std::string& password) {
    return openFile("Microsoft.Jet.OLEDB.4.0", path, password);
}

// ConnectionObject::open does not recognise the Ace 12.0 provider name, so this opener ends with
// its unknown-provider error.
bool DbConnection::openAccess12(const std::string& path, const std::string& password) {
    return openFile("Microsoft.Ace.OLEDB.12.0", path, password);
}

bool DbConnection::openFile(const char* provider, const std::string& path, const std::string& password) {
    if (!usable()) return false;
    // The password clause is left out for an empty password, so the object sees no password key
    // and does not refuse the open for it.
    const std::string passwordPart =
        password.empty() ? std::string()
                         : "Jet OLEDB:Database Password=" + detail::connectionValue(password) + ";";
    return openWith("provider=" + std::string(provider) + ";" + passwordPart +
                    "Data Source=" + detail::connectionValue(path));
}

bool DbConnection::openSqlServer(const std::string& server, const std::string& database,
                                 const std::string& user, const std::string& password) {
    if (!usable()) return false;
    // A missing user becomes "sa" and a missing server this machine's name; ConnectionObject::open
    // does not accept the SQLOLEDB.1 provider, so the call ends with its unknown-provider error.
    return openWith("Provider=SQLOLEDB.1;Password=" + password +
                    ";Persist Security Info=True;Initial Catalog=" + database +
                    ";User ID=" + (user.empty() ? std::string("sa") : user) +
                    ";Data Source=" + (server.empty() ? machineName() : server));
}

bool DbConnection::close() {
    return run(&Object::close);
}

RecordsetHandle DbConnection::execute(const std::string& statement, std::int64_t* affected) {
    return execute(statement, {}, affected);
}

RecordsetHandle DbConnection::execute(const std::string& statement, const std::vector<Variant>& params,
                                      std::int64_t* affected) {
    // The count is zeroed before the usability check, so a caller never reads a stale value when
    // the call returns empty.
    if (affected) *affected = 0;
    if (!usable()) return nullptr;
    std::int64_t count = 0;
    RecordsetHandle result = m_object->execute(statement, count, params);
    if (affected) *affected = count;
    checkError();
    return result;
}

int DbConnection::mode() {
    return read(0, &Object::mode);
}

bool DbConnection::setMode(int mode) {
    // Checked here, so an out-of-range mode returns false without reaching the object or changing
    // the error text.
    if (mode < 0 || mode > 16) return false;
    return run(&Object::setMode, mode);
}

bool DbConnection::setConnectionTimeout(int milliseconds) {
    // The object keeps whole seconds, so milliseconds are truncated: 1500 is stored as 1 and
    // connectionTimeout then returns 1000.
    return run(&Object::setConnectionTimeout, milliseconds / 1000);
}

int DbConnection::connectionTimeout() {
    return read(0, &Object::connectionTimeout) * 1000;
}

int DbConnection::beginTrans() {
    return read(0, &Object::beginTrans);
}

bool DbConnection::commitTrans() {
    return run(&Object::commitTrans);
}

bool DbConnection::rollbackTrans() {
    return run(&Object::rollbackTrans);
}

bool DbConnection::isOpen() {
    // Only the lowest bit of the state is tested: a state of 1 counts as open, 0 as closed.
    return (state() & 1) != 0;
}

std::string DbConnection::provider() {
    return read(std::string(), &Object::provider);
}

std::string DbConnection::version() {
    return read(std::string(), &Object::version);
}

}  // namespace tavrin::customtags
