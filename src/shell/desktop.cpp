#include "shell/desktop.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>
#include <QWidget>
#include <algorithm>
#include <string_view>

#include "shell/branding.h"
#include "ui/qt/pictures.h"

namespace tavrin::shell {

std::optional<std::string> windowOptionsAnswer(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help")
            return std::string(
                "用法: tavrin [-h | --help] [-v | --version]\n"
                "打开 Tavrin 窗口: DedeCMS 模板标签生成器。\n"
                "  -h, --help     显示本帮助并退出\n"
                "  -v, --version  显示版本号并退出\n"
                "不开窗口的命令行工具: tavrin-cli --help\n");
        if (arg == "-v" || arg == "--version") return std::string("tavrin ") + kVersion + "\n";
    }
    return std::nullopt;
}

bool loadQtTranslations(QApplication& app) {
    // The program speaks Chinese only: Qt's own dialogs and buttons follow, whatever the desktop's locale.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return QApplication::installTranslator(translator);
    delete translator;
    return false;
}

QPoint placeOnScreen(const QRect& window, const QRect& screen) {
    // Too wide: the right end stays on screen, with the window buttons; too tall: the top strip does.
    const int x = window.width() > screen.width()
                      ? screen.right() - window.width() + 1
                      : std::clamp(window.x(), screen.left(), screen.right() - window.width() + 1);
    const int y = window.height() > screen.height()
                      ? screen.top()
                      : std::clamp(window.y(), screen.top(), screen.bottom() - window.height() + 1);
    return {x, y};
}

void placeOnScreen(QWidget& window) {
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    window.move(placeOnScreen(window.frameGeometry(), screen->availableGeometry()));
}

void setUpDesktopIdentity(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("tavrin"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tavrin"));
    QApplication::setApplicationVersion(QString::fromUtf8(kVersion));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(kAppId));
}

void setUpWindowIcon() {
    // The sizes a task list or window switcher draws from the window itself. Desktops that show more
    // (128 and 256 pixels) take them from the icons installed beside the desktop file; handed to the
    // window, those two would cost about 0.8 MiB for the whole run (decoded, kept, and copied into the
    // X11 property) and show nowhere else.
    // Read as pictures of the program are, by their own format: QIcon::addFile would load every image format
    // plugin to find out.
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        QFile file(QStringLiteral(":/icons/app.tavrin.Tavrin-%1.png").arg(size));
        if (file.open(QIODevice::ReadOnly)) icon.addPixmap(ui::decodePicture(file.readAll().toStdString()));
    }
    QApplication::setWindowIcon(icon);
}

}  // namespace tavrin::shell
