// Shows the main window on each page and saves what the screen shows, one PNG per page.
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include "shell/app_style.h"
#include "shell/main_window.h"
#include "shell/program_folder.h"
#include "ui/recording_platform.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tavrin::shell::applyAppStyle(app);
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(outDir);
    tavrin::ui::RecordingPlatform platform;
    const QTemporaryDir folder;  // screenshots never touch the real program files
    tavrin::shell::MainWindow window(platform, folder.path().toStdString());
    window.move(20, 20);
    window.show();

    const char* buttons[] = {"首页标签", "系统标签", "列表标签", "内容标签", "其他标签", "辅助工具"};
    for (int i = 0; i < 6; ++i) {
        window.selectPage(buttons[i]);
        if (i == 1) window.form().click("单选框22");
        QApplication::processEvents();
        QTimer wait;
        QEventLoop loop;
        QTimer::singleShot(150, &loop, &QEventLoop::quit);
        loop.exec();
        const QPixmap shot = window.screen()->grabWindow(0, 0, 0, 845, 561);
        shot.save(outDir + QStringLiteral("/page%1.png").arg(i));
    }
    return 0;
}
