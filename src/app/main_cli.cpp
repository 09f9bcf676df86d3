#include <QApplication>
#include <iostream>
#include <string>
#include <vector>

#include "dedecms/lint_cli.h"
#include "shell/app_style.h"
#include "shell/cli.h"
#include "shell/core/settings.h"
#include "shell/desktop.h"
#include "shell/program_folder.h"
#include "texttools/text_tools_cli.h"

int main(int argc, char** argv) {
    // Checking templates builds no page: it starts without Qt, whose start-up costs more than the check.
    if (argc > 1 && std::string(argv[1]) == "lint") {
        std::ios::sync_with_stdio(false);
        tavrin::CliContext ctx{std::cin, std::cout, std::cerr, {}};
        return tavrin::dedecms::runLintVerb({argv + 2, argv + argc}, ctx);
    }
    // Nor do the text tools, which run on large texts in scripts.
    if (argc > 1 && (std::string(argv[1]) == "convert" || std::string(argv[1]) == "transcode")) {
        std::ios::sync_with_stdio(false);
        tavrin::CliContext ctx{std::cin, std::cout, std::cerr, {}};
        const tavrin::CliArgs rest(argv + 2, argv + argc);
        return std::string(argv[1]) == "convert" ? tavrin::texttools::runConvertVerb(rest, ctx)
                                                 : tavrin::texttools::runTranscodeVerb(rest, ctx);
    }
    // No display is needed: pages are built off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's own diagnostics (runtime folder, fonts) are not the program's messages: stderr carries only those.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QApplication app(argc, argv);
    tavrin::shell::setUpDesktopIdentity(app);
    tavrin::shell::applyAppStyle(app);
    std::vector<std::string> args(argv + 1, argv + argc);
    std::ios::sync_with_stdio(false);  // only the streams are used; large texts pass through faster
    const std::filesystem::path folder = tavrin::shell::programFolder();
    tavrin::shell::ensureSettingsFiles(folder);
    tavrin::CliContext ctx{std::cin, std::cout, std::cerr, folder};
    return tavrin::shell::runCli(args, ctx);
}
