#pragma once
// The database engine under DbConnection and DbRecordset: a connection to an SQLite file or a
// MySQL/MariaDB server (chosen by the connection string) and a static, in-memory result set that can be
// walked, searched, sorted, filtered, paged and written back, the same over either engine.
// Every call first forgets the error of the previous call and leaves its own error text (empty on
// success) for the wrapper's error check; nothing throws.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "customtags/db_backend.h"
#include "customtags/db_criteria.h"
#include "customtags/db_value.h"

namespace tavrin::customtags::detail {

// Integer constants with the meaning they have for the callers of the data-access layer.
inline constexpr int kStateClosed = 0, kStateOpen = 1;
inline constexpr int kUseServer = 2, kUseClient = 3;
inline constexpr int kModeRead = 1;
inline constexpr int kEditNone = 0, kEditInProgress = 1, kEditAdd = 2;
inline constexpr int kPosUnknown = -1, kPosBof = -2, kPosEof = -3;
inline constexpr int kDefaultConnectionTimeoutSeconds = 15;
// How long a statement waits for another program's lock before it fails.
inline constexpr int kBusyTimeoutMs = 2000;

class RecordsetObject;
struct ConnectionString;

// Always made with std::make_shared: result sets keep their connection alive.
class ConnectionObject : public std::enable_shared_from_this<ConnectionObject> {
public:
    ConnectionObject() = default;
    ConnectionObject(const ConnectionObject&) = delete;
    ConnectionObject& operator=(const ConnectionObject&) = delete;
    ~ConnectionObject();

    const std::string& error() const { return m_error; }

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
    bool fail(std::string text);
    void clearError() { m_error.clear(); }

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
    std::string m_error;
};

class RecordsetObject {
public:
    const std::string& error() const { return m_error; }

    // `params` are bound to the statement's "?" marks in order.
    bool open(const std::string& statement, const std::shared_ptr<ConnectionObject>& connection,
              const std::vector<Variant>& params = {});
    // Takes the rows of a statement that ran (used by execute).
    bool load(StatementResult&& result, const std::shared_ptr<ConnectionObject>& connection);
    void close();
    bool isOpen() const { return m_open; }

    bool setSort(const std::string& sort);
    bool setFilter(const std::string& filter);

    bool addNew();
    bool update();
    bool remove(int option);  // 1 current record, 2 the filtered group, 3 and 4 every visible record

    int fieldCount();
    int fieldIndex(const std::string& name) const;  // -1 when there is none
    const Column* column(int index) const;
    std::optional<Variant> value(int index);
    bool setValue(int index, const Variant& v);

    bool moveFirst();
    bool moveLast();
    bool moveNext();
    bool movePrevious();
    bool move(std::int64_t count, int start);  // start: 0 current, 1 first, 2 last
    bool find(const std::string& criteria, int direction);

    int recordCount();
    bool bof();
    bool eof();
    int pageCount();
    int pageSize();
    bool setPageSize(int size);
    int absolutePage();
    bool setAbsolutePage(int page);
    int editMode();

    bool saveXml(const std::string& path);
    bool saveAdtg(const std::string& path);

    bool fail(std::string text);
    void clearError() { m_error.clear(); }

private:
    bool requireOpen();
    bool hasCurrent() const;
    bool commitPending();
    bool goTo(std::int64_t index);
    bool rebuildView();
    bool reloadRow(std::int64_t key, std::vector<Variant>& row);
    bool deleteRows(const std::vector<size_t>& viewIndices);
    std::int64_t size() const { return static_cast<std::int64_t>(m_view.size()); }

    bool m_open = false;
    std::shared_ptr<ConnectionObject> m_connection;
    std::vector<Column> m_columns;
    std::vector<std::string> m_names;
    std::vector<std::vector<Variant>> m_rows;
    std::vector<bool> m_gone;
    std::vector<size_t> m_view;
    std::int64_t m_pos = -1;  // in m_view; -1 before the first, size() after the last
    bool m_currentDeleted = false;
    std::string m_table;  // base table when the rows can be written back
    int m_keyColumn = -1;
    std::string m_sort, m_filter;
    std::optional<Criteria> m_criteria;
    std::vector<SortKey> m_sortKeys;
    int m_pageSize = 10;
    int m_editMode = kEditNone;
    std::vector<Variant> m_edit;
    std::vector<bool> m_dirty;
    std::string m_error;
};

// The parts of a connection string: keys without case, values unquoted.
struct ConnectionString {
    std::vector<std::pair<std::string, std::string>> parts;
    const std::string* find(std::string_view key) const;
    static std::optional<ConnectionString> parse(std::string_view text, std::string& error);
};

// Writes bytes to a new file next to `target`, flushed to disk, and links it in place: the file appears
// whole or not at all, and an existing file is never replaced.
bool writeNewFile(const std::filesystem::path& target, const std::string& bytes, std::string& error);

// A value fit to stand in a connection string: as it is, or in double quotes when it holds ';' or quotes.
std::string connectionValue(const std::string& value);

}  // namespace tavrin::customtags::detail
