#pragma once
// The envelope around the update server's reply: hex text, a mask byte, a start index and a salt, a
// keyed byte permutation and a CRC-32 of the plain text. The decoder is the program's side; the encoder
// is the release tool's side of the same format.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin::update {

// Added to each key digit to give a swap position; shared by both sides of the envelope.
inline constexpr int kPermutationOffset = 3;

// The standard CRC-32 (as zlib and zip compute it).
std::uint32_t crc32Of(std::string_view bytes);
// MD5 of the bytes as 32 upper-case hexadecimal characters; empty when libcrypto cannot be loaded, and
// then the envelope calls below give empty texts too.
std::string md5HexUpper(std::string_view bytes);
// The envelope key for a key secret: its MD5 in upper-case hex.
std::string envelopeKey(std::string_view secret);

// Hex text to bytes; a last unpaired character is ignored. nullopt when a pair holds a non-hex character.
std::optional<std::string> hexToBytes(std::string_view hex);
std::string bytesToHex(std::string_view bytes, bool upper = true);

// The plain text of an enveloped reply, or the empty text when the reply is damaged (bad hex, too short,
// start index past the payload, checksum mismatch). Spaces and line breaks around the hex are ignored.
std::string decodeEnvelope(std::string_view reply, std::string_view key);

struct EnvelopeParams {
    std::uint8_t mask = 0;
    std::int16_t startIndex = 1;  // must not exceed the payload length (plain text + 4)
    std::string salt = "abc";     // exactly 3 bytes
};
// Wraps `plain` so that decodeEnvelope(result, key) == plain. Upper-case hex.
std::string encodeEnvelope(std::string_view plain, std::string_view key, const EnvelopeParams& params);
// The same with a random mask, salt and start index (1..min(32, payload length)).
std::string encodeEnvelope(std::string_view plain, std::string_view key);

}  // namespace tavrin::update
