/*
 * Drives the real main window with key presses and mouse clicks on the tag builder pages. It
 * checks the generated tag text in the output box, the clipboard copies made on each change, and
 * the message, focus and checked state the builders leave behind. Each test gets a fresh host from
 * init, so no window, form or platform record carries over from one test to the next.
 */
#include <QTest>

#include "shell/main_window.h"
#include "support/main_window_host.h"
#include "tags/catalogue.h"
#include "tags/home_controls.h"

using namespace tavrin;

class TagBuildersWindowTest : public QObject {
    Q_OBJECT

private:
    // Recreated in init and released in cleanup, so the window, platform and form accessors below
    // are usable only between those two slots.
    std::unique_ptr<testsupport::MainWindowHost> m_host;
    shell::MainWindow* window() { return m_host->window(); }
    ui::RecordingPlatform& platform() { return m_host->platform(); }
    ui::WidgetForm& form() { return m_host->form(); }
    // Sends real key presses to the named widget one character at a time, as a user's typing
    // would, so each keystroke runs the page's change handling and the field's input filtering.
    // The UTF-8 literal becomes a QString so Chinese text arrives as whole characters.
    void type(const char* name, const char* text) {
        QTest::keyClicks(form().widget(name), QString::fromUtf8(text));
    }

private slots:
    void init() {
        m_host = std::make_unique<testsupport::MainWindowHost>();
        window()->show();
        // Waits until the window is active so the key presses that follow are delivered to it; a
        // window that never activates fails the test here.
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }
    void cleanup() { m_host.reset(); }

    void articleListFollowsEveryKeystrokeAndClick() {
        type(tags::home::kListRows, "10");
        // Typing "10" is two keystrokes and leaves two clipboard entries, one for "1" and one for
        // "10", so the list tag is rebuilt and copied on every change.
        QCOMPARE(platform().clipboardHistory.size(), size_t(2));
        QCOMPARE(platform().clipboard(),
                 std::string("{dede:arclist row=10 orderby='pubdate'}\r\n\r\n<li><a "
                             "href=\"[field:arcurl/]\">[field:title/]</a></li>\r\n\r\n"
                             "{/dede:arclist}"));
        type(tags::home::kListTypeId, "5");
        type(tags::home::kTitleLength, "30");
        form().selectItem(tags::home::kAttribute, 2);
        form().selectItem(tags::home::kOrder, 1);
        form().click("升序");
        form().click("降序");  // ticking one ordering box clears the other
        QVERIFY(!form().checked("升序"));
        type(tags::home::kImageHeight, "90");
        type(tags::home::kImageWidth, "120");
        form().selectItem(tags::home::kTimeStyle, 2);
        form().click(tags::home::kStyleOne);
        // Every setting above shows up in the tag: typeid, row and titlelen from the typed fields,
        // the flag and orderby from the chosen list items, orderway from the box ticked last, both
        // image sizes, and a pubdate field from the chosen time style.
        const std::string expected =
            "{dede:arclist typeid=5 row=10 titlelen=30 flag='c' orderby='click'  orderway='desc' "
            "imgheight=90 "
            "imgwidth=120}\r\n\r\n[field:typelink/]<a "
            "href=\"[field:arcurl/]\">[field:title/]</a>[field:pubdate "
            "function=MyDate('y-m-d',@me)/]\r\n\r\n{/dede:arclist}";
        QCOMPARE(form().text(tags::home::kOutput), expected);
        // The clipboard holds the same text because each change copies the output box.
        QCOMPARE(platform().clipboard(), expected);
        form().click(tags::home::kMakeHomeList);
        std::string button = expected;
        // The button's variant differs only by a space before the flag's '='. "flag='c'" is 8
        // characters, so replace swaps exactly that span.
        button.replace(button.find("flag='c'"), 8, "flag ='c'");
        QCOMPARE(form().text(tags::home::kOutput), button);
        // The integer fields take digits only.
        type(tags::home::kListColumns, "x");
        QCOMPARE(form().text(tags::home::kListColumns), std::string());
    }

    void navigationAndColumnBuilders() {
        form().selectItem(tags::home::kNavType, 2);
        type(tags::home::kNavRows, "8");
        type(tags::home::kNavCurrentStyle, "thisclass");
        QCOMPARE(form().text(tags::home::kOutput),
                 std::string("{dede:channel type='son' row='8' currentstyle=\"<li class='thisclass'><a "
                             "href='~typelink~'>~typename~</a></li>\"}\r\n\r\n<a "
                             "href='[field:typeurl/]'>[field:typename/]</a> \r\n\r\n{/dede:channel}"));
        form().click("系统标签");
        form().setText("系统标签输出", "kept");
        const size_t clips = platform().clipboardHistory.size();
        form().click("指定栏目名及连接");
        QCOMPARE(platform().messages.size(), size_t(1));
        QCOMPARE(platform().messages[0].text, std::string("请输入要调用的栏目ID"));
        QVERIFY(form().hasFocus("栏目条用id"));
        QCOMPARE(form().text("系统标签输出"), std::string("kept"));
        QCOMPARE(platform().clipboardHistory.size(), clips);
        QVERIFY(form().checked("指定栏目名及连接"));
        type("栏目条用id", "5");
        QCOMPARE(form().text("系统标签输出"), std::string("kept"));  // typing there runs nothing
        form().click("Channelartlist");
        QVERIFY(form().text("系统标签输出").rfind("{dede:channelartlist  typeid='5' }", 0) == 0);
    }

    void listPageBuilders() {
        form().click("列表标签");
        form().click("选末页");
        form().click("选首页");
        form().click("选页码");
        type("设置多少页码", "5");
        QCOMPARE(form().text("列表页标签输出"),
                 std::string("{dede:pagelist listitem='index,pageno,end,' listsize='5' /}"));
        type("列表条数", "1");
        QCOMPARE(form().text("列表页标签输出"),
                 std::string("{dede:list row='1' pagesize='' titlelen=''}\r\n\r\n<a "
                             "href='[field:arcurl/]'>[field:title/]</a>\r\n\r\n{/dede:list}"));
    }

    void otherPageListsSlidesAndReplace() {
        form().click("其他标签");
        form().selectItem("常用sql", 8);
        const std::string item8 = form().text("其他标签输出");
        QVERIFY(item8.size() > 3 && item8.substr(item8.size() - 40).find("title='';") != std::string::npos);
        const size_t clips = platform().clipboardHistory.size();
        form().selectItem("常用sql", 0);  // the prompt item does nothing
        QCOMPARE(form().text("其他标签输出"), item8);
        QCOMPARE(platform().clipboardHistory.size(), clips);

        form().setText("幻灯片宽", "");
        QVERIFY(form().text("其他标签输出").find("var swf_width=280;") != std::string::npos);

        type("更改内容", "a");
        QCOMPARE(platform().messages.back().text, std::string("请先选择要替换的类型后再生成!"));
        QVERIFY(form().hasFocus("选择替换类型"));
        form().selectItem("选择替换类型", 2);
        form().setText("更改内容", "论坛");
        form().setText("新内容", "社区");
        QCOMPARE(form().text("其他标签输出"),
                 std::string("update #@__addonarticle set body=replace(body,'论坛','社区')"));
        form().setText("新内容", "it's");
        QCOMPARE(form().text("其他标签输出"),
                 std::string("update #@__addonarticle set body=replace(body,'论坛','it''s')"));
    }
};

QTEST_MAIN(TagBuildersWindowTest)
#include "tag_builders_window_test.moc"
