/*
 * Tests the customtags database layer, DbConnection and DbRecordset together with the tag_store
 * helpers, against a local SQLite file and a MariaDB server reached both by Unix socket and by
 * loopback TCP. The parameterized DbTest fixture runs every TEST_P once per Engine: SetUp makes a
 * per-test temporary folder, writes an empty tag database file into it, and opens m_db either on
 * that file or on a fresh server database from openServerDatabase. SqliteDbTest reuses the same
 * fixture through TEST_F, where engine() falls back to SQLite because there is no parameter.
 * ServerDbTest opens its own server database with a table prefix and covers concurrent writers,
 * killed connections and connection-setting checks. All server tests share one server that
 * server() starts lazily on first use.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "customtags/db_connection.h"
#include "customtags/db_recordset.h"
#include "customtags/tag_store.h"
#include "support/files.h"
#include "support/mariadb_server.h"

using namespace tavrin::customtags;
namespace text = tavrin::text;
namespace fs = std::filesystem;
using tavrin::testsupport::MariaDbServer;
using tavrin::testsupport::readFile;
using tavrin::testsupport::writeFile;

namespace {

// One server for the whole binary, on a Unix socket and a loopback TCP port.
MariaDbServer& server() {
    // The static initializer runs once per process; a failed start is recorded as a test failure
    // and leaves the pointer null.
    static std::unique_ptr<MariaDbServer> s = [] {
        std::string error;
        auto started = MariaDbServer::start({.tcp = true}, &error);
        if (!started) ADD_FAILURE() << error;
        return started;
    }();
    // A null server stays null for every later call, so each caller aborts here rather than
    // dereferencing it.
    if (!s) std::abort();
    return *s;
}

// Both server engines reach the same running server, one through its socket path and one through
// its TCP port.
enum class Engine { Sqlite, ServerSocket, ServerTcp };

// Gives each parameterized instance a readable suffix in its test name instead of a bare index.
std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
    switch (info.param) {
        case Engine::Sqlite:
            return "Sqlite";
        case Engine::ServerSocket:
            return "ServerSocket";
        case Engine::ServerTcp:
            return "ServerTcp";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}

// A fresh database on the test server holding an empty tag table; opens `db` on it.
::testing::AssertionResult openServerDatabase(DbConnection& db, bool viaTcp, const std::string& prefix = {}) {
    // The counter gives names t1, t2, … unique within this process, so each call on the shared
    // server gets a database of its own.
    static int counter = 0;
    const std::string name = "t" + std::to_string(++counter);
    std::string error;
    if (!server().createDatabase(name, "utf8mb4", &error)) return ::testing::AssertionFailure() << error;
    const bool opened =
        viaTcp ? db.openMySql("127.0.0.1", name, "root", "", std::to_string(server().tcpPort()), "8.0")
               : db.open("Driver={MariaDB ODBC 3.1 Driver};SERVER=localhost;SOCKET=" +
                         server().socketPath().string() + ";UID=root;PWD=;DATABASE=" + name);
    if (!opened) return ::testing::AssertionFailure() << db.lastErrorText();
    // The prefix is handed to ensureTagTable; DbTest passes none, ServerDbTest passes "tavrin_".
    if (const text::Status ready = ensureTagTable(db, prefix); !ready)
        return ::testing::AssertionFailure() << ready.message();
    return ::testing::AssertionSuccess();
}

class DbTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        // For a TEST_P the name carries the parameter after a '/', which would otherwise become a
        // nested path below.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/') c = '_';
        // The process id and the test name keep parallel runs and different tests in separate
        // folders.
        m_dir = fs::temp_directory_path() / ("tavrin_db_" + std::to_string(::getpid()) + "_" + name);
        // Clears whatever an earlier run with the same pid and name left behind.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_file = m_dir / "tavrin.dat";
        // Written for every engine, since the SQLite-only tests use m_file even where m_db is not
        // on it.
        writeFile(m_file, emptyTagDatabaseBytes());
        if (engine() == Engine::Sqlite) {
            ASSERT_TRUE(m_db.openAccess(m_file.string())) << m_db.lastErrorText();
        } else {
            ASSERT_TRUE(openServerDatabase(m_db, engine() == Engine::ServerTcp));
        }
    }
    // value_param() is null for TEST_F tests, where calling GetParam would not be valid.
    Engine engine() const {
        // The plain fixture below runs on SQLite alone.
        return ::testing::UnitTest::GetInstance()->current_test_info()->value_param() ? GetParam()
                                                                                      : Engine::Sqlite;
    }
    bool onServer() const { return engine() != Engine::Sqlite; }
    // The connection is closed before the folder goes, so the file is no longer held open when it
    // is removed.
    void TearDown() override {
        m_db.close();
        fs::remove_all(m_dir);
    }
    // Rows named a0.. with contents c0..; ids 1..n.
    void addRows(int n, const std::string& prefix = "a") {
        // Each row goes through its own recordset: addNew, two fields, update. The ids 1..n follow
        // only because the table starts empty.
        for (int i = 0; i < n; ++i) {
            DbRecordset rs;
            ASSERT_TRUE(rs.open("tag", m_db));
            ASSERT_TRUE(rs.addNew());
            ASSERT_TRUE(rs.setFieldByName("标签名字", prefix + std::to_string(i)));
            ASSERT_TRUE(rs.setFieldByName("标签内容", "c" + std::to_string(i)));
            ASSERT_TRUE(rs.update()) << rs.lastErrorText();
        }
    }
    // A fresh recordset on the table, so the count does not depend on the state of a recordset
    // under test.
    long long countRows() {
        DbRecordset rs;
        rs.open("tag", m_db);
        return rs.recordCount();
    }

    fs::path m_dir, m_file;
    DbConnection m_db;
};

TEST_P(DbTest, OpenTableReadsEveryRowAndWalksToTheEnd) {
    addRows(3);
    DbRecordset rs;
    ASSERT_TRUE(rs.open("tag", m_db, false));
    EXPECT_EQ(rs.recordCount(), 3);
    // The three columns are id, 标签名字 and 标签内容.
    EXPECT_EQ(rs.fieldCount(), 3);
    EXPECT_FALSE(rs.isBOF());
    std::vector<std::string> names;
    // Reads each row and then moves, so the third moveNext lands on EOF and still returns true.
    for (int i = 0; i < rs.recordCount(); ++i) {
        EXPECT_EQ(rs.getIntByName("id"), i + 1);
        names.push_back(rs.getTextByName("标签名字"));
        EXPECT_TRUE(rs.moveNext());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a0", "a1", "a2"}));
    EXPECT_TRUE(rs.isEOF());
    // A moveNext at EOF fails and, as the next line checks, leaves an error text behind.
    EXPECT_FALSE(rs.moveNext());  // nothing after the end
    EXPECT_FALSE(rs.lastErrorText().empty());
    rs.close();
    EXPECT_FALSE(rs.isOpen());
}

TEST_P(DbTest, ArgumentChecksStoreTheirMessageAndChangeNothing) {
    addRows(3);
    DbRecordset rs;
    ASSERT_TRUE(rs.open("tag", m_db));
    // Standing on id 2 lets every case below prove that a rejected call left the cursor where it
    // was.
    ASSERT_TRUE(rs.moveNext());  // on id 2
    struct Case {
        const char* what;
        std::function<bool()> call;
        const char* message;
    };
    const Case cases[] = {
        {"delete option 5", [&] { return rs.deleteRecords(5); }, kBadDeleteOption},
        {"delete option -1", [&] { return rs.deleteRecords(-1); }, kBadDeleteOption},
        {"move start 3", [&] { return rs.move(1, 3); }, kBadMoveStart},
        {"move start -1", [&] { return rs.move(1, -1); }, kBadMoveStart},
        {"page size -1", [&] { return rs.setPageSize(-1); }, kPageSizeBelowZero},
        {"set empty name", [&] { return rs.setFieldByName("", "x"); }, kEmptyFieldName},
        {"set missing field", [&] { return rs.setFieldByName("nope", "x"); }, kNoField},
        {"set index -1", [&] { return rs.setFieldByIndex(-1, "x"); }, kRecordIndexBelowZero},
        {"get index -1", [&] { return !rs.getFieldByIndex(-1).isEmpty(); }, kRecordIndexBelowZero},
        {"get index 9", [&] { return !rs.getFieldByIndex(9).isEmpty(); }, kNoField},
        {"field name -1", [&] { return !rs.fieldName(-1).empty(); }, kFieldIndexBelowZero},
        {"type without index or name", [&] { return rs.fieldType(std::nullopt) != 0; }, kNoFieldIndexOrName},
        {"size index -1", [&] { return rs.fieldDefinedSize(-1) != 0; }, kFieldIndexBelowZero},
        {"sorted without table", [&] { return DbRecordset().openSorted(m_db, "", "id"); }, nullptr},
        {"get empty name", [&] { return !rs.getFieldByName("").isEmpty(); }, kEmptyFieldName},
    };
    // Each call must fail, store its message when one is given, and keep id 2 current; the "sorted
    // without table" case uses another recordset, so rs's message is not checked there.
    for (const Case& c : cases) {
        EXPECT_FALSE(c.call()) << c.what;
        if (c.message) {
            EXPECT_EQ(rs.lastErrorText(), c.message) << c.what;
        }
        EXPECT_EQ(rs.getIntByName("id"), 2) << c.what << ": the position moved";
    }
    EXPECT_TRUE(rs.fieldIsEmpty(std::nullopt));  // true on every failure
    // Three rows remain, so neither rejected delete option removed anything.
    EXPECT_EQ(countRows(), 3);

    // Never opened: the open checks fail on their arguments, and field access reports that there
    // is no record.
    DbRecordset other;
    EXPECT_FALSE(other.openSorted(m_db, "tag", ""));
    EXPECT_EQ(other.lastErrorText(), kNoTableOrSort);
    EXPECT_FALSE(other.openFiltered(m_db, "", "id = 1"));
    EXPECT_EQ(other.lastErrorText(), kNoTableOrFilter);
    // A field operation on rows that were never opened.
    EXPECT_TRUE(other.getFieldByName("id").isEmpty());
    EXPECT_EQ(other.lastErrorText(), kNoRecord);
}

TEST_P(DbTest, TypedGettersGiveTheirDefaultsOnFailure) {
    addRows(1);
    DbRecordset rs;
    ASSERT_TRUE(rs.open("tag", m_db));
    // A failed date read returns the fixed DbDate {100, 1, 1, 0, 0, 0}, the other getters return
    // zero, false or empty.
    EXPECT_EQ(rs.getDateByName("nope"), (DbDate{100, 1, 1, 0, 0, 0}));
    EXPECT_EQ(rs.lastErrorText(), kNoField);
    EXPECT_EQ(rs.getTextByName("nope"), "");
    EXPECT_EQ(rs.getIntByName("nope"), 0);
    EXPECT_EQ(rs.getNumberByName("nope"), 0.0);
    EXPECT_FALSE(rs.getBoolByName("nope"));
    EXPECT_TRUE(rs.getBytesByName("nope").empty());
    EXPECT_EQ(rs.getTextByName("标签名字"), "a0");
    // A successful read clears the error text left by the failures above.
    EXPECT_EQ(rs.lastErrorText(), "");

    DbRecordset none;
    // With true the first argument is taken as a statement; id 99 matches nothing.
    ASSERT_TRUE(none.open("SELECT * FROM tag WHERE id=99", m_db, true));
    EXPECT_EQ(none.recordCount(), 0);
    // An empty result is at BOF and EOF at once, so every field read fails.
    EXPECT_TRUE(none.isBOF() && none.isEOF());
    EXPECT_TRUE(none.getFieldByName("标签内容").isEmpty());
    EXPECT_FALSE(none.lastErrorText().empty());  // no current record
    EXPECT_EQ(none.getTextByName("标签内容"), "");
    EXPECT_EQ(none.getNumberByName("id"), 0.0);
}

TEST_P(DbTest, DeleteOptionZeroDeletesTheCurrentRecord) {
    addRows(3);
    DbRecordset rs;
    ASSERT_TRUE(rs.open("tag", m_db));
    // Moves onto id 2, the record that is deleted next.
    ASSERT_TRUE(rs.moveNext());
    EXPECT_TRUE(rs.deleteRecords(0)) << rs.lastErrorText();
    // The cursor stays on the deleted record until it moves.
    EXPECT_TRUE(rs.getFieldByName("id").isEmpty());  // the deleted record has no values
    // Moving on from the deleted id 2 reaches id 3, and the count drops to 2.
    ASSERT_TRUE(rs.moveNext());
    EXPECT_EQ(rs.getIntByName("id"), 3);
    EXPECT_EQ(rs.recordCount(), 2);
    DbRecordset check;
    // A separate query confirms ids 1 and 3 remain in the table itself.
    ASSERT_TRUE(check.open("SELECT id FROM tag ORDER BY id", m_db, true));
    EXPECT_EQ(check.recordCount(), 2);
    EXPECT_EQ(check.getIntByName("id"), 1);
    check.moveNext();
    EXPECT_EQ(check.getIntByName("id"), 3);
}

TEST_P(DbTest, MoveFindSortFilterAndPages) {
    addRows(25);
    DbRecordset rs;
    ASSERT_TRUE(rs.open("tag", m_db));

    EXPECT_FALSE(rs.findNext());  // no search yet: nothing moves
    EXPECT_EQ(rs.getIntByName("id"), 1);

    // Without a start the move counts from the first record: 1 + 4 = id 5; then 5 + 2 = 7.
    EXPECT_TRUE(rs.move(4));  // from the first record
    EXPECT_EQ(rs.getIntByName("id"), 5);
    EXPECT_TRUE(rs.move(2, MoveStart::Current));
    EXPECT_EQ(rs.getIntByName("id"), 7);
    // From the last record, id 25, a step of -1 gives 24.
    EXPECT_TRUE(rs.move(-1, MoveStart::Last));
    EXPECT_EQ(rs.getIntByName("id"), 24);
    // 24 + 10 passes the end; the move still succeeds and leaves the cursor at EOF.
    EXPECT_TRUE(rs.move(10, MoveStart::Current));
    EXPECT_TRUE(rs.isEOF());

    ASSERT_TRUE(rs.moveFirst());
    // '*' matches any run, so the search and its repeats visit a1 and a10 to a19, eleven names.
    ASSERT_TRUE(rs.find("标签名字 LIKE 'a1*'"));
    EXPECT_EQ(rs.getTextByName("标签名字"), "a1");
    std::vector<std::string> found{rs.getTextByName("标签名字")};
    while (rs.findNext() && !rs.isEOF()) found.push_back(rs.getTextByName("标签名字"));
    EXPECT_EQ(found.size(), 11u);  // a1, a10..a19
    EXPECT_TRUE(rs.isEOF());
    ASSERT_TRUE(rs.moveLast());
    // With true the search runs backward from id 25, so the first hit is 3 and findNext then gives
    // 2.
    ASSERT_TRUE(rs.find("id <= 3", true));
    EXPECT_EQ(rs.getIntByName("id"), 3);
    EXPECT_TRUE(rs.findNext());
    EXPECT_EQ(rs.getIntByName("id"), 2);
    EXPECT_FALSE(rs.find("id = 1 AND id = 2"));  // a search holds one comparison
    EXPECT_FALSE(rs.find("nope = 1"));

    // 25 rows in pages of 10 give pages of 10, 10 and 5, so three pages; page 3 starts at id 21
    // and page 4 does not exist.
    ASSERT_TRUE(rs.setPageSize(10));
    EXPECT_EQ(rs.pageCount(), 3);
    ASSERT_TRUE(rs.setAbsolutePage(3));
    EXPECT_EQ(rs.getIntByName("id"), 21);
    EXPECT_EQ(rs.absolutePage(), 3);
    EXPECT_FALSE(rs.setAbsolutePage(4));

    // Keeps a3 (id 4), a5 (id 6), and ids 24 and 25: four rows.
    ASSERT_TRUE(rs.setFilter("(标签名字 = 'a3' OR 标签名字 = 'a5') OR id > 23"));
    EXPECT_EQ(rs.recordCount(), 4);
    ASSERT_TRUE(rs.setFilter(""));
    EXPECT_EQ(rs.recordCount(), 25);
    // An unclosed quote is rejected.
    EXPECT_FALSE(rs.setFilter("标签名字 = 'unclosed"));

    DbRecordset sorted;
    // Descending by id puts id 25 first.
    ASSERT_TRUE(sorted.openSorted(m_db, "tag", "id DESC"));
    EXPECT_EQ(sorted.getIntByName("id"), 25);
    DbRecordset filtered;
    ASSERT_TRUE(filtered.openFiltered(m_db, "tag", "标签内容 = 'c7'"));
    EXPECT_EQ(filtered.recordCount(), 1);
    EXPECT_EQ(filtered.getTextByName("标签名字"), "a7");
}

TEST_P(DbTest, AddNewEditAndReadBackTypedValues) {
    // SQLite assigns an INTEGER PRIMARY KEY itself; MariaDB needs AUTO_INCREMENT for the same.
    ASSERT_NE(
        m_db.execute(onServer() ? "CREATE TABLE t (id INTEGER PRIMARY KEY AUTO_INCREMENT, n TEXT, d "
                                  "DATETIME, b BOOLEAN, x BLOB, r REAL)"
                                : "CREATE TABLE t (id INTEGER PRIMARY KEY, n TEXT, d DATETIME, b BOOLEAN, "
                                  "x BLOB, r REAL)"),
        nullptr)
        << m_db.lastErrorText();
    DbRecordset rs;
    ASSERT_TRUE(rs.open("t", m_db));
    ASSERT_TRUE(rs.addNew());
    EXPECT_EQ(rs.editMode(), 2);
    ASSERT_TRUE(rs.setTextByName("n", "it's"));
    ASSERT_TRUE(rs.setDateByName("d", DbDate{2024, 2, 29, 13, 5, 9}));
    ASSERT_TRUE(rs.setBoolByName("b", true));
    ASSERT_TRUE(rs.setBytesByName("x", Bytes{0, 1, 255}));
    ASSERT_TRUE(rs.setFieldByName("r", 2.5));
    ASSERT_TRUE(rs.update()) << rs.lastErrorText();
    // After update the recordset stands on the new row with its assigned id 1.
    EXPECT_EQ(rs.getIntByName("id"), 1);
    EXPECT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.fieldType(std::nullopt, "d"), 7);
    EXPECT_EQ(rs.fieldType(0), 3);

    // A change of the current record is written back when the cursor moves on.
    ASSERT_TRUE(rs.setIntByName("r", -3));
    ASSERT_TRUE(rs.moveFirst());
    rs.close();

    DbRecordset back;
    ASSERT_TRUE(back.open("t", m_db));
    EXPECT_EQ(back.getTextByName("n"), "it's");
    EXPECT_EQ(back.getDateByName("d"), (DbDate{2024, 2, 29, 13, 5, 9}));
    EXPECT_TRUE(back.getBoolByName("b"));
    EXPECT_EQ(back.getBytesByName("x"), (Bytes{0, 1, 255}));
    EXPECT_EQ(back.getIntByName("r"), -3);
    EXPECT_FALSE(back.fieldIsEmpty(std::nullopt, "n"));

    // A pending add that is never updated writes nothing.
    ASSERT_TRUE(back.addNew());
    ASSERT_TRUE(back.setTextByName("n", "dropped"));
    back.close();
    DbRecordset count;
    ASSERT_TRUE(count.open("t", m_db));
    EXPECT_EQ(count.recordCount(), 1);

    // Rows that are not a table with an integer key cannot be written.
    DbRecordset computed;
    // A count(*) result has no table and no integer key, so addNew is refused with a message.
    ASSERT_TRUE(computed.open("SELECT count(*) AS n FROM t", m_db, true));
    EXPECT_FALSE(computed.addNew());
    EXPECT_FALSE(computed.lastErrorText().empty());
}

// Names as a table made elsewhere may have them: a reserved word, spaces, a backtick and a double quote. The
// statements the recordset writes quote them for the engine they go to.
TEST_P(DbTest, TablesAndColumnsWithAwkwardNamesAreReadAndWritten) {
    const std::string table = "order `of\" tags", key = "select `id\"", column = "group `text\" col";
    // Doubles the engine's own quote mark inside the name: SQLite uses double quotes, MariaDB
    // backticks, so on SQLite `select `id"` becomes "select `id""".
    const auto quoted = [&](const std::string& name) {
        const char mark = onServer() ? '`' : '"';
        std::string out(1, mark);
        for (char c : name) out += c == mark ? std::string(2, c) : std::string(1, c);
        return out + mark;
    };
    ASSERT_NE(m_db.execute("CREATE TABLE " + quoted(table) + " (" + quoted(key) + " INTEGER PRIMARY KEY" +
                           (onServer() ? " AUTO_INCREMENT" : "") + ", " + quoted(column) + " TEXT)"),
              nullptr)
        << m_db.lastErrorText();
    {
        DbRecordset rs;
        // The table name is passed already quoted; the recordset has to quote the key and column
        // itself when it writes.
        ASSERT_TRUE(rs.open(quoted(table), m_db)) << rs.lastErrorText();
        for (const char* text : {"one", "two", "three"}) {
            ASSERT_TRUE(rs.addNew()) << rs.lastErrorText();
            ASSERT_TRUE(rs.setTextByName(column, text)) << rs.lastErrorText();
            ASSERT_TRUE(rs.update()) << rs.lastErrorText();
        }
        // After three adds the current record is the last one, key 3.
        EXPECT_EQ(rs.getIntByName(key), 3);
        ASSERT_TRUE(rs.moveFirst());
        // The first row becomes "uno", then the second row ("two") is deleted, leaving {1, uno}
        // and {3, three}.
        ASSERT_TRUE(rs.setTextByName(column, "uno")) << rs.lastErrorText();
        ASSERT_TRUE(rs.update()) << rs.lastErrorText();
        ASSERT_TRUE(rs.moveNext());
        EXPECT_EQ(rs.getTextByName(column), "two");
        ASSERT_TRUE(rs.deleteRecords()) << rs.lastErrorText();
    }
    DbRecordset back;
    ASSERT_TRUE(back.open("SELECT " + quoted(key) + ", " + quoted(column) + " FROM " + quoted(table) +
                              " ORDER BY " + quoted(key),
                          m_db, true))
        << back.lastErrorText();
    std::vector<std::pair<std::int64_t, std::string>> rows;
    for (; !back.isEOF(); back.moveNext())
        rows.emplace_back(back.getIntByName(key), back.getTextByName(column));
    EXPECT_EQ(rows, (std::vector<std::pair<std::int64_t, std::string>>{{1, "uno"}, {3, "three"}}));
}

TEST_P(DbTest, ConnectionSettingsAndExecute) {
    DbConnection c;
    // A request of 2500 is accepted, but 2000 is what connectionTimeout reports afterwards.
    EXPECT_TRUE(c.setConnectionTimeout(2500));
    EXPECT_EQ(c.connectionTimeout(), 2000);
    EXPECT_FALSE(c.isOpen());
    EXPECT_FALSE(c.close());  // closing a closed connection fails but harms nothing
    const std::string before = c.lastErrorText();
    // Both out-of-range modes are refused without touching the error text, and the mode stays 0.
    EXPECT_FALSE(c.setMode(17));
    EXPECT_FALSE(c.setMode(-1));
    EXPECT_EQ(c.lastErrorText(), before);
    EXPECT_EQ(c.mode(), 0);

    addRows(2);
    // Seeded with 7 so the 0 below proves execute wrote the count even when no row matched.
    std::int64_t affected = 7;
    EXPECT_NE(m_db.execute("UPDATE tag SET 标签内容='x' WHERE id=999", &affected), nullptr);
    EXPECT_EQ(affected, 0);
    EXPECT_EQ(m_db.lastErrorText(), "");
    EXPECT_NE(m_db.execute("UPDATE tag SET 标签内容='x'", &affected), nullptr);
    EXPECT_EQ(affected, 2);
    for (const char* bad :
         {"UPDATE tag SET", "SELECT * FROM nope", "", "DELETE FROM tag WHERE id=1; DELETE FROM tag"}) {
        EXPECT_EQ(m_db.execute(bad, &affected), nullptr) << bad;
        EXPECT_FALSE(m_db.lastErrorText().empty()) << bad;
    }
    // Still two rows, so the first DELETE of the two-statement text did not run either.
    EXPECT_EQ(countRows(), 2);

    // execute returns a handle that a recordset attaches to; ordering by id DESC puts id 2 first.
    RecordsetHandle rows = m_db.execute("SELECT * FROM tag ORDER BY id DESC", &affected);
    ASSERT_NE(rows, nullptr);
    DbRecordset rs;
    rs.attach(rows);
    EXPECT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.getIntByName("id"), 2);

    // The DELETE inside the transaction is undone by rollbackTrans, so both rows are still there.
    EXPECT_EQ(m_db.beginTrans(), 1);
    EXPECT_NE(m_db.execute("DELETE FROM tag"), nullptr);
    EXPECT_TRUE(m_db.rollbackTrans());
    EXPECT_EQ(countRows(), 2);
    EXPECT_FALSE(m_db.commitTrans());  // none open
}

TEST_P(DbTest, FilterExpressionsKeepTheRowsTheyName) {
    ASSERT_NE(m_db.execute(onServer()
                               ? "CREATE TABLE f (id INTEGER PRIMARY KEY AUTO_INCREMENT, name TEXT, d "
                                 "DATETIME, n INTEGER)"
                               : "CREATE TABLE f (id INTEGER PRIMARY KEY, name TEXT, d DATETIME, n INTEGER)"),
              nullptr)
        << m_db.lastErrorText();
    // A default Variant binds as NULL.
    const Variant null;
    // Ids 1 to 5 in this order; row 3 has no date, row 4 has no name and no n.
    const std::vector<std::vector<Variant>> rows = {
        {"apple", DbDate{2024, 1, 31, 8, 0, 0}, 5LL},
        {"it's", DbDate{2024, 2, 29, 0, 0, 0}, -3LL},
        {"50%", null, 10LL},
        {null, DbDate{2023, 12, 31, 23, 59, 59}, null},
        {"Apple pie", DbDate{2024, 1, 31, 0, 0, 0}, 5LL},
    };
    // The vector binds to the three ? placeholders in order.
    for (const auto& row : rows)
        ASSERT_NE(m_db.execute("INSERT INTO f (name, d, n) VALUES (?, ?, ?)", row), nullptr)
            << m_db.lastErrorText();

    struct Case {
        const char* filter;
        const char* sort;
        std::vector<long long> ids;  // in the order the rows are visited
    };
    const Case cases[] = {
        // NULL: only = and <> compare with it, and an empty value matches no other comparison.
        {"name = NULL", "", {4}},
        {"name <> null", "", {1, 2, 3, 5}},
        {"d = NULL", "", {3}},
        {"n <> 5", "", {2, 3}},
        {"n > 0", "", {1, 3, 5}},
        // Dates between # marks, with or without a time.
        {"d = #2024-01-31 08:00:00#", "", {1}},
        {"d >= #2024/01/31#", "", {1, 2, 5}},
        {"d < #2024-01-01#", "", {4}},
        // LIKE: % and * any run, _ one character, ASCII letters without case; % is plain text after =.
        {"name LIKE 'app%'", "", {1, 5}},
        {"name like 'APPLE'", "", {1}},
        {"name LIKE '5_%'", "", {3}},
        {"name LIKE '*%'", "", {1, 2, 3, 5}},
        {"name = '50%'", "", {3}},
        {"name = '50'", "", {}},
        // A doubled quote is one quote, also inside a pattern.
        {"name = 'it''s'", "", {2}},
        {"name LIKE '*''*'", "", {2}},
        // AND binds closer than OR; parentheses first.
        {"n = 5 OR n = 10 AND name = 'x'", "", {1, 5}},
        {"(n = 5 OR n = 10) AND name LIKE '5*'", "", {3}},
        {"N >= 10 or ID = 2", "", {2, 3}},
        // The sort orders what the filter keeps; empty values sort first.
        {"n <> NULL", "n DESC, id", {3, 1, 5, 2}},
        {"id > 0", "d", {3, 4, 5, 1, 2}},
        {"id > 0", "name DESC", {2, 1, 5, 3, 4}},
    };
    // Each case reads a fresh recordset, sorted when a sort is given. For "n <> NULL" with "n
    // DESC, id": row 3 (n 10), then rows 1 and 5 (n 5, by id), then row 2 (n -3) gives {3, 1, 5,
    // 2}.
    for (const Case& c : cases) {
        DbRecordset rs;
        ASSERT_TRUE(*c.sort ? rs.openSorted(m_db, "f", c.sort) : rs.open("f", m_db)) << rs.lastErrorText();
        ASSERT_TRUE(rs.setFilter(c.filter)) << c.filter << ": " << rs.lastErrorText();
        std::vector<long long> ids;
        for (; !rs.isEOF(); rs.moveNext()) ids.push_back(rs.getIntByName("id"));
        EXPECT_EQ(ids, c.ids) << c.filter << " / " << c.sort;
        // The count after filtering has to match the rows visited.
        EXPECT_EQ(rs.recordCount(), static_cast<int>(c.ids.size())) << c.filter;
    }

    // A filter that cannot be read fails and leaves the rows as they were.
    DbRecordset rs;
    ASSERT_TRUE(rs.open("f", m_db));
    // Rows 1 and 5 pass this filter; the failing filters below must keep exactly those two.
    ASSERT_TRUE(rs.setFilter("n = 5"));
    for (const char* bad : {"name = 'unclosed", "nope = 1", "n =", "name LIKE 5", "n > NULL", "(n = 5",
                            "n = 5 n = 10", "d = #2024-02-30#", "n = 5 AND", "name ! 'x'"}) {
        EXPECT_FALSE(rs.setFilter(bad)) << bad;
        EXPECT_FALSE(rs.lastErrorText().empty()) << bad;
        EXPECT_EQ(rs.recordCount(), 2) << bad;
    }
}

// Every TEST_P of DbTest runs three times, once per engine.
INSTANTIATE_TEST_SUITE_P(Engines, DbTest,
                         ::testing::Values(Engine::Sqlite, Engine::ServerSocket, Engine::ServerTcp),
                         engineName);

// What only the local file has: the file itself, its locks, its openers.
using SqliteDbTest = DbTest;

// Each opener below must fail with a message and leave the connection closed.
TEST_F(SqliteDbTest, OpenersOfOtherProvidersFailClearly) {
    DbConnection c;
    struct Case {
        const char* what;
        std::function<bool()> open;
    };
    const Case cases[] = {
        {"excel", [&] { return c.openExcel("/tmp/a.xls"); }},
        {"access 12", [&] { return c.openAccess12(m_file.string()); }},
        {"sql server", [&] { return c.openSqlServer("", "db"); }},
        {"password", [&] { return c.openAccess(m_file.string(), "secret"); }},
        {"missing file", [&] { return c.openAccess((m_dir / "missing.dat").string()); }},
    };
    for (const Case& k : cases) {
        EXPECT_FALSE(k.open()) << k.what;
        EXPECT_FALSE(c.lastErrorText().empty()) << k.what;
        EXPECT_FALSE(c.isOpen()) << k.what;
    }
    EXPECT_FALSE(fs::exists(m_dir / "missing.dat"));  // never created by opening

    // openSqlite succeeds on the same file that the other openers were given.
    EXPECT_TRUE(c.openSqlite(m_file.string())) << c.lastErrorText();
    EXPECT_TRUE(c.close());

    // A folder with ';' and quotes in its name.
    const fs::path odd = m_dir / "a;b 'c\"" / "t.dat";
    fs::create_directories(odd.parent_path());
    fs::copy_file(m_file, odd);
    // The ';' and quotes in the path must not break the open.
    EXPECT_TRUE(c.openAccess(odd.string())) << c.lastErrorText();
    EXPECT_TRUE(c.close());
}

TEST_P(DbTest, CopiesShareOneConnection) {
    {
        // A copy carries the same handle as the original.
        DbConnection copy = m_db;
        EXPECT_TRUE(copy.isOpen());
        EXPECT_EQ(copy.handle(), m_db.handle());
    }
    EXPECT_TRUE(m_db.isOpen());  // the copy's end does not close it for the others
    // Writing afterwards shows the original's connection still works.
    addRows(1);
    EXPECT_EQ(countRows(), 1);
}

TEST_F(SqliteDbTest, DamagedLockedAndReadOnlyDatabasesFailWithoutHarm) {
    const std::string damaged = "this is not a database, only some text that fills more than a header....";
    const fs::path bad = m_dir / "bad.dat";
    // Text longer than a header, so the open rejects the content and not the size.
    writeFile(bad, damaged);
    DbConnection c;
    EXPECT_FALSE(c.openAccess(bad.string()));
    EXPECT_FALSE(c.lastErrorText().empty());
    // The failed open leaves the file byte for byte as it was.
    EXPECT_EQ(readFile(bad), damaged);

    addRows(1);
    // Read-only access: reading works, writing fails with the engine's reason.
    DbConnection reader;
    ASSERT_TRUE(reader.setMode(1));
    ASSERT_TRUE(reader.openAccess(m_file.string()));
    TagOutcome added = addTag(reader, "new", "x");
    EXPECT_FALSE(added.stored);
    EXPECT_NE(added.message.find(kMsgAddFailed), std::string::npos);
    // Reading still works and sees the one row added above.
    EXPECT_EQ(readTagList(reader).value().size(), 1u);
    // Change and delete report the read-only reason after their own failure text.
    EXPECT_EQ(changeTag(reader, "1", "y").message, std::string(kMsgChangeFailed) + "原因：" + kMsgReadOnly);
    EXPECT_EQ(deleteTag(reader, "1", "n").message, std::string("删除：n 失败！原因：") + kMsgReadOnly);

    // Another connection holds the write lock: the write fails after a short wait instead of hanging.
    DbConnection holder;
    ASSERT_TRUE(holder.openAccess(m_file.string()));
    // BEGIN EXCLUSIVE keeps the write lock on the holder's connection until its ROLLBACK.
    ASSERT_NE(holder.execute("BEGIN EXCLUSIVE"), nullptr);
    EXPECT_EQ(addTag(m_db, "locked", "x").message, kMsgLocked);
    ASSERT_NE(holder.execute("ROLLBACK"), nullptr);
    // One row after the rollback, so the locked add stored nothing.
    EXPECT_EQ(countRows(), 1);
}

TEST_F(SqliteDbTest, WhatUpdateCommittedSurvivesACrash) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child adds a row, which becomes id 1 in the empty file, then changes its content through
    // execute, and exits without destructors.
    if (child == 0) {
        DbConnection c;
        c.openAccess(m_file.string());
        DbRecordset rs;
        const bool ok = rs.open("tag", c) && rs.addNew() && rs.setFieldByName("标签名字", "kept") &&
                        rs.update() && c.execute("UPDATE tag SET 标签内容='changed' WHERE id=1") != nullptr;
        ::_exit(ok ? 0 : 3);  // no close, no clean-up
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Exit code 0 means every step in the child reported success.
    ASSERT_EQ(WEXITSTATUS(status), 0);
    DbConnection fresh;
    ASSERT_TRUE(fresh.openAccess(m_file.string()));
    // A fresh connection sees the child's UPDATE of id 1, so the committed change is in the file
    // despite the abrupt exit.
    EXPECT_EQ(readTagContent(fresh, "1"), std::optional<std::string>("changed"));
}

}  // namespace

namespace {

// What only a server has: other users at the same time, TLS, lost connections.
class ServerDbTest : public ::testing::Test {
protected:
    // With the prefix "tavrin_" the tag table is tavrin_tag.
    void SetUp() override { ASSERT_TRUE(openServerDatabase(m_db, false, "tavrin_")); }
    // Empty when the connection has no handle.
    std::string database() { return m_db.handle() ? currentDatabase(m_db) : ""; }
    static std::string currentDatabase(DbConnection& db) {
        DbRecordset rs;
        // Asks the server which database this connection is using.
        rs.open("SELECT DATABASE() AS d", db, true);
        return rs.getTextByName("d");
    }
    DbConnection m_db;
};

TEST_F(ServerDbTest, TwoProgramsAddingTheSameNameAtOnceStoreExactlyOneRow) {
    const std::string db = database();
    // Two more connections over TCP to the same database, each making sure the prefixed table
    // exists.
    std::vector<DbConnection> others(2);
    for (DbConnection& c : others) {
        ASSERT_TRUE(c.openMySql("127.0.0.1", db, "root", "", std::to_string(server().tcpPort()), "8.0"))
            << c.lastErrorText();
        const text::Status ready = ensureTagTable(c, "tavrin_");
        ASSERT_TRUE(ready) << ready.message();
    }
    // In each of five rounds two threads add the same name at once; exactly one must store it and
    // the other must get the duplicate message.
    for (int round = 0; round < 5; ++round) {
        const std::string name = "同名" + std::to_string(round);
        std::vector<TagOutcome> outcomes(2);
        std::vector<std::thread> threads;
        for (int i = 0; i < 2; ++i)
            threads.emplace_back(
                [&, i] { outcomes[i] = addTag(others[i], name, "内容" + std::to_string(i)); });
        for (auto& t : threads) t.join();
        EXPECT_NE(outcomes[0].stored, outcomes[1].stored) << name;
        for (const TagOutcome& o : outcomes) {
            if (!o.stored) {
                EXPECT_EQ(o.message, kMsgDuplicate);
            }
        }
    }
    // One row per round, five in all.
    EXPECT_EQ(readTagList(m_db).value().size(), 5u);

    // A tag that another user deleted meanwhile: change and delete say they failed.
    const TagOutcome added = addTag(m_db, "gone", "x");
    ASSERT_TRUE(added.stored);
    const std::string id = std::to_string(added.newId);
    ASSERT_TRUE(deleteTag(others[0], id, "gone").stored);
    EXPECT_EQ(changeTag(m_db, id, "y").message, kMsgChangeFailed);
    EXPECT_EQ(deleteTag(m_db, id, "gone").message, "删除：gone 失败！");
}

TEST_F(ServerDbTest, ALostConnectionIsReportedAndTheNextOperationReconnects) {
    ASSERT_TRUE(addTag(m_db, "a", "1").stored);
    DbRecordset id;
    // The server-side id of m_db's connection, which the admin connection then kills.
    ASSERT_TRUE(id.open("SELECT CONNECTION_ID() AS n", m_db, true));
    std::string error;
    auto admin = server().connect({}, &error);
    ASSERT_TRUE(admin) << error;
    ASSERT_TRUE(admin->execute("KILL " + std::to_string(id.getIntByName("n")))) << admin->lastError();

    // The first add after the kill fails with the server-failure text, and the lost connection is
    // named in it.
    const TagOutcome failed = addTag(m_db, "b", "2");
    EXPECT_FALSE(failed.stored);
    // The first call on the dead connection says so as a server failure; the next one reconnects.
    EXPECT_EQ(failed.message.rfind(kMsgServerFailure, 0), 0u) << failed.message;
    EXPECT_NE(failed.message.find("连接已断开"), std::string::npos) << failed.message;
    // The list reads again with one row, so the failed add of "b" stored nothing.
    EXPECT_EQ(readTagList(m_db).value().size(), 1u);
    ASSERT_TRUE(addTag(m_db, "c", "3").stored);
    EXPECT_EQ(readTagList(m_db).value().size(), 2u);

    // The same pattern on a second connection: the first execute after its kill fails, the next
    // one succeeds on a new connection.
    DbConnection lost;
    ASSERT_TRUE(
        lost.openMySql("127.0.0.1", database(), "root", "", std::to_string(server().tcpPort()), "8.0"));
    DbRecordset other;
    ASSERT_TRUE(other.open("SELECT CONNECTION_ID() AS n", lost, true));
    ASSERT_TRUE(admin->execute("KILL " + std::to_string(other.getIntByName("n"))));
    EXPECT_EQ(lost.execute("SELECT 1"), nullptr);
    EXPECT_NE(lost.lastErrorText().find("连接已断开"), std::string::npos) << lost.lastErrorText();
    EXPECT_NE(lost.execute("SELECT 1"), nullptr) << lost.lastErrorText();
}

TEST_F(ServerDbTest, ServerSettingsAreCheckedBeforeAnythingIsWritten) {
    const std::string port = std::to_string(server().tcpPort());
    const std::string db = database();
    struct Case {
        const char* what;
        std::string connection;
        const char* says;
    };
    const Case cases[] = {
        // The test server offers no TLS: a setting that requires it must not fall back to plain text.
        {"tls required",
         "Driver=MySQL ODBC 8.0 Driver;SERVER=127.0.0.1;UID=root;PWD=;DATABASE=" + db + ";PORT=" + port +
             ";SSLMODE=REQUIRED",
         "TLS"},
        {"wrong password",
         "Driver=MySQL ODBC 8.0 Driver;SERVER=127.0.0.1;UID=root;PWD=nope;DATABASE=" + db + ";PORT=" + port,
         "Access denied"},
        {"bad port", "Driver=MySQL ODBC 8.0 Driver;SERVER=127.0.0.1;UID=root;PWD=;DATABASE=x;PORT=70000",
         "端口"},
        {"no database", "Driver=MySQL ODBC 8.0 Driver;SERVER=127.0.0.1;UID=root;PWD=;PORT=" + port,
         "DATABASE"},
    };
    // Each setting must fail to open, name its problem in the error text, and leave the connection
    // closed.
    for (const Case& c : cases) {
        DbConnection conn;
        EXPECT_FALSE(conn.open(c.connection)) << c.what;
        EXPECT_NE(conn.lastErrorText().find(c.says), std::string::npos)
            << c.what << ": " << conn.lastErrorText();
        EXPECT_FALSE(conn.isOpen()) << c.what;
    }

    // Hyphen, semicolon, space, backtick and non-ASCII prefixes are all refused with the same
    // message.
    for (const char* bad : {"a-b", "x;drop", "tab le", "`", "前缀"}) {
        const text::Status refused = ensureTagTable(m_db, bad);
        EXPECT_FALSE(refused) << bad;
        EXPECT_EQ(refused.message(), kMsgBadPrefix);
    }
    // Other tables of the database are left alone; a table of the name that is not a tag table is refused.
    ASSERT_NE(m_db.execute("CREATE TABLE dede_archives (id INT PRIMARY KEY, title TEXT)"), nullptr);
    ASSERT_NE(m_db.execute("CREATE TABLE other_tag (x INT)"), nullptr);
    const text::Status notTags = ensureTagTable(m_db, "other_");
    EXPECT_FALSE(notTags);
    EXPECT_NE(notTags.message().find("不是标签表"), std::string::npos) << notTags.message();
    // The prefix "dede_" creates dede_tag next to dede_archives without touching it.
    const text::Status dede = ensureTagTable(m_db, "dede_");
    ASSERT_TRUE(dede) << dede.message();
    DbRecordset tables;
    ASSERT_TRUE(tables.open("SHOW TABLES", m_db, true));
    EXPECT_EQ(tables.recordCount(), 4);  // dede_archives, dede_tag, other_tag, tavrin_tag
}

}  // namespace
