// Shows the main window on each page and the other windows (message, About, settings, updater) and saves
// what the screen shows, one PNG each.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QRadialGradient>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include "renamer/rename_journal.h"
#include "shell/app_style.h"
#include "shell/main_window.h"
#include "shell/message_window.h"
#include "shell/program_folder.h"
#include "shell/qt/about_window.h"
#include "shell/qt/packs.h"
#include "shell/qt/ticker.h"
#include "shell/settings_window.h"
#include "site/qt/site_convert_window.h"
#include "text/codec.h"
#include "ui/qt_platform.h"
#include "ui/recording_platform.h"
#include "update/install.h"
#include "update/qt/updater_window.h"

namespace {

// Runs a nested event loop for ms milliseconds, so queued paints, layouts and timers get processed
// before a grab. Unlike sleeping, this keeps the windows repainting while it waits.
void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A sunset picture standing in for a user's skin.
QString makeSkin(const QString& folder) {
    // Paints a 1200x300 vertical sky gradient, then a radial glow that fades to transparent, then
    // a dark polygon ridge along the bottom. It writes the result as a JPEG, whose path is later
    // handed to dropSkin.
    QImage img(1200, 300, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient sky(0, 0, 0, 300);
    sky.setColorAt(0, QColor(0x3b, 0x2a, 0x6e));
    sky.setColorAt(0.6, QColor(0xd9, 0x6a, 0x4b));
    sky.setColorAt(1, QColor(0xf2, 0xb5, 0x6b));
    p.fillRect(img.rect(), sky);
    QRadialGradient sun(QPointF(820, 210), 90);
    sun.setColorAt(0, QColor(255, 240, 200));
    sun.setColorAt(1, QColor(255, 240, 200, 0));
    p.fillRect(img.rect(), sun);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2a, 0x1d, 0x45));
    p.drawPolygon(QPolygonF(
        {{0, 300}, {0, 220}, {200, 160}, {380, 230}, {600, 170}, {900, 240}, {1200, 190}, {1200, 300}}));
    const QString path = folder + QStringLiteral("/skin.jpg");
    img.save(path, "JPG");
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tavrin::shell::applyAppStyle(app);
    // The first argument names the output folder, and PNGs go to the current directory when it is
    // missing. mkpath also creates any missing parents and succeeds if the folder already exists.
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(outDir);
    // The windows receive this recorder as their platform. Its openFilesAnswers queue is filled
    // further down, so a file-open request gets a prepared answer instead of a real dialog.
    tavrin::ui::RecordingPlatform platform;
    // The folder is removed when main returns, taking the skin, the sample files and the fake
    // program folder with it.
    const QTemporaryDir folder;  // screenshots never touch the real program files
    // Started as the program starts, so the pages built late are the ones shown.
    tavrin::shell::MainWindow window(platform, folder.path().toStdString(), nullptr,
                                     tavrin::shell::MainWindow::Start::HomePageFirst);
    // Later grabs read the screen rectangle 0,0 845x561, not the window itself, so the window has
    // to sit inside that area to be captured.
    window.move(20, 20);
    window.show();

    // Each page's index is also its file suffix (page0 to page5), and indexes 0 and 3 are reused
    // for the skin shots.
    const char* buttons[] = {"首页标签", "系统标签", "列表标签", "内容标签", "其他标签", "辅助工具"};
    for (int i = 0; i < 6; ++i) {
        window.selectPage(buttons[i]);
        // Only the second page gets a radio button clicked before its grab, so its shot shows a
        // changed selection.
        if (i == 1) window.form().click("单选框22");
        QApplication::processEvents();
        QTimer wait;
        QEventLoop loop;
        QTimer::singleShot(150, &loop, &QEventLoop::quit);
        loop.exec();
        // Window id 0 captures that region of the whole screen, so any window overlapping it
        // appears in the PNG too.
        const QPixmap shot = window.screen()->grabWindow(0, 0, 0, 845, 561);
        shot.save(outDir + QStringLiteral("/page%1.png").arg(i));
    }

    // The tools with something in them: words converted, a password with its entropy, a rename clash, a
    // resolved host. Each tab is shown once first, which builds it.
    auto& form = window.form();
    for (int tab = 0; tab < form.count("vipjj"); ++tab) form.setCurrentIndex("vipjj", tab);
    // After every tab has been visited once, the control returns to tab 0 so the conversion fields
    // below are the current ones.
    form.setCurrentIndex("vipjj", 0);
    form.setText("转换前文本", "头发和时钟都很复杂，尽管如此，干杯！");
    form.click("按词语转换");
    form.click("简体到繁体");
    form.selectItem("随机密码强度", 6);
    const QString files = folder.path() + QStringLiteral("/files");
    QDir().mkpath(files);
    std::vector<std::filesystem::path> added;
    // Opening each file WriteOnly creates it empty, and the temporary QFile closes it at the end
    // of the statement.
    for (const char* name : {"0.txt", "a.txt", "b.txt", "c.txt"}) {
        QFile(files + "/" + name).open(QIODevice::WriteOnly);
        if (name[0] != '0') added.push_back((files + "/" + name).toStdString());  // 0.txt stays outside
    }
    // The next open-files request made through the recorder receives exactly these three paths.
    platform.openFilesAnswers.push_back(added);
    form.setCurrentIndex("vipjj", 5);
    // The second toolbar action is triggered only if the toolbar widget is found; at(1) needs the
    // toolbar to hold at least two actions.
    if (auto* tools = form.widget("工具条")) tools->actions().at(1)->trigger();
    form.setText("检测地址", "localhost");
    form.click("ip地址查询");

    // Every page of the tools tab control.
    for (int tab = 0; tab < window.form().count("vipjj"); ++tab) {
        window.form().setCurrentIndex("vipjj", tab);
        QApplication::processEvents();
        QEventLoop loop;
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
        loop.exec();
        window.screen()->grabWindow(0, 0, 0, 845, 561).save(outDir + QStringLiteral("/tools%1.png").arg(tab));
    }
    window.form().setCurrentIndex("vipjj", 0);

    // The whole-site move to UTF-8 on a small GBK site: its plan, then its report.
    {
        // The block scope destroys siteWindow and then the temporary site folder once both shots
        // are saved.
        QTemporaryDir siteDir;
        const std::filesystem::path root = siteDir.path().toStdString();
        // The lambda creates parent folders under root/site and stores the text encoded by
        // utf8ToGb18030. If that yields no value, the UTF-8 bytes are written unchanged, and gbk =
        // false skips encoding entirely.
        const auto write = [&](const std::filesystem::path& rel, const std::string& utf8, bool gbk = true) {
            std::filesystem::create_directories((root / "site" / rel).parent_path());
            QFile f(QString::fromStdString((root / "site" / rel).string()));
            f.open(QIODevice::WriteOnly);
            const std::string bytes = gbk ? tavrin::text::utf8ToGb18030(utf8).value_or(utf8) : utf8;
            f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        };
        write("templets/default/index.htm",
              "<meta charset=\"gb2312\">\n<title>運誠网站</title>\n{dede:arclist "
              "row=10}[field:title/]{/dede:arclist}\n");
        write("include/common.inc.php", "<?php\n$cfg_soft_lang = 'gb2312';\n$cfg_version = 'V57_GBK_SP2';\n");
        write("data/common.inc.php", "<?php\n$cfg_db_language = 'gbk';\n");
        write("data/config.cache.inc.php", "<?php\n$cfg_webname = '我的网站';\n");
        // These bytes go in as written, not through the encoder, so the site holds one file that
        // was not produced from UTF-8 text.
        write("plus/bad.htm", std::string("\x81\x20"), false);
        tavrin::site::SiteConvertWindow siteWindow(platform, &window);
        siteWindow.setSiteFolder(root / "site");
        siteWindow.setOutputFolder(root / "site-utf8");
        siteWindow.show();
        siteWindow.move(0, 0);
        QEventLoop planLoop;
        // The nested loop runs until planShown arrives, so the grab waits however long the plan
        // takes; the report below waits on runFinished the same way.
        QObject::connect(&siteWindow, &tavrin::site::SiteConvertWindow::planShown, &planLoop,
                         &QEventLoop::quit);
        siteWindow.makePlan();
        planLoop.exec();
        settle(100);
        siteWindow.grab().save(outDir + QStringLiteral("/site_plan.png"));
        QEventLoop runLoop;
        QObject::connect(&siteWindow, &tavrin::site::SiteConvertWindow::runFinished, &runLoop,
                         &QEventLoop::quit);
        siteWindow.start();
        runLoop.exec();
        settle(100);
        siteWindow.grab().save(outDir + QStringLiteral("/site_done.png"));
        siteWindow.close();
    }

    // The renamer's question at a start after a batch was cut short, in the desktop's own message box.
    {
        // The real desktop platform is used here, so the question appears in the system's own
        // message box rather than being recorded.
        tavrin::ui::QtPlatform desktop;
        desktop.setOwner(&window);
        tavrin::renamer::InterruptedBatch batch;
        // The counts add up: 2317 done plus 2683 pending gives the 5000 total.
        batch.total = 5000;
        batch.done = 2317;
        batch.pending = 2683;
        // This timer is armed before systemMessageBox blocks in its modal loop, and it fires
        // inside that loop. It saves the active QMessageBox and clicks No, which returns the call.
        // If no QMessageBox is modal at that moment, nothing is clicked.
        QTimer::singleShot(300, &window, [&outDir] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                box->grab().save(outDir + QStringLiteral("/renamer_recovery.png"));
                box->button(QMessageBox::No)->click();
            }
        });
        desktop.systemMessageBox("询问：", batch.recoveryQuestion(), tavrin::ui::MessageIcon::Question,
                                 tavrin::ui::MessageButtons::YesNo);
    }

    // The ticker showing a red announcement, then a dropped skin on two pages.
    window.ticker().show({"新版本 1.1 已发布，点击查看更新内容", "https://www.tavrin.app/news", 255});
    // The skin is applied once, then pages 0 and 3 are grabbed with it.
    window.dropSkin(makeSkin(folder.path()).toStdString());
    for (int i : {0, 3}) {
        window.selectPage(buttons[i]);
        settle(150);
        window.screen()
            ->grabWindow(0, 0, 0, 845, 561)
            .save(outDir + QStringLiteral("/skin_page%1.png").arg(i));
    }

    // The pack is declared before the message and updater windows that receive its get() pointer,
    // so it outlives both of them.
    tavrin::shell::DialogPack dialogs;
    tavrin::shell::MessageWindow message({"提示", "请输入要调用的栏目ID", 0, false}, {}, &window,
                                         &dialogs.get());
    // This position keeps the message inside the grabbed 845x561 region.
    message.move(232, 199);
    message.show();
    settle(150);
    window.screen()->grabWindow(0, 0, 0, 845, 561).save(outDir + QStringLiteral("/message.png"));
    message.close();

    window.form().click("关于软件");
    auto* about = window.aboutWindow();
    about->move(172, 120);
    // Calling tick 180 times advances the animation without waiting in real time.
    for (int i = 0; i < 180; ++i) about->tick();  // mid-animation
    settle(150);
    window.screen()->grabWindow(0, 0, 0, 845, 561).save(outDir + QStringLiteral("/about.png"));
    about->close();

    window.runMenuItem(tavrin::shell::MenuItem::Settings);
    // If no settings child window exists, no settings.png is written.
    if (auto* settings = window.findChild<tavrin::shell::SettingsWindow*>()) {
        settings->move(0, 0);
        settle(150);
        settings->grab().save(outDir + QStringLiteral("/settings.png"));
    }

    // The updater, ready and at half of a 2 MB download as its timers show it.
    tavrin::update::UpdateInfo info;
    info.online = true;
    info.currentVersion = "1.0.0";
    info.latestVersion = "1.1.0";
    info.notes =
        "Tavrin 1.1.0 更新内容:<p>1. 新增文件批量更名的撤销功能;<p>2. 修复简繁转换中的若干字符;"
        "<p>3. 更新文件经过签名校验后才会安装。";
    const std::filesystem::path programFolder = folder.path().toStdString();
    // The program folder is the temporary folder, so the updater never points at real program
    // files.
    tavrin::update::UpdaterWindow updater(
        {info, {}, programFolder, programFolder / "tavrin", &dialogs.get(), {}}, platform);
    updater.show();
    settle(150);
    updater.grab().save(outDir + QStringLiteral("/updater_ready.png"));
    tavrin::ui::WidgetForm& f = updater.form();
    // Downloading state is staged by hand: controls of the ready state are hidden and the progress
    // controls are shown.
    for (const char* name : {"开始更新", "下次再说", "分割", "更新信息显示区", "显示当前版本号"})
        f.setVisible(name, false);
    for (const char* name : {"取消按钮", "官网图标", "任务进度进度条", "百分百", "总状态"})
        f.setVisible(name, true);
    // The same 166 feeds both the bar and the percent label, so the two agree.
    f.as<QProgressBar>("任务进度进度条")->setValue(166);
    f.setText("百分百", tavrin::update::percentText(166));
    // 1048576 of 2097152 bytes leaves 1048576 to fetch, and at 262144 per second that takes 4
    // seconds, matching "0Min4S".
    f.setText("总状态", tavrin::update::statusText(tavrin::update::sizeText(1048576, 2097152),
                                                   tavrin::update::speedText(262144), "0Min4S"));
    settle(50);
    updater.grab().save(outDir + QStringLiteral("/updater_downloading.png"));
    // app.exec is never entered; the windows close as their objects are destroyed when main
    // returns.
    return 0;
}
