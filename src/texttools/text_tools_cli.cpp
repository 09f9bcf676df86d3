/*
 * Implements the convert, transcode and password command-line verbs. Each takes its arguments and
 * a context of input, output and error streams, and returns an exit code: 0 on success,
 * kUsageError for bad arguments, kFailure when the work itself fails. Every verb first answers -h
 * or --help, found anywhere in its arguments, by printing help to the output stream. It then
 * checks its arguments and, on a mismatch, prints help or a message to the error stream. convert
 * reads all of standard input, transcode works from file to file, and password prints generated
 * passwords.
 */
#include "texttools/text_tools_cli.h"

#include <charconv>
#include <filesystem>
#include <istream>
#include <ostream>

#include "texttools/password.h"
#include "texttools/st_tables.h"
#include "texttools/transcode.h"

namespace tavrin::texttools {

namespace fs = std::filesystem;

namespace {

constexpr int kFailure = 1;
constexpr int kUsageError = 2;

const char* const kConvertHelp =
    "usage: tavrin-cli convert s2t|t2s\n"
    "Converts UTF-8 text from stdin between Simplified (s) and Traditional (t) Chinese characters and\n"
    "writes it to stdout. Characters without a counterpart, and everything outside GBK, pass unchanged.\n";

const char* const kTranscodeHelp =
    "usage: tavrin-cli transcode gbk2utf8|utf82gbk IN OUT\n"
    "Transcodes the file IN between GBK and UTF-8 into OUT (replaced atomically; never IN itself).\n"
    "The text ends at the first zero byte. gbk2utf8 writes \"utf-8\" for every \"gbk\" and \"gb2312\" in "
    "the\n"
    "text, utf82gbk writes \"gbk\" for every \"utf-8\" (any letter case). A file that is not valid in its\n"
    "source encoding is refused and nothing is written.\n";

const char* const kPasswordHelp =
    "usage: tavrin-cli password [-s STRENGTH] [-l LENGTH] [-n COUNT]\n"
    "Prints COUNT (default 1) random passwords of LENGTH (default 15, at most 1024) characters, one a line.\n"
    "STRENGTH (default 6):\n";

bool wantsHelp(const CliArgs& args) {
    for (const auto& a : args)
        if (a == "-h" || a == "--help") return true;
    return false;
}

// Accepts only a string that from_chars consumes completely as an int. For example, "12" gives 12,
// while "12x", "" and a value outside int range give nullopt. A leading minus is accepted, so "-3"
// gives -3 and is left for the range checks in runPasswordVerb.
std::optional<int> parseCount(const std::string& s) {
    int value = 0;
    const char* end = s.data() + s.size();
    const auto [ptr, ec] = std::from_chars(s.data(), end, value);
    if (ec != std::errc() || ptr != end || s.empty()) return std::nullopt;
    return value;
}

// Reads in 64 KiB chunks until the stream fails. The gcount test keeps the final short chunk,
// which read() reports as a failure even though it delivered bytes.
std::string readAll(std::istream& in) {
    std::string text;
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
    return text;
}

// equivalent is asked only when OUT exists, since it needs both paths to exist. Otherwise, or when
// it says no, the weakly canonical forms are compared, so two spellings of one path still match.
// Errors are absorbed by ec rather than thrown.
bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::exists(b, ec) && fs::equivalent(a, b, ec)) return true;
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

}  // namespace

int runConvertVerb(const CliArgs& args, CliContext& ctx) {
    if (wantsHelp(args)) {
        ctx.out << kConvertHelp;
        return 0;
    }
    if (args.size() != 1 || (args[0] != "s2t" && args[0] != "t2s")) {
        ctx.err << kConvertHelp;
        return kUsageError;
    }
    const auto direction = args[0] == "s2t" ? ScriptDirection::SimplifiedToTraditional
                                            : ScriptDirection::TraditionalToSimplified;
    const std::string input = readAll(ctx.in);
    std::size_t bad = 0;
    const auto converted = convertText(input, direction, &bad);
    if (!converted) {
        // When convertText returns no text, it leaves the offset of the first invalid byte in bad.
        ctx.err << "tavrin-cli: the input is not valid UTF-8 (byte " << bad << ")\n";
        return kFailure;
    }
    ctx.out.write(converted->data(), static_cast<std::streamsize>(converted->size()));
    ctx.out.flush();
    return 0;
}

int runTranscodeVerb(const CliArgs& args, CliContext& ctx) {
    if (wantsHelp(args)) {
        ctx.out << kTranscodeHelp;
        return 0;
    }
    if (args.size() != 3 || (args[0] != "gbk2utf8" && args[0] != "utf82gbk")) {
        ctx.err << kTranscodeHelp;
        return kUsageError;
    }
    const auto direction =
        args[0] == "gbk2utf8" ? TranscodeDirection::GbkToUtf8 : TranscodeDirection::Utf8ToGbk;
    const fs::path in = args[1], out = args[2];
    // Refused before transcodeFile runs, so OUT can never be renamed over IN.
    if (sameFile(in, out)) {
        ctx.err << "tavrin-cli: OUT must not be IN: " << out.string() << "\n";
        return kUsageError;
    }
    const FileTranscodeResult result = transcodeFile(in, out, direction);
    if (result.badOffset) {
        ctx.err << "tavrin-cli: " << transcodeFailureMessage(direction, *result.badOffset) << "\n";
        return kFailure;
    }
    if (!result.error.empty()) {
        ctx.err << "tavrin-cli: " << result.error << "\n";
        return kFailure;
    }
    return 0;
}

int runPasswordVerb(const CliArgs& args, CliContext& ctx) {
    if (wantsHelp(args)) {
        ctx.out << kPasswordHelp;
        for (const auto& name : passwordStrengthNames()) ctx.out << "  " << name << "\n";
        return 0;
    }
    int strength = kDefaultPasswordStrength, length = kDefaultPasswordLength, count = 1;
    // Options are read in pairs of option then value, in any order. A repeated option keeps its
    // last value, so "-n 2 -n 5" prints five passwords.
    for (std::size_t i = 0; i < args.size(); i += 2) {
        const std::string& option = args[i];
        int* target = option == "-s"   ? &strength
                      : option == "-l" ? &length
                      : option == "-n" ? &count
                                       : nullptr;
        if (!target) {
            ctx.err << "tavrin-cli: unknown option: " << option << "\n" << kPasswordHelp;
            return kUsageError;
        }
        // An option in last place with no value gets nullopt, and so the same usage error as a
        // value that is not a number.
        const auto value = i + 1 < args.size() ? parseCount(args[i + 1]) : std::nullopt;
        if (!value) {
            ctx.err << "tavrin-cli: " << option << " needs a whole number\n";
            return kUsageError;
        }
        *target = *value;
    }
    if (strength < 0 || strength >= kPasswordStrengthCount) {
        ctx.err << "tavrin-cli: STRENGTH is 0 to 9\n";
        return kUsageError;
    }
    if (length < 0 || length > kMaxPasswordLength) {
        ctx.err << "tavrin-cli: LENGTH is 0 to " << kMaxPasswordLength << "\n";
        return kUsageError;
    }
    if (count < 1) {
        ctx.err << "tavrin-cli: COUNT is at least 1\n";
        return kUsageError;
    }
    // One random source serves all COUNT passwords. A failure stops the loop, after the earlier
    // passwords have already been printed.
    const RandomBytes source = systemRandomBytes();
    for (int i = 0; i < count; ++i) {
        const auto password = generatePassword(strength, length, source);
        if (!password) {
            ctx.err << "tavrin-cli: no random numbers available from the system\n";
            return kFailure;
        }
        ctx.out << *password << "\n";
    }
    ctx.out.flush();
    return 0;
}

}  // namespace tavrin::texttools
