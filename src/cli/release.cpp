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

constexpr const char* kHelp =
    "用法: tavrin-cli release keygen 密钥文件\n"
    "      tavrin-cli release sign -k 密钥文件 文件 版本 [名字]\n"
    "      tavrin-cli release reply [-s 密钥串] [-d 分隔符] [字段...]\n"
    "      tavrin-cli release decode [-s 密钥串] [-d 分隔符]\n"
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

std::optional<std::string> readKeyFile(const std::string& path, std::ostream& err) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err << "tavrin-cli release: 无法读取密钥文件 " << path << "\n";
        return std::nullopt;
    }
    std::string key(std::istreambuf_iterator<char>(in), {});
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r' || key.back() == ' ')) key.pop_back();
    if (!publicKeyOf(key)) {
        err << "tavrin-cli release: " << path << " 中没有发布私钥\n";
        return std::nullopt;
    }
    return key;
}

int keygen(const CliArgs& args, CliContext& ctx) {
    Command command(ctx, "tavrin-cli release", kHelp);
    if (args.size() != 1) return Command(ctx, "tavrin-cli release keygen", kHelp).usage("需要一个密钥文件");
    const auto pair = generateKeyPair();
    if (!pair) return command.fail("无法生成密钥");
    // Owner-only and never over an existing key: a lost private key cannot be recovered.
    const int fd = ::open(args[0].c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return command.fail("无法新建 " + args[0] + " (它可能已经存在)");
    const std::string text = pair->privateKeyHex + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (::close(fd) != 0 || !written) return command.fail("写入 " + args[0] + " 失败");
    ctx.out << pair->publicKeyHex << "\n";
    return kOk;
}

int sign(const CliArgs& args, CliContext& ctx) {
    Command command(ctx, "tavrin-cli release sign", kHelp);
    if ((args.size() != 4 && args.size() != 5) || args[0] != "-k")
        return command.usage("需要 -k 密钥文件 文件 版本 [名字]");
    const auto key = readKeyFile(args[1], ctx.err);
    if (!key) return kFailed;
    const std::string name = args.size() == 5 ? args[4] : std::string();
    if (args.size() == 5 && (name.empty() || name.find_first_of("/?#") != std::string::npos))
        return command.usage("“名字”是一个文件名, 不含 \"/\"、\"?\" 或 \"#\"", false);
    const auto fields = signRelease(*key, args[2], args[3], name);
    if (!fields) return Command(ctx, "tavrin-cli release", kHelp).fail("无法读取 " + args[2]);
    ctx.out << fields->sha256 << "\n" << fields->length << "\n" << fields->signature << "\n";
    return kOk;
}

// Reads -s and -d; the rest are positional. nullopt on a bad option.
std::optional<CliArgs> envelopeOptions(const CliArgs& args, UpdateSettings& settings, std::ostream& err) {
    CliArgs rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if ((args[i] == "-s" || args[i] == "-d") && i + 1 < args.size()) {
            (args[i] == "-s" ? settings.keySecret : settings.separator) = args[i + 1];
            ++i;
        } else if (args[i] == "-s" || args[i] == "-d") {
            err << "tavrin-cli release: " << args[i] << " 需要一个值\n";
            return std::nullopt;
        } else if (args[i] == "--") {
            rest.insert(rest.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        } else {
            rest.push_back(args[i]);
        }
    }
    if (settings.separator.empty()) {
        err << "tavrin-cli release: 分隔符不能为空\n";
        return std::nullopt;
    }
    return rest;
}

int reply(const CliArgs& args, CliContext& ctx) {
    UpdateSettings settings = UpdateSettings::load(ctx.programFolder);
    auto fields = envelopeOptions(args, settings, ctx.err);
    if (!fields) return kUsage;
    if (fields->empty()) {
        for (std::string line; std::getline(ctx.in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            fields->push_back(line);
        }
    }
    if (fields->size() < kMinimumFields) {
        ctx.err << "tavrin-cli release reply: 给出了 " << fields->size() << " 个字段, 程序至少需要 "
                << kMinimumFields << " 个\n";
        return kFailed;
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
        ctx.err << "tavrin-cli release reply: 第 " << bad + 1
                << " 个字段含有分隔符, 或以分隔符的开头部分结尾\n";
        return kFailed;
    }
    ctx.out << encodeEnvelope(plain, envelopeKey(settings.keySecret)) << "\n";
    return kOk;
}

int decode(const CliArgs& args, CliContext& ctx) {
    UpdateSettings settings = UpdateSettings::load(ctx.programFolder);
    auto rest = envelopeOptions(args, settings, ctx.err);
    if (!rest) return kUsage;
    if (!rest->empty())
        return Command(ctx, "tavrin-cli release decode", kHelp).usage("回复从标准输入读取", false);
    std::string hex(kMaximumReplyBytes + 1, '\0');
    ctx.in.read(hex.data(), static_cast<std::streamsize>(hex.size()));
    hex.resize(static_cast<std::size_t>(ctx.in.gcount()));
    // Read no further than the largest reply the program accepts, so a huge input cannot fill memory.
    if (hex.size() > kMaximumReplyBytes) {
        ctx.err << "tavrin-cli release decode: 回复超过 " << kMaximumReplyBytes
                << " 字节, 多于程序接受的长度\n";
        return kFailed;
    }
    const std::string plain = decodeEnvelope(hex, envelopeKey(settings.keySecret));
    if (plain.empty()) {
        ctx.err << "tavrin-cli release decode: 回复已损坏, 或是用另一个密钥串生成的\n";
        return kFailed;
    }
    for (const std::string& field : splitFields(plain, settings.separator)) ctx.out << field << "\n";
    return kOk;
}

}  // namespace

int runReleaseVerb(const CliArgs& args, CliContext& ctx) {
    Command command(ctx, "tavrin-cli release", kHelp);
    if (args.empty()) return command.usage();
    if (args[0] == "-h" || args[0] == "--help") return command.help();
    using SubCommand = int (*)(const CliArgs&, CliContext&);
    const std::pair<const char*, SubCommand> subCommands[] = {
        {"keygen", keygen}, {"sign", sign}, {"reply", reply}, {"decode", decode}};
    for (const auto& [name, run] : subCommands) {
        if (args[0] != name) continue;
        // Each of them signs, hashes or envelopes.
        if (std::string why; !cryptoCalls(&why)) return command.fail(why);
        return run(CliArgs(args.begin() + 1, args.end()), ctx);
    }
    return command.usage("没有这个子命令 \"" + args[0] + "\"");
}

}  // namespace tavrin::cli
