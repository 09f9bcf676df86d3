#pragma once
// Random passwords of ten strengths, drawn from the operating system's cryptographic generator.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::texttools {

inline constexpr int kPasswordStrengthCount = 10;
inline constexpr int kDefaultPasswordStrength = 6;
inline constexpr int kDefaultPasswordLength = 15;
// Longer requests are cut to this; a huge length would only freeze the window.
inline constexpr int kMaxPasswordLength = 1024;

inline constexpr std::string_view kDigits = "0123456789";
inline constexpr std::string_view kUpperCase = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr std::string_view kLowerCase = "abcdefghijklmnopqrstuvwxyz";
inline constexpr std::string_view kSpecial = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";

// Item texts of the strength list, in order.
const std::vector<std::string>& passwordStrengthNames();

// The alphabets a strength draws from; a character of a mixed strength first draws one alphabet, each equally
// likely, then one of its characters. Empty for a strength outside 0..9.
std::vector<std::string_view> strengthAlphabets(int strength);

// Source of random bytes; returns false when no randomness could be had.
using RandomBytes = std::function<bool(unsigned char* buffer, std::size_t size)>;

// The operating system's CSPRNG (OpenSSL RAND_bytes).
RandomBytes systemRandomBytes();

// Uniform draws in 0..n-1 by rejection sampling, so no value is favoured. Buffers the source's bytes.
class UniformDraw {
public:
    explicit UniformDraw(RandomBytes source) : m_source(std::move(source)) {}
    // nullopt when the source fails. n must be 1..256.
    std::optional<unsigned> below(unsigned n);

private:
    RandomBytes m_source;
    unsigned char m_buffer[256] = {};
    std::size_t m_used = sizeof m_buffer;
};

// Entropy in bits of one draw of `length` characters (cut as generatePassword cuts it): per character
// log2(k) for picking one of the k alphabets plus the mean of log2(alphabet size). 0 for a strength outside
// 0..9.
double passwordEntropyBits(int strength, int length);

// 弱 below 40 bits, 中 below 64, 强 below 100, else 很强.
std::string_view entropyWord(double bits);

// The line shown beside the password, e.g. "熵：87.4 位（强）"; empty for a strength outside 0..9.
std::string entropyText(int strength, int length);

// A password of `length` characters (cut to 0..kMaxPasswordLength). Empty for a strength outside 0..9;
// nullopt when the random source fails, so a weak password is never handed out.
std::optional<std::string> generatePassword(int strength, int length,
                                            const RandomBytes& source = systemRandomBytes());

}  // namespace tavrin::texttools
