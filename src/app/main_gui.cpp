#include <QApplication>
#include <iostream>

#include "shell/app_style.h"
#include "shell/core/settings.h"
#include "shell/desktop.h"
#include "shell/main_window.h"
#include "shell/program_folder.h"
#include "shell/shell_platform.h"
#include "shell/startup_update.h"

int main(int argc, char** argv) {
    // --help and --version need no display: answered before Qt looks for one.
    if (auto answer = tavrin::shell::windowOptionsAnswer(argc, argv)) {
        std::cout << *answer;
        return 0;
    }
    QApplication app(argc, argv);
    tavrin::shell::setUpDesktopIdentity(app);
    tavrin::shell::loadQtTranslations(app);
    tavrin::shell::applyAppStyle(app);
    tavrin::shell::ShellPlatform platform;
    platform.dialogPack().startLoading();
    const std::filesystem::path folder = tavrin::shell::programFolder();
    tavrin::shell::ensureSettingsFiles(folder);
    tavrin::shell::MainWindow window(platform, folder);
    platform.setOwner(&window);
    window.show();
    tavrin::shell::placeOnScreen(window);
    // The window is up: the update check starts on its own thread.
    tavrin::shell::StartupUpdate update(window, platform, folder, app.applicationFilePath().toStdString(),
                                        [&platform] { return &platform.dialogPack().get(); });
    update.start();
    app.exec();
    window.closeProgram();
    return 0;
}
