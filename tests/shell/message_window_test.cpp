/*
 * Checks the message window's size, texts and colour, each way of leaving it, and that
 * ShellPlatform::showMessage shows it modally.
 */
#include "shell/message_window.h"

#include <QLabel>
#include <QTest>
#include <QTimer>

#include "shell/shell_platform.h"

using namespace tavrin;

class MessageWindowTest : public QObject {
    Q_OBJECT

private slots:
    // The colour is read with red in the low byte: 255 gives red, 0xFF0000 gives blue, and 0 or a
    // negative value gives grey 0x808080.
    void showsTitleTextAndColour() {
        const struct {
            int colour;
            QColor expected;
        } cases[] = {{0, QColor(0x80, 0x80, 0x80)},
                     {-5, QColor(0x80, 0x80, 0x80)},
                     {255, QColor(255, 0, 0)},
                     {0xFF0000, QColor(0, 0, 255)}};
        for (const auto& c : cases) {
            shell::MessageWindow w({"标题", "正文", c.colour, false}, {});
            QCOMPARE(w.size(), QSize(380, 163));
            QCOMPARE(w.form().text("标题内容"), std::string("标题"));
            QCOMPARE(w.form().text("主体内容"), std::string("正文"));
            QCOMPARE(w.windowTitle(), QString("标题"));
            QCOMPARE(w.form().widget("主体内容")->palette().color(QPalette::WindowText), c.expected);
            QCOMPARE(w.form().widget("确定")->geometry(), QRect(0, 122, 380, 41));
        }
    }

    void everyWayOutClosesOrEndsTheProgram() {
        for (const bool endProgram : {false, true}) {
            // The close button, 确定 and close() behave alike. With endProgram set, the callback
            // runs once and the window stays visible; without it, the window closes and the
            // callback is never called.
            for (int way = 0; way < 3; ++way) {
                int ended = 0;
                shell::MessageWindow w({"", "text", 0, endProgram}, [&] { ++ended; });
                w.show();
                if (way == 0) w.form().click("关闭");
                if (way == 1) w.form().click("确定");
                if (way == 2) w.close();
                QCOMPARE(ended, endProgram ? 1 : 0);
                QCOMPARE(w.isVisible(), endProgram);
            }
        }
    }

    void shellPlatformOpensTheWindowModally() {
        shell::ShellPlatform platform;
        bool seen = false;
        // The zero-delay timer fires inside showMessage's modal loop, checks the window's text and
        // clicks 确定 so that the call can return.
        QTimer::singleShot(0, [&] {
            auto* w = qobject_cast<shell::MessageWindow*>(QApplication::activeModalWidget());
            QVERIFY(w);
            seen = w->form().text("主体内容") == "请输入要调用的栏目ID";
            w->form().click("确定");
        });
        platform.showMessage("", "请输入要调用的栏目ID", 0, ui::OnClose::Return);
        QVERIFY(seen);
    }
};

QTEST_MAIN(MessageWindowTest)
#include "message_window_test.moc"
