/*
 * Tests key generation, text signing, the checks on a downloaded release, and the command-line
 * release tool. The first two tests call the library directly: signRelease turns a file into hash,
 * length and signature fields, and checkRelease compares an UpdateInfo with a file on disk and a
 * public key, giving one ReleaseCheck value for each failure kind. The last test drives
 * cli::runReleaseVerb through runRelease, chaining keygen, sign and reply. It then hands the reply
 * to readReply and checkRelease, so the tool's output has to be accepted by the program's own
 * reader.
 */
#include "update/release.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/verbs.h"
#include "support/files.h"
#include "update/envelope.h"

namespace tavrin::update {
namespace {

namespace fs = std::filesystem;
using tavrin::testsupport::TempFolder;
using tavrin::testsupport::writeFile;

// Exit status and both output streams of one verb run.
struct Cli {
    int status = 0;
    std::string out, err;
};
// Builds a CliContext over string streams, so a test can supply stdin text and read what the verb
// printed. Each call gets fresh streams, so no output carries over from one run to the next.
Cli runRelease(const std::vector<std::string>& args, const fs::path& folder, const std::string& input = {}) {
    std::istringstream in(input);
    std::ostringstream out, err;
    CliContext ctx{in, out, err, folder};
    Cli r;
    r.status = cli::runReleaseVerb(args, ctx);
    r.out = out.str();
    r.err = err.str();
    return r;
}

// Splits on newlines. getline drops the final newline and yields no trailing empty entry, so
// "a\nb\n" gives two lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// A signature verifies only with the exact text, the matching public key and the unaltered
// signature. A malformed key ("zz"), a signature missing its first two characters, and a private
// key that is not a key each give false, not an error.
TEST(Release, SignaturesVerifyOnlyWithTheirKeyAndText) {
    const auto pair = generateKeyPair();
    const auto other = generateKeyPair();
    ASSERT_TRUE(pair && other);
    // The public key derived from the private key must equal the one generateKeyPair reported, so
    // the private key alone is enough to recover the pair.
    EXPECT_EQ(publicKeyOf(pair->privateKeyHex), pair->publicKeyHex);
    const auto signature = signText(pair->privateKeyHex, "2.0\nabc\n5");
    ASSERT_TRUE(signature);
    EXPECT_TRUE(verifyText(pair->publicKeyHex, "2.0\nabc\n5", *signature));
    EXPECT_FALSE(verifyText(pair->publicKeyHex, "2.0\nabc\n6", *signature));
    EXPECT_FALSE(verifyText(other->publicKeyHex, "2.0\nabc\n5", *signature));
    EXPECT_FALSE(verifyText("zz", "2.0\nabc\n5", *signature));
    EXPECT_FALSE(verifyText(pair->publicKeyHex, "2.0\nabc\n5", signature->substr(2)));
    EXPECT_FALSE(signText("not a key", "x"));
}

TEST(Release, TamperedFilesAndFieldsAreRefused) {
    TempFolder dir;
    const auto pair = *generateKeyPair();
    const fs::path release = dir.path / "app";
    writeFile(release, "#!/bin/sh\necho new\n");
    const auto fields = signRelease(pair.privateKeyHex, release, "2.0");
    ASSERT_TRUE(fields);
    // The file is 19 bytes: "#!/bin/sh\n" has 10 and "echo new\n" has 9. The length is kept as
    // decimal text.
    EXPECT_EQ(fields->length, "19");

    UpdateInfo info;
    info.currentVersion = "1.9";
    info.latestVersion = "2.0";
    info.downloadAddress = "https://example.test/files/app?x=1";
    info.sha256 = fields->sha256;
    info.length = fields->length;
    info.signature = fields->signature;
    EXPECT_EQ(checkRelease(info, release, pair.publicKeyHex), ReleaseCheck::Verified);
    UpdateInfo upper = info;
    // Upper-casing the hash keeps the same digest but changes the signed text, so the old
    // signature must fail at the signature check before any hash comparison.
    for (char& c : upper.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(checkRelease(upper, release, pair.publicKeyHex), ReleaseCheck::BadSignature)
        << "the signature covers the hash text as signed";
    // A release tool that writes the hash in upper case: signed as written, it names the same file.
    upper.signature =
        *signText(pair.privateKeyHex, signedText(upper.latestVersion, upper.sha256, upper.length, "app"));
    EXPECT_EQ(checkRelease(upper, release, pair.publicKeyHex), ReleaseCheck::Verified);
    UpdateInfo upperWrong = upper;
    // Flipping the first character between 'A' and 'B' gives a different hash whatever that
    // character was. Re-signing keeps the signature valid, so only the hash comparison against the
    // file can refuse it.
    upperWrong.sha256[0] = upperWrong.sha256[0] == 'A' ? 'B' : 'A';
    upperWrong.signature =
        *signText(pair.privateKeyHex,
                  signedText(upperWrong.latestVersion, upperWrong.sha256, upperWrong.length, "app"));
    EXPECT_EQ(checkRelease(upperWrong, release, pair.publicKeyHex), ReleaseCheck::WrongHash);

    // sameLength has the same 19 bytes with "bad" in place of "new", while longer adds one byte
    // (20). The table expects WrongHash for the first and WrongLength for the second, so a size
    // difference is reported as length, not as hash.
    const fs::path sameLength = dir.path / "same-length";
    writeFile(sameLength, "#!/bin/sh\necho bad\n");
    const fs::path longer = dir.path / "longer";
    writeFile(longer, "#!/bin/sh\necho new\n\n");
    UpdateInfo otherVersion = info;
    otherVersion.latestVersion = "2.1";  // signature made for 2.0
    UpdateInfo forgedHash = info;
    forgedHash.sha256 = *sha256OfFile(sameLength);  // hash of the bad file, signature unchanged
    UpdateInfo noFields = info;
    noFields.signature.clear();
    UpdateInfo badLength = info;
    // A trailing space makes the length unreadable as a number. That counts as missing release
    // fields, like an empty signature, and not as WrongLength.
    badLength.length = "19 ";
    UpdateInfo otherName = info;
    otherName.downloadAddress = "https://example.test/files/app.exe";  // the name is signed too
    UpdateInfo oldForm = info;
    // Signs version, hash and length without the file name. checkRelease recognises this form and
    // reports OldSignature instead of BadSignature.
    oldForm.signature = *signText(pair.privateKeyHex, "2.0\n" + info.sha256 + "\n" + info.length);
    UpdateInfo rollback = info;
    // The running version 2.0.1 is above the offered 2.0, so the check reports OlderVersion even
    // though signature and file match.
    rollback.currentVersion = "2.0.1";

    // Each row names the case, then gives the info, file and key passed to checkRelease and the
    // result expected.
    const struct {
        const char* what;
        UpdateInfo info;
        fs::path file;
        std::string key;
        ReleaseCheck expected;
    } cases[] = {
        {"changed byte", info, sameLength, pair.publicKeyHex, ReleaseCheck::WrongHash},
        {"added byte", info, longer, pair.publicKeyHex, ReleaseCheck::WrongLength},
        {"other version", otherVersion, release, pair.publicKeyHex, ReleaseCheck::BadSignature},
        {"forged hash", forgedHash, sameLength, pair.publicKeyHex, ReleaseCheck::BadSignature},
        {"other key", info, release, generateKeyPair()->publicKeyHex, ReleaseCheck::BadSignature},
        {"no key", info, release, "", ReleaseCheck::NoPublicKey},
        {"no signature", noFields, release, pair.publicKeyHex, ReleaseCheck::NoReleaseFields},
        {"length not a number", badLength, release, pair.publicKeyHex, ReleaseCheck::NoReleaseFields},
        {"other file name", otherName, release, pair.publicKeyHex, ReleaseCheck::BadSignature},
        {"signed the old way", oldForm, release, pair.publicKeyHex, ReleaseCheck::OldSignature},
        {"older than the running one", rollback, release, pair.publicKeyHex, ReleaseCheck::OlderVersion},
        {"missing file", info, dir.path / "none", pair.publicKeyHex, ReleaseCheck::Unreadable},
    };
    // Every result the table reaches must also have a non-empty text from releaseCheckText.
    for (const auto& c : cases) {
        EXPECT_EQ(checkRelease(c.info, c.file, c.key), c.expected) << c.what;
        EXPECT_FALSE(releaseCheckText(c.expected).empty());
    }
}

TEST(ReleaseTool, KeygenSignAndReplyMakeAReplyTheProgramAccepts) {
    TempFolder dir;
    const fs::path key = dir.path / "release.key";
    const Cli keygen = runRelease({"keygen", key.string()}, dir.path);
    ASSERT_EQ(keygen.status, 0) << keygen.err;
    const std::string publicKey = lines(keygen.out).at(0);
    // keygen leaves the key file readable and writable by its owner only. Masking with perms::all
    // keeps special bits out of the comparison.
    EXPECT_EQ(fs::status(key).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_NE(runRelease({"keygen", key.string()}, dir.path).status, 0)
        << "an existing key is never overwritten";

    const fs::path release = dir.path / "tavrin.exe";
    writeFile(release, std::string(1000, 'r'));
    const Cli sign = runRelease({"sign", "-k", key.string(), release.string(), "2.0"}, dir.path);
    ASSERT_EQ(sign.status, 0) << sign.err;
    const auto signedFields = lines(sign.out);
    // sign prints three lines; the third is the signature, as used further down. All three are
    // appended as reply fields eight to ten.
    ASSERT_EQ(signedFields.size(), 3u);

    // After "--" come the reply fields in order: a name, version 2.0, two empty fields, the
    // download address, notes and ticker text. The signed lines follow them.
    std::vector<std::string> args = {"reply",
                                     "-s",
                                     "k",
                                     "-d",
                                     "||",
                                     "--",
                                     "x",
                                     "2.0",
                                     "",
                                     "",
                                     "http://h/tavrin.exe",
                                     "notes",
                                     "文字=a网址=b颜色=1;"};
    args.insert(args.end(), signedFields.begin(), signedFields.end());
    while (args.size() < 6 + 15) args.push_back("");
    // Before this run the list was padded with empty strings to six leading items ("reply", "-s",
    // "k", "-d", "||", "--") plus 15 fields.
    const Cli reply = runRelease(args, dir.path);
    ASSERT_EQ(reply.status, 0) << reply.err;

    UpdateSettings settings;
    settings.keySecret = "k";
    settings.separator = "||";
    // Reads the reply as the program would: status 200, the same secret and separator, and running
    // version 1.0.
    const auto info = readReply(200, reply.out, settings, "1.0");
    ASSERT_TRUE(info) << "a short reply is padded to the accepted size";
    EXPECT_EQ(info->latestVersion, "2.0");
    EXPECT_EQ(info->downloadAddress, "http://h/tavrin.exe");
    EXPECT_EQ(checkRelease(*info, release, publicKey), ReleaseCheck::Verified);

    // decode undoes reply with the same secret and separator. Line index 4 is the fifth field, the
    // download address.
    const Cli decoded = runRelease({"decode", "-s", "k", "-d", "||"}, dir.path, reply.out);
    ASSERT_EQ(decoded.status, 0);
    EXPECT_EQ(lines(decoded.out).at(4), "http://h/tavrin.exe");
    // One MiB of extra spaces makes decode fail with status 1 and an error containing "超过", so
    // decode refuses input above some size.
    const Cli huge = runRelease({"decode", "-s", "k"}, dir.path, reply.out + std::string(1024 * 1024, ' '));
    EXPECT_EQ(huge.status, 1);
    EXPECT_NE(huge.err.find("超过"), std::string::npos) << huge.err;

    // Signed for the name the download address will carry.
    const Cli named = runRelease({"sign", "-k", key.string(), release.string(), "2.0", "t.exe"}, dir.path);
    ASSERT_EQ(named.status, 0) << named.err;
    UpdateInfo renamed = *info;
    renamed.downloadAddress = "http://h/dl/t.exe";
    renamed.signature = lines(named.out).at(2);
    // The signature made for "t.exe" verifies against a local file called tavrin.exe once the
    // address ends in t.exe. The signed name is compared with the address, not with the file on
    // disk.
    EXPECT_EQ(checkRelease(renamed, release, publicKey), ReleaseCheck::Verified);

    // Fields from stdin; fourteen are refused, a field holding the separator too.
    std::string fourteen;
    // Fourteen stdin lines are refused and fifteen accepted, matching the 15 fields of a reply.
    for (int i = 0; i < 14; ++i) fourteen += "f\n";
    EXPECT_NE(runRelease({"reply", "-s", "k"}, dir.path, fourteen).status, 0);
    EXPECT_EQ(runRelease({"reply", "-s", "k"}, dir.path, fourteen + "f\n").status, 0);
    std::vector<std::string> withSeparator(15, "a");
    withSeparator[3] = "x||y";
    // Inserting three items in front moves field three to index 6, which is why the next change
    // writes index 3 + 3.
    withSeparator.insert(withSeparator.begin(), {"reply", "-d", "||"});
    EXPECT_NE(runRelease(withSeparator, dir.path).status, 0);
    withSeparator[3 + 3] = "x|";  // with the separator after it, "x|||" splits after "x"
    EXPECT_NE(runRelease(withSeparator, dir.path).status, 0);
    // sign fails when the key file does not exist.
    EXPECT_NE(
        runRelease({"sign", "-k", (dir.path / "none").string(), release.string(), "2"}, dir.path).status, 0);
    // The help option exits with status 0.
    EXPECT_EQ(runRelease({"-h"}, dir.path).status, 0);
}

}  // namespace
}  // namespace tavrin::update
