/*
 * Reads a verb's command line and writes its answers. ArgReader sorts arguments into options and
 * plain arguments and stops recognising options after "--". Command::parse matches each option
 * against the verb's OptionSpec list and fills ParsedArgs, which keeps options in the order given,
 * so value takes the last one and values takes them all. help, usage, fail and tell print with the
 * verb's prefix; help, usage and fail return statuses 0, 2 and 1.
 */
#include "cli/command.h"

#include <algorithm>
#include <charconv>

namespace tavrin::cli {

bool ParsedArgs::has(std::string_view option) const {
    return std::any_of(options.begin(), options.end(), [&](const auto& o) { return o.first == option; });
}

std::optional<std::string> ParsedArgs::value(std::string_view option) const {
    std::optional<std::string> last;
    for (const auto& o : options)
        if (o.first == option) last = o.second;
    return last;
}

std::vector<std::string> ParsedArgs::values(std::string_view option) const {
    std::vector<std::string> all;
    for (const auto& o : options)
        if (o.first == option) all.push_back(o.second);
    return all;
}

Command::Command(CliContext& ctx, const VerbSpec& verb)
    : m_verb(&verb), m_ctx(ctx), m_prefix("tavrin-cli " + std::string(verb.name)), m_help(verbHelp(verb)) {}

// Help is checked before anything else, so -h wins even next to an unknown option. For a looseArgs
// verb, an option the verb does not list becomes a plain argument again with its "=value"
// rejoined, so "-5=x" stays "-5=x".
std::optional<int> Command::parse(const CliArgs& args, ParsedArgs& into) {
    if (wantsHelp(args)) return help();
    const std::span<const OptionSpec> known = m_verb ? m_verb->options : std::span<const OptionSpec>();
    const bool loose = m_verb && m_verb->looseArgs;
    ArgReader reader(args);
    while (!reader.done()) {
        ArgReader::Arg arg = reader.next();
        const auto option =
            std::find_if(known.begin(), known.end(), [&](const OptionSpec& o) { return o.name == arg.text; });
        if (arg.option && option == known.end() && loose) {
            if (arg.value) arg.text += "=" + *arg.value;
            arg.option = false;
        }
        if (!arg.option) {
            into.arguments.push_back(std::move(arg.text));
            continue;
        }
        if (option == known.end())
            return usage("未知选项: " + arg.text + (arg.value ? "=" + *arg.value : ""));
        if (option->value.empty()) {
            if (arg.value) return usage(arg.text + " 不带值");
            into.options.emplace_back(arg.text, std::string());
            continue;
        }
        // A value not given with "=" takes the next argument whatever it looks like, so "--key
        // --show" gives --key the value "--show".
        std::optional<std::string> value = reader.value(arg);
        if (!value) return usage(arg.text + " 需要一个值 (" + std::string(option->value) + ")");
        into.options.emplace_back(arg.text, std::move(*value));
    }
    return std::nullopt;
}

// allowed is a list of first arguments separated by spaces. With no arguments the first one is
// empty and matches only an empty word in that list.
std::optional<int> Command::onlyWith(const ParsedArgs& args, std::string_view option,
                                     std::string_view allowed) {
    if (!args.has(option)) return std::nullopt;
    const std::string first = args.arguments.empty() ? std::string() : args.arguments[0];
    std::string_view rest = allowed;
    while (!rest.empty()) {
        const std::size_t space = rest.find(' ');
        if (rest.substr(0, space) == first) return std::nullopt;
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
    return usage(std::string(option) + " 只用于 " + std::string(allowed));
}

bool Command::wantsHelp(const CliArgs& args) {
    for (const auto& a : args) {
        if (a == "--") break;
        if (a == "-h" || a == "--help") return true;
    }
    return false;
}

int Command::help() {
    m_ctx.out << m_help;
    return kOk;
}

int Command::usage(std::string_view message, bool withHelp) {
    if (!message.empty()) m_ctx.err << m_prefix << ": " << message << "\n";
    if (withHelp || message.empty()) m_ctx.err << m_help;
    return kUsage;
}

int Command::fail(std::string_view message) {
    tell(message);
    return kFailed;
}

void Command::tell(std::string_view message) {
    m_ctx.out.flush();  // what was printed before the failure comes first
    m_ctx.err << m_prefix << ": " << message << "\n";
}

bool ArgReader::done() const {
    // A "--" not yet consumed counts as already passed, so a trailing "--" leaves nothing to read
    // and next is never called on it.
    const bool endOfOptions = !m_optionsDone && m_next < m_args.size() && m_args[m_next] == "--";
    return m_next + (endOfOptions ? 1 : 0) >= m_args.size();
}

ArgReader::Arg ArgReader::next() {
    if (!m_optionsDone && m_args[m_next] == "--") {
        m_optionsDone = true;
        ++m_next;
    }
    Arg arg{m_args[m_next++], std::nullopt, false};
    // "-" alone, anything after "--" and any word not starting with "-" is a plain argument.
    // "--name=v" splits at the first "=" into name and value.
    if (m_optionsDone || arg.text.size() < 2 || arg.text[0] != '-') return arg;
    arg.option = true;
    if (const auto eq = arg.text.find('='); eq != std::string::npos) {
        arg.value = arg.text.substr(eq + 1);
        arg.text.resize(eq);
    }
    return arg;
}

std::optional<std::string> ArgReader::value(const Arg& option) {
    if (option.value) return option.value;
    if (m_next >= m_args.size()) return std::nullopt;
    return m_args[m_next++];
}

Number parseNumber(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Only the whole text counts: "12a", " 12" and an empty text are not numbers. An out-of-range
    // text such as "99999999999" still consumes all its digits, so it reaches the range check and
    // gets its own message.
    if (ptr != end || text.empty()) return {};
    if (ec == std::errc::result_out_of_range) return {std::nullopt, "超出范围"};
    if (ec != std::errc()) return {};
    return {value, ""};
}

}  // namespace tavrin::cli
