#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "shell/app_style.h"
#include "shell/desktop.h"
#include "shell/main_window.h"
#include "shell/program_folder.h"
#include "shell/settings_files.h"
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
    const std::filesystem::path folder = tavrin::shell::programFolder();
    // Settings missing from the files (all of them on a first start) are written once the first frame is up;
    // until then, and if that fails, the program runs on the defaults, as the files would say. Closing the
    // window waits for the writing, or does it when the window was never drawn.
    tavrin::shell::SettingsFiles settingsFiles(folder);
    tavrin::shell::MainWindow window(platform, folder, nullptr,
                                     tavrin::shell::MainWindow::Start::HomePageFirst);
    platform.setOwner(&window);
    window.addClosingStep([&settingsFiles] { settingsFiles.finish(); });
    // The message pictures are read once the first frame is up (or at the first message, if sooner), and the
    // window icon is set then.
    QObject::connect(&window, &tavrin::shell::MainWindow::firstFrameDrawn, &app, [&platform, &settingsFiles] {
        platform.dialogPack().startLoading();
        tavrin::shell::setUpWindowIcon();
        // The user learns that changed settings will not be kept.
        settingsFiles.completeInBackground([&platform](const std::string& failure) {
            platform.runOnEventThread(
                [&platform, failure] {
                    platform.showMessage("设置", failure, tavrin::ui::kFailureRed.bgr(),
                                         tavrin::ui::OnClose::Return);
                },
                tavrin::ui::Wait::No);
        });
    });
    window.show();
    // With TAVRIN_STARTUP_MARK set, "first-paint" tells the start-up benchmark, timing from outside, that the
    // first frame is on the display.
    if (std::getenv("TAVRIN_STARTUP_MARK"))
        QObject::connect(&window, &tavrin::shell::MainWindow::firstFramePainted, &app, [] {
            std::fputs("first-paint\n", stdout);
            std::fflush(stdout);
        });
    tavrin::shell::placeOnScreen(window);
    // The window is up: the update check starts on its own thread.
    tavrin::shell::StartupUpdate update(window, platform, folder, app.applicationFilePath().toStdString(),
                                        [&platform] { return &platform.dialogPack().get(); });
    update.start();
    app.exec();
    window.closeProgram();
    return 0;
}
