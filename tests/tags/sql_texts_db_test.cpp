// The SQL texts of the tag pages, run on a real MariaDB holding DedeCMS 5.7's tables: maintenance
// statements the way DedeCMS's SQL tool runs them, and the statements of the {dede:sql} tags.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "dedecms/sql_check.h"
#include "support/mariadb_server.h"
#include "tags/catalogue.h"
#include "tags/dede_sql_tool.h"

namespace tavrin::tags {
namespace {

using test::sqlToolStatements;
using testsupport::MariaDbConnection;
using testsupport::MariaDbServer;

// Each case pairs a statement with whether sqlRefusal lets it through; an empty refusal means it
// passes. The cases cover quoting, @ variables, char(), adjacent strings, union, the three comment
// forms, sleep/benchmark/load_file, outfile and a delete subquery. They also show that union
// inside quoted text blocks a SELECT but not an UPDATE.
TEST(DedeQueryCheck, RefusesWhatDedeCmsRefuses) {
    const struct {
        const char* sql;
        bool passes;
    } cases[] = {
        {"select count(*) as c from dede_archives where channel=1", true},
        {"Select mid From dede_member where mtype='企业' and matt=1", true},
        {"select id from a where title='say \"hi\"'", true},  // quoted text is not looked at
        {"select id from a where title='it\\'s'", true},      // an escaped quote stays inside
        {"select id from a where title=\"x\"", false},
        {"select id from a where id=@x", false},
        {"select char(65)", false},
        {"select id from a where title='a''b'", false},  // adjacent quoted strings
        {"select id from a union select id from b", false},
        {"select id from a -- note", false},
        {"select id from a # note", false},
        {"select id /* note */ from a", false},
        {"select sleep(1)", false},
        {"select benchmark(9,md5(1))", false},
        {"select load_file('/etc/passwd')", false},
        {"select id into outfile '/tmp/x' from a", false},
        {"delete from a where id in(select id from b)", false},
        {"select id from a where title='x union y'", false},  // a SELECT's quoted text counts too
        {"update a set title='x union y'", true},
        {"select id from a where title='unionist'", true},
        {"select id from a where title='x union y", false},
    };
    // The program's own check (used by its template checker); tests/dedecms/sql_check_test.cpp holds it to
    // what DedeCMS itself answered.
    for (const auto& c : cases)
        EXPECT_EQ(dedecms::sqlRefusal(c.sql).empty(), c.passes)
            << c.sql << ": " << dedecms::sqlRefusal(c.sql);
}

// CRs go first. A cut needs ';' plus optional spaces or tabs plus LF, so "a;b" inside quotes stays
// whole and the final ';' with no LF after it is kept. Surrounding blank lines are trimmed, and
// #@__ becomes dede_.
TEST(DedeSqlTool, CutsWhereTheToolCuts) {
    EXPECT_EQ(sqlToolStatements("A #@__x;\r\nB;  \t\r\n\r\nC 'a;b';", "dede_"),
              (std::vector<std::string>{"A dede_x", "B", "C 'a;b';"}));
    // Without ';' at the line end the lines reach the server as one statement.
    EXPECT_EQ(sqlToolStatements("A\r\nB\r\n", "p_"), (std::vector<std::string>{"A\nB"}));
}

// A count of 0 or less gives an empty string.
std::string repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Documents 1..40. Defaults: a 7-character title, a 120-character body, reviewed, by member 2.
// The others sit on the edges of the maintenance statements.
struct Doc {
    // The same id is used in dede_archives, dede_arctiny and dede_addonarticle.
    int id;
    std::string title = "普通的文章标题";
    std::string body = repeat("字", 120);
    // 0 is the reviewed default; -1 marks document 13 as unreviewed.
    int arcrank = 0;
};

// Documents are stored at index id - 1. Titles of 4 and 5 characters, bodies of 99 and 100
// characters, and empty ones sit on the edges. 常用sql 14 removes {2,4,12} but keeps 3 and 5, and
// 常用sql 15 removes {6,8} but keeps 7.
std::vector<Doc> seedDocs() {
    std::vector<Doc> docs;
    for (int id = 1; id <= 40; ++id) docs.push_back({id});
    // 12 bytes but 4 characters, so a byte-length rule would keep this title that a
    // character-length rule removes.
    docs[2 - 1].title = "四个汉字";    // 4 characters, 12 bytes
    docs[3 - 1].title = "五个汉字呀";  // 5 characters
    docs[4 - 1].title = "abcd";
    docs[5 - 1].title = "abcde";
    docs[6 - 1].body = repeat("字", 99);
    docs[7 - 1].body = repeat("字", 100);
    docs[8 - 1].body = "";
    docs[12 - 1].title = "";
    docs[13 - 1].arcrank = -1;
    // Used by 单选框119: its body contains 论坛 and starts with 欢迎来到论坛.
    docs[20 - 1].body = "欢迎来到论坛" + repeat("字", 100);
    return docs;
}

// The thirteen tables reseed empties before inserting fresh rows.
constexpr const char* kTables[] = {
    "dede_archives",       "dede_arctiny",       "dede_addonarticle", "dede_addonshop", "dede_arctype",
    "dede_member",         "dede_member_person", "dede_member_space", "dede_member_tj", "dede_member_flink",
    "dede_member_company", "dede_feedback",      "dede_sys_enum",
};

// One server and one database serve the whole suite, and the schema is loaded once. Tests that
// touch data call reseed themselves.
class DedeDatabase : public ::testing::Test {
protected:
    // Starts MariaDB, creates a utf8mb4 database, connects, and loads the schema file cut as the
    // SQL tool cuts it. Any failure leaves s_error set and s_db null, so SetUp fails each test
    // with the message instead of crashing.
    static void SetUpTestSuite() {
        s_server = MariaDbServer::start({}, &s_error);
        if (!s_server || !s_server->createDatabase("dedecms", "utf8mb4", &s_error)) return;
        s_db = s_server->connect("dedecms", &s_error);
        if (!s_db) return;
        std::ifstream in(TAVRIN_DEDECMS_SCHEMA, std::ios::binary);
        std::stringstream schema;
        schema << in.rdbuf();
        if (schema.str().empty()) s_error = "cannot read " TAVRIN_DEDECMS_SCHEMA;
        for (const auto& statement : sqlToolStatements(schema.str(), "dede_")) {
            if (!s_db->execute(statement)) {
                s_error = "schema: " + s_db->lastError();
                break;
            }
        }
        // A half-loaded schema must not reach the tests.
        if (!s_error.empty()) s_db.reset();
    }
    // The connection is released before the server it talks to.
    static void TearDownTestSuite() {
        s_db.reset();
        s_server.reset();
    }
    // Fatal here, so the test body never dereferences a null s_db.
    void SetUp() override { ASSERT_TRUE(s_db) << "no test database: " << s_error; }

    // A fatal assertion in a helper only returns from the helper, so the calling test goes on
    // after a failed statement.
    static void run(const std::string& sql) {
        ASSERT_TRUE(s_db->execute(sql)) << s_db->lastError() << "\n" << sql;
    }

    // Empties every table in kTables, then builds one multi-row VALUES list per document table.
    // Each document has typeid 1, author mid 2, keywords 'dede,模板' and sortrank equal to its id.
    static void reseed() {
        for (const char* table : kTables) run(std::string("TRUNCATE TABLE ") + table);
        std::string archives, tiny, addon;
        for (const Doc& d : seedDocs()) {
            const std::string id = std::to_string(d.id), rank = std::to_string(d.arcrank);
            // The comma goes only before the second and later tuples.
            archives +=
                (archives.empty() ? "" : ",") + ("(" + id + ",1,'" + d.title + "'," + rank +
                                                 ",0,'dede,模板',2,0," + id + ",UNIX_TIMESTAMP(),'/a.jpg')");
            tiny += (tiny.empty() ? "" : ",") + ("(" + id + ",1," + rank + ",2," + id + ")");
            addon += (addon.empty() ? "" : ",") + ("(" + id + ",1,'" + d.body + "')");
        }
        run("INSERT INTO dede_archives "
            "(id,typeid,title,arcrank,ismake,keywords,mid,voteid,sortrank,pubdate,litpic) "
            "VALUES " +
            archives);
        run("INSERT INTO dede_arctiny (id,typeid,arcrank,mid,sortrank) VALUES " + tiny);
        run("INSERT INTO dede_addonarticle (aid,typeid,body) VALUES " + addon);
        // All three columns start with isdefault 0, so the checks of 常用sql 2 and 3 see the
        // statements' own values.
        run("INSERT INTO dede_arctype (id,typename,isdefault) VALUES (1,'新闻',0),(2,'产品',0),(3,'下载',0)");
        // Member 1 is a non-approved individual (matt 0), 2 is the approved individual who wrote
        // every document, and 3 is an approved company.
        run("INSERT INTO dede_member (mid,mtype,userid,uname,matt,scores) VALUES "
            "(1,'个人','admin','管理员',0,10),(2,'个人','zhang','张三',1,30),(3,'企业','acme','某公司',1,"
            "20)");
        run("INSERT INTO dede_member_person (mid,uname) VALUES (1,'管理员'),(2,'张三')");
        run("INSERT INTO dede_member_space (mid,spacename) VALUES (2,'张三的空间')");
        run("INSERT INTO dede_member_tj (mid,article) VALUES (2,40)");
        run("INSERT INTO dede_member_flink (mid,title,url) VALUES (2,'友情','http://example.com/')");
        run("INSERT INTO dede_member_company (mid,company,vocation,introduce) VALUES "
            "(3,'某公司',1,'<p>简介</p>')");
        // evalue '1' matches the company's vocation 1, so the vocation join used by group 3 finds
        // a row.
        run("INSERT INTO dede_sys_enum (ename,evalue,egroup) VALUES ('计算机','1','vocation')");
        run("INSERT INTO dede_addonshop (aid,typeid,templet,userip,redirecturl) VALUES (1,1,'','','')");
        run("INSERT INTO dede_feedback (aid,username,arctitle,ischeck,msg) VALUES "
            "(1,'guest','普通的文章标题',1,'好')");
    }

    // First row of a query, its cells joined by ','.
    static std::string value(const std::string& sql) {
        // Returns the error or "no rows" as text instead of failing, so the caller's EXPECT_EQ
        // shows what actually happened.
        const auto rows = s_db->query(sql);
        if (!rows) return "error: " + s_db->lastError();
        if (rows->empty()) return "no rows";
        std::string out;
        // NULL cells print as "NULL".
        for (const auto& cell : rows->front()) out += (out.empty() ? "" : ",") + cell.value_or("NULL");
        return out;
    }

    // Takes the first column as an int; NULL counts as 0 and a failed query gives an empty set.
    static std::set<int> ids(const std::string& table, const std::string& column) {
        std::set<int> out;
        const auto rows = s_db->query("SELECT " + column + " FROM " + table);
        if (rows)
            for (const auto& row : *rows) out.insert(std::stoi(row[0].value_or("0")));
        return out;
    }

    static inline std::unique_ptr<MariaDbServer> s_server;
    static inline std::unique_ptr<MariaDbConnection> s_db;
    static inline std::string s_error;
};

std::string_view comboText(std::string_view list, int item) {
    for (const auto& c : comboRows())
        if (c.list == list && c.item == item) return c.text;
    return {};
}

// findRow can return null for an unknown control; that also gives an empty view.
std::string_view rowText(std::string_view control) {
    const CatalogueRow* row = findRow(control);
    return row ? row->text : std::string_view{};
}

// Both ends are included: range(10, 30) holds 21 ids.
std::set<int> range(int from, int to) {
    std::set<int> out;
    for (int i = from; i <= to; ++i) out.insert(i);
    return out;
}

// Each text is run as DedeCMS's SQL tool runs it; the documents it removes from the three document tables
// must be exactly `removed`, and `check` (run afterwards) must give `expected`.
TEST_F(DedeDatabase, MaintenanceStatementsChangeExactlyTheirRows) {
    // After reseed, setup runs, then the text. All check statements but the last run afterwards,
    // and the last one's first row must equal expected. For example, 常用sql 11 resets
    // dede_arctype's counter, so an insert after emptying the table gets id 1.
    const struct {
        std::string name;
        std::string_view text;
        std::set<int> removed;
        std::vector<std::string> setup, check;
        std::string expected;
    } cases[] = {
        {"常用sql 1",
         comboText("常用sql", 1),
         {},
         {},
         {"SELECT (SELECT GROUP_CONCAT(mid) FROM dede_member), (SELECT COUNT(*) FROM dede_member_flink) + "
          "(SELECT COUNT(*) FROM dede_member_person) + (SELECT COUNT(*) FROM dede_member_space) + "
          "(SELECT COUNT(*) FROM dede_member_tj)"},
         "1,0"},
        {"常用sql 2",
         comboText("常用sql", 2),
         {},
         {},
         {"SELECT GROUP_CONCAT(DISTINCT isdefault) FROM dede_arctype"},
         "-1"},
        {"常用sql 3",
         comboText("常用sql", 3),
         {},
         {},
         {"SELECT GROUP_CONCAT(DISTINCT isdefault) FROM dede_arctype"},
         "1"},
        {"常用sql 4", comboText("常用sql", 4), range(1, 40), {}, {}, ""},
        {"常用sql 5",
         comboText("常用sql", 5),
         {},
         {},
         {"SELECT GROUP_CONCAT(DISTINCT ismake) FROM dede_archives"},
         "-1"},
        {"常用sql 6",
         comboText("常用sql", 6),
         {},
         {},
         {"SELECT GROUP_CONCAT(DISTINCT ismake) FROM dede_archives"},
         "1"},
        {"常用sql 7", comboText("常用sql", 7), {8}, {}, {}, ""},
        {"常用sql 8", comboText("常用sql", 8), {12}, {}, {}, ""},
        {"常用sql 9",
         comboText("常用sql", 9),
         {},
         {},
         {"SELECT (SELECT COUNT(*) FROM dede_arctiny WHERE arcrank=-1) + "
          "(SELECT COUNT(*) FROM dede_archives WHERE arcrank=-1), (SELECT arcrank FROM dede_archives WHERE "
          "id=13)"},
         "0,0"},
        {"常用sql 10", comboText("常用sql", 10), {13}, {}, {}, ""},
        {"常用sql 11",
         comboText("常用sql", 11),
         {},
         {"DELETE FROM dede_arctype WHERE id>0"},
         {"INSERT INTO dede_arctype (typename) VALUES ('新栏目')", "SELECT MAX(id) FROM dede_arctype"},
         "1"},
        {"常用sql 12",
         comboText("常用sql", 12),
         {},
         {"DELETE FROM dede_addonarticle WHERE aid>0", "DELETE FROM dede_arctiny WHERE id>0",
          "DELETE FROM dede_archives WHERE id>0"},
         {"INSERT INTO dede_arctiny (mid) VALUES (2)", "SELECT MAX(id) FROM dede_arctiny"},
         "1"},
        {"常用sql 13",
         comboText("常用sql", 13),
         {},
         {},
         {"SELECT COUNT(*) FROM dede_archives WHERE keywords<>''"},
         "0"},
        {"常用sql 14", comboText("常用sql", 14), {2, 4, 12}, {}, {}, ""},
        {"常用sql 15", comboText("常用sql", 15), {6, 8}, {}, {}, ""},
        {"常用sql 16", comboText("常用sql", 16), range(10, 30), {}, {}, ""},
        {"单选框117",
         rowText("单选框117"),
         {},
         {},
         {"SELECT COUNT(*) FROM dede_archives WHERE keywords<>''"},
         "0"},
        // The second line of this text tells the reader what the statement does.
        {"单选框119",
         rowText("单选框119").substr(0, rowText("单选框119").find("\r\n")),
         {},
         {},
         {"SELECT (SELECT COUNT(*) FROM dede_addonarticle WHERE body LIKE '%论坛%'), "
          "(SELECT COUNT(*) FROM dede_addonarticle WHERE body LIKE '欢迎来到社区%')"},
         "0,1"},
    };

    // Collects the 常用sql numbers run. substr(10) skips "常用sql ": two 3-byte characters, "sql" and
    // a space.
    std::set<int> covered;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.name.starts_with("常用sql ")) covered.insert(std::stoi(c.name.substr(10)));
        ASSERT_FALSE(c.text.empty());
        reseed();
        for (const auto& sql : c.setup) run(sql);
        // The order archives, arctiny, addonarticle is kept in both snapshots, so index t matches.
        const std::set<int> before[] = {ids("dede_archives", "id"), ids("dede_arctiny", "id"),
                                        ids("dede_addonarticle", "aid")};
        for (const auto& statement : sqlToolStatements(c.text, "dede_"))
            ASSERT_TRUE(s_db->execute(statement)) << s_db->lastError() << "\n" << statement;
        const std::set<int> after[] = {ids("dede_archives", "id"), ids("dede_arctiny", "id"),
                                       ids("dede_addonarticle", "aid")};
        for (int t = 0; t < 3; ++t) {
            std::set<int> removed;
            for (int id : before[t])
                if (!after[t].contains(id)) removed.insert(id);
            EXPECT_EQ(removed, c.removed) << "document table " << t;
            // removed is a subset of before, so the sizes add up only if no new ids appeared in
            // the table.
            EXPECT_EQ(after[t].size() + removed.size(), before[t].size()) << "document table " << t;
        }
        if (c.check.empty()) continue;
        // Steps before the last, such as an INSERT, change data and are run only for their effect.
        for (std::size_t i = 0; i + 1 < c.check.size(); ++i) run(c.check[i]);
        EXPECT_EQ(value(c.check.back()), c.expected);
    }
    // Guards against a case dropped from the table above.
    EXPECT_EQ(covered, range(1, 16)) << "every maintenance statement is run";
}

// The statement of a {dede:sql} tag, read as DedeCMS reads the attribute area: it ends at the first '}'
// not preceded by '\', and a quote preceded by '\' does not end a value.
std::vector<std::string> sqlTagStatements(std::string_view text) {
    // Reads each {dede:sql tag into its statement, or into a placeholder that makes the caller's
    // query fail visibly.
    std::vector<std::string> out;
    for (std::size_t at = text.find("{dede:sql"); at != std::string_view::npos;
         at = text.find("{dede:sql", at + 1)) {
        // The do-while skips any '}' preceded by '\'. With no closer, end stays npos and the area
        // runs to the end of the text.
        std::size_t end = at;
        do end = text.find('}', end + 1);
        while (end != std::string_view::npos && text[end - 1] == '\\');
        const std::string_view area = text.substr(at, end - at);
        // "{dede:sql}" gives exactly this area.
        if (area == "{dede:sql") continue;  // the bare name, as a tip's prose mentions it
        // The search starts at 9, just past "{dede:sql".
        const std::size_t attr = area.find("sql=", 9);
        // Nothing after "sql=" means there is no quote character to read.
        if (attr == std::string_view::npos || attr + 4 >= area.size()) {
            out.emplace_back("<no sql attribute>");
            continue;
        }
        const char quote = area[attr + 4];
        // Scans to the same quote when it is not preceded by '\'. For example, sql='it\'s' gives
        // it\'s.
        std::size_t close = attr + 5;
        while (close < area.size() && (area[close] != quote || area[close - 1] == '\\')) ++close;
        out.emplace_back(close < area.size() ? area.substr(attr + 5, close - attr - 5)
                                             : "<unterminated value>");
    }
    return out;
}

// An administrator's documents carry the administrator's member id, and that member row has matt = 10:
// the members' newest documents leave them out.
TEST_F(DedeDatabase, MembersNewestDocumentsLeaveOutWhatAdministratorsPosted) {
    // Member 1 becomes an administrator (matt 10) and gets document 900. The 单选框126 statement must
    // leave it out.
    reseed();
    run("UPDATE dede_member SET matt = 10 WHERE mid = 1");
    run("INSERT INTO dede_archives "
        "(id,typeid,title,arcrank,ismake,keywords,mid,voteid,sortrank,pubdate,litpic) "
        "VALUES (900,1,'管理员发的文档',0,0,'',1,0,900,UNIX_TIMESTAMP(),'')");
    const std::vector<std::string> statements = sqlTagStatements(rowText("单选框126"));
    ASSERT_EQ(statements.size(), 1u);
    // The query runs directly, with only the prefix replaced; the second column is read as the
    // title and the fourth as the user id.
    const auto rows = s_db->query(test::replaceAll(statements[0], "#@__", "dede_"));
    ASSERT_TRUE(rows) << s_db->lastError();
    std::set<std::string> authors;
    for (const auto& row : *rows) {
        EXPECT_NE(row[1].value_or(""), "管理员发的文档");
        authors.insert(row[3].value_or(""));
    }
    // Only member 2's user id may appear among the authors.
    EXPECT_EQ(authors, std::set<std::string>{"zhang"});
}

TEST_F(DedeDatabase, SqlTagStatementsRunAndPassTheQueryCheck) {
    // Only catalogue and combo texts; tips and groups are checked by other_texts_test.
    std::vector<std::pair<std::string, std::string_view>> texts;
    for (const auto& r : catalogueRows()) texts.emplace_back(std::string(r.control), r.text);
    for (const auto& c : comboRows())
        texts.emplace_back(std::string(c.list) + " " + std::to_string(c.item), c.text);

    // Reseeded once: every statement below runs on the same data.
    reseed();
    std::set<std::string> checked;
    for (const auto& [name, text] : texts) {
        for (const std::string& raw : sqlTagStatements(text)) {
            SCOPED_TRACE(name + ": " + raw);
            const std::string sql = test::replaceAll(raw, "#@__", "dede_");
            // The lowered copy makes the table-name tests ignore case.
            const std::string lower = test::lowered(sql);
            // Other programs' tables, and the guestbook module's table, which a core install lacks.
            if (lower.find("uchome_") != std::string::npos || lower.find("cdb_") != std::string::npos ||
                lower.find("guestbook") != std::string::npos)
                continue;
            EXPECT_EQ(dedecms::sqlRefusal(sql), "");
            const auto rows = s_db->query(sql);
            ASSERT_TRUE(rows) << s_db->lastError();
            // An empty result would hide a wrong join or condition, so each statement must return
            // at least one seeded row.
            EXPECT_FALSE(rows->empty()) << "the seeded site has rows for it";
            checked.insert(name);
        }
    }
    // Each name must have reached a query. A missing one means its text lost its tag or was
    // skipped as naming another program's table.
    for (const char* name :
         {"调用sql 1", "调用sql 2", "调用sql 3", "调用sql 4", "调用sql 5", "调用sql 6", "调用sql 8",
          "单选框116", "单选框118", "单选框120", "单选框122", "单选框124", "单选框125", "单选框126"})
        EXPECT_TRUE(checked.contains(name)) << name;
}

}  // namespace
}  // namespace tavrin::tags
