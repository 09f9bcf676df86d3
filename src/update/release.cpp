/*
 * Signs and verifies release files with Ed25519 and hashes them with SHA-256, all through the
 * libcrypto call table from cryptoCalls(). Hex keys become raw bytes in rawBytes and are wrapped
 * in EVP_PKEY handles owned by Key, whose deleter calls back into the same table. signText and
 * verifyText each build a fresh digest context for a one-shot sign or verify. On the publishing
 * side, signRelease measures a file, hashes it and signs the text built by signedText. On the
 * installing side, checkReleaseFields and checkRelease verify that signature against the reply's
 * fields, then compare the downloaded file's length and hash, and releaseCheckText words each
 * outcome.
 */
#include "update/release.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

#include "text/random_bytes.h"
#include "text/system_error.h"
#include "update/crypto_calls.h"
#include "update/envelope.h"
#include "update/install.h"

namespace tavrin::update {

namespace {

// Ed25519 private seeds and public keys are both 32 raw bytes, so a key written in hex is 64
// characters.
constexpr std::size_t kKeyBytes = 32;
// An Ed25519 signature is 64 bytes, so its hex form is 128 characters.
constexpr std::size_t kSignatureBytes = 64;

// Only made once libcrypto is loaded, so the table is there when they run.
struct KeyFree {
    void operator()(EVP_PKEY* k) const { cryptoCalls().value()->pkey_free(k); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { cryptoCalls().value()->md_ctx_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// Only the length is checked here: a 32-byte key must arrive as exactly 64 characters. Any further
// check of the digits is left to hexToBytes.
std::optional<std::string> rawBytes(std::string_view hex, std::size_t size) {
    if (hex.size() != size * 2) return std::nullopt;
    return hexToBytes(hex);
}

// Returns null both when libcrypto is not loaded and when the seed has the wrong length, so
// callers cannot tell these two cases apart.
Key privateKey(std::string_view hex) {
    const auto loaded = cryptoCalls();
    // A failed load becomes nullptr here instead of taking value(), because this function runs
    // before anything has checked that the table loaded.
    const CryptoCalls* crypto = loaded ? *loaded : nullptr;
    const auto seed = rawBytes(hex, kKeyBytes);
    if (!crypto || !seed) return nullptr;
    return Key(crypto->pkey_new_raw_private_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(seed->data()), kKeyBytes));
}

// Same as privateKey, but builds an Ed25519 public key from 64 hex characters.
Key publicKey(std::string_view hex) {
    const auto loaded = cryptoCalls();
    const CryptoCalls* crypto = loaded ? *loaded : nullptr;
    const auto raw = rawBytes(hex, kKeyBytes);
    if (!crypto || !raw) return nullptr;
    return Key(crypto->pkey_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(raw->data()), kKeyBytes));
}

// Reads back the 32 raw public-key bytes of an Ed25519 key, a private one included, as lower-case
// hex. Fails when the library reports an error or gives any size other than 32.
std::optional<std::string> rawPublicOf(EVP_PKEY* key) {
    unsigned char raw[kKeyBytes];
    std::size_t size = sizeof raw;
    // Taking value() directly relies on `key` coming from privateKey, which only returns a key
    // once the table has loaded.
    if (cryptoCalls().value()->pkey_get_raw_public_key(key, raw, &size) != 1 || size != kKeyBytes)
        return std::nullopt;
    return bytesToHex(std::string_view(reinterpret_cast<const char*>(raw), size), false);
}

// The 19-digit cap keeps std::stoull in promisedLength from overflowing: 9999999999999999999 is
// below 2^64 (about 1.8e19), while 20 digits could exceed it.
bool isDecimal(std::string_view s) {
    if (s.empty() || s.size() > 19) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

// The public half comes from the new seed through publicKeyOf, so the two keys always match.
// libcrypto must load first because deriving the public key needs it.
std::optional<KeyPair> generateKeyPair() {
    unsigned char seed[kKeyBytes];
    if (!cryptoCalls() || !text::systemRandom(seed, sizeof seed)) return std::nullopt;
    KeyPair pair;
    pair.privateKeyHex =
        bytesToHex(std::string_view(reinterpret_cast<const char*>(seed), sizeof seed), false);
    // Wipes the raw seed once its hex copy exists; unlike a plain memset of a dead buffer,
    // explicit_bzero is not dropped by the optimiser.
    explicit_bzero(seed, sizeof seed);
    auto pub = publicKeyOf(pair.privateKeyHex);
    if (!pub) return std::nullopt;
    pair.publicKeyHex = *pub;
    return pair;
}

std::optional<std::string> publicKeyOf(std::string_view privateKeyHex) {
    const Key key = privateKey(privateKeyHex);
    if (!key) return std::nullopt;
    return rawPublicOf(key.get());
}

// Joins the fields with "\n" and adds no trailing newline. For example, ("1.2", "ab…", "1000",
// "x.zip") gives "1.2\nab…\n1000\nx.zip". Signer and checker must build the same bytes, so
// changing the order or the separator breaks every existing signature.
std::string signedText(std::string_view version, std::string_view sha256Hex, std::string_view length,
                       std::string_view fileName) {
    std::string text(version);
    text += '\n';
    text += sha256Hex;
    text += '\n';
    text += length;
    text += '\n';
    text += fileName;
    return text;
}

// The reply's fields go in exactly as received, so a reply must repeat them byte for byte as they
// were signed, including the case of the hex hash.
std::string releaseSignedText(const UpdateInfo& info) {
    return signedText(info.latestVersion, info.sha256, info.length, addressFileName(info.downloadAddress));
}

// Ed25519 signs the message directly with no separate digest, hence the null digest arguments and
// the single digest_sign over the whole text. MdCtx and Key free the context and the key on every
// return path.
std::optional<std::string> signText(std::string_view privateKeyHex, std::string_view text) {
    const Key key = privateKey(privateKeyHex);
    if (!key) return std::nullopt;
    const CryptoCalls& crypto = *cryptoCalls().value();
    MdCtx ctx(crypto.md_ctx_new());
    if (!ctx) return std::nullopt;
    // The buffer fits one Ed25519 signature; digest_sign updates `size` to the number of bytes
    // actually written.
    unsigned char signature[kSignatureBytes];
    std::size_t size = sizeof signature;
    if (crypto.digest_sign_init(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        crypto.digest_sign(ctx.get(), signature, &size, reinterpret_cast<const unsigned char*>(text.data()),
                           text.size()) != 1)
        return std::nullopt;
    return bytesToHex(std::string_view(reinterpret_cast<const char*>(signature), size), false);
}

// A malformed key, a signature that is not exactly 128 hex characters, a context failure and a
// failed check all give the same false.
bool verifyText(std::string_view publicKeyHex, std::string_view text, std::string_view signatureHex) {
    const Key key = publicKey(publicKeyHex);
    const auto signature = rawBytes(signatureHex, kSignatureBytes);
    if (!key || !signature) return false;
    // value() is reached only after publicKey returned a key, which happens only once the table
    // has loaded.
    const CryptoCalls& crypto = *cryptoCalls().value();
    MdCtx ctx(crypto.md_ctx_new());
    if (!ctx) return false;
    return crypto.digest_verify_init(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
           crypto.digest_verify(ctx.get(), reinterpret_cast<const unsigned char*>(signature->data()),
                                signature->size(), reinterpret_cast<const unsigned char*>(text.data()),
                                text.size()) == 1;
}

std::optional<std::string> sha256OfFile(const std::filesystem::path& file) {
    const auto loaded = cryptoCalls();
    const CryptoCalls* crypto = loaded ? *loaded : nullptr;
    if (!crypto) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    MdCtx ctx(crypto->md_ctx_new());
    if (!in || !ctx || crypto->digest_init_ex(ctx.get(), crypto->sha256(), nullptr) != 1) return std::nullopt;
    char buffer[64 * 1024];
    // On the last partial chunk read() returns false, but gcount() still reports the bytes it got,
    // so that chunk is hashed too. The eof() check then ends the loop. For a 102400-byte file:
    // 65536 bytes, then 36864 bytes, then stop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        crypto->digest_update(ctx.get(), buffer, static_cast<std::size_t>(in.gcount()));
        if (in.eof()) break;
    }
    // Reaching end of file also sets failbit, so only bad() separates a real read error from a
    // normal finish.
    if (in.bad()) return std::nullopt;
    // The buffer is sized for the largest digest; SHA-256 fills 32 bytes, which become the 64 hex
    // characters checkReleaseFields demands.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    crypto->digest_final_ex(ctx.get(), digest, &size);
    return bytesToHex(std::string_view(reinterpret_cast<const char*>(digest), size), false);
}

text::Result<ReleaseFields> signRelease(std::string_view privateKeyHex, const std::filesystem::path& file,
                                        std::string_view version, std::string_view fileName) {
    std::error_code ec;
    // The size is taken before hashing and written in decimal, which makes it the length field of
    // the reply.
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) return text::Failure{"无法读取 " + file.string() + "（" + text::systemErrorText(ec) + "）"};
    // Cleared so the message names a cause only when sha256OfFile's own read set errno; otherwise
    // the message gives no cause.
    errno = 0;
    const auto hash = sha256OfFile(file);
    if (!hash)
        return text::Failure{"无法读取 " + file.string() +
                             (errno ? "（" + text::systemErrorText(errno) + "）" : std::string())};
    ReleaseFields fields{*hash, std::to_string(size), {}};
    // With no name given, the signature covers the file's own name, so the download address must
    // end in that same name.
    const std::string name = fileName.empty() ? file.filename().string() : std::string(fileName);
    const auto signature = signText(privateKeyHex, signedText(version, fields.sha256, fields.length, name));
    if (!signature) return text::Failure{"无法用这个私钥签名"};
    fields.signature = *signature;
    return fields;
}

std::optional<std::uint64_t> promisedLength(const UpdateInfo& info) {
    if (!isDecimal(info.length)) return std::nullopt;
    return std::stoull(info.length);
}

// The order of the checks decides the result. Missing fields win over a missing key, and a missing
// key wins over an unloadable library. The signature is checked before the version, so a forged
// older release reports BadSignature, not OlderVersion.
ReleaseCheck checkReleaseFields(const UpdateInfo& info, std::string_view publicKeyHex) {
    // Only the hash's length is checked here; its digits are compared later with the file's hash.
    if (info.sha256.size() != 64 || !promisedLength(info) || info.signature.empty())
        return ReleaseCheck::NoReleaseFields;
    if (publicKeyHex.empty()) return ReleaseCheck::NoPublicKey;
    if (!cryptoCalls()) return ReleaseCheck::CannotVerify;
    if (!verifyText(publicKeyHex, releaseSignedText(info), info.signature)) {
        // Earlier releases signed version, hash and length only; say so rather than call it forged.
        const std::string oldForm = info.latestVersion + "\n" + info.sha256 + "\n" + info.length;
        return verifyText(publicKeyHex, oldForm, info.signature) ? ReleaseCheck::OldSignature
                                                                 : ReleaseCheck::BadSignature;
    }
    // The version is compared only after the signature proves it came from the release key.
    if (isOlderVersion(info.latestVersion, info.currentVersion)) return ReleaseCheck::OlderVersion;
    return ReleaseCheck::Verified;
}

ReleaseCheck checkRelease(const UpdateInfo& info, const std::filesystem::path& file,
                          std::string_view publicKeyHex) {
    if (const auto fields = checkReleaseFields(info, publicKeyHex); fields != ReleaseCheck::Verified)
        return fields;
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) return ReleaseCheck::Unreadable;
    // Dereferencing is safe here: Verified from checkReleaseFields means promisedLength already
    // succeeded. The length is compared before hashing, so a truncated download is caught without
    // reading the whole file.
    if (size != *promisedLength(info)) return ReleaseCheck::WrongLength;
    const auto hash = sha256OfFile(file);
    if (!hash) return ReleaseCheck::Unreadable;
    // Hex digits in either case name the same hash.
    std::string expected = info.sha256;
    for (char& c : expected)
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (*hash != expected) return ReleaseCheck::WrongHash;
    return ReleaseCheck::Verified;
}

// The CannotVerify text includes the load error reported by cryptoCalls(). The trailing return
// covers values outside the listed enumerators.
std::string releaseCheckText(ReleaseCheck check) {
    switch (check) {
        case ReleaseCheck::Verified:
            return "更新文件校验通过。";
        case ReleaseCheck::NoReleaseFields:
            return "服务器没有提供更新文件的校验信息(SHA-256、长度和签名),为安全起见不能安装此更新。";
        case ReleaseCheck::NoPublicKey:
            return "本程序没有配置发布公钥,无法验证更新文件的签名,为安全起见不能安装此更新。";
        case ReleaseCheck::BadSignature:
            return "更新信息的签名无效:它不是用发布密钥签署的,更新文件未被安装。";
        case ReleaseCheck::CannotVerify:
            return "无法验证更新文件的签名(" + cryptoCalls().message() + "),为安全起见不能安装此更新。";
        case ReleaseCheck::OldSignature:
            return "更新信息是按旧方式签名的(签名未包含下载文件名),发布者须用新版发布工具重新签署此版本,"
                   "更新文件未被安装。";
        case ReleaseCheck::OlderVersion:
            return "服务器上的版本比当前版本旧,为安全起见不会安装。";
        case ReleaseCheck::WrongLength:
            return "下载的文件长度与发布信息不符,文件可能已损坏或被篡改,未被安装。";
        case ReleaseCheck::WrongHash:
            return "下载的文件 SHA-256 校验值与发布信息不符,文件可能已损坏或被篡改,未被安装。";
        case ReleaseCheck::Unreadable:
            return "无法读取下载的文件,未被安装。";
    }
    return {};
}

}  // namespace tavrin::update
