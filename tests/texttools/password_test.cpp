/*
 * Tests the password generator, its alphabets, the UniformDraw rejection sampler, the entropy
 * estimate and the password CLI verb. Each strength index below kPasswordStrengthCount selects a
 * fixed list of alphabets. generatePassword draws characters from those alphabets with bytes from
 * a RandomBytes source, and entropyText rates the result in words. A byte source that fails makes
 * a non-empty password fail rather than come out weaker.
 */
#include "texttools/password.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "cli/verbs.h"

namespace tavrin::texttools {
namespace {

TEST(PasswordTest, SpecialAlphabetIsEveryAsciiPunctuationCharacterInCodeOrder) {
    // The expected text is built from printable ASCII 0x21 to 0x7E minus digits and letters, so
    // any reordering or missing character fails.
    std::string expected;
    for (char c = 0x21; c < 0x7F; ++c)
        if (!(c >= '0' && c <= '9') && !(c >= 'A' && c <= 'Z') && !(c >= 'a' && c <= 'z'))
            expected.push_back(c);
    EXPECT_EQ(kSpecial, expected);
    // 94 printable characters minus 10 digits and 52 letters leaves 32.
    EXPECT_EQ(kSpecial.size(), 32u);
}

TEST(PasswordTest, EachStrengthDrawsFromAllOfItsAlphabetsAndNothingElse) {
    const std::vector<std::vector<std::string_view>> expected = {
        {kDigits},
        {kUpperCase},
        {kLowerCase},
        {kSpecial},
        {kDigits, kUpperCase},
        {kDigits, kLowerCase},
        {kDigits, kUpperCase, kLowerCase},
        {kDigits, kSpecial},
        {kDigits, kUpperCase, kLowerCase, kSpecial},
        {kUpperCase, kLowerCase, kSpecial},
    };
    ASSERT_EQ(passwordStrengthNames().size(), 10u);
    // Each strength gets one password of maximum length, and every character must belong to some
    // alphabet of that strength.
    for (int strength = 0; strength < kPasswordStrengthCount; ++strength) {
        SCOPED_TRACE(strength);
        ASSERT_EQ(strengthAlphabets(strength), expected[strength]);
        const auto password = generatePassword(strength, kMaxPasswordLength);
        ASSERT_TRUE(password);
        ASSERT_EQ(password->size(), static_cast<std::size_t>(kMaxPasswordLength));
        // hits counts per alphabet. A character found in two alphabets would count for both, but
        // the four alphabets share no characters.
        std::vector<int> hits(expected[strength].size());
        for (char c : *password) {
            bool found = false;
            for (std::size_t a = 0; a < hits.size(); ++a)
                if (expected[strength][a].find(c) != std::string_view::npos) {
                    ++hits[a];
                    found = true;
                }
            ASSERT_TRUE(found) << "unexpected character " << c;
        }
        for (int h : hits) EXPECT_GT(h, 0);  // a miss over 1024 draws is astronomically unlikely
    }
}

TEST(PasswordTest, LengthIsKeptAndCappedAndNoStrengthGivesNothing) {
    struct Case {
        int strength, length;
        std::size_t size;
    };
    // Length is clamped into 0 to kMaxPasswordLength. A strength outside 0 to 9 still returns a
    // result, an empty password, because the result is dereferenced.
    const std::vector<Case> cases = {
        {6, 0, 0},
        {6, 1, 1},
        {0, 15, 15},
        {8, 15, 15},
        {6, -3, 0},
        {6, kMaxPasswordLength + 1, kMaxPasswordLength},
        {6, 2000000000, kMaxPasswordLength},
        {-1, 15, 0},
        {10, 15, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.strength) + "/" + std::to_string(c.length));
        EXPECT_EQ(generatePassword(c.strength, c.length)->size(), c.size);
    }
}

TEST(PasswordTest, DrawsRejectBiasedBytesAndFailWithTheSource) {
    // For 10 values the bytes 250..255 would favour 0..5; they are skipped.
    std::vector<unsigned char> bytes = {255, 250, 3, 249, 20};
    UniformDraw draw([&](unsigned char* buf, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) buf[i] = i < bytes.size() ? bytes[i] : 0;
        return true;
    });
    // 255 and 250 are not below 250, the largest multiple of 10 that fits in a byte, so they are
    // skipped and 3 is used. Then 249 gives 249 mod 10 = 9, and 20 gives 0.
    EXPECT_EQ(draw.below(10), 3u);
    EXPECT_EQ(draw.below(10), 9u);
    EXPECT_EQ(draw.below(10), 0u);

    const RandomBytes failing = [](unsigned char*, std::size_t) { return false; };
    // Without random bytes a non-empty password fails, but length 0 needs no draw and succeeds
    // with empty text.
    EXPECT_FALSE(generatePassword(6, 15, failing));
    EXPECT_EQ(generatePassword(6, 0, failing), "");
}

TEST(PasswordTest, EntropyOfEachStrengthAtShortMiddleAndLongLengths) {
    // Bits of one character: log2(alphabets) + mean log2(alphabet size), worked out by hand.
    const double perCharacter[] = {3.321928, 4.700440, 4.700440, 5.0,      5.011184,
                                   5.011184, 5.825898, 5.160964, 6.430702, 6.385256};
    struct Case {
        int length;
        const char* words[10];
    };
    // Length 1 is weak for every strength and 64 is very strong; at 15 only digits alone stay at
    // medium.
    const Case cases[] = {
        {1, {"弱", "弱", "弱", "弱", "弱", "弱", "弱", "弱", "弱", "弱"}},
        {15, {"中", "强", "强", "强", "强", "强", "强", "强", "强", "强"}},
        {64, {"很强", "很强", "很强", "很强", "很强", "很强", "很强", "很强", "很强", "很强"}},
    };
    for (const Case& c : cases)
        for (int strength = 0; strength < kPasswordStrengthCount; ++strength) {
            SCOPED_TRACE(std::to_string(strength) + "/" + std::to_string(c.length));
            const double bits = passwordEntropyBits(strength, c.length);
            EXPECT_NEAR(bits, perCharacter[strength] * c.length, 1e-4);
            EXPECT_EQ(entropyWord(bits), c.words[strength]);
        }
    // Strength 6 at length 15 gives 5.825898 × 15 = 87.39, printed with one decimal as 87.4.
    EXPECT_EQ(entropyText(6, 15), "熵：87.4 位（强）");
    EXPECT_EQ(entropyText(0, 0), "熵：0.0 位（弱）");
    // 39.9 bits is still weak while 42.3 is medium, so the boundary lies between them; 64.3 is
    // strong.
    EXPECT_EQ(entropyText(0, 12), "熵：39.9 位（弱）");
    EXPECT_EQ(entropyText(2, 9), "熵：42.3 位（中）");
    EXPECT_EQ(entropyText(8, 10), "熵：64.3 位（强）");
    // Lengths above the maximum are rated as the maximum, matching the cap on generation.
    EXPECT_EQ(entropyText(6, kMaxPasswordLength + 5), entropyText(6, kMaxPasswordLength));
    // An invalid strength gives empty text.
    EXPECT_EQ(entropyText(-1, 15), "");
}

TEST(PasswordTest, CliPrintsCountPasswordsAndChecksItsOptions) {
    auto run = [](const CliArgs& args) {
        std::istringstream in;
        std::ostringstream out, err;
        CliContext ctx{in, out, err, {}};
        const int status = cli::runPasswordVerb(args, ctx);
        return std::tuple{status, out.str(), err.str()};
    };
    // -s 0 -l 8 -n 3 prints three eight-digit passwords, each ending in a newline: 27 bytes with a
    // newline at every ninth position.
    auto [status, out, err] = run({"-s", "0", "-l", "8", "-n", "3"});
    EXPECT_EQ(status, 0);
    ASSERT_EQ(out.size(), 27u);
    for (std::size_t i = 0; i < out.size(); ++i)
        EXPECT_TRUE(i % 9 == 8 ? out[i] == '\n' : (out[i] >= '0' && out[i] <= '9')) << out;
    EXPECT_EQ(std::get<1>(run({})).size(), 16u);  // one password of the default length 15
    std::tie(status, out, err) = run({"--entropy", "-n", "2"});
    EXPECT_EQ(status, 0);
    // Two default passwords of 15 characters plus newlines take 32 bytes. The entropy line
    // follows, and its 87.4 bits match entropyText(6, 15).
    EXPECT_EQ(out.substr(32), "熵：87.4 位（强）\n");
    // Each bad argument list exits with status 2. The lists are strength 10, a length over the
    // maximum, a missing value, a count of zero, an unknown flag and a length with trailing text.
    for (const CliArgs& bad : std::vector<CliArgs>{
             {"-s", "10"}, {"-l", "1025"}, {"-l"}, {"-n", "0"}, {"-x", "1"}, {"-l", "12abc"}})
        EXPECT_EQ(std::get<0>(run(bad)), 2);
    // A length too large to parse also exits with status 2, and the error text says that it is out
    // of range.
    const auto [tooBig, none, why] = run({"-l", "99999999999999999999"});
    EXPECT_EQ(tooBig, 2);
    EXPECT_NE(why.find("超出范围"), std::string::npos) << why;
}

}  // namespace
}  // namespace tavrin::texttools
