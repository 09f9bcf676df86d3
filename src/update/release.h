#pragma once
// Signing and checking release files: SHA-256 of the file, its length, and an Ed25519 signature over
// "version\nsha256\nlength\nfile name" made with the release private key. The file name is the one in the
// download address, so a signed reply cannot send another file of the same length and hash elsewhere.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "text/result.h"
#include "update/update_info.h"

namespace tavrin::update {

struct KeyPair {
    std::string privateKeyHex;  // 32-byte seed, hex
    std::string publicKeyHex;   // 32 bytes, hex
};
std::optional<KeyPair> generateKeyPair();
// The public key of a private key (hex seed); nullopt when it is not one.
std::optional<std::string> publicKeyOf(std::string_view privateKeyHex);

// The text the signature covers.
std::string signedText(std::string_view version, std::string_view sha256Hex, std::string_view length,
                       std::string_view fileName);
// The same for a reply: fields 2, 8 and 9 and the file name of field 5.
std::string releaseSignedText(const UpdateInfo& info);

// Hex signature (lower case), or nullopt when the key is not usable.
std::optional<std::string> signText(std::string_view privateKeyHex, std::string_view text);
bool verifyText(std::string_view publicKeyHex, std::string_view text, std::string_view signatureHex);

// Lower-case hex SHA-256 of a file's bytes; nullopt when it cannot be read.
std::optional<std::string> sha256OfFile(const std::filesystem::path& file);

// Fields 8 to 10 of a reply for `file` released as `version`.
struct ReleaseFields {
    std::string sha256;
    std::string length;
    std::string signature;
};
// `fileName` is the last piece of the download address; empty: the file's own name. Fails when the file
// cannot be read or the key cannot sign.
text::Result<ReleaseFields> signRelease(std::string_view privateKeyHex, const std::filesystem::path& file,
                                        std::string_view version, std::string_view fileName = {});

// The release length the reply promises; nullopt when field 9 is not a plain decimal number.
std::optional<std::uint64_t> promisedLength(const UpdateInfo& info);

enum class ReleaseCheck {
    Verified,
    NoReleaseFields,  // the reply carries no hash, length or signature
    NoPublicKey,      // the program knows no release public key
    CannotVerify,     // the library that checks signatures cannot be loaded
    BadSignature,     // the signature does not cover these fields with the release key
    OldSignature,     // signed without the file name, the way earlier releases were
    OlderVersion,     // the release is older than the running program
    WrongLength,
    WrongHash,
    Unreadable,
};
// Checks the signature over the reply's fields first, then the file's length and SHA-256.
ReleaseCheck checkRelease(const UpdateInfo& info, const std::filesystem::path& file,
                          std::string_view publicKeyHex);
// Whether the reply could ever be installed (fields present and signed by the key, and not older than the
// running version), before downloading.
ReleaseCheck checkReleaseFields(const UpdateInfo& info, std::string_view publicKeyHex);
// What the updater tells the user, in its own words.
std::string releaseCheckText(ReleaseCheck check);

}  // namespace tavrin::update
