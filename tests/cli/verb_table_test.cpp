// The verb table and what is made from it: the completions and the man page name every verb and option,
// the option parser, and tavrin-cli's stand-in for the desktop.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "cli/cli.h"
#include "cli/cli_platform.h"
#include "cli/command.h"
#include "cli/verb.h"
#include "support/files.h"

namespace tavrin::cli {
namespace {

namespace fs = std::filesystem;

// Folder holding the bash and zsh completion scripts and the man page that these tests read.
const fs::path kFiles = TAVRIN_VERB_FILES;

using testsupport::readFile;

// Returns everything the shell command writes to stdout, or an empty text when the pipe cannot be
// opened; callers add 2>&1 so that error messages land in the compared output too.
std::string runShell(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    ::pclose(pipe);
    return output;
}

// Non-empty lines as a set, so the order and repeats of the offers do not count.
std::set<std::string> lines(const std::string& text) {
    std::set<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) all.insert(line);
    return all;
}

template <typename Range>
std::set<std::string> asSet(const Range& words) {
    std::set<std::string> all;
    for (const auto& w : words) all.insert(std::string(w));
    return all;
}

// A verb's option names, without their value names.
std::set<std::string> optionsOf(const VerbSpec& v) {
    std::set<std::string> all;
    for (const OptionSpec& o : v.options) all.insert(std::string(o.name));
    return all;
}

// What bash's completion offers for the words typed so far (the last one being completed).
std::set<std::string> bashOffers(const std::vector<std::string>& words) {
    // Sources the completion script and fills COMP_WORDS with each word single-quoted, as bash
    // would for the command line typed so far.
    std::string script = "source '" + (kFiles / "tavrin-cli.bash").string() + "'; COMP_WORDS=(";
    for (const auto& w : words) script += " '" + w + "'";
    // COMP_CWORD points at the last word: {"tavrin-cli", ""} gives COMP_CWORD=1, which completes
    // the verb.
    script += "); COMP_CWORD=" + std::to_string(words.size() - 1) +
              "; _tavrin_cli; printf '%s\\n' \"${COMPREPLY[@]}\"";
    testsupport::TempFolder dir;
    testsupport::writeFile(dir.path / "complete.sh", script);
    // Run from a file with --norc --noprofile, so no startup file of the machine adds to or
    // changes the offers.
    return lines(runShell("bash --norc --noprofile '" + (dir.path / "complete.sh").string() + "' 2>&1"));
}

TEST(VerbFiles, BashOffersEveryVerbAndOptionOfTheTable) {
    // Completing the first word must offer every verb of the table plus the two global options.
    std::set<std::string> verbs = {"--help", "--version"};
    for (const VerbSpec* v : verbTable()) verbs.insert(std::string(v->name));
    EXPECT_EQ(bashOffers({"tavrin-cli", ""}), verbs);
    for (const VerbSpec* v : verbTable()) {
        const std::string name(v->name);
        if (!v->options.empty()) {
            // A bare "-" after the verb must offer exactly its options.
            EXPECT_EQ(bashOffers({"tavrin-cli", name, "-"}), optionsOf(*v)) << name;
        }
        if (!v->words.empty()) {
            EXPECT_EQ(bashOffers({"tavrin-cli", name, ""}), asSet(v->words)) << name;
        }
        for (const FollowSpec& f : v->follow) {
            // After the word of each follow row, the next word must offer exactly that row's
            // words.
            EXPECT_EQ(bashOffers({"tavrin-cli", name, std::string(f.after), ""}), asSet(f.words)) << name;
        }
    }
}

// zsh is not needed on the build machine: each verb's branch of the script must offer its options and
// first words, and the list of verbs must describe each with its summary.
TEST(VerbFiles, ZshOffersEveryVerbAndOptionOfTheTable) {
    const std::string script = readFile(kFiles / "_tavrin-cli");
    // The script must begin with the compdef line, or zsh does not tie it to tavrin-cli.
    ASSERT_EQ(script.rfind("#compdef tavrin-cli\n", 0), 0u);
    for (const VerbSpec* v : verbTable()) {
        const std::string name(v->name);
        EXPECT_NE(script.find("'" + name + ":"), std::string::npos) << name;
        // A verb's branch is a case arm indented by eight spaces; its body runs up to the first ;;
        // after it.
        const std::size_t branch = script.find("\n        " + name + ")\n");
        ASSERT_NE(branch, std::string::npos) << name;
        const std::string body = script.substr(branch, script.find(";;", branch) - branch);
        // The words on the rest of the line after lead, or an empty set when the branch has no
        // such line, which fails the comparison for any verb with options or words.
        auto offered = [&](const std::string& lead) {
            std::set<std::string> words;
            const std::size_t at = body.find(lead);
            if (at == std::string::npos) return words;
            std::istringstream in(body.substr(at + lead.size(), body.find('\n', at) - at - lead.size()));
            for (std::string w; in >> w;) words.insert(w.substr(1, w.size() - 2));  // without the quotes
            return words;
        };
        if (!v->options.empty()) {
            EXPECT_EQ(offered("[[ $PREFIX == -* ]]; then compadd -- "), optionsOf(*v)) << name;
        }
        if (!v->words.empty()) {
            // CURRENT == 3 is the word right after the verb, so this line must carry the verb's
            // first words.
            EXPECT_EQ(offered("(( CURRENT == 3 )); then compadd -- "), asSet(v->words)) << name;
        }
    }
}

// The man page as a reader sees it: each verb's synopsis names each way to call it and each option.
TEST(VerbFiles, ManSynopsisNamesEveryVerbFormAndOption) {
    // preconv turns the page's non-ASCII text into groff escapes; the -P flags make grotty print
    // plain text without bold, underline or escape codes, so the text can be searched.
    const std::string page =
        runShell("preconv '" + (kFiles / "tavrin-cli.1").string() + "' | groff -man -Tutf8 -P-cbou 2>&1");
    const std::size_t from = page.find("SYNOPSIS"), to = page.find("DESCRIPTION");
    ASSERT_NE(from, std::string::npos) << page;
    ASSERT_NE(to, std::string::npos) << page;
    // One text with single spaces: justification and line ends do not count.
    std::string synopsis;
    // Spaces and newlines collapse into one space, with none at the start: "a", two spaces, a
    // newline, a space, "b" becomes "a b".
    for (const char c : page.substr(from, to - from)) {
        const bool blank = c == ' ' || c == '\n';
        if (!blank || (!synopsis.empty() && synopsis.back() != ' ')) synopsis += blank ? ' ' : c;
    }
    const auto table = verbTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const VerbSpec& v = *table[i];
        const std::string lead = "tavrin-cli " + std::string(v.name);
        // The trailing space keeps one verb's name from matching the start of a longer one.
        const std::size_t start = synopsis.find(lead + " ");
        ASSERT_NE(start, std::string::npos) << lead;
        // A verb's part ends where the table's next verb starts; for the last verb, or when the
        // next is not found, substr clamps the count and the part runs to the end of the synopsis.
        const std::size_t end =
            i + 1 < table.size() ? synopsis.find("tavrin-cli " + std::string(table[i + 1]->name) + " ") : to;
        const std::string part = synopsis.substr(start, end - start);
        // An empty form stands for the verb alone; any other form follows the verb after one
        // space.
        for (const std::string_view form : v.forms)
            EXPECT_NE(part.find(lead + (form.empty() ? "" : " " + std::string(form))), std::string::npos)
                << part;
        // An option with a value name must be written with it, as in "--take 值".
        for (const OptionSpec& o : v.options)
            EXPECT_NE(part.find(std::string(o.name) + (o.value.empty() ? "" : " " + std::string(o.value))),
                      std::string::npos)
                << lead << ": " << o.name << " in " << part;
    }
}

constexpr OptionSpec kTryOptions[] = {{"--flag", ""}, {"--take", "值"}, {"-n", "个数"}};
constexpr std::string_view kTryForms[] = {"[--flag] [--take 值] 参数..."};
int noRun(const CliArgs&, CliContext&) {
    return 0;
}
// kStrict and kLoose differ only in looseArgs; noRun is never reached here, as only parsing is
// tried.
constinit const VerbSpec kStrict{.name = "try", .forms = kTryForms, .options = kTryOptions, .run = noRun};
constinit const VerbSpec kLoose{
    .name = "try", .forms = kTryForms, .options = kTryOptions, .looseArgs = true, .run = noRun};

TEST(VerbTable, OneParserReadsEveryVerbsOptions) {
    struct Case {
        const VerbSpec* verb;
        CliArgs args;
        int status;  // -1: parsed
        CliArgs arguments;
        std::vector<std::pair<std::string, std::string>> options;
    };
    // -n takes "-3" although it looks like an option; "--" ends options, so --take and -h after it
    // are arguments; -h before it stops with help; --flag=1 is refused as --flag takes no value.
    // With looseArgs, unknown options pass through as arguments while known ones are still read,
    // and a missing value is still a usage error.
    const Case cases[] = {
        {&kStrict,
         {"a", "--flag", "--take=x=y", "-n", "-3", "--", "--take", "-h"},
         -1,
         {"a", "--take", "-h"},
         {{"--flag", ""}, {"--take", "x=y"}, {"-n", "-3"}}},
        {&kStrict, {"-", "--take", "--"}, -1, {"-"}, {{"--take", "--"}}},
        {&kStrict, {"a", "-h"}, kOk, {}, {}},
        {&kStrict, {"--bogus"}, kUsage, {}, {}},
        {&kStrict, {"--flag=1"}, kUsage, {}, {}},
        {&kStrict, {"--take"}, kUsage, {}, {}},
        {&kLoose, {"--bogus", "-x=1", "--flag"}, -1, {"--bogus", "-x=1"}, {{"--flag", ""}}},
        {&kLoose, {"--take"}, kUsage, {}, {}},
    };
    for (const Case& c : cases) {
        std::istringstream in;
        std::ostringstream out, err;
        CliContext ctx{in, out, err};
        Command command(ctx, *c.verb);
        ParsedArgs parsed;
        // An empty status means parsing went on and parsed holds the arguments and the options in
        // the given order, a flag with an empty value.
        const std::optional<int> status = command.parse(c.args, parsed);
        EXPECT_EQ(status.value_or(-1), c.status) << c.args[0];
        if (status) {
            // Help on stdout; a usage error names the verb on stderr.
            EXPECT_EQ(*status == kOk, out.str().rfind("用法: tavrin-cli try", 0) == 0) << out.str();
            EXPECT_EQ(*status == kUsage, err.str().rfind("tavrin-cli try: ", 0) == 0) << err.str();
            continue;
        }
        EXPECT_EQ(parsed.arguments, c.arguments) << c.args[0];
        EXPECT_EQ(parsed.options, c.options) << c.args[0];
    }
}

// A verb whose row says it needs no program folder is run without one, as tavrin-cli runs it: it must
// not read one. A verb that needs one and has none fails with a word instead of using the working folder.
TEST(VerbTable, VerbsWithoutTheProgramFolderRunWithoutOne) {
    testsupport::TempFolder dir;
    const fs::path page = dir.path / "a.htm";
    testsupport::writeFile(page, "{dede:field.title/}");
    const std::vector<CliArgs> runs = {
        {"list"},
        {"build", "首页标签"},
        {"emit", "网站名称"},
        {"convert", "s2t"},
        {"password", "-n", "2"},
        {"lint", page.string()},
        {"site", "verify", (dir.path / "none").string()},
        {"transcode", "gbk2utf8", page.string(), (dir.path / "b.htm").string()},
    };
    for (const CliArgs& args : runs) {
        // Each verb run here must be one whose row needs no program folder, or the run would prove
        // nothing.
        ASSERT_FALSE(findVerb(args[0])->dataFolder) << args[0];
        std::istringstream in("简体");
        std::ostringstream out, err;
        CliContext ctx{in, out, err};
        runCli(args, ctx);
        // Only an internal error counts here; the status is not checked, so a verb may still
        // refuse its input in its own words.
        EXPECT_EQ(err.str().find("内部错误"), std::string::npos) << args[0] << ": " << err.str();
    }
    for (const VerbSpec* v : verbTable()) {
        if (!v->dataFolder) continue;
        std::istringstream in;
        std::ostringstream out, err;
        CliContext ctx{in, out, err};
        // Each verb that needs a folder, run with an argument but no folder, must fail with
        // kFailed and exactly this one line.
        EXPECT_EQ(runCli({std::string(v->name), "x"}, ctx), kFailed) << v->name;
        EXPECT_EQ(err.str(), "tavrin-cli " + std::string(v->name) + ": 找不到程序文件夹\n");
    }
}

// A question is answered by the verb's rule, and the log shows both.
TEST(CliPlatform, AnswersByTheVerbsRuleAndSaysSo) {
    // kAsksNo answers no unless --flag was given, which turns the answer to yes; kAsksYes answers
    // yes.
    constinit static const VerbSpec kAsksNo{
        .name = "try", .options = kTryOptions, .questions = {.answer = false, .otherWith = "--flag"}};
    constinit static const VerbSpec kAsksYes{.name = "try", .questions = {.answer = true}};
    struct Case {
        const VerbSpec* verb;
        bool flag;
        ui::MessageAnswer answer;
        const char* logged;
    };
    const Case cases[] = {
        {&kAsksNo, false, ui::MessageAnswer::No, "tavrin-cli try: 回答: 否"},
        {&kAsksNo, true, ui::MessageAnswer::Yes, "tavrin-cli try: 回答: 是"},
        {&kAsksYes, false, ui::MessageAnswer::Yes, "tavrin-cli try: 回答: 是"},
    };
    for (const Case& c : cases) {
        std::ostringstream err;
        ParsedArgs given;
        if (c.flag) given.options.emplace_back("--flag", "");
        CliPlatform platform(err, *c.verb, given);
        EXPECT_EQ(platform.systemMessageBox("覆盖", "文件已存在, 覆盖吗?", ui::MessageIcon::Question,
                                            ui::MessageButtons::YesNo),
                  c.answer);
        // The log starts with the question's title and text under the verb's name, before the
        // answer.
        EXPECT_EQ(err.str().rfind("tavrin-cli try: 问题: 覆盖: 文件已存在, 覆盖吗?\n", 0), 0u) << err.str();
        EXPECT_NE(err.str().find(c.logged), std::string::npos) << err.str();
    }
    // Nothing a person would have to see or pick happens: dialogs count as cancelled, nothing opens.
    std::ostringstream err;
    // With no person to answer, dialogs return no file and nothing is opened or started.
    CliPlatform platform(err, kAsksYes, {});
    EXPECT_TRUE(platform.openFilesDialog("选择文件", {}, {}).empty());
    EXPECT_TRUE(platform.saveFileDialog("保存", {}, {}).empty());
    EXPECT_FALSE(platform.openUrl("http://127.0.0.1/"));
    EXPECT_FALSE(platform.startProgram("/bin/true", {}));
    EXPECT_EQ(platform.systemMessageBox("提示", "完成", ui::MessageIcon::Information, ui::MessageButtons::Ok),
              ui::MessageAnswer::Ok);
    const std::string log = err.str();
    EXPECT_NE(log.find("提示: 完成\n"), std::string::npos);
    // The five calls leave exactly five lines in the log.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 5) << log;
}

}  // namespace
}  // namespace tavrin::cli
