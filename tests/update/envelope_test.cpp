/*
 * Tests the update reply envelope and the reading of replies built from it. An envelope is hex
 * text carrying the plain text plus a 4-byte CRC, rearranged using a start index, a mask and
 * permutation material, under a key from envelopeKey. The tests check a round trip over many
 * settings, a reply made outside this code, refusal of damaged or foreign replies (decoded as ""),
 * and a known bad checksum. readReply then splits the decoded text into at least 15 fields under
 * UpdateSettings. The remaining tests cover version comparison and field splitting.
 */
#include "update/envelope.h"

#include <gtest/gtest.h>

#include "update/update_info.h"

namespace tavrin::update {
namespace {

const std::string kKey = envelopeKey("secret");

TEST(Envelope, KnownDigests) {
    EXPECT_EQ(crc32Of("123456789"), 0xCBF43926u);
    EXPECT_EQ(md5HexUpper("abc"), "900150983CD24FB0D6963F7D28E17F72");
    // The envelope key is the upper-case MD5 hex of the secret.
    EXPECT_EQ(kKey, md5HexUpper("secret"));
}

// A reply computed outside this code, from the documented layout alone
// (tests/data/update/make_known_reply.py, with Python's MD5 and CRC-32): the decoder must read it and the
// encoder must write it byte for byte, so a slip made the same way on both sides (the order of the
// permutation key's material, say) is caught.
TEST(Envelope, KnownAnswerFromTheLayout) {
    const std::string reply = "412F831A83CFD00B404F1A3B2C2E97879534848943611FA2A7B78797A7";
    const std::string plain = "版本 2.0$#$下载";
    EXPECT_EQ(decodeEnvelope(reply, kKey), plain);
    EXPECT_EQ(encodeEnvelope(plain, kKey, {0xA7, 5, std::string("\x10\x20\x30", 3)}), reply);
}

// The payload is the plain text plus 4 checksum bytes, so "short" gives 9 bytes and start indexes
// run from 1 up to that length.
TEST(Envelope, RoundTripsForEveryStartIndexMaskAndLength) {
    struct Case {
        std::string plain;
        std::int16_t start;
        std::uint8_t mask;
    };
    const std::string longText(700, 'x');
    const Case cases[] = {
        {"a", 1, 0},
        {"hello world", 1, 0x5A},
        {"hello world", 15, 0xFF},  // start index == payload length (11 + 4)
        {"中文的更新说明<p>第二行", 32, 0x01},
        {longText + "end", 32, 0x80},
        {longText, 7, 0x33},
        {"short", 0, 0x10},  // 0 and negative start indexes wrap to the key's end
        {"short", -3, 0x10},
    };
    for (const Case& c : cases) {
        const std::string hex = encodeEnvelope(c.plain, kKey, {c.mask, c.start, "s\x01t"});
        EXPECT_EQ(decodeEnvelope(hex, kKey), c.plain) << c.plain.substr(0, 20) << " start " << c.start;
        // Lower-case hex, surrounding line breaks and a stray last character decode the same.
        std::string lower = hex;
        // Cast to unsigned char because std::tolower is undefined for negative char values.
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // The appended "7" makes the digit count odd; that last lone digit is ignored.
        EXPECT_EQ(decodeEnvelope("\r\n" + lower + "7\n", kKey), c.plain);
    }
    // Fifty round trips using encodeEnvelope's own default options.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(decodeEnvelope(encodeEnvelope(longText, kKey), kKey), longText);
}

TEST(Envelope, PermutationActuallyMovesBytes) {
    const std::string plain = "0123456789abcdefghijklmnopqrstuvwxyz";
    const auto body = *hexToBytes(encodeEnvelope(plain, kKey, {0, 5, "abc"}));
    // With mask 0 no byte is changed in value, so the text can be absent from the decoded body
    // only because the permutation moved bytes.
    EXPECT_EQ(body.find(plain), std::string::npos);
}

TEST(Envelope, DamagedRepliesDecodeToNothing) {
    const std::string plain(300, 'p');
    const std::string hex = encodeEnvelope(plain, kKey, {0x42, 9, "xyz"});
    ASSERT_EQ(decodeEnvelope(hex, kKey), plain);

    std::string flipped = hex;
    flipped[40] = flipped[40] == 'A' ? 'B' : 'A';  // one byte of the payload changed
    std::string badHex = hex;
    badHex[10] = 'G';

    const struct {
        const char* what;
        std::string reply;
        std::string key;
    } cases[] = {
        {"flipped byte", flipped, kKey},
        {"not hex", badHex, kKey},
        {"other key", hex, envelopeKey("other")},
        {"start index past the payload", encodeEnvelope("abc", kKey, {0, 9, "abc"}), kKey},
        {"too short", "00112233", kKey},
        {"empty", "", kKey},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeEnvelope(c.reply, c.key), "") << c.what;
}

TEST(Envelope, WrongChecksumIsRefused) {
    // The text is all 'c', so every other payload byte belongs to the checksum: changing one of them
    // leaves a sound envelope whose CRC does not match.
    const std::string plain(260, 'c');
    const std::string hex = encodeEnvelope(plain, kKey, {0, 1, "abc"});
    auto bytes = *hexToBytes(hex);
    int refused = 0;
    // With mask 0 the first plain.size() + 4 bytes of the body are the payload; the bytes that are
    // 'c' are skipped as text, and each remaining byte is changed in its lowest bit.
    for (std::size_t i = 0; i < plain.size() + 4; ++i) {
        if (bytes[i] == 'c') continue;
        std::string broken = bytes;
        broken[i] = static_cast<char>(broken[i] ^ 0x01);
        EXPECT_EQ(decodeEnvelope(bytesToHex(broken), kKey), "");
        ++refused;
    }
    // Proves at least one checksum byte was found and tested.
    EXPECT_GT(refused, 0);
}

UpdateSettings testSettings() {
    UpdateSettings s;
    s.keySecret = "secret";
    s.separator = "$#$";
    // Field 7 ends with this marker, and the digits after it up to "!" become tickerInterval.
    s.intervalMarker = "间隔=";
    return s;
}

// Builds a reply of `fields` fields named f1, f2, and so on, with real values in fields 2 and 5 to
// 7. The last field gets 300 filler characters so the hex is long enough to pass the length check.
std::string replyOf(int fields, const std::string& fill = std::string(300, 'f')) {
    std::string plain;
    for (int i = 1; i <= fields; ++i) {
        std::string field = "f" + std::to_string(i);
        if (i == 2) field = "2.0";
        if (i == 5) field = "http://127.0.0.1/app.exe";
        if (i == 6) field = "新版<p>更快";
        if (i == 7) field = "文字=a网址=http://a颜色=255;|文字=b网址=http://b颜色=0;间隔=2500!";
        if (i == fields) field += fill;
        plain += (i > 1 ? "$#$" : "") + field;
    }
    return encodeEnvelope(plain, envelopeKey("secret"));
}

TEST(Reply, AcceptsFifteenFieldsAndReadsThem) {
    const auto info = readReply(200, replyOf(15), testSettings(), "1.0");
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->online);
    EXPECT_EQ(info->currentVersion, "1.0");
    EXPECT_EQ(info->latestVersion, "2.0");
    EXPECT_EQ(info->downloadAddress, "http://127.0.0.1/app.exe");
    EXPECT_EQ(info->notes, "新版<p>更快");
    // notesForDisplay turns each "<p>" into CR LF.
    EXPECT_EQ(notesForDisplay(info->notes), "新版\r\n更快");
    EXPECT_EQ(info->tickerInterval, "2500");
    // Fields 8, 9 and 10 become sha256, length and signature, so they read "f8", "f9" and "f10".
    EXPECT_EQ(info->sha256, "f8");
    EXPECT_EQ(info->length, "f9");
    EXPECT_EQ(info->signature, "f10");
}

TEST(Reply, RefusesWhatThePartRefuses) {
    const std::string good = replyOf(15);
    // A valid envelope cut to 499 bytes of hex is refused by length before decoding.
    const std::string plain499(499 / 2 - 10, 'x');  // 2*(n+10) = 498 hex digits, plus one stray digit
    const std::string hex499 = encodeEnvelope(plain499, envelopeKey("secret")) + "0";
    ASSERT_EQ(hex499.size(), 499u);
    const struct {
        const char* what;
        int status;
        std::string body;
    } cases[] = {
        {"status 404", 404, good},
        {"status 0", 0, good},
        {"499 bytes", 200, hex499},
        {"14 fields", 200, replyOf(14)},
        {"empty", 200, ""},
        {"damaged", 200, good.substr(0, good.size() - 4) + "0000"},
        {"over 1 MB", 200, good + std::string(kMaximumReplyBytes, ' ')},
    };
    for (const auto& c : cases) EXPECT_FALSE(readReply(c.status, c.body, testSettings(), "1.0")) << c.what;
    EXPECT_TRUE(readReply(200, good, testSettings(), "1.0"));
}

// versionDiffers compares the texts exactly, so "1.0" against "1.00" or "1.0 " differs.
TEST(Reply, VersionsCompareAsWholeTexts) {
    const struct {
        const char* current;
        const char* latest;
        bool differs;
    } cases[] = {{"1.0", "1.00", true}, {"1.0", "1.0", false}, {"2.0", "1.9", true}, {"1.0", "1.0 ", true}};
    for (const auto& c : cases) EXPECT_EQ(versionDiffers(c.current, c.latest), c.differs) << c.latest;
}

// isOlderVersion compares each dot-separated part as a number. So "1.9" is older than "1.10" (9 <
// 10), "1.0" equals "1.00", and a missing part counts below a present one ("1.0" is older than
// "1.0.1"). An empty latest is older, and a long zero-padded part reads as 1.
TEST(Reply, OlderVersionsAreToldPartByPartAsNumbers) {
    const struct {
        const char* latest;
        const char* current;
        bool older;
    } cases[] = {{"1.9", "1.10", true},   {"1.10", "1.9", false},
                 {"1.0", "1.00", false},  {"1.0", "1.0.1", true},
                 {"2", "1.99.99", false}, {"0.9.10", "1.0.0", true},
                 {"1.2b", "1.2", false},  {"", "1.0", true},
                 {"1.0", "", false},      {"1.00000000000000000000001", "1.1", false},
                 {"9.0", "10.0", true}};
    for (const auto& c : cases)
        EXPECT_EQ(isOlderVersion(c.latest, c.current), c.older) << c.latest << " vs " << c.current;
}

TEST(Reply, SplitsAtEverySeparator) {
    // Empty fields are kept, including the one after a trailing separator; text with no separator
    // is a single field.
    EXPECT_EQ(splitFields("a$#$$#$b$#$", "$#$"), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(splitFields("abc", "|"), (std::vector<std::string>{"abc"}));
}

}  // namespace
}  // namespace tavrin::update
