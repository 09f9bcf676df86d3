/*
 * Checks the shared argument reader, the number parser, and that each verb answers -h with Chinese
 * help on stdout and a wrong call with a usage error on stderr. readAll drains an ArgReader into
 * three lists, so one call shows how options, their values and plain arguments are told apart.
 */
#include "cli/command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/verbs.h"

namespace tavrin::cli {
namespace {

// What readAll saw, each list in the order the reader met it.
struct Read {
    std::vector<std::string> options, values, positional;
};

Read readAll(const CliArgs& args) {
    Read r;
    ArgReader reader(args);
    while (!reader.done()) {
        const auto arg = reader.next();
        if (!arg.option) {
            r.positional.push_back(arg.text);
            continue;
        }
        r.options.push_back(arg.text);
        if (arg.text == "--take") r.values.push_back(reader.value(arg).value_or("<none>"));
    }
    return r;
}

TEST(ArgReader, OptionsValuesAndTheEndOfOptions) {
    // Traced: "-" is plain, --take=x=y splits at its first '=', the first "--" ends options and is
    // dropped, and everything after it, a second "--" too, is positional.
    const Read r = readAll({"a", "-", "--flag", "--take=x=y", "--take", "v", "--", "--take", "-h", "--"});
    EXPECT_EQ(r.options, (std::vector<std::string>{"--flag", "--take", "--take"}));
    EXPECT_EQ(r.values, (std::vector<std::string>{"x=y", "v"}));
    EXPECT_EQ(r.positional, (std::vector<std::string>{"a", "-", "--take", "-h", "--"}));
    // A value may look like an option or like the end of options; a missing one is reported.
    EXPECT_EQ(readAll({"--take", "--", "f"}).values, (std::vector<std::string>{"--"}));
    EXPECT_EQ(readAll({"--take", "--", "f"}).positional, (std::vector<std::string>{"f"}));
    EXPECT_EQ(readAll({"--take"}).values, (std::vector<std::string>{"<none>"}));
    EXPECT_TRUE(readAll({"--"}).positional.empty());
}

TEST(ArgReader, Numbers) {
    EXPECT_EQ(parseNumber("15").value, 15);
    EXPECT_EQ(parseNumber("-3").value, -3);
    // An empty text, trailing letters, a leading space and a plus sign are all refused.
    for (const char* bad : {"", "12abc", " 1", "+1", "x"}) EXPECT_FALSE(parseNumber(bad).value) << bad;
    EXPECT_STREQ(parseNumber("99999999999999999999").problem, "超出范围");
}

// Every verb answers -h on stdout in Chinese with status 0, and a bare usage error on stderr with status 2.
TEST(Verbs, HelpAndUsageErrors) {
    struct Case {
        const char* verb;
        int (*run)(const CliArgs&, CliContext&);
        CliArgs wrong;
    };
    const Case cases[] = {
        {"list", runListVerb, {}},  // takes no arguments but ignores them
        {"tags", runTagsVerb, {"frob"}},
        {"convert", runConvertVerb, {"s2x"}},
        {"transcode", runTranscodeVerb, {"gbk2utf8"}},
        {"password", runPasswordVerb, {"-x"}},
        {"rename", runRenameVerb, {"--bogus", "f"}},
        {"lookup", runLookupVerb, {"ip"}},
        {"release", runReleaseVerb, {"frob"}},
        {"lint", runLintVerb, {"--bogus"}},
        {"config", runConfigVerb, {"frob"}},
    };
    for (const Case& c : cases) {
        std::istringstream in;
        std::ostringstream out, err;
        // One context per verb, with the system's temporary folder as its program folder.
        CliContext ctx{in, out, err, std::filesystem::temp_directory_path()};
        EXPECT_EQ(c.run({"-h"}, ctx), kOk) << c.verb;
        EXPECT_EQ(out.str().rfind(std::string("用法: tavrin-cli ") + c.verb, 0), 0u) << out.str();
        EXPECT_EQ(out.str().find("usage"), std::string::npos) << c.verb;
        EXPECT_TRUE(err.str().empty()) << c.verb;
        if (c.wrong.empty()) continue;
        // Only stdout is cleared; stderr was checked empty above, so what the wrong call writes
        // there is all it holds.
        out.str({});
        EXPECT_EQ(c.run(c.wrong, ctx), kUsage) << c.verb;
        EXPECT_TRUE(out.str().empty()) << c.verb;
        EXPECT_NE(err.str().find("tavrin-cli"), std::string::npos) << c.verb;
    }
}

}  // namespace
}  // namespace tavrin::cli
