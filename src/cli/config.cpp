#include "shell/core/config_cli.h"

#include <istream>
#include <ostream>

#include "shell/core/settings.h"

namespace tavrin::shell {

namespace {

constexpr int kFailed = 1;
constexpr int kUsageError = 2;

constexpr const char* kUsage =
    "用法: tavrin-cli config get [--show] [键]\n"
    "       tavrin-cli config set 键 [值]\n"
    "       tavrin-cli config keys\n"
    "  get    不给键时列出全部设置: 键<TAB>值<TAB>名称; 给出键时只输出它的值。\n"
    "         密钥类的值只显示末尾 4 位, 加 --show 显示全部。\n"
    "  set    检查并保存一个值 (空值表示不设置, 用默认值)。不给值时从标准输入读取一行,\n"
    "         这样密钥不会出现在命令行和进程列表中。\n"
    "  keys   每行一个键。\n"
    "键也可以写作 节/键名, 例如 查询接口/IP查询KEY。设置保存在程序文件夹的 dat/config.ini 和 config.ini。\n";

std::string shown(const SettingDef& def, const std::string& value, bool show) {
    return def.secret && !show ? maskedValue(value) : value;
}

}  // namespace

int runConfigVerb(const CliArgs& args, CliContext& ctx) {
    if (args.empty() || args[0] == "-h" || args[0] == "--help") {
        (args.empty() ? ctx.err : ctx.out) << kUsage;
        return args.empty() ? kUsageError : 0;
    }
    const std::string& command = args[0];
    if (command == "keys") {
        for (const SettingDef& d : settingDefs()) ctx.out << d.name << "\n";
        return 0;
    }
    if (command == "get") {
        bool show = false;
        std::vector<std::string> keys;
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--show")
                show = true;
            else
                keys.push_back(args[i]);
        }
        if (keys.size() > 1) {
            ctx.err << kUsage;
            return kUsageError;
        }
        if (keys.empty()) {
            for (const SettingDef& d : settingDefs())
                ctx.out << d.name << '\t' << shown(d, readSetting(ctx.programFolder, d), show) << '\t'
                        << d.label << "\n";
            return 0;
        }
        const SettingDef* def = findSetting(keys[0]);
        if (!def) {
            ctx.err << "tavrin-cli config: 没有这个设置: " << keys[0]
                    << " (tavrin-cli config keys 列出全部)\n";
            return kUsageError;
        }
        ctx.out << shown(*def, readSetting(ctx.programFolder, *def), show) << "\n";
        return 0;
    }
    if (command == "set") {
        if (args.size() < 2 || args.size() > 3) {
            ctx.err << kUsage;
            return kUsageError;
        }
        const SettingDef* def = findSetting(args[1]);
        if (!def) {
            ctx.err << "tavrin-cli config: 没有这个设置: " << args[1]
                    << " (tavrin-cli config keys 列出全部)\n";
            return kUsageError;
        }
        std::string value;
        if (args.size() == 3) {
            value = args[2];
        } else {
            std::getline(ctx.in, value);
            if (!value.empty() && value.back() == '\r') value.pop_back();
        }
        if (std::string error = checkSetting(*def, value); !error.empty()) {
            ctx.err << "tavrin-cli config: " << error << "\n";
            return kUsageError;
        }
        if (std::string error = writeSetting(ctx.programFolder, *def, value); !error.empty()) {
            ctx.err << "tavrin-cli config: " << error << "\n";
            return kFailed;
        }
        return 0;
    }
    ctx.err << "tavrin-cli config: 没有这个子命令: " << command << "\n" << kUsage;
    return kUsageError;
}

}  // namespace tavrin::shell
