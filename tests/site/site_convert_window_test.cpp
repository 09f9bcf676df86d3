// The 整站转换 window: opened from the transcoding tab, a plan shown before anything is written, a plan made
// stale by a change of the inputs, the run with its report, and a plan that cannot be run.

#include "site/qt/site_convert_window.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "support/files.h"
#include "support/tool_page_host.h"
#include "text/codec.h"
#include "texttools/qt/text_tool_pages.h"

using namespace tavrin;
namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::TempFolder;
using testsupport::writeFile;

class SiteConvertWindowTest : public QObject {
    Q_OBJECT

private:
    static void makeSite(const fs::path& root) {
        writeFile(
            root / "templets/index.htm",
            *text::utf8ToGb18030("<meta charset=\"gb2312\">\n<p>運誠</p>{dede:arclist titlelen=30/}\n"));
        writeFile(root / "data/common.inc.php", "<?php\n$cfg_db_language = 'gbk';\n");
        // The length argument is needed because the literal holds a NUL byte, and the char-pointer
        // constructor would stop there.
        writeFile(root / "images/a.png", std::string("\x89PNG\0\xDF\x5C", 7));
    }

    // Checking the count first matters because the signal may already have fired before the wait
    // starts, and spy.wait would then block until its 60-second timeout and return false.
    static bool waitFor(QSignalSpy& spy) { return spy.count() > 0 || spy.wait(60000); }

private slots:
    void theTabButtonOpensTheWindow() {
        testsupport::ToolPageHost host;
        ui::ToolPageContext ctx = host.context();
        texttools::setUpTextToolPage(ctx, ui::ToolPage::Transcode);
        site::setUpSiteConversion(ctx);
        // The root is shown first because isVisible stays false for any widget whose top-level
        // window is hidden.
        host.root()->show();
        host.show(ui::ToolPage::Transcode);
        QVERIFY(host.form().widget("整站转换")->isVisible());
        host.form().click("整站转换");
        auto* window = host.root()->findChild<site::SiteConvertWindow*>();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        host.form().click("整站转换");  // a second click shows the same window
        QCOMPARE(host.root()->findChildren<site::SiteConvertWindow*>().size(), 1);
        window->close();
    }

    void planThenRunThenReport() {
        TempFolder tmp;
        makeSite(tmp.path / "site");
        ui::RecordingPlatform platform;
        site::SiteConvertWindow window(platform);
        window.show();
        window.setSiteFolder(tmp.path / "site");
        window.setOutputFolder(tmp.path / "out");
        // A window with folders but no plan yet cannot start.
        QVERIFY(!window.canStart());

        QSignalSpy planned(&window, &site::SiteConvertWindow::planShown);
        window.makePlan();
        QVERIFY(waitFor(planned));
        // The signal's argument tells whether the plan can be run.
        QCOMPARE(planned.takeFirst().at(0).toBool(), true);
        QVERIFY2(window.shownText().contains("转码 1"), qPrintable(window.shownText()));
        // The template's titlelen=30 is planned to become 42, which shows the same number of
        // Chinese characters in UTF-8.
        QVERIFY(window.shownText().contains("30→42"));
        QVERIFY(!fs::exists(tmp.path / "out"));  // a plan writes nothing
        QVERIFY(window.canStart());

        // Any change makes the plan stale.
        window.setScaleLengths(false);
        // Turning length scaling off discards the plan, so a new one must be made before starting.
        QVERIFY(!window.canStart());
        window.makePlan();
        QVERIFY(waitFor(planned));
        QVERIFY(window.shownText().contains("保持原值"));

        QSignalSpy finished(&window, &site::SiteConvertWindow::runFinished);
        window.start();
        // The run works in the background, so the window reports busy straight after start and the
        // result arrives through runFinished.
        QVERIFY(window.busy());
        QVERIFY(waitFor(finished));
        QCOMPARE(finished.takeFirst().at(0).toBool(), true);
        QVERIFY2(window.shownText().contains("检查通过"), qPrintable(window.shownText()));
        QVERIFY(window.shownText().contains("整站转换报告"));
        // Only the declaration changes here: the second plan kept titlelen at 30, and the GBK text
        // became UTF-8.
        QCOMPARE(readFile(tmp.path / "out/templets/index.htm"),
                 std::string("<meta charset=\"utf-8\">\n<p>運誠</p>{dede:arclist titlelen=30/}\n"));
        QVERIFY(!window.canStart());  // the output exists now
        window.findChild<QPushButton*>("打开报告")->click();
        QCOMPARE(platform.openedFiles.size(), std::size_t(1));
        // The report lands beside the output folder, and the recording platform only records the
        // file it was asked to open.
        QCOMPARE(platform.openedFiles[0], tmp.path / "out.report.txt");
    }

    void aPlanThatCannotRunSaysWhyAndWritesNothing() {
        TempFolder tmp;
        makeSite(tmp.path / "site");
        // The INSERT stops inside a quoted value, so the dump is incomplete.
        writeFile(tmp.path / "cut.sql", "SET NAMES gbk;\nINSERT INTO t VALUES (1,'abc");
        ui::RecordingPlatform platform;
        site::SiteConvertWindow window(platform);
        window.setSiteFolder(tmp.path / "site");
        window.addDumps({tmp.path / "cut.sql"});
        window.setOutputFolder(tmp.path / "out");
        QSignalSpy planned(&window, &site::SiteConvertWindow::planShown);
        window.makePlan();
        QVERIFY(waitFor(planned));
        // A plan that cannot run is still shown, with its argument false.
        QCOMPARE(planned.takeFirst().at(0).toBool(), false);
        QVERIFY2(window.shownText().contains("不完整"), qPrintable(window.shownText()));
        QVERIFY(!window.canStart());
        // Even a failed plan creates no output folder.
        QVERIFY(!fs::exists(tmp.path / "out"));
    }
};

QTEST_MAIN(SiteConvertWindowTest)
#include "site_convert_window_test.moc"
