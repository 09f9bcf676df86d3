#include "texttools/transcode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/verbs.h"
#include "support/files.h"
#include "text/codec.h"

namespace tavrin::texttools {
namespace {

namespace fs = std::filesystem;
using tavrin::testsupport::writeFile;
constexpr auto kToUtf8 = TranscodeDirection::GbkToUtf8;
constexpr auto kToGbk = TranscodeDirection::Utf8ToGbk;

std::string readBytes(const fs::path& p) {
    const auto bytes = readWholeFile(p);
    EXPECT_TRUE(bytes) << bytes.message();
    return bytes ? *bytes : std::string();
}

std::string gb(const std::string& utf8) {
    return *text::utf8ToGb18030(utf8);
}

class FolderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(m_dir.empty()); }
    std::vector<fs::path> entries() const {
        std::vector<fs::path> v;
        for (const auto& e : fs::directory_iterator(m_dir)) v.push_back(e.path().filename());
        return v;
    }
    testsupport::TempFolder m_folder{"tavrin-transcode"};
    const fs::path& m_dir = m_folder.path;
};

TEST(TranscodeTest, GbkFileWithCharactersOutsideGb2312BecomesUtf8) {
    const std::string dir = TAVRIN_TEST_DATA "/texttools/";
    const TranscodeResult r = transcode(readBytes(dir + "gbk_page.html"), kToUtf8);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.bytes, readBytes(dir + "gbk_page.utf8.html"));
}

TEST(TranscodeTest, ReplacesCharsetNamesAndStopsAtTheFirstZeroByte) {
    struct Case {
        std::string input;  // UTF-8; taken as GBK bytes for the GBK direction
        TranscodeDirection direction;
        std::string expected;  // UTF-8; compared as GBK bytes for the GBK direction
    };
    const std::vector<Case> cases = {
        {"charset=GBK; 编码 gb2312 Gb2312 gbK", kToUtf8, "charset=utf-8; 编码 utf-8 utf-8 utf-8"},
        {"我们用 GBK 写作", kToUtf8, "我们用 utf-8 写作"},  // prose too
        {"gbgbk gb23 GBKK", kToUtf8, "gbutf-8 gb23 utf-8K"},
        {std::string("头部 gbk\0尾部 gbk", 19), kToUtf8, "头部 utf-8"},
        {"charset=UTF-8 和 Utf-8、utf8", kToGbk, "charset=gbk 和 gbk、utf8"},
        {std::string("前 utf-8\0后", 13), kToGbk, "前 gbk"},
        {"\xEF\xBB\xBF<meta charset=\"utf-8\">", kToGbk,
         "<meta charset=\"gbk\">"},  // the BOM has no place in GBK
        {"", kToUtf8, ""},
        {"", kToGbk, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const bool toUtf8 = c.direction == kToUtf8;
        const TranscodeResult r = transcode(toUtf8 ? gb(c.input) : c.input, c.direction);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.bytes, toUtf8 ? c.expected : gb(c.expected));
    }
}

TEST(TranscodeTest, NeverTakesAGbkTrailByteForALetter) {
    // 0x81 0x67 ends in "g" and 0x81 0x75 in "u": a byte-wise search would find "gbk" and "utf-8" across
    // them.
    const std::string gbText =
        "\x81\x67"
        "bk \x81\x75"
        "tf-8";
    const std::string utf8 = *text::gb18030ToUtf8(gbText);
    const TranscodeResult toUtf8 = transcode(gbText, kToUtf8);
    ASSERT_TRUE(toUtf8.ok());
    EXPECT_EQ(toUtf8.bytes, utf8);
    const TranscodeResult toGbk = transcode(utf8, kToGbk);
    ASSERT_TRUE(toGbk.ok());
    EXPECT_EQ(toGbk.bytes, gbText);
}

TEST(TranscodeTest, InvalidTextIsRefusedWithTheOffsetOfItsFirstBadByte) {
    struct Case {
        std::string input;
        TranscodeDirection direction;
        std::size_t badOffset;
    };
    const std::vector<Case> cases = {
        {"ab\x81\x20 gbk", kToUtf8, 2},  // lead byte without a trail byte
        {"ab\xFF", kToUtf8, 2},          // not a GBK byte at all
        {"\xC4\xE3\xBA", kToUtf8, 2},    // cut in the middle of a character
        {"utf-8 \xC3(", kToGbk, 6},      // broken UTF-8
        {"\xEF\xBB\xBF"
         "ab\xFF",
         kToGbk, 5},  // counted from the start of the file, BOM included
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const TranscodeResult r = transcode(c.input, c.direction);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(*r.badOffset, c.badOffset);
        EXPECT_NE(transcodeFailureMessage(c.direction, *r.badOffset).find(std::to_string(c.badOffset)),
                  std::string::npos);
        EXPECT_EQ(r.noGbkCode, 0u);
    }
    // Valid UTF-8 is never called invalid: the private-use characters GBK holds convert, and a character
    // without a GBK code would be named.
    EXPECT_TRUE(transcode("\uE78D\uE864", kToGbk).ok());
    const std::string named = transcodeFailureMessage(kToGbk, 4, 0xE000);
    EXPECT_NE(named.find("第 4 字节处的字符 U+E000 没有 GBK 编码"), std::string::npos) << named;
}

using TranscodeFileTest = FolderTest;

TEST_F(TranscodeFileTest, AtomicWriteReplacesTheWholeFileAndLeavesNoTemporaryFile) {
    const fs::path target = m_dir / "out.html";
    writeFile(target, std::string(5000, 'x'));
    EXPECT_EQ(writeFileAtomically(target, "short"), "");
    EXPECT_EQ(readBytes(target), "short");
    EXPECT_EQ(entries(), std::vector<fs::path>{"out.html"});
    EXPECT_NE(writeFileAtomically(m_dir / "missing" / "out.html", "x"), "");
    EXPECT_EQ(entries(), std::vector<fs::path>{"out.html"});
}

struct CliRun {
    int status;
    std::string out, err;
};

CliRun runVerb(int (*verb)(const CliArgs&, CliContext&), const CliArgs& args, const std::string& input = {}) {
    std::istringstream in(input);
    std::ostringstream out, err;
    CliContext ctx{in, out, err, {}};
    const int status = verb(args, ctx);
    return {status, out.str(), err.str()};
}

TEST_F(TranscodeFileTest, CliTranscodesAndRefusesToHarmAnyFile) {
    const fs::path in = m_dir / "in.html", out = m_dir / "out.html";
    writeFile(in, gb("<meta charset=\"gb2312\">繁體"));
    CliRun r = runVerb(cli::runTranscodeVerb, {"gbk2utf8", in.string(), out.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readBytes(out), "<meta charset=\"utf-8\">繁體");

    // IN itself, under another spelling, is never the output.
    r = runVerb(cli::runTranscodeVerb, {"gbk2utf8", in.string(), (m_dir / "." / "in.html").string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(readBytes(in), gb("<meta charset=\"gb2312\">繁體"));

    // An invalid file leaves an existing output as it was.
    writeFile(in, "ok \xFF");
    r = runVerb(cli::runTranscodeVerb, {"gbk2utf8", in.string(), out.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("3"), std::string::npos);
    EXPECT_EQ(readBytes(out), "<meta charset=\"utf-8\">繁體");

    // A file that is UTF-8 already would come out garbled: refused unless forced.
    writeFile(in, "<meta charset=\"utf-8\">中文");
    r = runVerb(cli::runTranscodeVerb, {"gbk2utf8", in.string(), out.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(kAlreadyUtf8), std::string::npos) << r.err;
    EXPECT_EQ(readBytes(out), "<meta charset=\"utf-8\">繁體");
    r = runVerb(cli::runTranscodeVerb, {"gbk2utf8", "--force", in.string(), out.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readBytes(out), *text::gb18030ToUtf8("<meta charset=\"utf-8\">中文"));

    r = runVerb(cli::runTranscodeVerb, {"gbk2utf8", (m_dir / "none").string(), (m_dir / "new").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fs::exists(m_dir / "new"));
    EXPECT_EQ(runVerb(cli::runTranscodeVerb, {"gbk2big5", in.string(), out.string()}).status, 2);
}

TEST(TextToolsCliTest, ConvertsStdinToStdout) {
    CliRun r = runVerb(cli::runConvertVerb, {"s2t"}, "简体字\r\n发展 abc 😀");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "簡體字\r\n發展 abc 😀");
    r = runVerb(cli::runConvertVerb, {"t2s"}, "繁體");
    EXPECT_EQ(r.out, "繁体");
    // What comes before a bad byte is written, in a short text and in a long one.
    r = runVerb(cli::runConvertVerb, {"t2s"}, "bad \xFF");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "bad ");
    r = runVerb(cli::runConvertVerb, {"s2t"}, "发\xFF" + std::string(1 << 20, 'a'));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "發");
    EXPECT_NE(r.err.find("第 3 字节"), std::string::npos) << r.err;
    // Long input goes in pieces of 128 KB: a character across a piece boundary, a bad byte beyond the first.
    for (std::size_t shift : {1, 2}) {
        const std::string pad((1 << 20) - shift, 'a');
        r = runVerb(cli::runConvertVerb, {"s2t"}, pad + "发展");
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.out == pad + "發展");
    }
    r = runVerb(cli::runConvertVerb, {"s2t"}, std::string((1 << 20) + 5, 'a') + "发\xFF");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out == std::string((1 << 20) + 5, 'a') + "發");
    EXPECT_NE(r.err.find(std::to_string((1 << 20) + 8)), std::string::npos);
    EXPECT_EQ(runVerb(cli::runConvertVerb, {"s2x"}).status, 2);
    EXPECT_EQ(runVerb(cli::runConvertVerb, {"-h"}).status, 0);
}

TEST(TextToolsCliTest, ConvertsAFileNamedAfterTheDirection) {
    const testsupport::TempFolder folder;
    const std::string file = (folder.path / "简体.txt").string();
    writeFile(file, "简体字\r\n发展");
    CliRun r = runVerb(cli::runConvertVerb, {"s2t", file}, "not read");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "簡體字\r\n發展");
    EXPECT_EQ(runVerb(cli::runConvertVerb, {"s2t", "--phrases", file}).status, 0);
    EXPECT_EQ(runVerb(cli::runConvertVerb, {"s2t", "-"}, "发展").out, "發展");
    // A file that cannot be read fails with its name and the reason, and writes nothing.
    for (const std::string& unreadable : {(folder.path / "missing.txt").string(), folder.path.string()}) {
        r = runVerb(cli::runConvertVerb, {"t2s", unreadable});
        EXPECT_EQ(r.status, 1) << unreadable;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(unreadable + "（"), std::string::npos) << r.err;
    }
    EXPECT_EQ(runVerb(cli::runConvertVerb, {"s2t", file, file}).status, 2);
    EXPECT_EQ(runVerb(cli::runConvertVerb, {file, "s2t"}).status, 2);
}

}  // namespace
}  // namespace tavrin::texttools
