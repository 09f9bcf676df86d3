/*
 * Tests the image pack format. A ten-byte signature, a compressed flag and a key flag come first,
 * followed by a body enciphered with rc4; when compressed, the body is a marker and the plain
 * length followed by zlib data. The plain body is records split by kRec, each made of name, data
 * and note split by kFld. Blobs are made by hand from the format and by buildPack, then read with
 * ImagePack::loadPack, whose lookups, overlay and state after failure are pinned.
 */
#include "ui/image_pack.h"

#include <gtest/gtest.h>
#include <zlib.h>

using tavrin::ui::pack::buildPack;
using tavrin::ui::pack::ImagePack;
using tavrin::ui::pack::PackEntry;
using tavrin::ui::pack::rc4;

namespace {

// Writes v as four bytes, least significant first; 0x102 gives 02 01 00 00.
std::string le32(unsigned v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

// A blob written by hand from the format, independent of buildPack.
std::string handMadeBlob(const std::string& payload, const std::string& key, bool compressed, char keyFlag) {
    std::string body = payload;
    // compressBound gives room for the worst case, and compress then lowers len to the bytes
    // actually written, so only that prefix is kept.
    if (compressed) {
        uLongf len = compressBound(payload.size());
        std::string z(len, '\0');
        compress(reinterpret_cast<Bytef*>(z.data()), &len, reinterpret_cast<const Bytef*>(payload.data()),
                 payload.size());
        body = le32(0x033E0F0D) + le32(payload.size()) + z.substr(0, len);
    }
    // Enciphering comes after compression, so the marker and length are enciphered too.
    rc4(body, key);
    // One byte each for the compressed flag and keyFlag follows the signature, so the body starts
    // at offset 12.
    return std::string("IMGSTORE01") + (compressed ? '\x01' : '\x00') + keyFlag + body;
}

const std::string kFld = "~FLD~SEPARATOR~~";
const std::string kRec = "~REC~SEPARATOR~~";

}  // namespace

TEST(Rc4, MatchesKnownVectors) {
    struct {
        std::string key, plain, hex;
    } cases[] = {{"Key", "Plaintext", "bbf316e8d940af0ad3"},
                 {"Wiki", "pedia", "1021bf0420"},
                 {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"}};
    // Each plaintext is enciphered in place and written out as lower-case hex to compare with the
    // expected bytes.
    for (const auto& c : cases) {
        std::string bytes = c.plain;
        rc4(bytes, c.key);
        std::string hex;
        for (unsigned char b : bytes) {
            const char* digits = "0123456789abcdef";
            hex += digits[b >> 4];
            hex += digits[b & 15];
        }
        EXPECT_EQ(hex, c.hex) << c.key;
    }
}

TEST(ImagePack, ReadsHandMadeBlobsOfEveryFlagCombination) {
    // Two records: the first keeps zero bytes in its data and has a note, and the second has a
    // name cut at a zero byte and an empty note. The payload ends with a bare kFld and no trailing
    // kRec.
    const std::string payload = std::string("关闭_01") + kFld + std::string("\x89PNG\0\x01", 6) + kFld +
                                "note" + kRec + "logo" + std::string("\0junk", 5) + kFld + "L" + kFld + "";
    struct {
        bool compressed;
        std::string key;
        char keyFlag;
    } cases[] = {{true, "fourteen-bytes", '\x01'},
                 {false, "fourteen-bytes", '\x01'},
                 {true, "", '\x00'},
                 {false, "", '\x00'}};
    // The key flag is set only when a key is given, so all four compressed and keyed combinations
    // are read.
    for (const auto& c : cases) {
        ImagePack pack;
        ASSERT_TRUE(pack.loadPack(handMadeBlob(payload, c.key, c.compressed, c.keyFlag), c.key));
        ASSERT_EQ(pack.entries().size(), 2u);
        EXPECT_EQ(pack.getImage("关闭_01"), std::string("\x89PNG\0\x01", 6));  // data keeps zero bytes
        EXPECT_EQ(pack.entries()[0].note, "note");
        EXPECT_EQ(pack.getImage("logo"), "L");  // a name ends at its first zero byte
    }
}

TEST(ImagePack, RoundTripsThroughTheBuilder) {
    std::vector<PackEntry> entries = {{"首页通常", std::string("\0\1\2\xff", 4), ""},
                                      {"默认鼠标", std::string(70000, 'x'), "cursor"},
                                      {"tavrin", "", ""}};
    // Each combination must return every entry's data unchanged, including zero bytes, an empty
    // data field and a note.
    for (bool compressed : {true, false}) {
        for (std::string key : {"main-pack-key!", ""}) {
            const auto blob = buildPack(entries, key, compressed);
            ASSERT_TRUE(blob);
            ImagePack pack;
            ASSERT_TRUE(pack.loadPack(*blob, key));
            ASSERT_EQ(pack.entries().size(), entries.size());
            for (const auto& e : entries) EXPECT_EQ(pack.getImage(e.name), e.data);
            EXPECT_EQ(pack.entries()[1].note, "cursor");
        }
    }
    // Entries the format cannot carry are refused at build time, not written corrupt.
    EXPECT_FALSE(buildPack({{"a", "x" + kFld, ""}}, "k", true));
    EXPECT_FALSE(buildPack({{"a", kRec, ""}}, "k", true));
    EXPECT_FALSE(buildPack({{std::string("a\0b", 3), "x", ""}}, "k", true));
    // Data ending in the start of a separator would join the separator that follows it.
    EXPECT_FALSE(buildPack({{"a", kFld.substr(0, kFld.size() - 1), "note"}}, "k", true));
    EXPECT_FALSE(buildPack({{"a", kRec.substr(0, kRec.size() - 1), ""}}, "k", true));
    EXPECT_FALSE(buildPack({{"a", "x", kRec.substr(0, kRec.size() - 1)}, {"b", "y", ""}}, "k", true));

    // An empty pack loads as one without entries.
    const auto empty = buildPack({}, "k", true);
    ASSERT_TRUE(empty);
    ImagePack pack;
    // Loading the empty pack over one that has entries must clear the old entry.
    ASSERT_TRUE(pack.loadPack(*buildPack({{"old", "O", ""}}, "k", true), "k"));
    EXPECT_TRUE(pack.loadPack(*empty, "k"));
    EXPECT_TRUE(pack.empty());
}

TEST(ImagePack, LooksUpByExactNameAndFirstLoadedWins) {
    const auto blob =
        buildPack({{"logo", "first", ""}, {"logo", "second", ""}, {"", "nameless", ""}}, "k", true);
    ImagePack pack;
    ASSERT_TRUE(pack.loadPack(*blob, "k"));
    // When two entries share a name, the first loaded wins; lookups are exact, so a different case
    // or a trailing space misses.
    EXPECT_EQ(pack.getImage("logo"), "first");
    EXPECT_EQ(pack.getImage("Logo"), "");
    EXPECT_EQ(pack.getImage("logo "), "");
    EXPECT_EQ(pack.getImage("absent"), "");
    EXPECT_EQ(pack.getImage(""), "nameless");  // an entry may be nameless; nothing else answers ""
    ImagePack empty;
    EXPECT_EQ(empty.getImage(""), "");
}

TEST(ImagePack, DenserTwinsStandInForThePlainPictures) {
    ImagePack pack, dense;
    ASSERT_TRUE(pack.loadPack(*buildPack({{"logo", "1x", ""}, {"close", "only", ""}}, "k", true), "k"));
    ASSERT_TRUE(dense.loadPack(*buildPack({{"logo", "2x", ""}, {"extra", "unused", ""}}, "k", true), "k"));
    // overlay replaces the data of names both packs hold and leaves every other name as it was.
    pack.overlay(dense);
    EXPECT_EQ(pack.getImage("logo"), "2x");
    EXPECT_EQ(pack.getImage("close"), "only");  // no twin: kept
    EXPECT_EQ(pack.getImage("extra"), "");      // a name only the denser pack has is not added
}

TEST(ImagePack, FailedLoadsLeaveThePackAsTheFormatSays) {
    const auto good = *buildPack({{"logo", "L", ""}}, "key", true);
    std::string badMarker = handMadeBlob("logo" + kFld + "L" + kFld, "key", true, '\x01');
    // Offset 12 is the first body byte, which after enciphering is the first byte of the marker.
    badMarker[12] ^= 0x55;  // first byte of the enciphered marker
    std::string badStream = good;
    // Offset size-3 lies in the last four bytes, where zlib keeps its checksum; flipping an
    // enciphered byte flips the same plain byte.
    badStream[good.size() - 3] ^= 0x55;  // the zlib checksum no longer matches
    const std::string twoFields = handMadeBlob("logo" + kFld + "L", "key", false, '\x01');
    const std::string oneOfTwoShort =
        handMadeBlob("a" + kFld + "1" + kFld + kRec + "b" + kFld + "2", "", false, 0);
    struct {
        const char* what;
        std::string blob;
        std::string key;
        bool keepsOldEntries;
    } cases[] = {
        {"wrong signature", "IMGSTORE02" + good.substr(10), "key", true},
        {"lower-case signature", "imgstore01" + good.substr(10), "key", true},
        {"shorter than the header", "IMGSTORE0", "key", true},
        {"empty blob", "", "key", true},
        {"key required, none given", good, "", false},
        {"wrong marker", badMarker, "key", false},
        {"damaged zlib stream", badStream, "key", false},
        {"wrong key garbles the stream", good, "other", false},
        {"entry of two fields", twoFields, "key", false},
        {"second entry of two fields", oneOfTwoShort, "", false},
    };
    for (const auto& c : cases) {
        ImagePack pack;
        // Each case first loads an unkeyed, uncompressed pack, so the test can tell whether a
        // failed load cleared it.
        ASSERT_TRUE(pack.loadPack(*buildPack({{"old", "O", ""}}, "", false), ""));
        EXPECT_FALSE(pack.loadPack(c.blob, c.key)) << c.what;
        EXPECT_EQ(pack.getImage("old"), c.keepsOldEntries ? "O" : "") << c.what;
        EXPECT_EQ(pack.getImage("logo"), "") << c.what;
    }
}

TEST(ImagePack, RefusesALengthFieldBeyondReason) {
    // A length field of 0xFFFFFFF0 followed by a single byte must be refused and leave the pack
    // empty.
    std::string body = le32(0x033E0F0D) + le32(0xFFFFFFF0) + "x";
    std::string blob = std::string("IMGSTORE01") + '\x01' + '\x00' + body;
    ImagePack pack;
    EXPECT_FALSE(pack.loadPack(blob, ""));
    EXPECT_TRUE(pack.empty());
}
