// tavrin-cli release: signing releases and making the update server's replies.

#include "update/release.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <istream>
#include <iterator>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "cli/command.h"
#include "cli/verbs.h"
#include "update/crypto_calls.h"
#include "update/envelope.h"
#include "update/update_info.h"

namespace tavrin::cli {

using namespace update;

namespace {

// Four subcommands, picked by the first argument, cover release keys and update replies. keygen
// writes a new private key file and prints its public key. sign reads that key and prints the
// hash, length and signature of a file released as a version. reply joins the fields with the
// separator, pads them to the accepted length, checks that they split back unchanged, and prints
// the encrypted envelope. decode reads an envelope from standard input and prints its fields.
// Before dispatching, runReleaseVerb checks which options go with which subcommand and makes sure
// the crypto calls are available.
constexpr std::string_view kForms[] = {"keygen 密钥文件", "sign -k 密钥文件 文件 版本 [名字]",
                                       "reply [-s 密钥串] [-d 分隔符] [字段...]",
                                       "decode [-s 密钥串] [-d 分隔符]"};
constexpr std::string_view kWords[] = {"keygen", "sign", "reply", "decode"};
constexpr OptionSpec kOptions[] = {{"-k", "密钥文件"}, {"-s", "密钥串"}, {"-d", "分隔符"}};
constexpr std::string_view kDetails =
    "  keygen  把新的发布私钥写入“密钥文件” (新建, 从不覆盖, 仅所有者可读写),\n"
    "          并输出其公钥 (十六进制), 用于构建选项或“发布公钥”设置\n"
    "  sign    输出“文件”作为“版本”发布时回复的第 8 到 10 个字段, 每行一个:\n"
    "          SHA-256 (十六进制)、字节数、Ed25519 签名 (十六进制); 签名也包含“名字”,\n"
    "          即下载地址末尾的文件名 (默认为“文件”的名字)\n"
    "  reply   输出由各“字段”组成的加密十六进制回复 (至少 15 个; 不给出时从标准输入每行\n"
    "          读取一个), 补足到程序接受的长度\n"
    "  decode  从标准输入读取加密的回复 (至多 1 MB), 输出其字段, 每行一个\n"
    "“密钥串”和“分隔符”默认取 dat/config.ini 的 [更新] 节中的设置。\n"
    "“密钥文件”不要放进代码库, 也不要放到更新服务器上。\n";

// Reads the whole file and drops trailing newlines, carriage returns and spaces, which covers the
// "\n" that keygen appends. The key is accepted only if publicKeyOf can derive a public key from
// it. Each failure is reported through the command, and nullopt tells the caller to return
// kFailed.
std::optional<std::string> readKeyFile(const std::string& path, Command& command) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        command.fail("无法读取密钥文件 " + path);
        return std::nullopt;
    }
    std::string key(std::istreambuf_iterator<char>(in), {});
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r' || key.back() == ' ')) key.pop_back();
    if (!publicKeyOf(key)) {
        command.fail(path + " 中没有发布私钥");
        return std::nullopt;
    }
    return key;
}

int keygen(const ParsedArgs& parsed, Command& command) {
    // arguments[0] is the subcommand word itself, so it is skipped.
    const CliArgs args(parsed.arguments.begin() + 1, parsed.arguments.end());
    // keygen takes exactly one path and no options at all.
    if (args.size() != 1 || !parsed.options.empty()) return command.usage("需要一个密钥文件");
    const auto pair = generateKeyPair();
    if (!pair) return command.fail("无法生成密钥");
    // Owner-only and never over an existing key: a lost private key cannot be recovered.
    const int fd = ::open(args[0].c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    // O_EXCL makes the open fail when the path already exists, hence the hint in the message.
    if (fd < 0) return command.fail("无法新建 " + args[0] + " (它可能已经存在)");
    const std::string text = pair->privateKeyHex + "\n";
    // Only a write of the full length counts. The result of close is checked too, since close can
    // report a deferred write error.
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (::close(fd) != 0 || !written) return command.fail("写入 " + args[0] + " 失败");
    // The public key is printed only after the private key has been written and closed.
    command.out() << pair->publicKeyHex << "\n";
    return kOk;
}

int sign(const ParsedArgs& parsed, Command& command) {
    const CliArgs args(parsed.arguments.begin() + 1, parsed.arguments.end());
    const auto keyFile = parsed.value("-k");
    // -k is required, plus a file and a version, and optionally a name.
    if (!keyFile || (args.size() != 2 && args.size() != 3))
        return command.usage("需要 -k 密钥文件 文件 版本 [名字]");
    const auto key = readKeyFile(*keyFile, command);
    if (!key) return kFailed;
    // Without a third argument an empty name is passed on to signRelease.
    const std::string name = args.size() == 3 ? args[2] : std::string();
    // The name ends the download address, so "/", "?" or "#" would change which part of the
    // address it forms.
    if (args.size() == 3 && (name.empty() || name.find_first_of("/?#") != std::string::npos))
        return command.usage("“名字”是一个文件名, 不含 \"/\"、\"?\" 或 \"#\"", false);
    const auto fields = signRelease(*key, args[0], args[1], name);
    if (!fields) return command.fail(fields.message());
    command.out() << fields->sha256 << "\n" << fields->length << "\n" << fields->signature << "\n";
    return kOk;
}

// The settings with -s and -d over them; nothing when the separator is empty (told as a usage error).
std::optional<UpdateSettings> envelopeSettings(const ParsedArgs& parsed, Command& command) {
    // The secret and separator come from the program folder's settings, and -s and -d override
    // them.
    UpdateSettings settings = UpdateSettings::load(command.ctx().programFolder());
    if (const auto s = parsed.value("-s")) settings.keySecret = *s;
    if (const auto d = parsed.value("-d")) settings.separator = *d;
    // An empty separator could never split the fields apart again.
    if (settings.separator.empty()) {
        command.usage("分隔符不能为空", false);
        return std::nullopt;
    }
    return settings;
}

int reply(const ParsedArgs& parsed, Command& command) {
    CliContext& ctx = command.ctx();
    const auto loaded = envelopeSettings(parsed, command);
    if (!loaded) return kUsage;
    const UpdateSettings& settings = *loaded;
    CliArgs fields(parsed.arguments.begin() + 1, parsed.arguments.end());
    // With no fields on the command line, each input line becomes one field. A trailing CR from
    // CRLF input is removed, and empty lines are kept as empty fields.
    if (fields.empty()) {
        for (std::string line; std::getline(ctx.in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            fields.push_back(line);
        }
    }
    if (fields.size() < kMinimumFields)
        return command.fail("给出了 " + std::to_string(fields.size()) + " 个字段, 程序至少需要 " +
                            std::to_string(kMinimumFields) + " 个");
    std::string plain;
    // The separator goes between fields only. For example, "a", "b", "c" with "|" give "a|b|c".
    for (std::size_t i = 0; i < fields.size(); ++i) plain += (i ? settings.separator : "") + fields[i];
    // The program refuses replies under 500 bytes; a filler field past the ones it reads makes room.
    const std::size_t minimumPlain = (kMinimumReplyBytes - 20) / 2;
    // The fields that splitting plain must give back, including any filler added below.
    std::vector<std::string> expected = fields;
    // For example, with a 500-byte minimum, minimumPlain is (500 - 20) / 2 = 240. A 200-byte plain
    // then gets the separator "|" (201 bytes) and 39 dashes, reaching exactly 240.
    if (plain.size() < minimumPlain) {
        plain += settings.separator;
        // If the added separator alone already reaches the minimum, the guard gives an empty
        // filler instead of an unsigned wrap-around.
        expected.emplace_back(minimumPlain > plain.size() ? minimumPlain - plain.size() : 0, '-');
        plain += expected.back();
    }
    // A field holding the separator, or ending in the start of it, would shift every later field.
    const auto readBack = splitFields(plain, settings.separator);
    // Any difference means some field held the separator, or ended in the separator's first part.
    if (readBack != expected) {
        std::size_t bad = 0;
        while (bad + 1 < expected.size() && bad < readBack.size() && readBack[bad] == expected[bad]) ++bad;
        return command.fail("第 " + std::to_string(bad + 1) + " 个字段含有分隔符, 或以分隔符的开头部分结尾");
    }
    ctx.out << encodeEnvelope(plain, envelopeKey(settings.keySecret)) << "\n";
    return kOk;
}

int decode(const ParsedArgs& parsed, Command& command) {
    CliContext& ctx = command.ctx();
    const auto loaded = envelopeSettings(parsed, command);
    if (!loaded) return kUsage;
    const UpdateSettings& settings = *loaded;
    if (parsed.arguments.size() > 1) return command.usage("回复从标准输入读取", false);
    // One byte over the maximum, so gcount can show an input that is too long without reading
    // more.
    std::string hex(kMaximumReplyBytes + 1, '\0');
    ctx.in.read(hex.data(), static_cast<std::streamsize>(hex.size()));
    // Shrinks to the bytes actually read; a short input leaves a short string.
    hex.resize(static_cast<std::size_t>(ctx.in.gcount()));
    // Read no further than the largest reply the program accepts, so a huge input cannot fill memory.
    if (hex.size() > kMaximumReplyBytes)
        return command.fail("回复超过 " + std::to_string(kMaximumReplyBytes) + " 字节, 多于程序接受的长度");
    const std::string plain = decodeEnvelope(hex, envelopeKey(settings.keySecret));
    // An empty result from decodeEnvelope is taken as a bad or foreign reply.
    if (plain.empty()) return command.fail("回复已损坏, 或是用另一个密钥串生成的");
    for (const std::string& field : splitFields(plain, settings.separator)) ctx.out << field << "\n";
    return kOk;
}

}  // namespace

constinit const VerbSpec kReleaseVerb{
    .name = "release",
    .summary = "签名发布包, 生成更新服务器的回复",
    .forms = kForms,
    .details = kDetails,
    .options = kOptions,
    .words = kWords,
    .rest = Offer::Files,
    .dataFolder = true,
    .looseArgs = true,  // a field of a reply may start with "-"
    .run = runReleaseVerb,
};

int runReleaseVerb(const CliArgs& args, CliContext& ctx) {
    Command command(ctx, kReleaseVerb);
    ParsedArgs parsed;
    if (const auto done = command.parse(args, parsed)) return *done;
    // A subcommand word is required.
    if (parsed.arguments.empty()) return command.usage();
    // -k belongs only to sign, and -s and -d only to reply and decode. onlyWith yields the exit
    // status to return when an option is used elsewhere.
    if (const auto wrong = command.onlyWith(parsed, "-k", "sign")) return *wrong;
    for (const char* option : {"-s", "-d"})
        if (const auto wrong = command.onlyWith(parsed, option, "reply decode")) return *wrong;
    using SubCommand = int (*)(const ParsedArgs&, Command&);
    // The subcommand word is matched against this table. Anything else falls through to the usage
    // message at the end.
    const std::pair<const char*, SubCommand> subCommands[] = {
        {"keygen", keygen}, {"sign", sign}, {"reply", reply}, {"decode", decode}};
    for (const auto& [name, run] : subCommands) {
        if (parsed.arguments[0] != name) continue;
        // Each of them signs, hashes or envelopes.
        if (const auto crypto = cryptoCalls(); !crypto) return command.fail(crypto.message());
        return run(parsed, command);
    }
    return command.usage("没有这个子命令 \"" + parsed.arguments[0] + "\"");
}

}  // namespace tavrin::cli
