#pragma once
// A connection to a database. Nothing throws: operations that return ok keep the engine's error text
// of their call (empty on success) and return true exactly when it is empty.
// Copies share one engine connection, which is closed when the last copy and the last result set
// read through it are gone, or by close().

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "customtags/db_connection_object.h"
#include "customtags/db_engine.h"
#include "customtags/db_handle.h"
#include "customtags/db_recordset_object.h"

namespace tavrin::customtags {

using ConnectionHandle = std::shared_ptr<detail::ConnectionObject>;
using RecordsetHandle = std::shared_ptr<detail::RecordsetObject>;

class DbConnection : public detail::EngineHandle<detail::ConnectionObject> {
public:
    DbConnection();

    // The first error of the engine's last call when there is one, else the last stored error text.
    std::string errorsText();

    int state();
    int cursorLocation();
    bool setCursorLocation(int location);

    // Openers. The tag database is opened with openAccess; openSqlite opens an SQLite file as well. The
    // other providers are not installed with this program: their openers fail with a clear error text.
    bool openExcel(const std::string& path);
    bool openSqlite(const std::string& path, const std::string& password = {});
    bool openMySql(const std::string& server, const std::string& database, const std::string& user,
                   const std::string& password, const std::string& port, const std::string& driverVersion,
                   int cursorLocation = detail::kUseClient);
    bool open(const std::string& connectionString, int cursorLocation = detail::kUseClient);
    bool openAccess(const std::string& path, const std::string& password = {});
    bool openAccess12(const std::string& path, const std::string& password = {});
    bool openSqlServer(const std::string& server, const std::string& database, const std::string& user = {},
                       const std::string& password = {});
    bool close();

    // Runs one statement. Empty exactly when the statement failed; a statement that ran gives a result
    // (closed when it returns no rows), also when it changed nothing. `affected`: rows changed, -1 for a
    // query.
    RecordsetHandle execute(const std::string& statement, std::int64_t* affected = nullptr);
    // The same with `params` bound to the statement's "?" marks in order: values never become SQL text.
    RecordsetHandle execute(const std::string& statement, const std::vector<Variant>& params,
                            std::int64_t* affected = nullptr);

    int mode();
    bool setMode(int mode);  // 0..16; another value returns false and records nothing
    bool setConnectionTimeout(int milliseconds);
    int connectionTimeout();  // milliseconds
    int beginTrans();         // nesting level
    bool commitTrans();
    bool rollbackTrans();
    bool isOpen();
    std::string provider();
    std::string version();

private:
    bool openWith(const std::string& connectionString);
    // A database file through `provider`, with the file's password when there is one.
    bool openFile(const char* provider, const std::string& path, const std::string& password);
};

}  // namespace tavrin::customtags
