/*
 * Implements the update reply envelope: hex conversion, CRC-32 through zlib, MD5 through the
 * run-time libcrypto calls, and the keyed swap permutation. Decoding strips whitespace and decodes
 * the hex. It then removes the trailing mask byte, XORs every other byte with it, and splits off
 * the salt and start index. Next it undoes the swaps, which are driven by a key derived from salt,
 * mask and key, and finally it checks the trailing CRC-32. Encoding runs the same steps in
 * reverse, replaying the same swap partners backwards so that each swap cancels its counterpart.
 */
#include "update/envelope.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "text/random_bytes.h"
#include "update/crypto_calls.h"

namespace tavrin::update {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Low byte first: littleEndian(0x1234, 2) gives the bytes 0x34 then 0x12, and any bits above the
// requested count are dropped.
std::string littleEndian(std::uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
}

// The permutation key: MD5 of salt ‖ mask ‖ CRC-32 of the key text, in upper-case hex.
std::string permutationKey(std::string_view salt, std::uint8_t mask, std::string_view key) {
    std::string material(salt);
    material.push_back(static_cast<char>(mask));
    material += littleEndian(crc32Of(key), 4);
    return md5HexUpper(material);
}

// The swap partner (1-based) of each position 1..n, or 0 when the position is left alone. The partners
// depend only on the key, the start index and n, so the encoder can replay the swaps backwards.
std::vector<std::size_t> swapPartners(const std::string& key, int start, std::size_t n) {
    std::vector<std::size_t> partners(n + 1, 0);
    long p = start;
    long g = 1;
    for (std::size_t i = 1; i <= n; ++i) {
        // Once all 32 digits from position 32 down to 1 have been used, g passes 32 and the walk
        // starts again at position 32.
        if (g > 32) g = 1;
        // p is the start index and g counts up from 1, so key digits are read from p backwards.
        // With start 5 the positions are 5, 4, 3, 2, 1; then p - g turns negative and reading
        // continues from 32 downwards.
        if (p - g < 0) {
            p = 32;
            g = 1;
        }
        const long position = p - g + 1;
        ++g;
        int digit = 0;
        // Positions outside 1..32 (a start index above 32) and non-hex key characters both count
        // as digit 0.
        if (position >= 1 && position <= 32) digit = std::max(0, hexValue(key[position - 1]));
        // Digits 0..15 plus the offset give partners 3..18. A partner past n leaves position i
        // alone: with n = 10, digit 9 gives partner 12 and no swap.
        const std::size_t j = static_cast<std::size_t>(digit + kPermutationOffset);
        if (j >= 1 && j <= n) partners[i] = j;
    }
    return partners;
}

}  // namespace

std::uint32_t crc32Of(std::string_view bytes) {
    // crc32 with a null buffer returns zlib's starting value, so the loop extends a running CRC
    // and an empty input gives 0.
    uLong crc = ::crc32(0L, Z_NULL, 0);
    // zlib takes uInt lengths; feed large inputs in pieces.
    while (!bytes.empty()) {
        const auto piece = static_cast<uInt>(std::min<std::size_t>(bytes.size(), 1u << 30));
        crc = ::crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), piece);
        bytes.remove_prefix(piece);
    }
    return static_cast<std::uint32_t>(crc);
}

std::string md5HexUpper(std::string_view bytes) {
    const auto loaded = cryptoCalls();
    const CryptoCalls* crypto = loaded ? *loaded : nullptr;
    if (!crypto) return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // EVP_Digest returns 1 on success; any other result gives the empty text that callers treat as
    // a failure.
    if (crypto->digest(bytes.data(), bytes.size(), digest, &length, crypto->md5(), nullptr) != 1) return {};
    return bytesToHex(std::string_view(reinterpret_cast<const char*>(digest), length), true);
}

std::string envelopeKey(std::string_view secret) {
    return md5HexUpper(secret);
}

std::optional<std::string> hexToBytes(std::string_view hex) {
    std::string out;
    out.reserve(hex.size() / 2);
    // An empty input gives an empty result, not nullopt.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        const int hi = hexValue(hex[i]);
        const int lo = hexValue(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

std::string bytesToHex(std::string_view bytes, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 0xF]);
    }
    return out;
}

std::string decodeEnvelope(std::string_view reply, std::string_view key) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!reply.empty() && isSpace(reply.front())) reply.remove_prefix(1);
    while (!reply.empty() && isSpace(reply.back())) reply.remove_suffix(1);

    auto bytes = hexToBytes(reply);
    // mask + start index + salt + checksum at the least
    if (!bytes || bytes->size() < 1 + 2 + 3 + 4) return {};
    const auto mask = static_cast<std::uint8_t>(bytes->back());
    bytes->pop_back();
    // The mask byte is not masked itself; every byte before it, salt and start index included, is
    // XORed with it.
    for (char& c : *bytes) c = static_cast<char>(static_cast<std::uint8_t>(c) ^ mask);

    const std::string salt = bytes->substr(bytes->size() - 3);
    const auto lo = static_cast<std::uint8_t>((*bytes)[bytes->size() - 5]);
    const auto hi = static_cast<std::uint8_t>((*bytes)[bytes->size() - 4]);
    // Read as a signed 16-bit little-endian value: bytes 0x05 0x00 give 5, and bytes 0xFF 0xFF
    // give -1.
    const auto start = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
    std::string payload = bytes->substr(0, bytes->size() - 5);
    const std::size_t n = payload.size();
    // A zero or negative start passes this check; swapPartners then begins its walk at position
    // 32.
    if (start > 0 && static_cast<std::size_t>(start) > n) return {};

    const std::string permutation = permutationKey(salt, mask, key);
    if (permutation.empty()) return {};  // no MD5 without libcrypto
    const auto partners = swapPartners(permutation, start, n);
    // Swaps run for i = 1..n in order, and a later swap can move a byte that an earlier one
    // placed, so the encoder must replay them in exactly the reverse order.
    for (std::size_t i = 1; i <= n; ++i)
        if (partners[i] != 0) std::swap(payload[i - 1], payload[partners[i] - 1]);

    if (payload.size() < 4) return {};
    const std::string plain = payload.substr(0, payload.size() - 4);
    // The last 4 bytes must equal the little-endian CRC-32 of the rest; any mismatch, a wrong key
    // included, gives the empty text.
    if (payload.substr(payload.size() - 4) != littleEndian(crc32Of(plain), 4)) return {};
    return plain;
}

std::string encodeEnvelope(std::string_view plain, std::string_view key, const EnvelopeParams& params) {
    std::string payload(plain);
    payload += littleEndian(crc32Of(plain), 4);
    const std::size_t n = payload.size();
    // The salt becomes exactly 3 bytes: a 2-byte salt gains one zero byte, and a longer one keeps
    // only its first three.
    const std::string salt =
        params.salt.substr(0, 3) + std::string(3 - std::min<std::size_t>(3, params.salt.size()), '\0');
    const std::string permutation = permutationKey(salt, params.mask, key);
    if (permutation.empty()) return {};
    const auto partners = swapPartners(permutation, params.startIndex, n);
    // The decoder swaps i = 1..n in order; undo that by swapping backwards.
    for (std::size_t i = n; i >= 1; --i)
        if (partners[i] != 0) std::swap(payload[i - 1], payload[partners[i] - 1]);

    std::string body = payload;
    // Stored as the 16-bit two's-complement pattern, which the decoder reads back as the same
    // signed value.
    body += littleEndian(static_cast<std::uint16_t>(params.startIndex), 2);
    body += salt;
    // The XOR covers payload, start index and salt but not the mask byte appended after it,
    // matching the order the decoder undoes.
    for (char& c : body) c = static_cast<char>(static_cast<std::uint8_t>(c) ^ params.mask);
    body.push_back(static_cast<char>(params.mask));
    return bytesToHex(body, true);
}

std::string encodeEnvelope(std::string_view plain, std::string_view key) {
    unsigned char random[6] = {};
    // Mask, salt and start only vary the text; any bytes make a valid envelope.
    text::systemRandom(random, sizeof random);
    EnvelopeParams params;
    params.mask = random[0];
    params.salt.assign(reinterpret_cast<const char*>(random + 1), 3);
    const std::size_t n = plain.size() + 4;
    // Keeps the start inside the payload: for a 6-byte plain text n = 10, so the random 16-bit
    // value modulo 10, plus 1, lands in 1..10.
    const auto limit = static_cast<int>(std::min<std::size_t>(32, n));
    params.startIndex = static_cast<std::int16_t>(1 + (random[4] | (random[5] << 8)) % limit);
    return encodeEnvelope(plain, key, params);
}

}  // namespace tavrin::update
