#pragma once
// What every verb of tavrin-cli shares: exit statuses, -h, usage errors and reading options.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/verb.h"
#include "text/cli_context.h"

namespace tavrin::cli {

// Exit statuses of every verb.
enum Exit : int {
    kOk = 0,
    kFailed = 1,  // the work failed (or, for lint, found errors)
    kUsage = 2,   // the command line was wrong: unknown verb, option, page, control or step
};

// The command line of one verb after its options were read: its arguments in order and the options given.
struct ParsedArgs {
    CliArgs arguments;
    std::vector<std::pair<std::string, std::string>> options;  // name and value (empty for a flag), in order

    bool has(std::string_view option) const;
    // The value given last, nothing when the option was not given.
    std::optional<std::string> value(std::string_view option) const;
    std::vector<std::string> values(std::string_view option) const;
};

// One verb's way of answering: its prefix for messages ("tavrin-cli lookup"), its help text and its options.
class Command {
public:
    Command(CliContext& ctx, const VerbSpec& verb);
    // tavrin-cli itself, before a verb was chosen.
    Command(CliContext& ctx, std::string prefix, std::string help)
        : m_ctx(ctx), m_prefix(std::move(prefix)), m_help(std::move(help)) {}

    std::ostream& out() { return m_ctx.out; }
    std::ostream& err() { return m_ctx.err; }
    CliContext& ctx() { return m_ctx; }
    const std::string& helpText() const { return m_help; }

    // -h or --help before a "--" that ends the options.
    static bool wantsHelp(const CliArgs& args);
    // The help on stdout; status 0.
    int help();
    // "PREFIX: MESSAGE" on stderr, then the help unless `withHelp` is false; status 2. An empty message
    // prints the help alone.
    int usage(std::string_view message = {}, bool withHelp = true);
    // "PREFIX: MESSAGE" on stderr; status 1.
    int fail(std::string_view message);
    // "PREFIX: MESSAGE" on stderr, for a failure after which the verb goes on (one file of many).
    void tell(std::string_view message);

    // Reads `args` by the verb's options. -h or --help before "--" prints the help; an unknown option (unless
    // the verb takes them as arguments), a missing value or a value given to an option without one is a usage
    // error. Returns the status to end with then, or nothing when the verb goes on with `into`.
    std::optional<int> parse(const CliArgs& args, ParsedArgs& into);
    // A usage error unless `option` was given with one of `allowed` as the first argument.
    std::optional<int> onlyWith(const ParsedArgs& args, std::string_view option, std::string_view allowed);

private:
    const VerbSpec* m_verb = nullptr;
    CliContext& m_ctx;
    std::string m_prefix;
    std::string m_help;
};

// Reads arguments one at a time: options start with "-" (not "-" alone) until "--", which ends them;
// "--name=value" carries its value.
class ArgReader {
public:
    explicit ArgReader(const CliArgs& args) : m_args(args) {}

    struct Arg {
        std::string text;                  // the option's name (before any "="), or the argument
        std::optional<std::string> value;  // the part after "=" of an option
        bool option = false;
    };

    bool done() const;
    Arg next();
    // The value of the option just read: its "=" part, else the next argument; nothing when there is none.
    std::optional<std::string> value(const Arg& option);

private:
    const CliArgs& m_args;
    std::size_t m_next = 0;
    bool m_optionsDone = false;
};

// A whole number that fits an int, or why the text is not one.
struct Number {
    std::optional<int> value;
    const char* problem = "需要一个整数";
};
Number parseNumber(const std::string& text);

}  // namespace tavrin::cli
