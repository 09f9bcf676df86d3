// File-to-file transcoding works in pieces: whatever straddles a piece boundary (a character, a charset
// name, the byte-order mark) must come out exactly as the whole-text transcoding gives it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "support/files.h"
#include "text/codec.h"
#include "texttools/transcode.h"

namespace fs = std::filesystem;
using namespace tavrin::texttools;

namespace {

constexpr std::size_t kPiece = 1 << 20;

class PiecewiseTranscodeTest : public ::testing::Test {
protected:
    tavrin::testsupport::TempFolder m_folder{"tavrin-transcode"};
    const fs::path& m_dir = m_folder.path;
    void SetUp() override { ASSERT_FALSE(m_dir.empty()); }

    fs::path write(const std::string& name, const std::string& bytes) {
        const fs::path p = m_dir / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    static std::string read(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    // The file result must equal the whole-text result.
    void expectSameAsWholeText(const std::string& bytes, TranscodeDirection d) {
        const fs::path in = write("in.txt", bytes), out = m_dir / "out.txt";
        const TranscodeResult whole = transcode(bytes, d);
        ASSERT_TRUE(whole.ok());
        const FileTranscodeResult r = transcodeFile(in, out, d);
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_TRUE(read(out) == whole.bytes);
        EXPECT_TRUE(checkTranscodable(in, d).ok());
    }
};

TEST_F(PiecewiseTranscodeTest, PieceBoundariesChangeNothing) {
    const std::string gbChar = "\xBA\xBA";  // 汉 in GBK
    const std::string fourByte = *tavrin::text::utf8ToGb18030("\xF0\x9F\x98\x80");
    // Each case puts something right across the first piece boundary.
    for (std::size_t shift : {1, 2, 3, 5}) {
        expectSameAsWholeText(std::string(kPiece - shift, 'a') + "GB2312 gbk " + gbChar,
                              TranscodeDirection::GbkToUtf8);
        expectSameAsWholeText(std::string(kPiece - shift, 'a') + gbChar + fourByte + "x",
                              TranscodeDirection::GbkToUtf8);
        expectSameAsWholeText(std::string(kPiece - shift, 'a') + "UTF-8 \xE6\xB1\x89",
                              TranscodeDirection::Utf8ToGbk);
        // Codes the system converter refuses and the codec maps itself.
        expectSameAsWholeText(std::string(kPiece - shift, 'a') + "\uE78D\uE864",
                              TranscodeDirection::Utf8ToGbk);
        expectSameAsWholeText(std::string(kPiece - shift, 'a') + "\x84\x31\x82\x36",
                              TranscodeDirection::GbkToUtf8);
    }
    expectSameAsWholeText(
        "\xEF\xBB\xBF"
        "charset=utf-8",
        TranscodeDirection::Utf8ToGbk);
    expectSameAsWholeText("", TranscodeDirection::GbkToUtf8);
}

TEST_F(PiecewiseTranscodeTest, RandomTextOverSeveralPiecesMatchesWholeText) {
    std::mt19937 rng(7);
    const char* words[] = {"gbk",  "GB2312",   "utf-8",    "UTF-8",           "g", "u", " ",
                           "\r\n", "\xBA\xBA", "\xD7\xD6", "\x81\x30\x81\x30"};
    std::string gb;
    while (gb.size() < 3 * kPiece + 123) gb += words[rng() % std::size(words)];
    expectSameAsWholeText(gb, TranscodeDirection::GbkToUtf8);
    expectSameAsWholeText(*tavrin::text::gb18030ToUtf8(gb), TranscodeDirection::Utf8ToGbk);
}

TEST_F(PiecewiseTranscodeTest, BadByteOrZeroByteBeyondTheFirstPiece) {
    const fs::path out = m_dir / "out.txt";
    std::ofstream(out) << "keep";
    // A lone lead byte at the very end, and an invalid byte in the third piece.
    const fs::path cut = write("cut.txt", std::string(kPiece + 9, 'a') + "\xBA");
    EXPECT_EQ(transcodeFile(cut, out, TranscodeDirection::GbkToUtf8).badOffset, kPiece + 9);
    const fs::path bad = write("bad.txt", std::string(2 * kPiece + 5, 'a') + "\xFF" + "tail");
    EXPECT_EQ(checkTranscodable(bad, TranscodeDirection::Utf8ToGbk).badOffset, 2 * kPiece + 5);
    EXPECT_EQ(transcodeFile(bad, out, TranscodeDirection::Utf8ToGbk).badOffset, 2 * kPiece + 5);
    EXPECT_EQ(read(out), "keep");  // nothing written on failure
    // The text ends at the first zero byte, even past the first piece: the bad byte after it is never read.
    const fs::path zero = write("zero.txt", std::string(kPiece + 3, 'a') + '\0' + "\xFF");
    ASSERT_TRUE(transcodeFile(zero, out, TranscodeDirection::Utf8ToGbk).ok());
    EXPECT_EQ(read(out), std::string(kPiece + 3, 'a'));
    // Only the files written here: no temporary file left beside them.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(m_dir)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"bad.txt", "cut.txt", "out.txt", "zero.txt"}));
    EXPECT_FALSE(transcodeFile(m_dir / "missing", out, TranscodeDirection::GbkToUtf8).error.empty());
}

}  // namespace
