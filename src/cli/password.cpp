// tavrin-cli password: random passwords as the password page draws them.

#include "texttools/password.h"

#include <ostream>

#include "cli/command.h"
#include "cli/verbs.h"

namespace tavrin::cli {

namespace {

// Prints random passwords. -s, -l and -n are parsed as numbers over the defaults (strength, length
// 15, count 1) and then range-checked. Then count passwords are drawn from one system random
// source, one per line. --entropy adds a final line rating the draw. The help text ends with the
// strength names listed by strengths.
constexpr std::string_view kForms[] = {"[-s 强度] [-l 长度] [-n 个数] [--entropy]"};
constexpr OptionSpec kOptions[] = {{"-s", "强度"}, {"-l", "长度"}, {"-n", "个数"}, {"--entropy", ""}};
constexpr std::string_view kDetails =
    "输出“个数” (默认 1) 个随机密码, 每行一个, 每个“长度” (默认 15, 最多 1024) 个字符。\n"
    "--entropy 最后再加一行: 这次抽取的熵 (位) 和对它的评价, 与窗口中相同\n"
    "(低于 40 位为弱, 低于 64 为中, 低于 100 为强, 否则为很强)。\n"
    "强度 (默认 6):\n";

// Builds the text that help shows after the details: one indented name per line, in the order
// passwordStrengthNames gives.
std::string strengths() {
    std::string text;
    for (const auto& name : texttools::passwordStrengthNames()) text += "  " + name + "\n";
    return text;
}

}  // namespace

constinit const VerbSpec kPasswordVerb{
    .name = "password",
    .summary = "随机密码",
    .forms = kForms,
    .details = kDetails,
    .options = kOptions,
    .run = runPasswordVerb,
    .moreHelp = strengths,
};

int runPasswordVerb(const CliArgs& args, CliContext& ctx) {
    Command command(ctx, kPasswordVerb);
    ParsedArgs parsed;
    if (const auto done = command.parse(args, parsed)) return *done;
    if (!parsed.arguments.empty()) return command.usage("多余的参数: " + parsed.arguments[0]);
    int strength = texttools::kDefaultPasswordStrength, length = texttools::kDefaultPasswordLength, count = 1;
    const bool entropy = parsed.has("--entropy");
    for (const auto& [option, text] : parsed.options) {
        // Picks the int that the option sets. --entropy maps to nullptr and is skipped. A repeated
        // option keeps its last value.
        int* target = option == "-s"   ? &strength
                      : option == "-l" ? &length
                      : option == "-n" ? &count
                                       : nullptr;
        if (!target) continue;
        const Number value = parseNumber(text);
        // When parseNumber gives no value, its problem text follows the option name in the usage
        // message.
        if (!value.value) return command.usage(option + " " + value.problem, false);
        *target = *value.value;
    }
    // Strength indexes the strength table, so it must lie in 0 .. kPasswordStrengthCount - 1.
    if (strength < 0 || strength >= texttools::kPasswordStrengthCount)
        return command.usage("强度应为 0 到 9", false);
    // A length of 0 is accepted and prints empty lines.
    if (length < 0 || length > texttools::kMaxPasswordLength)
        return command.usage("长度应为 0 到 " + std::to_string(texttools::kMaxPasswordLength), false);
    if (count < 1) return command.usage("个数至少为 1", false);
    // One source serves every draw. A failed draw stops the loop, and the passwords already
    // written stay on the output.
    const texttools::RandomBytes source = texttools::systemRandomBytes();
    for (int i = 0; i < count; ++i) {
        const auto password = texttools::generatePassword(strength, length, source);
        if (!password) return command.fail("系统没有提供随机数");
        ctx.out << *password << "\n";
    }
    // The entropy depends only on strength and length, not on the drawn passwords, so it is
    // printed once for the whole batch.
    if (entropy) ctx.out << texttools::entropyText(strength, length) << "\n";
    ctx.out.flush();
    return kOk;
}

}  // namespace tavrin::cli
