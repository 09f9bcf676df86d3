/*
 * Keyboard and accessibility checks of the main window, plus its screen placement and its settings
 * window. Each test works on a MainWindowHost that init builds afresh and cleanup drops. Keys go
 * to whatever widget holds the focus, so init shows the window, waits for it to become active and
 * puts the focus on the home output box before any key is pressed. Results are read back through
 * the window's form, the recording platform's messages and the settings files in the host's
 * program folder.
 */
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "customtags/tag_library.h"
#include "program/settings.h"
#include "shell/desktop.h"
#include "shell/main_window.h"
#include "shell/settings_window.h"
#include "support/main_window_host.h"
#include "tags/home_controls.h"
#include "ui/qt/image_button.h"
#include "ui/tool_page.h"

using namespace tavrin;

class KeyboardTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::MainWindowHost> m_host;
    // Shortcuts to the host's window, platform and form; they are valid only between init and
    // cleanup, while m_host exists.
    shell::MainWindow* window() { return m_host->window(); }
    ui::RecordingPlatform& platform() { return m_host->platform(); }
    ui::WidgetForm& form() { return m_host->form(); }

    // Sends a press and a release to the current focus widget rather than to a fixed target, so
    // each call follows wherever the previous key left the focus.
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(k), mods);
    }
    // Returns the accessible name given to screen readers, or an empty string when Qt has no
    // accessible interface for the widget.
    static QString nameOf(QWidget* w) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        return a ? a->text(QAccessible::Name) : QString();
    }

private slots:
    // Every test starts on the Home page with the focus in its output box, which keysSwitchPages
    // and the tab walk rely on as their starting point.
    void init() {
        m_host = std::make_unique<testsupport::MainWindowHost>();
        window()->show();
        QApplication::setActiveWindow(window());
        QVERIFY(QTest::qWaitForWindowActive(window()));
        form().setFocus(tags::home::kOutput);
    }
    void cleanup() { m_host.reset(); }

    void keysSwitchPages() {
        using shell::MainPage;
        // Ctrl+Tab walks System, List, Content, Other and Tools, then wraps back to Home, starting
        // from Home where init leaves the window.
        for (MainPage page : {MainPage::System, MainPage::List, MainPage::Content, MainPage::Other,
                              MainPage::Tools, MainPage::Home}) {
            key(Qt::Key_Tab, Qt::ControlModifier);
            QCOMPARE(window()->currentPage(), page);
        }
        // Ctrl+Shift+Backtab steps one page back, from Home to Tools.
        key(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(window()->currentPage(), MainPage::Tools);
        // Alt+N picks the page at index N-1 in the order Home, System, List, Content, Other,
        // Tools, so Alt+3 gives List and Alt+6 gives Tools; the focus moves to that page's output
        // box and its page button is marked selected.
        key(Qt::Key_3, Qt::AltModifier);
        QCOMPARE(window()->currentPage(), MainPage::List);
        QVERIFY(form().hasFocus("列表页标签输出"));
        QVERIFY(form().widget("列表标签")->property("selected").toBool());

        key(Qt::Key_6, Qt::AltModifier);
        QCOMPARE(window()->currentPage(), MainPage::Tools);
        auto* tools = form().as<QTabWidget>("vipjj");
        const int first = tools->currentIndex();
        // Ctrl+PageDown and Ctrl+PageUp step the tools tabs with wrap-around: with 9 tabs and
        // first at 8, PageDown gives 0, and two PageUps from there give 7, which is (8 - 1 + 9) %
        // 9.
        key(Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(tools->currentIndex(), (first + 1) % tools->count());
        key(Qt::Key_PageUp, Qt::ControlModifier);
        key(Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(tools->currentIndex(), (first - 1 + tools->count()) % tools->count());
    }

    void tabStopsAreAllInsideTheWindow() {
        const QRect frame = window()->rect();
        QSet<QWidget*> seen;
        bool pageButton = false, windowButton = false;
        // Presses Tab eighty times and checks that each widget reached has its centre inside the
        // window. The walk must pass the 系统标签 page button and the 关闭 button, and it must never
        // reach the kMakeNavigation control.
        for (int i = 0; i < 80; ++i) {
            key(Qt::Key_Tab);
            QWidget* w = QApplication::focusWidget();
            QVERIFY(w);
            // mapTo gives the widget's top-left corner in window coordinates, so the rectangle can
            // be compared with window()->rect(), which starts at 0,0.
            const QRect r(w->mapTo(window(), QPoint(0, 0)), w->size());
            QVERIFY2(frame.contains(r.center()), qPrintable(w->objectName()));
            pageButton |= w->objectName() == QStringLiteral("系统标签");
            windowButton |= w->objectName() == QStringLiteral("关闭");
            seen.insert(w);
        }
        QVERIFY(pageButton);
        QVERIFY(windowButton);
        QVERIFY(!seen.contains(form().widget(tags::home::kMakeNavigation)));
    }

    // Space and Return act as a click on a picture button: the image shows Pressed while the key
    // is down and Hot after Space is released, and the page has switched once the key comes up.
    void spaceAndEnterPressPictureButtons() {
        auto* button = form().as<QPushButton>("系统标签");
        auto* image = ui::imageButtonOf(button);
        QVERIFY(image);
        button->setFocus();
        QTest::keyPress(button, Qt::Key_Space);
        QCOMPARE(image->state(), ui::DrawState::Pressed);
        QTest::keyRelease(button, Qt::Key_Space);
        QCOMPARE(image->state(), ui::DrawState::Hot);
        QCOMPARE(window()->currentPage(), shell::MainPage::System);
        auto* other = form().as<QPushButton>("其他标签");
        other->setFocus();
        QTest::keyPress(other, Qt::Key_Return);
        QCOMPARE(ui::imageButtonOf(other)->state(), ui::DrawState::Pressed);
        QTest::keyRelease(other, Qt::Key_Return);
        QCOMPARE(window()->currentPage(), shell::MainPage::Other);
    }

    void everyControlHasAName() {
        // Each pair is an object name and the accessible name that control must report.
        const std::pair<const char*, const char*> names[] = {
            {"上级ID", "栏目ID"},    {"栏目id", "栏目ID"},     {"调用条数数量", "调用条数"},
            {"显示结果", "输出"},    {"系统标签输出", "输出"}, {"关闭", "关闭"},
            {"最小", "最小化"},      {"下拉", "下拉菜单"},     {"皮肤", "换肤"},
            {"首页标签", "首页标签"}};
        for (const auto& [control, name] : names)
            QCOMPARE(nameOf(form().widget(control)), QString::fromUtf8(name));
        // Every control that takes the focus on the home page says what it is.
        for (QWidget* w : form().widget(shell::mainPageName(shell::MainPage::Home))->findChildren<QWidget*>())
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window()))
                QVERIFY2(!nameOf(w).isEmpty(), qPrintable(w->objectName()));
    }

    // The program's start builds the other pages and the tabs of the tools as they are first shown (and the
    // rest at idle once the user has moved on); each looks then as in a window built whole, and has the same
    // tab stops in the same order, with the same names and tips.
    void homePageFirstEndsAsTheWholeWindow() {
        // The extra windows use the host's program folder and platform, so both windows read the
        // same settings.
        const std::string folder = m_host->programFolder();
        // The focus is left out: only one of the two windows is active.
        const auto shown = [](shell::MainWindow& w) {
            if (QWidget* focus = w.focusWidget()) focus->clearFocus();
            // Only the pixels of "bg" are compared, so the two windows' own frames and positions
            // play no part.
            return w.form().widget("bg")->grab().toImage();
        };
        // Page 5 is the tools on their first tab; 6 and on are the other tabs.
        const auto show = [](shell::MainWindow& w, int page) {
            // For example, page 3 is picked by its own page button, while page 7 picks the tools
            // button and then makes tab 2 of "vipjj" current.
            w.selectPage(shell::kPageButtons[std::min(page, 5)]);
            if (page > 5) w.form().setCurrentIndex("vipjj", page - 5);
        };
        // Runs from page 1 to 4 + kToolPageCount, which covers the four other main pages and every
        // tools tab. Each pass builds a fresh HomePageFirst window, so the page under test is the
        // first one that window builds.
        for (int page = 1; page < 5 + ui::kToolPageCount; ++page) {
            shell::MainWindow late(platform(), folder, nullptr, shell::MainWindow::Start::HomePageFirst);
            late.show();
            QVERIFY(QTest::qWaitForWindowExposed(&late));
            // After the window is exposed and 20 ms have passed, the next two checks confirm that
            // the System output box and the first tools control still do not exist.
            QTest::qWait(20);
            QVERIFY(!late.form().has("系统标签输出"));
            QVERIFY(!late.form().has("自定义标签名称"));
            show(late, page);
            // The host's fully built window shows the same page, so both images come from the same
            // state.
            show(*window(), page);
            // Lets pending layout and paint events run before either grab.
            QApplication::processEvents();
            // The page number is printed as the failure message.
            QVERIFY2(shown(late) == shown(*window()), qPrintable(QString::number(page)));
        }

        // From inside the tools to a tab not built yet, the focus goes to that tab's first control, as on a
        // built one.
        QStringList focused;
        // Pass 0 uses a fresh HomePageFirst window whose tab 1 is not built yet, and pass 1 uses
        // the host's fully built window; the names of the two focused widgets must match and must
        // not be empty.
        for (int built = 0; built < 2; ++built) {
            shell::MainWindow late(platform(), folder, nullptr, shell::MainWindow::Start::HomePageFirst);
            shell::MainWindow& w = built ? *window() : late;
            w.show();
            QApplication::setActiveWindow(&w);
            QVERIFY(QTest::qWaitForWindowActive(&w));
            w.selectPage("辅助工具");
            w.form().setCurrentIndex("vipjj", 0);
            w.form().setFocus("自定义标签名称");
            key(Qt::Key_PageDown, Qt::ControlModifier);
            QCOMPARE(w.form().currentIndex("vipjj"), 1);
            // Records an empty name when nothing holds the focus, which the final check rejects.
            focused << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
        }
        QCOMPARE(focused[0], focused[1]);
        QVERIFY(!focused[0].isEmpty());

        // Tab stops of each page in the order of the focus chain (the order between pages is not seen: one
        // page is shown at a time). Windows not shown: no focus moves.
        const auto stops = [](shell::MainWindow& window, const std::string& page) {
            QWidget* root = window.form().widget(page);
            QStringList list;
            // Walks the focus chain from the window round to itself and keeps the tab-focusable
            // widgets under the page's root. Each is recorded as object name, accessible name and
            // tip joined by '|', so a change in order, name or tip shows up as a mismatch.
            for (QWidget* w = window.nextInFocusChain(); w && w != &window; w = w->nextInFocusChain())
                if ((w->focusPolicy() & Qt::TabFocus) && root->isAncestorOf(w))
                    list << w->objectName() + u'|' + nameOf(w) + u'|' + w->toolTip();
            return list;
        };
        // Built by the default start, as the reference.
        shell::MainWindow whole(platform(), folder);
        shell::MainWindow late(platform(), folder, nullptr, shell::MainWindow::Start::HomePageFirst);
        late.selectPage("辅助工具");
        // The late window is never shown. Moving it to the tools page lets it build the rest at
        // idle, and the test polls for up to 20 seconds until one control of the Other page and
        // one of the tools tabs exist.
        QTRY_VERIFY_WITH_TIMEOUT(late.form().has("其他标签输出") && late.form().has("选择模板文件"), 20000);
        // The main pages are taken by their enum values 0 to 4, then each tools tab by its
        // ToolPage value.
        for (int page = 0; page < 5; ++page) {
            const std::string name = shell::mainPageName(static_cast<shell::MainPage>(page));
            QCOMPARE(stops(late, name), stops(whole, name));
        }
        for (int tab = 0; tab < ui::kToolPageCount; ++tab) {
            const std::string name = ui::toolPageName(static_cast<ui::ToolPage>(tab));
            QCOMPARE(stops(late, name), stops(whole, name));
        }
    }

    void windowIsPlacedOnTheScreen() {
        struct Case {
            QRect window, screen;
            QPoint expected;
        } cases[] = {
            {{100, 50, 805, 521}, {0, 0, 1280, 800}, {100, 50}},    // fits: stays
            {{900, 600, 805, 521}, {0, 0, 1280, 800}, {475, 279}},  // off the bottom right: pulled in
            {{-50, -20, 805, 521}, {0, 30, 1280, 770}, {0, 30}},    // under a top panel
            {{0, 0, 1610, 1042}, {0, 0, 1280, 800}, {-330, 0}},     // scale 2 on a small screen
            {{0, 0, 1610, 1042}, {1280, 0, 1280, 800}, {950, 0}},   // ... on the second screen
        };
        // placeOnScreen returns the window's top-left corner. An edge past the screen is pulled
        // in: 1280-805=475 and 800-521=279 in the second case, and -50,-20 becomes 0,30 under the
        // panel. A window wider than the screen keeps its right edge in, giving 1280-1610=-330, or
        // 2560-1610=950 on the second screen. A window taller than the screen keeps its top at the
        // screen's top.
        for (const Case& c : cases) QCOMPARE(shell::placeOnScreen(c.window, c.screen), c.expected);
    }

    // Lives here beside the other menu and keyboard checks: the fifth menu item.
    void settingsWindowChecksMasksAndSaves() {
        const std::filesystem::path folder = m_host->programFolder();
        // The fifth menu item opens the settings window as a child of the main window, which
        // findChild then locates.
        window()->runMenuItem(shell::MenuItem::Settings);
        auto* settings = window()->findChild<shell::SettingsWindow*>();
        QVERIFY(settings && settings->isVisible());
        QLineEdit* key = settings->field("lookup.ip-key");
        QCOMPARE(key->echoMode(), QLineEdit::Password);
        QCOMPARE(nameOf(key), QStringLiteral("IP查询KEY"));

        key->setText(QStringLiteral("not-hex"));
        settings->field("update.address")->setText(QStringLiteral("https://upd.example/info"));
        // The key "not-hex" refuses the whole save. One message names the field's label in quotes,
        // the focus returns to the key field, and the address typed alongside is not written
        // either.
        QVERIFY(!settings->save());
        QCOMPARE(platform().messages.size(), size_t(1));
        QVERIFY(platform().messages[0].text.find("“IP查询KEY”") != std::string::npos);
        QCOMPARE(settings->focusWidget(), key);
        const auto* address = program::findSetting("update.address");
        QCOMPARE(settings::read(folder, *address), std::string());  // nothing saved

        // Thirty-two hex digits are accepted, and both fields reach the file.
        key->setText(QStringLiteral("0123456789abcdef0123456789abcdef"));
        QVERIFY(settings->save());
        QCOMPARE(settings::read(folder, *address), std::string("https://upd.example/info"));
        QCOMPARE(settings::read(folder, *program::findSetting("lookup.ip-key")),
                 std::string("0123456789abcdef0123456789abcdef"));
    }

    // Another program (tavrin-cli config set) changes keys while the window is open: saving writes only the
    // fields the user changed, into the file as it is now, so the other program's keys stay.
    void settingsWindowKeepsKeysWrittenMeanwhileByAnotherProgram() {
        const std::filesystem::path folder = m_host->programFolder();
        window()->runMenuItem(shell::MenuItem::Settings);
        auto* settings = window()->findChild<shell::SettingsWindow*>();
        QVERIFY(settings);
        const auto* ipHost = program::findSetting("lookup.ip-host");
        const auto* weightHost = program::findSetting("lookup.weight-host");
        // settings::write returns an empty string on success. These two writes, made after the
        // window opened, stand for the other program.
        QCOMPARE(settings::write(folder, *ipHost, "http://other.example/ip"), std::string());
        QCOMPARE(settings::write(folder, *program::findSetting("renamer.font-name"), "黑体"), std::string());
        settings->field("lookup.weight-host")->setText(QStringLiteral("http://mine.example/w"));
        // Only weight-host was edited, so the save leaves the ip-host and font-name values written
        // in the meantime.
        QVERIFY(settings->save());
        QCOMPARE(settings::read(folder, *ipHost), std::string("http://other.example/ip"));
        QCOMPARE(settings::read(folder, *weightHost), std::string("http://mine.example/w"));
        QCOMPARE(settings::read(folder, *program::findSetting("renamer.font-name")), std::string("黑体"));
    }

    // The tag library's place and server from the same window; its password goes to the secret store or the
    // 0600 file, never into config.ini.
    void settingsWindowKeepsTheTagLibraryPasswordOutOfTheIniFile() {
        const std::filesystem::path folder = m_host->programFolder();
        window()->runMenuItem(shell::MenuItem::Settings);
        auto* settings = window()->findChild<shell::SettingsWindow*>();
        QVERIFY(settings);
        // A refused prefix stops the save, and the last message names the prefix's label.
        settings->field("taglibrary.prefix")->setText(QStringLiteral("bad-prefix"));
        QVERIFY(!settings->save());
        QVERIFY(platform().messages.back().text.find("标签库表前缀") != std::string::npos);

        settings->field("taglibrary.prefix")->setText(QStringLiteral("team_"));
        auto* place = qobject_cast<QComboBox*>(settings->control("taglibrary.place"));
        QVERIFY(place);
        // With 服务器 chosen, host, database and user are required, so they are filled in before
        // saving.
        place->setCurrentText(QStringLiteral("服务器"));
        settings->field("taglibrary.host")->setText(QStringLiteral("db.example"));
        settings->field("taglibrary.database")->setText(QStringLiteral("site"));
        settings->field("taglibrary.user")->setText(QStringLiteral("web"));
        QLineEdit* password = settings->field(shell::kTagLibraryPasswordField);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        password->setText(QStringLiteral("s3cret-Pa55"));
        QVERIFY(settings->save());

        // The place and prefix are read back from the settings, and the password through
        // loadTagLibraryPassword.
        const customtags::TagLibrarySettings saved = customtags::loadTagLibrarySettings(folder);
        QVERIFY(saved.onServer);
        QCOMPARE(saved.prefix, std::string("team_"));
        QCOMPARE(customtags::loadTagLibraryPassword(folder, saved), std::string("s3cret-Pa55"));
        // config.ini under dat in the program folder must not contain the password text.
        QFile ini(QString::fromStdString((folder / "dat" / "config.ini").string()));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(!ini.readAll().contains("s3cret-Pa55"));
        // A successful save also empties the password field.
        QVERIFY(password->text().isEmpty());
    }
};

// QTEST_MAIN creates the QApplication that the widgets need and runs each private slot, with init
// before and cleanup after each one.
QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
