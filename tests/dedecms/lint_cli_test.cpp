// tavrin-cli lint: the editor-jump form, exit statuses, JSON lines and the --tags dump.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/verbs.h"

namespace tavrin::dedecms {
namespace {

namespace fs = std::filesystem;

struct LintRun {
    int status;
    std::string out, err;
};

// The context gets an empty program folder and empty stdin; lint needs only its arguments.
LintRun lint(const CliArgs& args) {
    std::istringstream in;
    std::ostringstream out, err;
    CliContext ctx{in, out, err, {}};
    const int status = cli::runLintVerb(args, ctx);
    return {status, out.str(), err.str()};
}

class LintCli : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("tavrin-lint-" + std::to_string(::getpid()));
        fs::create_directories(m_dir / "sub");
        write("sub/bad.html", "<p>\n  {dede:arclist row='5'}[field:title/]\n{dede:field.title/}");
        write("good.htm", "{dede:global.cfg_webname/}");
        // A .txt file is skipped, so the summary counts 2 files, not 3.
        write("notes.txt", "{dede:arclist");
    }
    void TearDown() override { fs::remove_all(m_dir); }
    void write(const std::string& name, const std::string& text) { std::ofstream(m_dir / name) << text; }
    std::string path(const std::string& name) const { return (m_dir / name).string(); }
    fs::path m_dir;
};

TEST_F(LintCli, FolderFindingsAndStatus) {
    const LintRun r = lint({m_dir.string()});
    EXPECT_EQ(r.status, 0);  // a later tag's /} ends the arclist: a warning, not an error
    EXPECT_EQ(r.out, path("sub/bad.html") +
                         ":2:3: warning: {dede:arclist} 没有对应的 {/dede:arclist}：它在后面另一个标签的 /} "
                         "处才结束，中间的文字都成了它的内容 [ended-by-later-tag]\n");
    EXPECT_EQ(r.err, "检查了 2 个文件: 0 个错误, 1 个警告\n");

    // The leading x puts the tag at offset 1 and column 2; an unclosed channel is an error, so the
    // status becomes 1.
    write("good.htm", "x{dede:channel type='top'}");
    const LintRun bad = lint({"--json", path("good.htm")});
    EXPECT_EQ(bad.status, 1);
    // rfind with a start position of 0 can only match at the very beginning, so this checks that
    // the line starts with these fields.
    EXPECT_EQ(bad.out.rfind("{\"file\":\"" + path("good.htm") +
                                "\",\"line\":1,\"column\":2,\"offset\":1,"
                                "\"severity\":\"error\",\"rule\":\"no-end\",",
                            0),
              0u)
        << bad.out;
}

TEST_F(LintCli, ChecksForTheChosenDedeCmsVersion) {
    write("v.htm", "{dede:arclist notypeid='3' row='5'}[field:title/]{/dede:arclist}");
    const LintRun current = lint({"--json", path("v.htm")});
    EXPECT_EQ(current.status, 0);
    EXPECT_EQ(current.out, "");
    const LintRun sp2 = lint({"--json", "--dedecms", "5.7sp2", path("v.htm")});
    EXPECT_EQ(sp2.status, 0);  // a warning
    // ordered_json keeps the keys in the order they were printed, so the key check below also
    // checks their order.
    const auto j = nlohmann::ordered_json::parse(sp2.out);
    EXPECT_EQ(j["rule"], "not-in-version");
    EXPECT_EQ(j["dedecms"], "5.7sp2");
    EXPECT_EQ(j["severity"], "warning");
    const std::vector<std::string> keys = {"file",     "line", "column",  "offset",
                                           "severity", "rule", "message", "dedecms"};
    std::vector<std::string> got;
    for (const auto& [key, value] : j.items()) got.push_back(key);
    EXPECT_EQ(got, keys);
    // The plain form names the version in the message only.
    EXPECT_NE(lint({"--dedecms", "5.7", path("v.htm")}).out.find("notypeid 从 V5.7.8x 起才有效"),
              std::string::npos);
    // An unknown version and a missing version value are both usage errors.
    EXPECT_EQ(lint({"--dedecms", "5.8", path("v.htm")}).status, 2);
    EXPECT_EQ(lint({"--dedecms"}).status, 2);
}

TEST_F(LintCli, UsageErrors) {
    EXPECT_EQ(lint({}).status, 2);
    EXPECT_EQ(lint({"--bogus", path("good.htm")}).status, 2);
    EXPECT_EQ(lint({"--encoding", "latin1", path("good.htm")}).status, 2);
    // A missing input file counts as a usage error too, not as a finding.
    EXPECT_EQ(lint({path("missing.htm")}).status, 2);
    EXPECT_EQ(lint({"-h"}).status, 0);
}

TEST_F(LintCli, TagsDumpUsesFileOffsetsAndUtf8) {
    // GBK bytes: "中" is two bytes, so the tag starts at byte 2; strings come out as UTF-8.
    write("gbk.htm", "\xD6\xD0{dede:field name='\xD6\xD0'/}{dede:channel}");
    const LintRun r = lint({"--tags", path("gbk.htm")});
    EXPECT_EQ(r.status, 0);
    // The end is 25: 2 GBK bytes, 18 bytes of {dede:field name=', 2 more GBK bytes, then '/}.
    // stopped_at 25 is where {dede:channel} begins, and no entry is printed for it.
    EXPECT_EQ(r.out,
              "{\"name\":\"field\",\"start\":2,\"end\":25,\"attrs\":{\"tagname\":\"field\",\"name\":\"中\"},"
              "\"inner\":\"\"}\n{\"stopped_at\":25}\n");
}

}  // namespace
}  // namespace tavrin::dedecms
