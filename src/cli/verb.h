#pragma once
// One verb of tavrin-cli is one row: its name, what it does, how it is called, its options, whether it uses
// the program folder and how it answers a question meant for a person. The dispatcher, the top-level help,
// each verb's -h, the option parser, the shell completions and the man page's synopsis all read the rows,
// so none of them can drift from another.

#include <span>
#include <string>
#include <string_view>

#include "text/cli_context.h"

namespace tavrin::cli {

// An option of a verb. `value` names its value in the help ("端口"); empty for an option without one.
struct OptionSpec {
    std::string_view name;
    std::string_view value;
};

// What the shell completions offer for an argument.
enum class Offer {
    Nothing,
    Files,
    Controls,     // the catalogue's controls (tavrin-cli list, second column, no list items)
    Steps,        // the catalogue's controls and list items, as build takes them
    SettingKeys,  // tavrin-cli config keys
};

// The choices offered after one word of the first argument: site convert → gbk2utf8 big52utf8.
struct FollowSpec {
    std::string_view after;
    std::span<const std::string_view> words;
};

// How tavrin-cli answers a question the window would put to a person (a Yes/No message box): `answer`,
// or the other answer when `otherWith` (an option of the verb, e.g. "--force") is given.
struct QuestionRule {
    bool answer = false;  // false: No
    std::string_view otherWith;
};

struct VerbSpec {
    std::string_view name;
    std::string_view summary;                 // one line: the top-level help and the zsh completion
    std::span<const std::string_view> forms;  // how it is called, after "tavrin-cli NAME"; first one first
    std::string_view details;                 // the rest of its -h after the usage lines
    std::span<const OptionSpec> options;      // every option it reads
    std::span<const std::string_view> words;  // the choices of its first argument (sub-commands, ...)
    Offer first = Offer::Nothing;             // what the first argument is when `words` is empty
    Offer rest = Offer::Nothing;              // what the arguments after the first are
    std::span<const FollowSpec> follow;       // choices of the second argument after a first word
    bool dataFolder = false;                  // reads or writes the files of the program folder
    bool looseArgs = false;                   // an unknown "-word" is an argument, not a usage error
    QuestionRule questions;
    int (*run)(const CliArgs&, CliContext&) = nullptr;
    std::string (*moreHelp)() = nullptr;  // appended to `details` (text made at run time)
};

// Every verb, in the order of the top-level help.
std::span<const VerbSpec* const> verbTable();
const VerbSpec* findVerb(std::string_view name);

// The -h of a verb: its usage lines, details and the text of moreHelp.
std::string verbHelp(const VerbSpec& verb);
// The help of tavrin-cli itself: one line (or two) per verb from the table.
std::string topLevelHelp();

}  // namespace tavrin::cli
