// A GBK DedeCMS site and its database moved to UTF-8 end to end: the test makes the site, fills a gbk
// database on a MariaDB server of its own, dumps it with mariadb-dump in both forms, writes a DedeCMS-style
// backup, converts everything with tavrin-cli, loads the converted dumps into utf8 databases and compares
// every text; PHP reads every serialized value and lint registers the same tags.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>

#include "support/files.h"
#include "support/mariadb_server.h"
#include "text/codec.h"

namespace tavrin::site {
namespace {

namespace fs = std::filesystem;
using testsupport::MariaDbConnection;
using testsupport::MariaDbServer;
using testsupport::readFile;
using testsupport::TempFolder;
using testsupport::writeFile;

// Makes GBK test bytes through the GB18030 encoder, which gives the same two-byte codes for these
// characters; a failed conversion fails the current test and yields an empty string.
std::string gbk(const std::string& utf8) {
    auto r = text::utf8ToGb18030(utf8);
    EXPECT_TRUE(r) << utf8;
    return r.value_or("");
}

// Mimics PHP's addslashes byte by byte: backslash, single and double quote get a backslash before
// them, and NUL becomes \0. Over GBK bytes this also escapes the 0x5C trail byte of 運 or 誠.
std::string addslashes(const std::string& bytes) {
    std::string out;
    for (char c : bytes) {
        if (c == '\\' || c == '\'' || c == '"') out += '\\';
        out += c == '\0' ? std::string("\\0") : std::string(1, c);
    }
    return out;
}

// SQL string literal for the UTF-8 source inserts: only quote and backslash are escaped, and line
// breaks pass through inside the quotes.
std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

struct Ran {
    // Stays -1 when popen fails or the command does not exit normally.
    int status = -1;
    std::string output;
};

Ran run(const std::string& command) {
    Ran r;
    // stderr is merged into stdout, so error messages can be searched in output.
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// Single-quotes a path for the shell command lines built below.
std::string sh(const fs::path& p) {
    return "'" + p.string() + "'";
}

// PHP's serialize() of string pairs, lengths counted in `lengthOf` bytes.
std::string serialize(const std::vector<std::pair<std::string, std::string>>& pairs, bool gbkLengths) {
    // With gbkLengths each s:N counts the GBK bytes of the string, otherwise its UTF-8 bytes: 運
    // counts 2 or 3, so the same pairs serialize differently.
    auto len = [&](const std::string& s) { return gbkLengths ? gbk(s).size() : s.size(); };
    std::string out = "a:" + std::to_string(pairs.size()) + ":{";
    for (const auto& [k, v] : pairs)
        out +=
            "s:" + std::to_string(len(k)) + ":\"" + k + "\";s:" + std::to_string(len(v)) + ":\"" + v + "\";";
    return out + "}";
}

// The texts the database holds: Chinese, characters outside GB2312 (喆, 堃), GBK trail bytes 0x5C (運, 誠),
// quotes, backslashes and line breaks.
const std::vector<std::string>& titles() {
    static const std::vector<std::string> t = {
        "中文标题",   "運誠網站 喆堃", "引号 ' \" 反斜线 \\ 结束", "两行\n第二行\r\n", "",
        "ASCII only", "誠\\運\\",
    };
    return t;
}

std::string attstr(std::size_t i) {
    // The attstr for row i with GBK lengths, as stored in the gbk database; i wraps around the
    // title list.
    return serialize({{"标题", titles()[i % titles().size()]}, {"n", "運"}}, true);
}
std::string attstrUtf8(std::size_t i) {
    // The same value with UTF-8 lengths, which every converted database must hold.
    return serialize({{"标题", titles()[i % titles().size()]}, {"n", "運"}}, false);
}
const std::string kPayment = "a:1:{s:8:\"username\";s:14:\"支付宝用户账号\";}";  // GBK lengths, kept

// The first two entries start with "CREATE TABLE dede_archives" and "CREATE TABLE dede_arcmulti",
// both 26 characters, which writeDedeBackup replaces by position.
const char* const kSchema[] = {
    "CREATE TABLE dede_archives (id INT NOT NULL PRIMARY KEY, title VARCHAR(80) NOT NULL DEFAULT '', "
    "body MEDIUMTEXT, KEY title (title)) ENGINE=MyISAM DEFAULT CHARSET=gbk",
    "CREATE TABLE dede_arcmulti (id INT NOT NULL PRIMARY KEY, tagid CHAR(60) NOT NULL DEFAULT '', attstr "
    "TEXT) "
    "ENGINE=MyISAM DEFAULT CHARSET=gbk",
    "CREATE TABLE dede_multiserv_config (id INT NOT NULL PRIMARY KEY, rminfo TEXT) ENGINE=MyISAM DEFAULT "
    "CHARSET=gbk",
    "CREATE TABLE dede_payment (id INT NOT NULL PRIMARY KEY, name VARCHAR(32), config TEXT) ENGINE=MyISAM "
    "DEFAULT CHARSET=gbk",
};

// One MariaDB server and gbk database src serve the whole suite; setup failures are kept in
// s_error and stop each test in SetUp.
class SiteConvert : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_server = MariaDbServer::start({}, &s_error);
        // Each step runs only while no error has been recorded; an early return leaves s_error
        // saying why.
        if (!s_server || !s_server->createDatabase("src", "gbk", &s_error)) return;
        auto db = s_server->connect("src", &s_error);
        if (!db) return;
        auto exec = [&](const std::string& sql) {
            // Only the first failing statement is recorded, with the server's message, and every
            // later statement is skipped.
            if (s_error.empty() && !db->execute(sql)) s_error = db->lastError() + ": " + sql;
        };
        for (const char* sql : kSchema) exec(sql);
        exec(
            "CREATE TABLE dede_latin (id INT NOT NULL PRIMARY KEY, title VARCHAR(80)) ENGINE=MyISAM "
            "DEFAULT CHARSET=latin1");
        for (std::size_t i = 0; i < titles().size(); ++i) {
            const std::string id = std::to_string(i + 1);
            exec("INSERT INTO dede_archives VALUES (" + id + "," + quote(titles()[i]) + "," +
                 quote("正文 " + titles()[i]) + ")");
            exec("INSERT INTO dede_arcmulti VALUES (" + id + ",'tag" + id + "'," + quote(attstr(i)) + ")");
            // A latin1 column holding the site's GBK bytes, as sites installed on a latin1 database have.
            std::string hex;
            // The GBK bytes go in as a _latin1 X'..' literal, so the latin1 column holds the
            // site's GBK bytes unchanged; the empty title has no bytes and becomes ''.
            for (unsigned char c : gbk(titles()[i])) {
                char b[3];
                std::snprintf(b, sizeof b, "%02X", c);
                hex += b;
            }
            exec("INSERT INTO dede_latin VALUES (" + id + "," +
                 (hex.empty() ? "''" : "_latin1 X'" + hex + "'") + ")");
        }
        // Remote info with GBK lengths; after conversion it must carry UTF-8 lengths.
        exec("INSERT INTO dede_multiserv_config VALUES (1," + quote(serialize({{"远程", "運誠"}}, true)) +
             ")");
        exec("INSERT INTO dede_payment VALUES (1,'支付宝'," + quote(kPayment) + ")");
    }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override {
        // Stops each test at once with the setup error and the server's log tail rather than
        // running against a half-built database.
        ASSERT_TRUE(s_server && s_error.empty())
            << "no test database: " << s_error << (s_server ? s_server->logTail() : "");
    }

    static std::string dump(const std::string& options) {
        // mariadb-dump of src over the test server's socket as root; the options go before the
        // database name.
        return "mariadb-dump --no-defaults --socket=" + sh(s_server->socketPath()) + " -uroot " + options +
               " src";
    }

    static std::vector<MariaDbConnection::Row> rows(const std::string& database, const std::string& sql) {
        // Opens a fresh connection per call; a failed connection returns no rows, and a failed
        // query fails the test and returns none.
        auto db = s_server->connect(database, &s_error);
        if (!db) return {};
        auto r = db->query(sql);
        EXPECT_TRUE(r) << db->lastError() << ": " << sql;
        return r.value_or(std::vector<MariaDbConnection::Row>{});
    }

    // Loads `files` into a new utf8 database through the mariadb client.
    static void load(const std::string& database, const std::vector<fs::path>& files) {
        // The files are loaded in the given order with utf8 as the client charset, so a structure
        // file must come before its rows; a non-zero exit stops the test and shows the client's
        // output.
        ASSERT_TRUE(s_server->createDatabase(database, "utf8", &s_error)) << s_error;
        for (const fs::path& f : files) {
            const Ran r = run("mariadb --no-defaults --default-character-set=utf8 --socket=" +
                              sh(s_server->socketPath()) + " -uroot " + database + " < " + sh(f));
            ASSERT_EQ(r.status, 0) << f << "\n" << r.output;
        }
    }

    static inline std::unique_ptr<MariaDbServer> s_server;
    static inline std::string s_error;
};

// The site: templates with tags and a hard-coded gb2312 meta, settings, a script and a style sheet with
// their charsets, a picture, a file in UTF-8 already, one that is not GBK, caches.
struct TestSite {
    fs::path root;
    std::map<std::string, std::string> files;  // relative path -> bytes

    explicit TestSite(const fs::path& where) : root(where) {
        files["templets/default/index.htm"] =
            gbk("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\" />\n"
                "<title>{dede:global.cfg_webname/} 運誠</title></head><body>\n"
                "{dede:arclist row='5' titlelen='30' typeid='1'}<li>[field:title/]</li>{/dede:arclist}\n"
                "{dede:arclist row=3 orderby='click'}<li>[field:title function='cn_substr(@me,40)'/] "
                "[field:info/]</li>"
                "{/dede:arclist}\n"
                "{dede:field.title function=\"cn_substr(@me,60)\"/}\n"
                "{dede:channelartlist typeid='top'}{dede:field.typename/}{/dede:channelartlist}\n"
                "</body></html>\n");
        files["templets/style/dedecms.css"] =
            gbk("@charset \"gb2312\";\n/* 样式 */\nbody { font: 12px 宋体; }\n");
        files["include/dedeajax2.js"] =
            gbk("// 異步\nfunction DedeAjax() {\n  this.sendlang = 'gb2312';\n}\n");
        files["include/common.inc.php"] =
            gbk("<?php\n// 公共\n$cfg_version = 'V57_GBK_SP2';\n$cfg_soft_lang = 'gb2312';\n"
                "header('Content-Type: text/html; charset=gb2312');\n");
        files["data/common.inc.php"] = "<?php\n$cfg_dbhost = 'localhost';\n$cfg_db_language = 'gbk';\n";
        files["data/config.cache.inc.php"] = gbk("<?php\n$cfg_webname = '運誠網站';\n");
        files["data/safe/inc_safe_config.php"] =
            gbk("<?php\n$safe_faqs = '" +
                std::regex_replace(serialize({{"问题", "答案 誠"}, {"q2", "It's 喆"}}, true), std::regex("'"),
                                   "\\'") +
                "';\n");
        files["data/rss/1.xml"] =
            gbk("<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<rss><title>運</title></rss>\n");
        files["plus/utf8.html"] = "<p>已经是 UTF-8 的页面</p>\n";
        files["plus/bad.htm"] = gbk("<p>前面") + std::string("\x81\x20", 2) + "</p>\n";
        files["images/logo.gif"] = std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xDF\x5C\xFF", 16);
        files["data/tplcache/index.inc"] = "cache";
        files["data/cache/x.htm"] = gbk("缓存");
        for (const auto& [rel, bytes] : files) writeFile(root / rel, bytes);
        ::chmod((root / "data/common.inc.php").c_str(), 0640);
        // One file gets mode 0640 and two get an mtime of 1000000000 seconds, so the output can be
        // checked for keeping both.
        const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
        ::utimensat(AT_FDCWD, (root / "images/logo.gif").c_str(), times, 0);
        ::utimensat(AT_FDCWD, (root / "templets/default/index.htm").c_str(), times, 0);
    }

    // Every file's bytes and time, to show the source was not touched.
    std::map<std::string, std::string> snapshot() const {
        // Relative path mapped to the file's bytes, mtime seconds and st_mode joined by |, so any
        // change to content, time or mode changes the map.
        std::map<std::string, std::string> s;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            if (e.is_directory()) continue;
            struct stat st {};
            ::lstat(e.path().c_str(), &st);
            s[e.path().lexically_relative(root).string()] = readFile(e.path()) + "|" +
                                                            std::to_string(st.st_mtim.tv_sec) + "|" +
                                                            std::to_string(st.st_mode);
        }
        return s;
    }
};

// DedeCMS's own backup of dede_archives and dede_arcmulti: a structure file and a rows file, addslashes
// byte by byte over GBK.
void writeDedeBackup(const fs::path& folder) {
    // Files have CRLF line ends and a DROP before each CREATE; the rows put every value, the id
    // too, in single quotes with addslashes over the GBK bytes.
    std::string structure = "DROP TABLE IF EXISTS `dede_archives`;\r\n";
    structure += std::string(kSchema[0]).replace(0, 26, "CREATE TABLE `dede_archives` ") + ";\r\n\r\n";
    structure += "DROP TABLE IF EXISTS `dede_arcmulti`;\r\n";
    structure += std::string(kSchema[1]).replace(0, 26, "CREATE TABLE `dede_arcmulti` ") + ";\r\n\r\n";
    writeFile(folder / "tables_struct_8a7c.txt", structure);
    std::string rows;
    for (std::size_t i = 0; i < titles().size(); ++i) {
        const std::string id = std::to_string(i + 1);
        rows += "INSERT INTO `dede_archives` VALUES('" + id + "','" + addslashes(gbk(titles()[i])) + "','" +
                addslashes(gbk("正文 " + titles()[i])) + "');\r\n";
        rows += "INSERT INTO `dede_arcmulti` VALUES('" + id + "','tag" + id + "','" +
                addslashes(gbk(attstr(i))) + "');\r\n";
    }
    writeFile(folder / "dede_archives_0_8a7c.txt", rows);
}

std::vector<nlohmann::json> lintTags(const fs::path& file, const char* encoding) {
    // lint prints one JSON object per tag line; each is cut down to name, attributes and whether
    // it has a stopping point, so templates in two encodings can be compared.
    const Ran r = run(std::string(TAVRIN_CLI) + " lint --encoding " + encoding + " --tags " + sh(file));
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<nlohmann::json> tags;
    std::istringstream in(r.output);
    // titlelen and infolen are dropped and cn_substr(@me,N) is masked to N, because conversion
    // changes these numbers: 30 becomes 42, 40 becomes 57.
    static const std::regex substr("(cn_substr\\(@me,)\\d+");
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        nlohmann::json j = nlohmann::json::parse(line);
        nlohmann::json attrs = nlohmann::json::object();
        if (j.contains("attrs"))
            for (const auto& [k, v] : j["attrs"].items())
                if (k != "titlelen" && k != "infolen")
                    attrs[k] = std::regex_replace(v.get<std::string>(), substr, "$1N");
        tags.push_back(
            {{"name", j.value("name", "")}, {"attrs", attrs}, {"stopped", j.contains("stopped_at")}});
    }
    return tags;
}

TEST_F(SiteConvert, SiteAndDumpsInEveryFormComeOutWithTheSameTexts) {
    TempFolder tmp;
    TestSite site(tmp.path / "site");
    // The backup sits inside the site, where the converter finds it and writes converted copies
    // beside the output.
    writeDedeBackup(site.root / "data/backupdata");
    const auto before = site.snapshot();
    const fs::path work = tmp.path / "work";
    fs::create_directories(work);
    // Two dumps of src: one with default options, one with gbk as the client charset that leaves
    // out dede_latin.
    ASSERT_EQ(run(dump("") + " > " + sh(tmp.path / "utf8form.sql")).status, 0);
    ASSERT_EQ(run(dump("--default-character-set=gbk --ignore-table=src.dede_latin") + " > " +
                  sh(tmp.path / "gbkform.sql"))
                  .status,
              0);

    // The converted dumps and backup files appear in work beside out as <name>.utf8.sql, which
    // load() reads below.
    const Ran converted =
        run(std::string(TAVRIN_CLI) + " site convert gbk2utf8 " + sh(site.root) + " " + sh(work / "out") +
            " --dump " + sh(tmp.path / "utf8form.sql") + " --dump " + sh(tmp.path / "gbkform.sql"));
    ASSERT_EQ(converted.status, 0) << converted.output;
    EXPECT_NE(converted.output.find("检查通过"), std::string::npos) << converted.output;
    // The source site, backup included, must be byte-, time- and mode-identical after conversion.
    EXPECT_EQ(site.snapshot(), before) << "the source was changed";

    // Files.
    const fs::path out = work / "out";
    const std::string index = readFile(out / "templets/default/index.htm");
    EXPECT_NE(index.find("charset=utf-8"), std::string::npos);
    EXPECT_NE(index.find("運誠"), std::string::npos);
    // The first tag gets titlelen 30 raised to 42 and infolen='237' added; in the second tag both
    // are placed before row; cn_substr lengths 40 and 60 become 57 and 87.
    EXPECT_NE(index.find("{dede:arclist infolen='237' row='5' titlelen='42' typeid='1'}"), std::string::npos)
        << index;
    EXPECT_NE(index.find("{dede:arclist titlelen='42' infolen='237' row=3 orderby='click'}"),
              std::string::npos)
        << index;
    EXPECT_NE(index.find("cn_substr(@me,57)"), std::string::npos);
    EXPECT_NE(index.find("cn_substr(@me,87)"), std::string::npos);
    EXPECT_EQ(readFile(out / "templets/style/dedecms.css"),
              "@charset \"utf-8\";\n/* 样式 */\nbody { font: 12px 宋体; }\n");
    EXPECT_NE(readFile(out / "include/dedeajax2.js").find("this.sendlang = 'utf-8';"), std::string::npos);
    EXPECT_EQ(readFile(out / "include/common.inc.php"),
              "<?php\n// 公共\n$cfg_version = 'V57_UTF8_SP2';\n$cfg_soft_lang = 'utf-8';\n"
              "header('Content-Type: text/html; charset=utf-8');\n");
    EXPECT_EQ(readFile(out / "data/common.inc.php"),
              "<?php\n$cfg_dbhost = 'localhost';\n$cfg_db_language = 'utf8';\n");
    EXPECT_EQ(readFile(out / "data/config.cache.inc.php"), "<?php\n$cfg_webname = '運誠網站';\n");
    EXPECT_EQ(readFile(out / "data/rss/1.xml"),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss><title>運</title></rss>\n");
    // Files already in UTF-8, not valid GBK, or binary are copied byte for byte.
    EXPECT_EQ(readFile(out / "plus/utf8.html"), site.files["plus/utf8.html"]);
    EXPECT_EQ(readFile(out / "plus/bad.htm"), site.files["plus/bad.htm"]);
    EXPECT_EQ(readFile(out / "images/logo.gif"), site.files["images/logo.gif"]);
    // Cache folders and the backup's rows file are not copied into the output.
    EXPECT_FALSE(fs::exists(out / "data/tplcache"));
    EXPECT_FALSE(fs::exists(out / "data/cache"));
    EXPECT_FALSE(fs::exists(out / "data/backupdata/dede_archives_0_8a7c.txt"));
    // The output keeps the source's mtime and permission bits.
    struct stat st {};
    ASSERT_EQ(::stat((out / "images/logo.gif").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    ASSERT_EQ(::stat((out / "data/common.inc.php").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    const std::string report = readFile(work / "out.report.txt");
    EXPECT_NE(report.find("源文件夹\t" + site.root.string()), std::string::npos) << report;
    EXPECT_NE(report.find("plus/bad.htm\t第 7 字节处"), std::string::npos) << report;
    EXPECT_NE(report.find("缓存未复制\tdata/tplcache"), std::string::npos) << report;
    EXPECT_NE(report.find("include/common.inc.php:4\t$cfg_soft_lang = 'gb2312';"), std::string::npos)
        << report;

    // PHP reads every serialized value: the settings file's and the converted database's.
    const fs::path values = tmp.path / "values.txt";
    {
        std::string lines;
        // Each converted form goes into its own new utf8 database, so the three can be checked the
        // same way.
        load("utf8form", {work / "utf8form.utf8.sql"});
        load("gbkform", {work / "gbkform.utf8.sql"});
        load("dedeform", {work / "tables_struct_8a7c.utf8.sql", work / "dede_archives_0_8a7c.utf8.sql"});
        for (const char* db : {"utf8form", "gbkform", "dedeform"}) {
            SCOPED_TRACE(db);
            const auto archives = rows(db, "SELECT id, title, body FROM dede_archives ORDER BY id");
            ASSERT_EQ(archives.size(), titles().size());
            for (std::size_t i = 0; i < archives.size(); ++i) {
                EXPECT_EQ(archives[i][1].value_or("NULL"), titles()[i]);
                EXPECT_EQ(archives[i][2].value_or("NULL"), "正文 " + titles()[i]);
            }
            const auto multi = rows(db, "SELECT attstr FROM dede_arcmulti ORDER BY id");
            ASSERT_EQ(multi.size(), titles().size());
            for (std::size_t i = 0; i < multi.size(); ++i) {
                // Every attstr must come back with UTF-8 lengths, and is also collected with 0x1E
                // separators for PHP to unserialize.
                EXPECT_EQ(multi[i][0].value_or(""), attstrUtf8(i));
                lines += multi[i][0].value_or("") + "\x1E";
            }
            // The DedeCMS backup holds only two tables, so payment and remote info are checked in
            // the two dumps alone.
            if (std::string(db) == "dedeform") continue;
            const auto payment = rows(db, "SELECT name, config FROM dede_payment");
            ASSERT_EQ(payment.size(), 1u);
            EXPECT_EQ(payment[0][0].value_or(""), "支付宝");
            EXPECT_EQ(payment[0][1].value_or(""), kPayment);  // transcoded as text, GBK lengths kept
            const auto remote = rows(db, "SELECT rminfo FROM dede_multiserv_config");
            ASSERT_EQ(remote.size(), 1u);
            EXPECT_EQ(remote[0][0].value_or(""), serialize({{"远程", "運誠"}}, false));
            lines += remote[0][0].value_or("") + "\x1E";
            // The table's charset is utf8 now.
            const auto charset = rows(db,
                                      "SELECT CCSA.character_set_name FROM information_schema.TABLES T, "
                                      "information_schema.COLLATION_CHARACTER_SET_APPLICABILITY CCSA WHERE "
                                      "CCSA.collation_name = T.table_collation AND T.table_schema = '" +
                                          std::string(db) + "' AND T.table_name = 'dede_archives'");
            ASSERT_EQ(charset.size(), 1u);
            // MariaDB reports its utf8 charset as utf8mb3.
            EXPECT_EQ(charset[0][0].value_or(""), "utf8mb3");
        }
        // The latin1 table of the UTF-8 dump: its GBK bytes read as GBK.
        const auto latin = rows("utf8form", "SELECT title FROM dede_latin ORDER BY id");
        ASSERT_EQ(latin.size(), titles().size());
        for (std::size_t i = 0; i < latin.size(); ++i) EXPECT_EQ(latin[i][0].value_or("NULL"), titles()[i]);
        writeFile(values, lines);
    }
    // The script unserializes every 0x1E-separated value and stops at the first failure, then
    // includes the converted settings file, unserializes $safe_faqs and prints the count and the
    // q2 entry.
    writeFile(
        tmp.path / "check.php",
        "<?php\n$n = 0;\nforeach (explode(\"\\x1E\", file_get_contents($argv[1])) as $v) {\n"
        "  if ($v === '') continue;\n"
        "  if (@unserialize($v) === false) { echo 'bad: ', $v, PHP_EOL; exit(1); }\n"
        "  $n++;\n}\ninclude $argv[2];\n$f = unserialize($safe_faqs);\n"
        "if (!is_array($f)) { echo 'bad safe_faqs', PHP_EOL; exit(1); }\necho $n, ' ', $f['q2'], PHP_EOL;\n");
    const Ran php = run("php " + sh(tmp.path / "check.php") + " " + sh(values) + " " +
                        sh(out / "data/safe/inc_safe_config.php"));
    EXPECT_EQ(php.status, 0) << php.output;
    // Seven attstr values in each of three databases plus remote info in two give 3 * 7 + 2 = 23.
    EXPECT_EQ(php.output, std::to_string(3 * titles().size() + 2) + " It's 喆\n");

    // lint registers the same tags in the converted template as in the source, lengths aside.
    EXPECT_EQ(lintTags(out / "templets/default/index.htm", "utf-8"),
              lintTags(site.root / "templets/default/index.htm", "gbk"));

    // verify finds a declaration left behind and a serialized value whose length is wrong.
    EXPECT_EQ(run(std::string(TAVRIN_CLI) + " site verify " + sh(out)).status, 0);
    // A gb2312 meta in a new file, and s:9 where 運 is 3 UTF-8 bytes, must both make verify exit 1.
    writeFile(out / "plus/late.htm", "<meta charset=\"gb2312\">\n");
    writeFile(out / "data/safe/inc_safe_config.php", "<?php\n$safe_faqs = 'a:1:{i:0;s:9:\"運\";}';\n");
    const Ran verified = run(std::string(TAVRIN_CLI) + " site verify " + sh(out));
    EXPECT_EQ(verified.status, 1) << verified.output;
    EXPECT_NE(verified.output.find("plus/late.htm:1"), std::string::npos) << verified.output;
    EXPECT_NE(verified.output.find("$safe_faqs"), std::string::npos) << verified.output;
}

TEST_F(SiteConvert, Big5SiteGoesStraightToUtf8) {
    TempFolder tmp;
    // 功 A5 5C and 許 B3 5C end in a backslash byte; 中文 is A4 A4 A4 E5.
    writeFile(
        tmp.path / "site/index.htm",
        "<meta charset=\"big5\">\n<p>\xA5\x5C\xB3\x5C \xA4\xA4\xA4\xE5</p>\n{dede:arclist titlelen=20/}\n");
    writeFile(tmp.path / "site/include/common.inc.php", "<?php\n$cfg_soft_lang = 'big5';\n");
    // --plain-lengths leaves titlelen=20 as it is, as the expected output shows.
    const Ran r = run(std::string(TAVRIN_CLI) + " site convert big52utf8 --plain-lengths " +
                      sh(tmp.path / "site") + " " + sh(tmp.path / "out"));
    ASSERT_EQ(r.status, 0) << r.output;
    // The 0x5C trail bytes are read as part of their Big5 characters, not as backslashes.
    EXPECT_EQ(readFile(tmp.path / "out/index.htm"),
              "<meta charset=\"utf-8\">\n<p>功許 中文</p>\n{dede:arclist titlelen=20/}\n");
    EXPECT_EQ(readFile(tmp.path / "out/include/common.inc.php"), "<?php\n$cfg_soft_lang = 'utf-8';\n");
}

TEST_F(SiteConvert, BadInputWritesNothingAndSaysWhy) {
    TempFolder tmp;
    TestSite site(tmp.path / "site");
    const auto before = site.snapshot();
    ASSERT_EQ(run(dump("") + " > " + sh(tmp.path / "whole.sql")).status, 0);
    const std::string whole = readFile(tmp.path / "whole.sql");
    // The dump is cut 60 bytes into the first dede_archives INSERT, leaving an incomplete
    // statement.
    const std::size_t cut = whole.find("INSERT INTO `dede_archives`");
    ASSERT_NE(cut, std::string::npos);
    writeFile(tmp.path / "work/truncated.sql", whole.substr(0, cut + 60));
    // Dumps that declare sjis and koi8r through SET NAMES, plain or inside a versioned comment.
    writeFile(tmp.path / "work/sjis.sql", "SET NAMES sjis;\nINSERT INTO t VALUES ('x');\n");
    writeFile(tmp.path / "work/latin.sql", "/*!40101 SET NAMES koi8r */;\n");
    const std::string cli = std::string(TAVRIN_CLI) + " site convert gbk2utf8 " + sh(site.root) + " ";
    // Each case gives the arguments after the site and a word the error output must contain: bad
    // dumps, output inside the site, a missing dump and a missing output parent.
    const std::pair<std::string, std::string> cases[] = {
        {sh(tmp.path / "work/out") + " --dump " + sh(tmp.path / "work/truncated.sql"), "不完整"},
        {sh(tmp.path / "work/out") + " --dump " + sh(tmp.path / "work/sjis.sql"), "sjis"},
        {sh(tmp.path / "work/out") + " --dump " + sh(tmp.path / "work/latin.sql"), "koi8r"},
        {sh(site.root / "templets/out"), "不能在网站文件夹之内"},
        {sh(tmp.path / "work/out") + " --dump " + sh(tmp.path / "work/none.sql"), "不存在"},
        {sh(tmp.path / "no/such/out"), "不存在"},
    };
    // Every refusal must exit 1, say that nothing was written and leave no output folder, report
    // or .utf8.sql file.
    for (const auto& [args, reason] : cases) {
        const Ran r = run(cli + args);
        EXPECT_EQ(r.status, 1) << args << "\n" << r.output;
        EXPECT_NE(r.output.find(reason), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("未写入任何文件"), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(tmp.path / "work/out"));
        EXPECT_FALSE(fs::exists(tmp.path / "work/out.report.txt"));
        EXPECT_FALSE(fs::exists(site.root / "templets/out"));
        for (const auto& e : fs::directory_iterator(tmp.path / "work"))
            EXPECT_EQ(e.path().string().find(".utf8.sql"), std::string::npos) << e.path();
    }
    // utf82gbk with output x exits 2, a different code from the refusals above.
    EXPECT_EQ(run(std::string(TAVRIN_CLI) + " site convert utf82gbk " + sh(site.root) + " x").status, 2);
    EXPECT_EQ(site.snapshot(), before);
}

TEST_F(SiteConvert, FullOutputDiskLeavesNothingBehind) {
    TempFolder tmp;
    TestSite site(tmp.path / "site");
    // A 256 KB picture makes sure the copy cannot fit in the 64 KB file system.
    writeFile(site.root / "images/big.jpg", std::string(256 * 1024, '\xAB'));
    const auto before = site.snapshot();
    fs::create_directories(tmp.path / "small");
    // A 64 KB file system of our own in a private mount namespace: it goes away with the command.
    const std::string script = "mount -t tmpfs -o size=64k tmpfs " + sh(tmp.path / "small") +
                               " || exit 77; " + TAVRIN_CLI + " site convert gbk2utf8 " + sh(site.root) +
                               " " + sh(tmp.path / "small/out") + "; echo status=$?; ls -A " +
                               sh(tmp.path / "small");
    // unshare -m gives the shell a private mount namespace, so the tmpfs mount ends with it; exit
    // 77 or a permission message means the host does not allow this, and the test is skipped.
    const Ran r = run("unshare -m sh -c " + sh(script));
    if (r.status == 77 || r.output.find("unshare failed") != std::string::npos ||
        r.output.find("Operation not permitted") != std::string::npos)
        GTEST_SKIP() << "no private mount namespace here: " << r.output;
    EXPECT_NE(r.output.find("status=1"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("磁盘空间不足"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("已写入的部分已删除"), std::string::npos) << r.output;
    // Nothing listed after the status line: the folder is empty.
    EXPECT_EQ(r.output.substr(r.output.find("status=1") + 9), "") << r.output;
    EXPECT_EQ(site.snapshot(), before);
}

}  // namespace
}  // namespace tavrin::site
