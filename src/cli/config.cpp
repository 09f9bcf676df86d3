// tavrin-cli config: the settings of both INI files, checked as the settings window checks them.

#include <istream>
#include <ostream>

#include "cli/command.h"
#include "cli/verbs.h"
#include "program/settings.h"
#include "settings/setting.h"

namespace tavrin::cli {

using program::allSettings;
using program::findSetting;
using settings::Setting;

namespace {

// kWords lists the same three first words for the verb table.
constexpr std::string_view kForms[] = {"get [--show] [键]", "set 键 [值]", "keys"};
constexpr std::string_view kWords[] = {"get", "set", "keys"};
constexpr OptionSpec kOptions[] = {{"--show", ""}};
constexpr std::string_view kDetails =
    "  get    不给键时列出全部设置: 键<TAB>值<TAB>名称; 给出键时只输出它的值。\n"
    "         密钥类的值只显示末尾 4 位, 加 --show 显示全部。\n"
    "  set    检查并保存一个值 (空值表示不设置, 用默认值)。不给值时从标准输入读取一行,\n"
    "         这样密钥不会出现在命令行和进程列表中。\n"
    "  keys   每行一个键。\n"
    "键也可以写作 节/键名, 例如 查询接口/IP查询KEY。设置保存在程序文件夹的 dat/config.ini 和 config.ini。\n";

// A Secret setting goes through settings::masked unless --show was given; every other kind is
// printed as read.
std::string shown(const Setting& s, const std::string& value, bool show) {
    return s.kind == settings::Kind::Secret && !show ? settings::masked(value) : value;
}

}  // namespace

constinit const VerbSpec kConfigVerb{
    .name = "config",
    .summary = "查看或修改设置 (与窗口中的“设置”相同)",
    .forms = kForms,
    .details = kDetails,
    .options = kOptions,
    .words = kWords,
    .rest = Offer::SettingKeys,
    .dataFolder = true,
    .looseArgs = true,  // a value may start with "-"
    .run = runConfigVerb,
};

// Dispatches on the first argument. --show is refused unless the first argument is get. get takes
// at most one key; without one it lists every setting as key, value and label separated by tabs.
int runConfigVerb(const CliArgs& cliArgs, CliContext& ctx) {
    Command command(ctx, kConfigVerb);
    ParsedArgs parsed;
    if (const auto done = command.parse(cliArgs, parsed)) return *done;
    const CliArgs& args = parsed.arguments;
    if (args.empty()) return command.usage();
    if (const auto wrong = command.onlyWith(parsed, "--show", "get")) return *wrong;
    const std::string& verb = args[0];
    if (verb == "keys") {
        for (const Setting* s : allSettings()) ctx.out << s->name << "\n";
        return kOk;
    }
    if (verb == "get") {
        const bool show = parsed.has("--show");
        const std::vector<std::string> keys(args.begin() + 1, args.end());
        if (keys.size() > 1) return command.usage();
        if (keys.empty()) {
            for (const Setting* s : allSettings())
                ctx.out << s->name << '\t' << shown(*s, settings::read(ctx.programFolder(), *s), show) << '\t'
                        << s->label << "\n";
            return kOk;
        }
        // A key that findSetting does not know is a usage error whose message points to the keys
        // subcommand, with no full help.
        const Setting* def = findSetting(keys[0]);
        if (!def)
            return command.usage("没有这个设置: " + keys[0] + " (tavrin-cli config keys 列出全部)", false);
        ctx.out << shown(*def, settings::read(ctx.programFolder(), *def), show) << "\n";
        return kOk;
    }
    if (verb == "set") {
        // set takes the key and at most one value. Without a value, one line is read from standard
        // input and a single trailing CR is dropped, so a CRLF line gives the same value as an LF
        // one.
        if (args.size() < 2 || args.size() > 3) return command.usage();
        const Setting* def = findSetting(args[1]);
        if (!def)
            return command.usage("没有这个设置: " + args[1] + " (tavrin-cli config keys 列出全部)", false);
        std::string value;
        if (args.size() == 3) {
            value = args[2];
        } else {
            std::getline(ctx.in, value);
            if (!value.empty() && value.back() == '\r') value.pop_back();
        }
        // The value is checked before anything is written. A rejected value is a usage error
        // (status 2) without the help; only a failed write gives status 1.
        if (std::string error = settings::check(*def, value); !error.empty())
            return command.usage(error, false);
        if (std::string error = settings::write(ctx.programFolder(), *def, value); !error.empty())
            return command.fail(error);
        return kOk;
    }
    // Any other first word gets the message followed by the full help.
    return command.usage("没有这个子命令: " + verb);
}

}  // namespace tavrin::cli
