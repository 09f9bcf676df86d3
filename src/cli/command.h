#pragma once
// What every verb of tavrin-cli shares: exit statuses, -h, usage errors and reading options.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "text/cli_context.h"

namespace tavrin::cli {

// Exit statuses of every verb.
enum Exit : int {
    kOk = 0,
    kFailed = 1,  // the work failed (or, for lint, found errors)
    kUsage = 2,   // the command line was wrong: unknown verb, option, page, control or step
};

// One verb's way of answering: its prefix for messages ("tavrin-cli lookup") and its help text.
class Command {
public:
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

private:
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
