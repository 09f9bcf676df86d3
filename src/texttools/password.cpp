/*
 * Maps each strength 0..9 to alphabets and builds a password with up to two uniform draws per
 * character: one for the alphabet, skipped when there is only one, and one for the character
 * within it. UniformDraw takes 256 random bytes at a time from the RandomBytes source and redraws
 * bytes that would bias the result. A source failure passes up as nullopt through
 * generatePassword. The entropy figures come from the same alphabets, so the line shown beside a
 * password matches how it was drawn.
 */
#include "texttools/password.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "text/random_bytes.h"

namespace tavrin::texttools {

const std::vector<std::string>& passwordStrengthNames() {
    // The order here matches the cases of strengthAlphabets, because the list's index is the
    // strength passed to it.
    static const std::vector<std::string> names{
        "0、数字密码",
        "1、大写字母密码",
        "2、小写字母密码",
        "3、特殊字符",
        "4、数字+大写字母",
        "5、数字+小写字母",
        "6、数字+大小写字母",
        "7、数字+特殊字符",
        "8、数字+大小写字母+特殊字符",
        "9、大小写字母+特殊字符",
    };
    return names;
}

std::vector<std::string_view> strengthAlphabets(int strength) {
    switch (strength) {
        case 0:
            return {kDigits};
        case 1:
            return {kUpperCase};
        case 2:
            return {kLowerCase};
        case 3:
            return {kSpecial};
        case 4:
            return {kDigits, kUpperCase};
        case 5:
            return {kDigits, kLowerCase};
        case 6:
            return {kDigits, kUpperCase, kLowerCase};
        case 7:
            return {kDigits, kSpecial};
        case 8:
            return {kDigits, kUpperCase, kLowerCase, kSpecial};
        case 9:
            return {kUpperCase, kLowerCase, kSpecial};
        default:
            return {};
    }
}

RandomBytes systemRandomBytes() {
    return [](unsigned char* buffer, std::size_t size) { return text::systemRandom(buffer, size); };
}

std::optional<unsigned> UniformDraw::below(unsigned n) {
    // Bytes at or above the largest multiple of n would favour the low values; they are drawn again.
    const unsigned limit = 256 - 256 % n;
    for (;;) {
        // m_used starts at the buffer's size, so the first call fills the buffer; later calls
        // refill only after all 256 bytes are used.
        if (m_used == sizeof m_buffer) {
            if (!m_source(m_buffer, sizeof m_buffer)) return std::nullopt;
            m_used = 0;
        }
        const unsigned byte = m_buffer[m_used++];
        if (byte < limit) return byte % n;
    }
}

double passwordEntropyBits(int strength, int length) {
    const std::vector<std::string_view> alphabets = strengthAlphabets(strength);
    if (alphabets.empty()) return 0;
    const double k = static_cast<double>(alphabets.size());
    double sizes = 0;
    for (std::string_view a : alphabets) sizes += std::log2(static_cast<double>(a.size()));
    // Example for strength 6 and length 15: k = 3, and sizes = log2 10 + 2·log2 26 ≈ 12.72. Per
    // character that is log2 3 + 12.72/3 ≈ 1.585 + 4.241 = 5.826 bits, and times 15 ≈ 87.4 bits.
    return std::clamp(length, 0, kMaxPasswordLength) * (std::log2(k) + sizes / k);
}

std::string_view entropyWord(double bits) {
    return bits < 40 ? "弱" : bits < 64 ? "中" : bits < 100 ? "强" : "很强";
}

std::string entropyText(int strength, int length) {
    if (strengthAlphabets(strength).empty()) return {};
    const double bits = passwordEntropyBits(strength, length);
    // One decimal, whatever the process locale; the word follows the figure shown, so "40.0" is never weak.
    const double shown = std::round(bits * 10) / 10;
    char number[32];
    // to_chars ignores the locale, so the decimal point is always '.'.
    const auto end = std::to_chars(number, number + sizeof number, shown, std::chars_format::fixed, 1).ptr;
    return "熵：" + std::string(number, end) + " 位（" + std::string(entropyWord(shown)) + "）";
}

std::optional<std::string> generatePassword(int strength, int length, const RandomBytes& source) {
    const std::vector<std::string_view> alphabets = strengthAlphabets(strength);
    length = std::clamp(length, 0, kMaxPasswordLength);
    std::string password;
    // An unknown strength or a length of 0 gives an empty password, not nullopt; only a failing
    // source gives nullopt.
    if (alphabets.empty() || length == 0) return password;
    password.reserve(static_cast<std::size_t>(length));
    UniformDraw draw(source);
    for (int i = 0; i < length; ++i) {
        // A strength with one alphabet spends only one draw per character.
        std::string_view alphabet = alphabets.front();
        if (alphabets.size() > 1) {
            const auto pick = draw.below(static_cast<unsigned>(alphabets.size()));
            if (!pick) return std::nullopt;
            alphabet = alphabets[*pick];
        }
        const auto position = draw.below(static_cast<unsigned>(alphabet.size()));
        if (!position) return std::nullopt;
        password.push_back(alphabet[*position]);
    }
    return password;
}

}  // namespace tavrin::texttools
