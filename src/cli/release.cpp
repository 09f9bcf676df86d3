#include "update/release_cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <istream>
#include <iterator>
#include <optional>
#include <ostream>
#include <vector>

#include "update/envelope.h"
#include "update/release.h"
#include "update/update_info.h"

namespace tavrin::update {

namespace {

constexpr const char* kHelp =
    "usage: tavrin-cli release keygen KEYFILE\n"
    "       tavrin-cli release sign -k KEYFILE FILE VERSION [NAME]\n"
    "       tavrin-cli release reply [-s SECRET] [-d SEPARATOR] [FIELD...]\n"
    "       tavrin-cli release decode [-s SECRET] [-d SEPARATOR]\n"
    "  keygen  writes a new release private key to KEYFILE (created, never overwritten, owner-only)\n"
    "          and prints its public key (hex), for the build option or the 发布公钥 setting\n"
    "  sign    prints reply fields 8 to 10 for FILE released as VERSION, one per line:\n"
    "          SHA-256 (hex), length in bytes, Ed25519 signature (hex); the signature also covers\n"
    "          NAME, the file name at the end of the download address (default: FILE's name)\n"
    "  reply   prints the enveloped hex reply made of the FIELDs (at least 15; read one per line\n"
    "          from stdin when none are given), padded to the size the program accepts\n"
    "  decode  reads an enveloped reply (at most 1 MB) on stdin and prints its fields, one per line\n"
    "SECRET and SEPARATOR default to the settings in dat/config.ini, section [更新].\n"
    "Keep KEYFILE out of the repository and off the update server.\n";

constexpr int kUsageError = 2;

std::optional<std::string> readKeyFile(const std::string& path, std::ostream& err) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err << "tavrin-cli release: cannot read the key file " << path << "\n";
        return std::nullopt;
    }
    std::string key(std::istreambuf_iterator<char>(in), {});
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r' || key.back() == ' ')) key.pop_back();
    if (!publicKeyOf(key)) {
        err << "tavrin-cli release: " << path << " holds no release private key\n";
        return std::nullopt;
    }
    return key;
}

int keygen(const CliArgs& args, CliContext& ctx) {
    if (args.size() != 1) {
        ctx.err << "tavrin-cli release keygen: expected KEYFILE\n" << kHelp;
        return kUsageError;
    }
    const auto pair = generateKeyPair();
    if (!pair) {
        ctx.err << "tavrin-cli release: no key could be made\n";
        return 1;
    }
    // Owner-only and never over an existing key: a lost private key cannot be recovered.
    const int fd = ::open(args[0].c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
        ctx.err << "tavrin-cli release: cannot create " << args[0] << " (it may exist already)\n";
        return 1;
    }
    const std::string text = pair->privateKeyHex + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (::close(fd) != 0 || !written) {
        ctx.err << "tavrin-cli release: writing " << args[0] << " failed\n";
        return 1;
    }
    ctx.out << pair->publicKeyHex << "\n";
    return 0;
}

int sign(const CliArgs& args, CliContext& ctx) {
    if ((args.size() != 4 && args.size() != 5) || args[0] != "-k") {
        ctx.err << "tavrin-cli release sign: expected -k KEYFILE FILE VERSION [NAME]\n" << kHelp;
        return kUsageError;
    }
    const auto key = readKeyFile(args[1], ctx.err);
    if (!key) return 1;
    const std::string name = args.size() == 5 ? args[4] : std::string();
    if (args.size() == 5 && (name.empty() || name.find_first_of("/?#") != std::string::npos)) {
        ctx.err << "tavrin-cli release sign: NAME is a file name, without \"/\", \"?\" or \"#\"\n";
        return kUsageError;
    }
    const auto fields = signRelease(*key, args[2], args[3], name);
    if (!fields) {
        ctx.err << "tavrin-cli release: cannot read " << args[2] << "\n";
        return 1;
    }
    ctx.out << fields->sha256 << "\n" << fields->length << "\n" << fields->signature << "\n";
    return 0;
}

// Reads -s and -d; the rest are positional. nullopt on a bad option.
std::optional<CliArgs> envelopeOptions(const CliArgs& args, UpdateSettings& settings, std::ostream& err) {
    CliArgs rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if ((args[i] == "-s" || args[i] == "-d") && i + 1 < args.size()) {
            (args[i] == "-s" ? settings.keySecret : settings.separator) = args[i + 1];
            ++i;
        } else if (args[i] == "-s" || args[i] == "-d") {
            err << "tavrin-cli release: " << args[i] << " needs a value\n";
            return std::nullopt;
        } else if (args[i] == "--") {
            rest.insert(rest.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        } else {
            rest.push_back(args[i]);
        }
    }
    if (settings.separator.empty()) {
        err << "tavrin-cli release: the separator must not be empty\n";
        return std::nullopt;
    }
    return rest;
}

int reply(const CliArgs& args, CliContext& ctx) {
    UpdateSettings settings = UpdateSettings::load(ctx.programFolder);
    auto fields = envelopeOptions(args, settings, ctx.err);
    if (!fields) return kUsageError;
    if (fields->empty()) {
        for (std::string line; std::getline(ctx.in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            fields->push_back(line);
        }
    }
    if (fields->size() < kMinimumFields) {
        ctx.err << "tavrin-cli release reply: " << fields->size()
                << " fields given, the program needs at least " << kMinimumFields << "\n";
        return 1;
    }
    std::string plain;
    for (std::size_t i = 0; i < fields->size(); ++i) plain += (i ? settings.separator : "") + (*fields)[i];
    // The program refuses replies under 500 bytes; a filler field past the ones it reads makes room.
    const std::size_t minimumPlain = (kMinimumReplyBytes - 20) / 2;
    std::vector<std::string> expected = *fields;
    if (plain.size() < minimumPlain) {
        plain += settings.separator;
        expected.emplace_back(minimumPlain > plain.size() ? minimumPlain - plain.size() : 0, '-');
        plain += expected.back();
    }
    // A field holding the separator, or ending in the start of it, would shift every later field.
    const auto readBack = splitFields(plain, settings.separator);
    if (readBack != expected) {
        std::size_t bad = 0;
        while (bad + 1 < expected.size() && bad < readBack.size() && readBack[bad] == expected[bad]) ++bad;
        ctx.err << "tavrin-cli release reply: field " << bad + 1
                << " contains the separator or ends in part of it\n";
        return 1;
    }
    ctx.out << encodeEnvelope(plain, envelopeKey(settings.keySecret)) << "\n";
    return 0;
}

int decode(const CliArgs& args, CliContext& ctx) {
    UpdateSettings settings = UpdateSettings::load(ctx.programFolder);
    auto rest = envelopeOptions(args, settings, ctx.err);
    if (!rest) return kUsageError;
    if (!rest->empty()) {
        ctx.err << "tavrin-cli release decode: the reply is read from stdin\n";
        return kUsageError;
    }
    std::string hex(kMaximumReplyBytes + 1, '\0');
    ctx.in.read(hex.data(), static_cast<std::streamsize>(hex.size()));
    hex.resize(static_cast<std::size_t>(ctx.in.gcount()));
    // Read no further than the largest reply the program accepts, so a huge input cannot fill memory.
    if (hex.size() > kMaximumReplyBytes) {
        ctx.err << "tavrin-cli release decode: the reply is larger than " << kMaximumReplyBytes
                << " bytes, more than the program accepts\n";
        return 1;
    }
    const std::string plain = decodeEnvelope(hex, envelopeKey(settings.keySecret));
    if (plain.empty()) {
        ctx.err << "tavrin-cli release decode: the reply is damaged or made with another key secret\n";
        return 1;
    }
    for (const std::string& field : splitFields(plain, settings.separator)) ctx.out << field << "\n";
    return 0;
}

}  // namespace

int runReleaseVerb(const CliArgs& args, CliContext& ctx) {
    if (args.empty()) {
        ctx.err << kHelp;
        return kUsageError;
    }
    if (args[0] == "-h" || args[0] == "--help") {
        ctx.out << kHelp;
        return 0;
    }
    const CliArgs rest(args.begin() + 1, args.end());
    if (args[0] == "keygen") return keygen(rest, ctx);
    if (args[0] == "sign") return sign(rest, ctx);
    if (args[0] == "reply") return reply(rest, ctx);
    if (args[0] == "decode") return decode(rest, ctx);
    ctx.err << "tavrin-cli release: unknown command \"" << args[0] << "\"\n" << kHelp;
    return kUsageError;
}

}  // namespace tavrin::update
