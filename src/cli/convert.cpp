#include "texttools/text_tools_cli.h"

#include <charconv>
#include <filesystem>
#include <istream>
#include <ostream>

#include "texttools/password.h"
#include "texttools/st_phrases.h"
#include "texttools/st_tables.h"
#include "texttools/transcode.h"

namespace tavrin::texttools {

namespace fs = std::filesystem;

namespace {

constexpr int kFailure = 1;
constexpr int kUsageError = 2;

const char* const kConvertHelp =
    "usage: tavrin-cli convert [--phrases] s2t|t2s\n"
    "Converts UTF-8 text from stdin between Simplified (s) and Traditional (t) Chinese characters and\n"
    "writes it to stdout. Characters without a counterpart, and everything outside GBK, pass unchanged.\n"
    "--phrases converts words first (the longest word from the left, as the window's 按词语转换 does),\n"
    "then the characters between them.\n"
    "Input that is not UTF-8 stops the conversion at its first bad byte (exit status 1).\n";

const char* const kTranscodeHelp =
    "usage: tavrin-cli transcode gbk2utf8|utf82gbk [--force] IN OUT\n"
    "Transcodes the file IN between GBK and UTF-8 into OUT (replaced atomically; never IN itself).\n"
    "The text ends at the first zero byte. gbk2utf8 writes \"utf-8\" for every \"gbk\" and \"gb2312\" in "
    "the\n"
    "text, utf82gbk writes \"gbk\" for every \"utf-8\" (any letter case). A file that is not valid in its\n"
    "source encoding is refused and nothing is written. gbk2utf8 also refuses a file that is valid UTF-8\n"
    "with non-ASCII text already, unless --force.\n";

const char* const kPasswordHelp =
    "usage: tavrin-cli password [-s STRENGTH] [-l LENGTH] [-n COUNT] [--entropy]\n"
    "Prints COUNT (default 1) random passwords of LENGTH (default 15, at most 1024) characters, one a line.\n"
    "--entropy adds a last line with the entropy of the draw in bits and a word for it, as in the window\n"
    "(弱 below 40 bits, 中 below 64, 强 below 100, else 很强).\n"
    "STRENGTH (default 6):\n";

bool wantsHelp(const CliArgs& args) {
    for (const auto& a : args)
        if (a == "-h" || a == "--help") return true;
    return false;
}

// A whole number, or why the text is not one that fits.
struct Count {
    std::optional<int> value;
    const char* problem = "needs a whole number";
};

Count parseCount(const std::string& s) {
    int value = 0;
    const char* end = s.data() + s.size();
    const auto [ptr, ec] = std::from_chars(s.data(), end, value);
    if (ptr != end || s.empty()) return {};
    if (ec == std::errc::result_out_of_range) return {std::nullopt, "is out of range"};
    if (ec != std::errc()) return {};
    return {value, ""};
}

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
    bool words = false;
    std::string which;
    for (const auto& a : args) {
        if (a == "--phrases" && !words) {
            words = true;
        } else if ((a == "s2t" || a == "t2s") && which.empty()) {
            which = a;
        } else {
            ctx.err << kConvertHelp;
            return kUsageError;
        }
    }
    if (which.empty()) {
        ctx.err << kConvertHelp;
        return kUsageError;
    }
    const auto direction =
        which == "s2t" ? ScriptDirection::SimplifiedToTraditional : ScriptDirection::TraditionalToSimplified;
    // In pieces of whole characters, so a text of any size needs little memory.
    constexpr std::size_t kPiece = 1 << 20;
    std::string piece;
    std::size_t offset = 0;  // of piece[0] in the input
    for (bool last = false; !last;) {
        const std::size_t kept = piece.size();
        piece.resize(kept + kPiece);
        ctx.in.read(piece.data() + kept, static_cast<std::streamsize>(kPiece));
        piece.resize(kept + static_cast<std::size_t>(ctx.in.gcount()));
        last = !ctx.in;
        // A character cut off by the end of the piece waits for the next one.
        std::size_t whole = piece.size();
        if (!last)
            for (std::size_t back = 1; back <= 3 && back <= piece.size(); ++back) {
                const auto byte = static_cast<unsigned char>(piece[piece.size() - back]);
                if (byte < 0x80) break;
                if (byte >= 0xC0) {
                    const std::size_t need = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
                    if (need > back) whole = piece.size() - back;
                    break;
                }
            }
        std::size_t bad = 0;
        // A word may run on into the next piece: the words converter says how far it could go.
        std::size_t used = whole;
        const auto converted = words ? convertWords(std::string_view(piece).substr(0, whole), direction, &bad,
                                                    last ? nullptr : &used)
                                     : convertText(std::string_view(piece).substr(0, whole), direction, &bad);
        if (!converted) {
            ctx.out.flush();
            ctx.err << "tavrin-cli: the input is not valid UTF-8 (byte " << offset + bad << ")\n";
            return kFailure;
        }
        ctx.out.write(converted->data(), static_cast<std::streamsize>(converted->size()));
        piece.erase(0, used);
        offset += used;
    }
    ctx.out.flush();
    return 0;
}

int runTranscodeVerb(const CliArgs& args, CliContext& ctx) {
    if (wantsHelp(args)) {
        ctx.out << kTranscodeHelp;
        return 0;
    }
    CliArgs rest;
    bool force = false;
    for (const auto& a : args) {
        if (a == "--force")
            force = true;
        else
            rest.push_back(a);
    }
    if (rest.size() != 3 || (rest[0] != "gbk2utf8" && rest[0] != "utf82gbk")) {
        ctx.err << kTranscodeHelp;
        return kUsageError;
    }
    const auto direction =
        rest[0] == "gbk2utf8" ? TranscodeDirection::GbkToUtf8 : TranscodeDirection::Utf8ToGbk;
    const fs::path in = rest[1], out = rest[2];
    if (sameFile(in, out)) {
        ctx.err << "tavrin-cli: OUT must not be IN: " << out.string() << "\n";
        return kUsageError;
    }
    const FileTranscodeResult result = transcodeFile(in, out, direction, force);
    if (result.alreadyUtf8) {
        ctx.err << "tavrin-cli: " << in.string() << "：" << kAlreadyUtf8 << "（--force 仍然转码）\n";
        return kFailure;
    }
    if (!result.ok()) {
        ctx.err << "tavrin-cli: " << result.message(direction) << "\n";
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
    bool entropy = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--entropy") {
            entropy = true;
            continue;
        }
        const std::string& option = args[i];
        int* target = option == "-s"   ? &strength
                      : option == "-l" ? &length
                      : option == "-n" ? &count
                                       : nullptr;
        if (!target) {
            ctx.err << "tavrin-cli: unknown option: " << option << "\n" << kPasswordHelp;
            return kUsageError;
        }
        const Count value = i + 1 < args.size() ? parseCount(args[++i]) : Count{};
        if (!value.value) {
            ctx.err << "tavrin-cli: " << option << " " << value.problem << "\n";
            return kUsageError;
        }
        *target = *value.value;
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
    const RandomBytes source = systemRandomBytes();
    for (int i = 0; i < count; ++i) {
        const auto password = generatePassword(strength, length, source);
        if (!password) {
            ctx.err << "tavrin-cli: no random numbers available from the system\n";
            return kFailure;
        }
        ctx.out << *password << "\n";
    }
    if (entropy) ctx.out << entropyText(strength, length) << "\n";
    ctx.out.flush();
    return 0;
}

}  // namespace tavrin::texttools
