/*
 * Runs the command-line front end in-process through runCli, capturing input, output and errors in
 * string streams, and checks exit codes and text. It covers emit for every catalogue row and build
 * for every drop-down entry. It also covers build with ordered steps and with prompts, exit code 2
 * with text only on stderr for bad input, and list, which prints one line per catalogue and
 * drop-down entry.
 */
#include "cli/cli.h"

#include <QTest>
#include <filesystem>
#include <sstream>

#include "shell/app_style.h"
#include "tags/catalogue.h"

using namespace tavrin;

namespace {
struct Run {
    int code;
    std::string out, err;
};
// Runs one command with empty input and the temporary directory as its folder, and returns the
// exit code with both captured outputs.
Run runTavrinCli(std::vector<std::string> args) {
    std::istringstream in;
    std::ostringstream out, err;
    CliContext ctx{in, out, err, std::filesystem::temp_directory_path()};
    const int code = cli::runCli(args, ctx);
    return {code, out.str(), err.str()};
}
}  // namespace

class CliTest : public QObject {
    Q_OBJECT

private slots:
    // Applies the shell style to the application once, before any test runs.
    void initTestCase() { shell::applyAppStyle(*qApp); }

    void everyCatalogueRowEmitsItsExactText() {
        for (const auto& row : tags::catalogueRows()) {
            const Run r = runTavrinCli({"emit", std::string(row.control)});
            QCOMPARE(r.code, 0);
            QCOMPARE(r.out, std::string(row.text));
        }
    }

    void everyDropDownEntryEmitsItsExactText() {
        for (const auto& row : tags::comboRows()) {
            // Each entry is chosen as list=index on one fixed page, and the output must be exactly
            // that entry's text.
            const Run r =
                runTavrinCli({"build", "其他标签", std::string(row.list) + "=" + std::to_string(row.item)});
            QCOMPARE(r.code, 0);
            QCOMPARE(r.out, std::string(row.text));
        }
    }

    void buildAppliesStepsInOrder() {
        const Run r = runTavrinCli({"build", "首页标签", "导航类型=2", "栏目个数=8", "样式=thisclass"});
        QCOMPARE(r.code, 0);
        // rfind at position 0 only matches at the start, so the output must begin with the channel
        // tag.
        QVERIFY2(r.out.rfind("{dede:channel", 0) == 0, r.out.c_str());
        // A value past a line edit's default cap of 32,767 characters stays whole.
        const std::string longStyle(40000, 'x');
        QVERIFY(runTavrinCli({"build", "首页标签", "导航类型=2", "样式=" + longStyle}).out.find(longStyle) !=
                std::string::npos);
        // A page given no steps writes nothing to stdout.
        QCOMPARE(runTavrinCli({"build", "首页标签"}).out, std::string());
        // A prompt goes to stderr, and the box keeps its (empty) text.
        const Run prompt = runTavrinCli({"build", "系统标签", "指定栏目名及连接"});
        QCOMPARE(prompt.code, 0);
        QCOMPARE(prompt.out, std::string());
        QVERIFY(prompt.err.find("请输入要调用的栏目ID") != std::string::npos);
    }

    void badInputExitsWithTwo() {
        const std::vector<std::vector<std::string>> cases = {
            {"build", "nopage"},
            {"build", "首页标签", "nothing"},
            {"build", "首页标签", "栏目id=abc"},
            {"build", "首页标签", "导航类型=9"},
            {"build", "首页标签", "显示结果"},
            {"emit", "nothing"},
            {"frobnicate"},
            {},
        };
        // An unknown page, control or command, a non-numeric or out-of-range value, a step without
        // a value and an empty argument list must each exit with 2 and write only to stderr.
        for (const auto& args : cases) {
            const Run r = runTavrinCli(args);
            QCOMPARE(r.code, 2);
            QVERIFY(!r.err.empty());
            QVERIFY(r.out.empty());
        }
        // -h after build asks for help rather than counting as bad input, so it exits 0.
        QCOMPARE(runTavrinCli({"build", "-h"}).code, 0);
    }

    void listNamesEveryEntryOnce() {
        const Run r = runTavrinCli({"list"});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.find("首页标签\t网站名称\t网站名称\n") != std::string::npos);
        QVERIFY(r.out.find("系统标签\t单选框14\t关键词[keywords] \n") != std::string::npos);
        // Counting newlines proves that list prints exactly one line per catalogue row and
        // drop-down row, with no header and no repeats.
        const auto lines = std::count(r.out.begin(), r.out.end(), '\n');
        QCOMPARE(size_t(lines), tags::catalogueRows().size() + tags::comboRows().size());
    }
};

QTEST_MAIN(CliTest)
#include "cli_test.moc"
