/*
 * Checks the main window's layout, start state, clicks, menu and closing through a MainWindowHost
 * that init rebuilds for each test. The host's form finds controls by object name. Its recording
 * platform keeps clipboard writes, messages, opened URLs and the exit code, so each test clicks or
 * types and then reads those back. Only frameHasItsGeometryAndStartState and
 * offPageButtonsAnswerTheirMnemonics show the window; the other tests drive the window without
 * showing it.
 */
#include "shell/main_window.h"

#include <QMenu>
#include <QTest>
#include <filesystem>

#include "support/main_window_host.h"
#include "tags/home_controls.h"

using namespace tavrin;

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<testsupport::MainWindowHost> m_host;
    shell::MainWindow* window() { return m_host->window(); }
    ui::RecordingPlatform& platform() { return m_host->platform(); }
    ui::WidgetForm& form() { return m_host->form(); }

private slots:
    void init() { m_host = std::make_unique<testsupport::MainWindowHost>(); }
    void cleanup() { m_host.reset(); }

    void frameHasItsGeometryAndStartState() {
        // The window has a fixed 805x521 size with no system frame; the pixel rectangles pin down
        // where the page area, the close button and the output boxes sit.
        QCOMPARE(window()->size(), QSize(805, 521));
        QVERIFY(window()->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(form().widget("bg")->geometry(), QRect(9, 99, 786, 405));
        QCOMPARE(form().widget("关闭")->geometry(), QRect(778, 0, 27, 25));
        QCOMPARE(form().widget(tags::home::kOutput)->geometry(), QRect(13, 239, 760, 142));
        QCOMPARE(form().widget("其他标签输出")->geometry(), QRect(12, 213, 762, 166));
        // The window starts on page 0, the home page, with 9 tabs in "vipjj", a slide width of 280
        // and the default style checked.
        QCOMPARE(form().currentIndex("bg"), 0);
        QCOMPARE(form().count("vipjj"), 9);
        QCOMPARE(form().text("幻灯片宽"), std::string("280"));
        QVERIFY(form().checked(tags::home::kStyleDefault));
        QCOMPARE(form().widget("关闭")->toolTip(), QString("关闭"));
        QCOMPARE(form().widget(tags::home::kStyleThree)->toolTip(),
                 QString("样式三：缩略图在左，文章标题及描述在右"));
        window()->show();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        // Once the window is shown and active, the home output box holds the focus.
        QVERIFY(form().hasFocus(tags::home::kOutput));
    }

    void catalogueClickWritesBoxAndClipboard() {
        window()->selectPage("系统标签");
        // Clicking a catalogue entry writes its text both into the page's output box and to the
        // clipboard.
        form().click("单选框22");
        const std::string head =
            "<title>{dede:global.cfg_webname/}</title>\r\n"
            "<meta name=\"description\" content=\"{dede:global.cfg_description/}\" />\r\n"
            "<meta name=\"keywords\" content=\"{dede:global.cfg_keywords/}\" />\r\n"
            "<link href=\"{dede:global.cfg_templets_skin/}/style/dedecms.css\" rel=\"stylesheet\" "
            "media=\"screen\" "
            "type=\"text/css\" />";
        QCOMPARE(form().text("系统标签输出"), head);
        QCOMPARE(platform().clipboard(), head);
        // A hand edit is replaced by the next click on the same entry.
        form().setText("系统标签输出", "edited");
        QCOMPARE(platform().clipboard(), head);
        form().click("单选框22");
        QCOMPARE(form().text("系统标签输出"), head);
        // The clipboard history holds two writes, one per click, and none for the hand edit.
        QCOMPARE(platform().clipboardHistory.size(), size_t(2));
    }

    // Each page writes to its own output box: a click on the System page leaves the home box
    // alone, and the other three boxes stay empty.
    void emittingOnOnePageLeavesTheOthers() {
        form().click("网站名称");
        QCOMPARE(form().text(tags::home::kOutput), std::string("{dede:global.cfg_webname/}"));
        form().click("单选框27");
        QCOMPARE(form().text("系统标签输出"), std::string("{dede:global.cfg_basehost/}"));
        QCOMPARE(form().text(tags::home::kOutput), std::string("{dede:global.cfg_webname/}"));
        for (const char* box : {"列表页标签输出", "内容页标签输出", "其他标签输出"})
            QCOMPARE(form().text(box), std::string());
    }

    void clipboardFailureStillWritesTheBox() {
        // When the clipboard write fails, the box is still filled, while nothing is recorded and
        // no message is shown.
        platform().clipboardFails = true;
        form().click("备案号");
        QCOMPARE(form().text(tags::home::kOutput), std::string("{dede:global.cfg_beian/}"));
        QVERIFY(platform().clipboardHistory.empty());
        QVERIFY(platform().messages.empty());
    }

    void pageButtonsSwitchPagesAndKeepFields() {
        form().setText(tags::home::kListTypeId, "5");
        const char* buttons[] = {"系统标签", "列表标签", "内容标签", "其他标签", "辅助工具", "首页标签"};
        // The six buttons lead to pages 1 to 5 and then 0. After each click, only the clicked
        // button has selected set to true.
        const int pages[] = {1, 2, 3, 4, 5, 0};
        int toolsSteps = 0;
        // Counts how often the tools-page steps run; the single visit to the tools in this walk
        // runs them once.
        window()->addToolsPageStep([&] { ++toolsSteps; });
        for (int i = 0; i < 6; ++i) {
            form().click(buttons[i]);
            QCOMPARE(form().currentIndex("bg"), pages[i]);
            for (const char* b : shell::kPageButtons)
                QCOMPARE(form().widget(b)->property("selected").toBool(), std::string(b) == buttons[i]);
        }
        QCOMPARE(toolsSteps, 1);
        // Field text survives the page switches.
        QCOMPARE(form().text(tags::home::kListTypeId), std::string("5"));
        form().click("其他标签");
        form().click("关于软件");  // clears the selected look, keeps the page
        // Page 4 is the Other page that was clicked just before.
        QCOMPARE(form().currentIndex("bg"), 4);
        for (const char* b : shell::kPageButtons) QVERIFY(!form().widget(b)->property("selected").toBool());
    }

    void clearOperationEndsWithEmptyBox() {
        form().selectItem(tags::home::kNavType, 2);
        form().setText(tags::home::kNavRows, "8");
        form().setText(tags::home::kKeywords, "dede");
        form().click("升序");
        form().click("清空");
        QCOMPARE(form().text(tags::home::kOutput), std::string());
        QCOMPARE(form().currentIndex(tags::home::kNavType), 0);
        QCOMPARE(form().text(tags::home::kNavRows), std::string());
        QCOMPARE(form().text(tags::home::kKeywords), std::string());
        QVERIFY(form().checked("升序"));  // check boxes are left as they are
    }

    void offPageButtonsAnswerTheirMnemonics() {
        window()->show();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        form().click(tags::home::kStyleOne);
        form().setText(tags::home::kOutput, "x");
        // A mnemonic animates the click, which lands a moment later.
        QTest::keyClick(window(), Qt::Key_S, Qt::AltModifier);  // 生成首页
        // rfind at position 0 is a prefix test, so the box must start with {dede:arclist.
        QTRY_VERIFY_WITH_TIMEOUT(form().text(tags::home::kOutput).rfind("{dede:arclist", 0) == 0, 20000);
        QTest::keyClick(window(), Qt::Key_Q, Qt::AltModifier);  // 清空
        QTRY_COMPARE_WITH_TIMEOUT(form().text(tags::home::kOutput), std::string(), 20000);
    }

    void windowButtonsAndMenu() {
        form().click("反馈");
        QCOMPARE(platform().openedUrls.size(), size_t(1));
        const std::string feedback = platform().openedUrls.back();
        window()->runMenuItem(shell::MenuItem::OfficialSite);
        window()->runMenuItem(shell::MenuItem::ContactUs);
        QCOMPARE(platform().openedUrls.size(), size_t(3));
        // OfficialSite opens a different URL from feedback, while ContactUs opens the same URL as
        // feedback.
        QVERIFY(platform().openedUrls[1] != feedback);
        QCOMPARE(platform().openedUrls[2], feedback);
        QStringList items;
        for (QAction* a : window()->menu()->actions()) items << a->text();
        // The menu lists exactly these five items, in this order.
        QCOMPARE(items, (QStringList{"官方网站", "问题反馈", "联系我们", "关于我们", "设置"}));
        QCOMPARE(window()->menu()->title(), QString("菜单"));
    }

    // Clicking the close button runs the added closing steps in the test and then records exit
    // code 0 on the platform.
    void closingRunsItsStepsThenEndsTheProcess() {
        QStringList order;
        window()->addClosingStep([&] { order << "db closed"; });
        form().click("关闭");
        QCOMPARE(order, QStringList{"db closed"});
        QCOMPARE(platform().endedWith, std::optional<int>(0));
        window()->close();  // a second close request does not run the steps again
        QCOMPARE(order.size(), 1);
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
