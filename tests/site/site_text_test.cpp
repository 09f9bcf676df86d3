#include "site/site_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "site/dump_convert.h"
#include "site/php_serialized.h"
#include "site/site_convert.h"
#include "site/site_encoding.h"
#include "support/files.h"
#include "text/codec.h"

namespace tavrin::site {
namespace {

using testsupport::readFile;
using testsupport::TempFolder;
using testsupport::writeFile;

std::string gbk(const std::string& utf8) {
    return *text::utf8ToGb18030(utf8);
}

// PHP's addslashes: byte by byte, as DedeCMS writes its backups.
std::string addslashes(const std::string& bytes) {
    std::string out;
    for (char c : bytes) {
        if (c == '\\' || c == '\'' || c == '"') out += '\\';
        out += c == '\0' ? std::string("\\0") : std::string(1, c);
    }
    return out;
}

TEST(SiteLengths, ScaledLengthShowsTheSameNumberOfChineseCharacters) {
    const std::pair<int, int> cases[] = {{30, 42}, {40, 57}, {60, 87}, {160, 237},
                                         {1, 1},   {2, 1},   {4, 3},   {0, 1}};
    for (const auto& [n, expected] : cases) EXPECT_EQ(scaledLength(n), expected) << n;
    // What DedeCMS's UTF-8 cut shows for N bytes: ceil(N/3)+1 characters; the GBK cut shows floor(N/2).
    for (int n = 6; n <= 300; ++n) EXPECT_EQ((scaledLength(n) + 2) / 3 + 1, n / 2) << n;
}

TEST(SiteLengths, TemplatesGetScaledLengthsAndArclistDefaultsWrittenOut) {
    const std::pair<const char*, const char*> cases[] = {
        {"{dede:arclist row='5' titlelen='30' infolen=\"160\"}[field:title/]{/dede:arclist}",
         "{dede:arclist row='5' titlelen='42' infolen=\"237\"}[field:title/]{/dede:arclist}"},
        {"{dede:arclist row=3}[field:title/]{/dede:arclist}",
         "{dede:arclist titlelen='42' infolen='237' row=3}[field:title/]{/dede:arclist}"},
        {"{dede:hotart titlelength=40/}", "{dede:hotart infolen='237' titlelength=57/}"},
        {"[field:title function='cn_substr(@me,40)'/] {dede:field.title function=\"cn_substrR(@me, 60)\"/}",
         "[field:title function='cn_substr(@me,57)'/] {dede:field.title function=\"cn_substrR(@me, 87)\"/}"},
        {"{dede:list pagesize=10 titlelen=60}x{/dede:list}",
         "{dede:list pagesize=10 titlelen=87}x{/dede:list}"},
        {"{dede:channelartlist}{dede:arclist/}{/dede:channelartlist}",
         "{dede:channelartlist}{dede:arclist titlelen='42' infolen='237'/}{/dede:channelartlist}"},
        {"<p>no tags, 30 bytes</p>", "<p>no tags, 30 bytes</p>"},
    };
    for (const auto& [in, expected] : cases) {
        std::vector<TextChange> changes;
        EXPECT_EQ(scaleTemplateLengths(in, changes), expected) << in;
        EXPECT_EQ(changes.empty(), std::string(in) == expected) << in;
    }
}

TEST(SiteDeclarations, EveryKindOfDeclarationBecomesUtf8WithItsLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\" />",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />"},
        {"<meta charset=\"GBK\">", "<meta charset=\"utf-8\">"},
        {"header('Content-Type: text/html; charset=gbk');",
         "header('Content-Type: text/html; charset=utf-8');"},
        {"<?xml version=\"1.0\" encoding=\"gb2312\"?>", "<?xml version=\"1.0\" encoding=\"utf-8\"?>"},
        {"<rss lang=\"big5\">", "<rss lang=\"utf-8\">"},
        {"@charset \"gb2312\";", "@charset \"utf-8\";"},
        {"  this.sendlang = 'gb2312';", "  this.sendlang = 'utf-8';"},
        {"$cfg_soft_lang = 'gb2312';", "$cfg_soft_lang = 'utf-8';"},
        {"$cfg_db_language = 'gbk';", "$cfg_db_language = 'utf8';"},
        {"$cfg_db_language = 'big5';", "$cfg_db_language = 'utf8';"},
        {"$cfg_version = 'V57_GBK_SP2';", "$cfg_version = 'V57_UTF8_SP2';"},
        {"$cfg_version = 'V57_GBK_SP1';", "$cfg_version = 'V57_UTF8_SP1';"},
        {"$cfg_version = 'V57_GBK';", "$cfg_version = 'V57_UTF-8';"},
        {"$cfg_version = 'V57_BIG5_SP1';", "$cfg_version = 'V57_UTF8_SP1';"},
        {"// gbk text, no declaration: $gbk = 1;", "// gbk text, no declaration: $gbk = 1;"},
    };
    for (const auto& [in, expected] : cases) {
        std::vector<TextChange> changes;
        const std::string text = std::string("line one\n") + in + "\nline three";
        EXPECT_EQ(rewriteDeclarations(text, changes), std::string("line one\n") + expected + "\nline three")
            << in;
        if (std::string(in) != expected) {
            ASSERT_EQ(changes.size(), 1u) << in;
            EXPECT_EQ(changes[0].line, 2u);
            EXPECT_FALSE(findLegacyDeclaration(text).value_or(0) == 0);
        } else {
            EXPECT_TRUE(changes.empty()) << in;
        }
    }
}

TEST(SiteDeclarations, LinesAreFoundByTheirWordsInAnyCase) {
    const std::vector<std::string_view> words = {"gb2312", "gbk", "big5"};
    const std::pair<std::string_view, std::size_t> cases[] = {
        {"", std::string_view::npos},
        {"charset=GB2312", 8},
        {"x BiG5", 2},
        {"gb", std::string_view::npos},
        {"g gB gbK", 5},
        {"\xB0\xA1gbk", 2},  // bytes that are no ASCII letters stay what they are
        {"GB231", std::string_view::npos},
    };
    for (const auto& [text, at] : cases) EXPECT_EQ(findAnyCaseless(text, words), at) << text;
    EXPECT_EQ(findAnyCaseless("gbk gbk", words, 1), 4u);

    // Only the lines that name an encoding are rewritten; the others, and their count, stay as they are.
    std::string text;
    for (int k = 0; k < 50; ++k) text += k % 7 == 3 ? "<META CHARSET=GBK>\n" : "<p>中文 charset 文字</p>\n";
    std::vector<TextChange> changes;
    const std::string out = rewriteDeclarations(text, changes);
    ASSERT_EQ(changes.size(), 7u);
    for (std::size_t k = 0; k < changes.size(); ++k) EXPECT_EQ(changes[k].line, 4 + 7 * k);
    std::string expected = text;
    for (std::size_t at; (at = expected.find("CHARSET=GBK")) != std::string::npos;)
        expected.replace(at, 11, "CHARSET=utf-8");
    EXPECT_EQ(out, expected);
}

// Every match on a line is found, next to each other or after a word that only looks like a start.
TEST(SiteDeclarations, EveryMatchOnALineIsRewritten) {
    const std::pair<const char*, const char*> declarations[] = {
        {"charset=gbk;charset=BIG5", "charset=utf-8;charset=utf-8"},
        {"sendlang='gbk' lang='big5' xlang='gbk'", "sendlang='utf-8' lang='utf-8' xlang='gbk'"},
        {"$cfg_soft_lang = 'gb2312'; $cfg_db_language = 'gbk';",
         "$cfg_soft_lang = 'utf-8'; $cfg_db_language = 'utf8';"},
    };
    for (const auto& [in, expected] : declarations) {
        std::vector<TextChange> changes;
        EXPECT_EQ(rewriteDeclarations(in, changes), expected) << in;
    }
    const std::pair<const char*, const char*> lengths[] = {
        {"titlelen=30 titlelen=40", "titlelen=42 titlelen=57"},
        {"xtitlelen=30 infolen=160", "xtitlelen=30 infolen=237"},
        {"cn_substr(@me,30)cn_substr(@me,40)", "cn_substr(@me,42)cn_substr(@me,57)"},
    };
    for (const auto& [in, expected] : lengths) {
        std::vector<TextChange> changes;
        EXPECT_EQ(scaleTemplateLengths(in, changes), expected) << in;
    }
}

TEST(SiteSerialized, LengthsAreRecountedFromTheSiteEncodingAndOtherwiseRefused) {
    // 運誠 is four GBK bytes and six UTF-8 bytes.
    EXPECT_EQ(
        reserializeUtf8("a:2:{s:5:\"title\";s:4:\"運誠\";i:0;a:1:{i:1;s:6:\"a\"b;c}\";}}", SiteEncoding::Gbk),
        "a:2:{s:5:\"title\";s:6:\"運誠\";i:0;a:1:{i:1;s:6:\"a\"b;c}\";}}");
    EXPECT_EQ(reserializeUtf8("O:3:\"Foo\":1:{s:1:\"x\";d:0.5;}", SiteEncoding::Gbk),
              "O:3:\"Foo\":1:{s:1:\"x\";d:0.5;}");
    EXPECT_EQ(reserializeUtf8("a:1:{s:1:\"k\";s:4:\"功許\";}", SiteEncoding::Big5),
              "a:1:{s:1:\"k\";s:6:\"功許\";}");
    for (const char* bad : {"s:5:\"運誠\";", "a:2:{i:0;b:1;}", "x", "s:4:\"運誠\";extra", "", "a:1:{i:0;N;"})
        EXPECT_FALSE(reserializeUtf8(bad, SiteEncoding::Gbk)) << bad;
    EXPECT_TRUE(isSerializedUtf8("a:1:{s:1:\"k\";s:6:\"運誠\";}"));
    EXPECT_FALSE(isSerializedUtf8("a:1:{s:1:\"k\";s:4:\"運誠\";}"));
}

TEST(SiteEncoding, Big5DecodesDirectlyWithTrailBackslashes) {
    const auto r = decodeSite(SiteEncoding::Big5, "\xA5\x5C\xB3\x5C \xA4\xA4\xA4\xE5");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.text, "功許 中文");
    const auto bad = decodeSite(SiteEncoding::Big5, "ab\xA4");
    EXPECT_EQ(bad.badOffset, 2u);
    EXPECT_EQ(siteCharLength(SiteEncoding::Big5, "\xA5\x5C", 0), 2u);
    EXPECT_EQ(siteCharLength(SiteEncoding::Gbk, gbk("運"), 0), 2u);
    // MySQL's latin1 is code page 1252 with the C1 controls in its five holes.
    EXPECT_EQ(latin1Bytes("\xE2\x80\xA0\xC2\x81\xC3\x90"), std::string("\x86\x81\xD0"));
    EXPECT_FALSE(latin1Bytes("中"));
}

struct DumpCase {
    const char* name;
    std::string dump;
    DumpOptions options;
    std::string expectedPart;  // what the converted dump holds
};

TEST(SiteDump, StringsAreReadInTheDumpsOwnEncodingAndEscaping) {
    const std::string create =
        "CREATE TABLE `dede_arcmulti` (\n  `id` int(11) NOT NULL,\n  `attstr` text,\n  PRIMARY KEY (`id`)\n"
        ") ENGINE=MyISAM DEFAULT CHARSET=gbk;\n";
    const std::string yun = gbk("運");  // DF 5C
    DumpOptions dede;
    dede.dedeBackup = true;
    const DumpCase cases[] = {
        // mysqldump through a gbk connection keeps DF 5C whole.
        {"gbk",
         "SET NAMES gbk;\n" + create + "INSERT INTO `dede_arcmulti` VALUES (1,'" + yun + "\\'x');\n",
         {},
         "VALUES (1,'運\\'x');"},
        // A binary connection, as DedeCMS's own backup, escapes 0x5C byte by byte.
        {"binary",
         "SET NAMES binary;\n" + create + "INSERT INTO `dede_arcmulti` VALUES (1,'" + yun + "\\n');\n",
         {},
         "VALUES (1,'運n');"},
        {"dedecms",
         create + "INSERT INTO `dede_arcmulti` VALUES('1','" + addslashes(yun + "' a:1:{") + "');\r\n", dede,
         "VALUES('1','運\\' a:1:{');"},
        {"serialized",
         "SET NAMES gbk;\n" + create + "INSERT INTO `dede_arcmulti` VALUES (1,'a:1:{i:0;s:2:\\\"" + yun +
             "\\\";}');\n",
         {},
         "'a:1:{i:0;s:3:\\\"運\\\";}'"},
        {"utf8",
         "SET NAMES utf8mb4;\n" + create +
             "INSERT INTO `dede_arcmulti` VALUES (1,'a:1:{i:0;s:2:\\\"運\\\";}');\n",
         {},
         "'a:1:{i:0;s:3:\\\"運\\\";}'"},
        {"charset names", "/*!40101 SET NAMES gbk */;\n" + create, {}, "SET NAMES utf8 */;"},
        {"table charset", "SET NAMES gbk;\n" + create, {}, "ENGINE=MyISAM DEFAULT CHARSET=utf8;"},
    };
    TempFolder tmp;
    for (const DumpCase& c : cases) {
        const auto in = tmp.path / "in.sql", out = tmp.path / "out.sql";
        writeFile(in, c.dump);
        std::filesystem::remove(out);
        text::AtomicFile sink(out);
        TableMap tables;
        const DumpResult r = convertDump(in, &sink, c.options, tables);
        ASSERT_TRUE(r.ok()) << c.name << ": " << r.error;
        ASSERT_EQ(sink.commit(), "");
        const std::string converted = readFile(out);
        EXPECT_NE(converted.find(c.expectedPart), std::string::npos) << c.name << ":\n" << converted;
        EXPECT_EQ(converted.find("gbk"), std::string::npos) << c.name << ":\n" << converted;
    }
}

// Charset words become utf8 where they are charsets, never where they are names: a table or column that a
// site called `gbk` or `latin1` keeps its name, in the CREATE and in the INSERT that names its columns.
TEST(SiteDump, QuotedNamesAreNotCharsets) {
    const std::string dump =
        "SET NAMES gbk;\n"
        "CREATE TABLE `gbk` (\n  `latin1` varchar(8) CHARACTER SET latin1 COLLATE latin1_bin,\n"
        "  `big5_gbk` text,\n  `utf8` text\n) ENGINE=MyISAM DEFAULT CHARSET=gbk COLLATE=gbk_chinese_ci;\n"
        "INSERT INTO `gbk` (`latin1`, `big5_gbk`, `utf8`) VALUES ('a','gbk','c');\n";
    TempFolder tmp;
    const auto in = tmp.path / "in.sql", out = tmp.path / "out.sql";
    writeFile(in, dump);
    text::AtomicFile sink(out);
    TableMap tables;
    const DumpResult r = convertDump(in, &sink, {}, tables);
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(sink.commit(), "");
    const std::string converted = readFile(out);
    EXPECT_EQ(
        converted.substr(converted.find("CREATE")),
        "CREATE TABLE `gbk` (\n  `latin1` varchar(8) CHARACTER SET utf8 COLLATE utf8_bin,\n"
        "  `big5_gbk` text,\n  `utf8` text\n) ENGINE=MyISAM DEFAULT CHARSET=utf8 COLLATE=utf8_general_ci;\n"
        "INSERT INTO `gbk` (`latin1`, `big5_gbk`, `utf8`) VALUES ('a','gbk','c');\n");
}

// A long value of a GBK dump is read in pieces: wherever a piece ends (inside a character whose second byte
// is a backslash, inside an escape, between the two quotes of a doubled quote), the value comes out the
// same, in the plan's reading too.
TEST(SiteDump, LongGbkValuesReadTheSameWhereverAPieceEnds) {
    const std::string yun = gbk("運"), zhong = gbk("中");  // DF 5C, D6 D0
    const std::string unit = yun + "\\\\" + zhong + "\\'" + yun + yun + "''" + "\\n" + "ab" + zhong;
    std::string value;
    while (value.size() < (1u << 20) + 4096) value += unit;
    const std::string expected = "'" + *text::gb18030ToUtf8(value) + "'";
    TempFolder tmp;
    for (std::size_t pad = 0; pad < unit.size(); ++pad) {
        const auto in = tmp.path / "in.sql", out = tmp.path / "out.sql";
        writeFile(in, "SET NAMES gbk;\nINSERT INTO `t` VALUES (1,'" + std::string(pad, 'x') + "'," + "'" +
                          value + "');\n");
        TableMap tables;
        const DumpResult planned = convertDump(in, nullptr, {}, tables);
        ASSERT_TRUE(planned.ok()) << pad << ": " << planned.error;
        EXPECT_EQ(planned.values, 2u) << pad;
        std::filesystem::remove(out);
        text::AtomicFile sink(out);
        const DumpResult r = convertDump(in, &sink, {}, tables);
        ASSERT_TRUE(r.ok()) << pad << ": " << r.error;
        ASSERT_EQ(sink.commit(), "");
        const std::string converted = readFile(out);
        const std::size_t at = converted.find("'," + expected + ");");
        EXPECT_NE(at, std::string::npos) << pad;
    }
}

TEST(SiteDump, BrokenDumpsAreRefusedWithAReason) {
    const std::pair<std::string, std::string> cases[] = {
        {"SET NAMES gbk;\nINSERT INTO t VALUES (1,'abc", "不完整"},
        {"SET NAMES gbk;\nINSERT INTO t VALUES (1,2)", "不完整"},
        {"-- MariaDB dump 10.19\nSET NAMES utf8mb4;\nINSERT INTO t VALUES (1,2);\n", "Dump completed"},
        {"SET NAMES sjis;\nINSERT INTO t VALUES (1,'a');\n", "sjis"},
    };
    TempFolder tmp;
    for (const auto& [dump, reason] : cases) {
        writeFile(tmp.path / "in.sql", dump);
        TableMap tables;
        const DumpResult r = convertDump(tmp.path / "in.sql", nullptr, {}, tables);
        EXPECT_FALSE(r.ok()) << dump;
        EXPECT_NE(r.error.find(reason), std::string::npos) << r.error;
    }
}

// Reads of any size give the dump that one read gives: the end of a comment, the closing line of
// mysqldump and a name's closing quote may each fall between two reads.
TEST(SiteDump, TheResultDoesNotDependOnHowTheFileIsCutIntoReads) {
    const std::string create =
        "CREATE TABLE `dede_arcmulti` (\n  `id` int(11) NOT NULL,\n  `attstr` text\n"
        ") ENGINE=MyISAM DEFAULT CHARSET=gbk;\n";
    struct Case {
        const char* name;
        std::string dump;
        SiteEncoding site;
        std::string expectedPart;
    };
    const Case cases[] = {
        {"mysqldump",
         "-- MySQL dump 10.13\n/*!40101 SET NAMES gbk */;\n/* a comment */\n" + create +
             "INSERT INTO `dede_arcmulti` VALUES (1,'" + gbk("中文") +
             "');\n-- Dump completed on 2024-01-01\n",
         SiteEncoding::Gbk, "VALUES (1,'中文');"},
        // A byte that starts no BIG5 character is replaced; what follows it is kept.
        {"big5 bad byte", "SET NAMES big5;\nINSERT INTO t VALUES (1,'a\xFF\xA4\xA4z');\n", SiteEncoding::Big5,
         "VALUES (1,'a\xEF\xBF\xBD中z');"},
        {"big5 bad byte in a name", "SET NAMES big5;\nINSERT INTO `t\xFF\xA4\xA4` VALUES (1);\n",
         SiteEncoding::Big5, "INSERT INTO `t\xEF\xBF\xBD中` VALUES (1);"},
        // A lead byte at the end of a name does not swallow the closing quote.
        {"lead byte before a quote", "SET NAMES gbk;\nINSERT INTO `t\xDF` VALUES (1);\n", SiteEncoding::Gbk,
         "INSERT INTO `t\xEF\xBF\xBD` VALUES (1);"},
    };
    TempFolder tmp;
    for (const Case& c : cases) {
        writeFile(tmp.path / "in.sql", c.dump);
        std::string whole;
        for (std::size_t size : {std::size_t(1) << 20, std::size_t(1), std::size_t(2), std::size_t(3),
                                 std::size_t(7), std::size_t(16)}) {
            SCOPED_TRACE(std::string(c.name) + ", reads of " + std::to_string(size));
            const auto out = tmp.path / "out.sql";
            std::filesystem::remove(out);
            text::AtomicFile sink(out);
            TableMap tables;
            DumpOptions options;
            options.site = c.site;
            options.readSize = size;
            const DumpResult r = convertDump(tmp.path / "in.sql", &sink, options, tables);
            ASSERT_TRUE(r.ok()) << r.error;
            ASSERT_EQ(sink.commit(), "");
            const std::string converted = readFile(out);
            if (whole.empty()) whole = converted;
            EXPECT_EQ(converted, whole);
            EXPECT_NE(converted.find(c.expectedPart), std::string::npos) << converted;
        }
    }
}

TEST(SiteDump, KeysThatWillNotFitInUtf8AreFound) {
    TempFolder tmp;
    writeFile(tmp.path / "in.sql",
              "SET NAMES gbk;\nCREATE TABLE `t` (`a` varchar(250) NOT NULL, `b` varchar(100), `c` int(11),\n"
              "  PRIMARY KEY (`c`), KEY `ab` (`a`,`b`), KEY `short` (`a`(100))) ENGINE=MyISAM DEFAULT "
              "CHARSET=gbk;\n");
    TableMap tables;
    const DumpResult r = convertDump(tmp.path / "in.sql", nullptr, {}, tables);
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_NE(r.problems[0].find("`ab`"), std::string::npos) << r.problems[0];
    EXPECT_NE(r.problems[0].find("1050"), std::string::npos) << r.problems[0];
}

SitePlan planFor(const std::filesystem::path& site, const std::filesystem::path& out) {
    SiteOptions options;
    options.site = site;
    options.out = out;
    return planSiteConversion(options);
}

// The run writes what the plan made of each text file, unless the file changed since: then it is read again,
// and a file that is no longer what the plan said stops the run.
TEST(SiteRun, FilesChangedAfterThePlanAreReadAgain) {
    TempFolder tmp;
    const auto site = tmp.path / "site";
    writeFile(site / "a.htm", gbk("<meta charset=gbk>中文"));
    writeFile(site / "b.htm", gbk("<p>中</p>"));
    writeFile(site / "c.js", gbk("var s = '文';"));
    SitePlan plan = planFor(site, tmp.path / "out");
    ASSERT_TRUE(plan.ok()) << plan.error;
    writeFile(site / "b.htm", gbk("<p>中文字</p>"));
    const text::Status run = runSiteConversion(plan);
    ASSERT_TRUE(run) << run.message();
    EXPECT_EQ(readFile(tmp.path / "out" / "a.htm"), "<meta charset=utf-8>中文");
    EXPECT_EQ(readFile(tmp.path / "out" / "b.htm"), "<p>中文字</p>");
    EXPECT_EQ(readFile(tmp.path / "out" / "c.js"), "var s = '文';");

    plan = planFor(site, tmp.path / "out2");
    ASSERT_TRUE(plan.ok()) << plan.error;
    writeFile(site / "c.js", "var s = '\x80\xFF';");  // no longer GBK
    const text::Status changed = runSiteConversion(plan);
    EXPECT_NE(changed.message().find("c.js"), std::string::npos) << changed.message();
    EXPECT_FALSE(std::filesystem::exists(tmp.path / "out2"));
}

// Files are opened relative to their folder, which the run keeps open from one file to the next: a folder
// left for a subfolder and come back to, links, caches and files at every depth all land where they were.
TEST(SiteRun, EveryFileLandsInItsOwnFolder) {
    TempFolder tmp;
    const auto site = tmp.path / "site";
    const std::vector<std::string> texts = {"a.htm",     "m/a.htm",     "m/b/a.htm", "m/b/c/a.js",
                                            "m/b/z.css", "m/c.htm",     "m/d/a.htm", "m/z.php",
                                            "z.htm",     "n/x/y/z.txt", "data/a.htm"};
    for (const std::string& t : texts) writeFile(site / t, gbk("<p>中" + t + "</p>"));
    writeFile(site / "m/b/pic.gif", std::string("GIF89a\0\xff", 8));
    writeFile(site / "data/tplcache/x.htm", gbk("缓存"));
    std::filesystem::create_symlink("a.htm", site / "m/b/link.htm");
    SitePlan plan = planFor(site, tmp.path / "out");
    ASSERT_TRUE(plan.ok()) << plan.error;
    ASSERT_TRUE(runSiteConversion(plan).ok());
    for (const std::string& t : texts) EXPECT_EQ(readFile(tmp.path / "out" / t), "<p>中" + t + "</p>") << t;
    EXPECT_EQ(readFile(tmp.path / "out/m/b/pic.gif"), std::string("GIF89a\0\xff", 8));
    EXPECT_EQ(std::filesystem::read_symlink(tmp.path / "out/m/b/link.htm"), "a.htm");
    EXPECT_FALSE(std::filesystem::exists(tmp.path / "out/data/tplcache"));
    EXPECT_EQ(plan.count(FileKind::Transcode), texts.size());
}

// The check after a run looks at the bytes the run wrote from the plan, and reads back from the disk the
// files the run read again; both find what the check of the disk finds.
TEST(SiteVerify, TheCheckAfterTheRunLooksAtWhatWasWritten) {
    TempFolder tmp;
    const auto site = tmp.path / "site";
    writeFile(site / "a.htm",
              gbk("<meta charset=gb2312>{dede:arclist titlelen='30'}[field:title/]{/dede:arclist}"));
    writeFile(site / "b.htm", gbk("<p>中</p>"));
    writeFile(site / "c.js", gbk("var s = '文';"));
    SitePlan plan = planFor(site, tmp.path / "out");
    ASSERT_TRUE(plan.ok()) << plan.error;
    writeFile(site / "b.htm", gbk("<p>中文</p>"));  // read again by the run
    ASSERT_TRUE(runSiteConversion(plan).ok());
    const VerifyResult fresh = verifyConversion(plan), disk = verifySite(tmp.path / "out");
    EXPECT_TRUE(fresh.ok() && disk.ok());
    EXPECT_EQ(fresh.files, 3u);
    EXPECT_EQ(fresh.templates, 2u);
    EXPECT_EQ(disk.files, fresh.files);
    EXPECT_EQ(disk.templates, fresh.templates);

    auto entry = [&](const char* name) -> FileEntry& {
        for (FileEntry& e : plan.files)
            if (e.relative == name) return e;
        throw std::runtime_error(name);
    };
    EXPECT_FALSE(entry("b.htm").converted);  // the changed file is read back: a fault on the disk is seen
    writeFile(tmp.path / "out/b.htm", "<meta charset=gbk>");
    ASSERT_TRUE(entry("a.htm").converted);
    *entry("a.htm").converted = "<p>\xff</p>";                       // a fault in what was written
    entry("c.js").converted->append("\nthis.sendlang = 'gb2312';");  // not only templates are checked
    const VerifyResult faults = verifyConversion(plan);
    ASSERT_EQ(faults.problems.size(), 3u);
    EXPECT_NE(faults.problems[0].find("a.htm: 不是有效的 UTF-8"), std::string::npos) << faults.problems[0];
    EXPECT_NE(faults.problems[1].find("b.htm:1: 仍声明旧编码"), std::string::npos) << faults.problems[1];
    EXPECT_NE(faults.problems[2].find("c.js:2: 仍声明旧编码"), std::string::npos) << faults.problems[2];

    // The source's tags as the plan read them are what the written template is compared with.
    *entry("a.htm").converted =
        "<meta charset=utf-8>{dede:arclist titlelen='42'}[field:title/]{/dede:arclist}";
    EXPECT_EQ(verifyConversion(plan).problems.size(), 2u);
    entry("a.htm").sourceTags.push_back("dede:extra");
    const VerifyResult tags = verifyConversion(plan);
    ASSERT_EQ(tags.problems.size(), 3u);
    EXPECT_NE(tags.problems[0].find("a.htm: 登记的标签与源文件不同"), std::string::npos) << tags.problems[0];
}

}  // namespace
}  // namespace tavrin::site
