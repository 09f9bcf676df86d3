// The template checker page: a folder checked off the event thread, findings sorted by file and line, the
// context of a finding with its spot marked, the paste box checked as it is typed, cancelling.
#include "dedecms/qt/template_check_page.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "dedecms/qt/output_check.h"
#include "support/press.h"
#include "support/tool_page_host.h"
#include "tags/catalogue.h"
#include "tags/qt/tag_page_widgets.h"
#include "text/ini_file.h"
#include "ui/output_box.h"

using namespace tavrin;
namespace fs = std::filesystem;

// init and cleanup run around every slot, so each test starts with a fresh host, program folder
// and page.
class TemplateCheckPageTest : public QObject {
    Q_OBJECT

private:
    // Supplies the form, the recording platform and the program folder; cleanup destroys it after
    // each slot.
    std::unique_ptr<testsupport::ToolPageHost> m_host;
    // Not owned here; init sets it on each run.
    dedecms::TemplateCheckPage* m_page = nullptr;

    ui::WidgetForm& form() { return m_host->form(); }
    ui::RecordingPlatform& platform() { return m_host->platform(); }
    fs::path dir() const { return m_host->programFolder(); }
    // Creates any missing parent folders first. Binary mode writes the text byte for byte, with no
    // newline translation.
    void write(const std::string& name, const std::string& text) {
        fs::create_directories((dir() / name).parent_path());
        std::ofstream(dir() / name, std::ios::binary) << text;
    }
    // The spy is created before the check starts, so a finished signal emitted quickly is still
    // caught; the wait gives up after 20 seconds.
    void checkAndWait(const std::vector<fs::path>& paths) {
        QSignalSpy done(m_page, &dedecms::TemplateCheckPage::checkFinished);
        m_page->checkPaths(paths);
        QVERIFY(done.wait(20000));
    }

private slots:
    void init() {
        m_host = std::make_unique<testsupport::ToolPageHost>();
        ui::ToolPageContext ctx = m_host->context();
        m_page = dedecms::setUpTemplateCheckPage(ctx);
        // Showing the checker page must succeed before any slot can press its widgets.
        QVERIFY(m_host->showOnScreen(ui::ToolPage::TemplateCheck));
    }
    void cleanup() { m_host.reset(); }

    // The checker is the ninth page (index 8). Its widget's grandparent, not its parent, is the
    // page container.
    void ninthPageIsTheChecker() {
        QCOMPARE(form().count("vipjj"), 9);
        QCOMPARE(form().widget("vippage8")->parentWidget()->parentWidget(), form().widget("vipjj"));
    }

    // skip.txt holds an unclosed tag, yet it produces no finding, so only .htm and .html files are
    // read.
    void folderFindingsSortedWithContext() {
        write("b.htm", "<p>\n{dede:arclist tittlelen='3'/}\n{dede:channel type='top'}");
        write("a/x.html", "{dede:php}echo 1;{/dede:php}\n\n{dede:list row='5'}[field:title/]{/dede:list}");
        write("a/skip.txt", "{dede:channel");
        // Queues the folder the recording platform returns when the folder dialog opens.
        platform().folderAnswers.push_back(dir());
        QSignalSpy done(m_page, &dedecms::TemplateCheckPage::checkFinished);
        QVERIFY(testsupport::press(form().widget("选择模板文件夹")));
        QVERIFY(done.wait(20000));

        QTreeWidget* list = m_page->findings();
        QCOMPARE(list->topLevelItemCount(), 4);
        const char* expected[][4] = {{"a/x.html", "1", "警告", "[php-tag]"},
                                     {"a/x.html", "3", "警告", "[list-row]"},
                                     {"b.htm", "2", "警告", "[unknown-attr]"},
                                     {"b.htm", "3", "错误", "[no-end]"}};
        for (int i = 0; i < 4; ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            QCOMPARE(item->text(0), QString::fromUtf8(expected[i][0]));
            QCOMPARE(item->text(1), QString::fromUtf8(expected[i][1]));
            QCOMPARE(item->text(3), QString::fromUtf8(expected[i][2]));
            QVERIFY(item->text(4).endsWith(QString::fromUtf8(expected[i][3])));
            QVERIFY(!item->icon(3).isNull());
        }
        // Two files were checked: one error (no-end) and three warnings.
        QCOMPARE(m_page->status(), QString("2 个文件：1 个错误，3 个警告"));

        // Picking the b.htm line-2 finding shows that file with each line prefixed by its number.
        list->setCurrentItem(list->topLevelItem(2));
        QPlainTextEdit* context = m_page->context();
        QCOMPARE(context->toPlainText(),
                 QString("1 | <p>\n2 | {dede:arclist tittlelen='3'/}\n3 | {dede:channel type='top'}"));
        const auto marks = context->extraSelections();
        QCOMPARE(marks.size(), 2);
        QCOMPARE(marks[1].cursor.selectedText(), QString("t"));  // the misspelt attribute's first letter
        QCOMPARE(marks[1].cursor.block().blockNumber(), 1);
    }

    // The version chosen applies at once to the files checked and the snippet, and is kept in the settings.
    void versionChoiceAppliesAndIsKept() {
        // notypeid is read from V5.7.8x on, and that build is the default, so nothing is reported.
        write("v.htm", "{dede:arclist notypeid='3'}[field:title/]{/dede:arclist}");
        checkAndWait({dir() / "v.htm"});
        QCOMPARE(m_page->findings()->topLevelItemCount(), 0);
        QTest::keyClicks(m_page->pasteBox(), "{dede:channelartlist notypeid='1'}x{/dede:channelartlist}");
        QCOMPARE(m_page->snippetFindings()->topLevelItemCount(), 0);

        auto* version = form().as<QComboBox>("DedeCMS版本");
        QCOMPARE(version->currentText(), QStringLiteral("V5.7.8x"));
        QSignalSpy done(m_page, &dedecms::TemplateCheckPage::checkFinished);
        version->setFocus();
        // Moving up one entry selects SP2. The change re-checks the files, so the test waits for
        // checkFinished.
        QTest::keyClick(version, Qt::Key_Up);  // DedeCMS 5.7 SP2
        QVERIFY(done.wait(20000));
        QCOMPARE(version->currentText(), QStringLiteral("DedeCMS 5.7 SP2"));
        QCOMPARE(m_page->findings()->topLevelItemCount(), 1);
        QVERIFY(m_page->findings()->topLevelItem(0)->text(4).contains("notypeid 从 V5.7.8x 起才有效"));
        QCOMPARE(m_page->snippetFindings()->topLevelItemCount(), 1);
        // The choice is written to dat/config.ini as the version id, not as the displayed text.
        QCOMPARE(text::IniFile::load(dir() / "dat/config.ini").value("模板检查", "DedeCMS版本", ""),
                 std::string("5.7sp2"));

        // A page set up later starts with the stored choice.
        auto other = std::make_unique<testsupport::ToolPageHost>(dir());
        ui::ToolPageContext ctx = other->context();
        dedecms::setUpTemplateCheckPage(ctx);
        QCOMPARE(other->form().as<QComboBox>("DedeCMS版本")->currentText(),
                 QStringLiteral("DedeCMS 5.7 SP2"));
    }

    // Each keystroke re-checks the box: the open tag alone gives one no-end finding, and closing
    // it clears the list.
    void pasteBoxIsCheckedAsTyped() {
        QTest::keyClicks(m_page->pasteBox(), "{dede:arclist row=5}");
        QCOMPARE(m_page->snippetFindings()->topLevelItemCount(), 1);  // no end yet
        QTest::keyClicks(m_page->pasteBox(), "[field:title/]{/dede:arclist}");
        QCOMPARE(m_page->snippetFindings()->topLevelItemCount(), 0);
        QVERIFY(m_page->status().contains("片段：0 个错误，0 个警告"));
    }

    // The first file is a named pipe: reading it waits until this test opens it for writing, which it does
    // only after pressing cancel, so the run cannot end before the cancel has to act.
    void cancelStopsARun() {
        // Three hundred large files with an unclosed tag leave the run plenty of work after the
        // pipe.
        for (int i = 0; i < 300; ++i)
            write("many/t" + std::to_string(i) + ".htm", std::string(20000, 'x') + "{dede:x");
        const fs::path pipe = dir() / "a-first.htm";
        // A named pipe blocks its reader until a writer opens it.
        QCOMPARE(::mkfifo(pipe.c_str(), 0600), 0);
        QSignalSpy done(m_page, &dedecms::TemplateCheckPage::checkFinished);
        // The pipe is listed first, so the run stalls on it while cancel is pressed.
        m_page->checkPaths({pipe, dir() / "many"});
        QVERIFY(m_page->running());
        QVERIFY(testsupport::press(form().widget("取消检查")));
        // Let every reader of the pipe go on (the checker may open it more than once) until the run has
        // ended.
        for (int tries = 0; done.isEmpty() && tries < 2000; ++tries) {
            // A non-blocking write open succeeds only while a reader is waiting. Opening and
            // closing at once hands that reader end-of-file.
            if (const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); writer >= 0)
                ::close(writer);
            // Processes events so checkFinished can be delivered; 2000 tries of 10 ms cap the wait
            // at about 20 seconds.
            QTest::qWait(10);
        }
        QCOMPARE(done.count(), 1);
        QVERIFY(!m_page->running());
        QVERIFY(m_page->status().contains("已取消"));
        // No finding from the three hundred files may appear, since the run was cancelled before
        // they were read.
        QVERIFY(m_page->findings()->topLevelItemCount() <=
                1);  // at most the pipe, which holds nothing to read
        // Once the run has ended, the cancel button is disabled again.
        QVERIFY(!form().enabled("取消检查"));
    }

    // Builds a tag page on a local root. watchOutputBox attaches a label that shows only while the
    // box's text has findings.
    void outputBoxesShowFindingsWithoutChangingTheText() {
        QWidget root;
        root.setObjectName("page");
        ui::WidgetForm form(&root);
        tags::buildTagPage(tags::TagPage::Other, form, "page", QFontMetrics(root.font()), platform());
        auto* box =
            qobject_cast<ui::OutputBox*>(form.widget(tags::findPage(tags::TagPage::Other)->outputBox));
        QVERIFY(box);
        QLabel* mark = dedecms::watchOutputBox(box);
        QVERIFY(!mark->isVisibleTo(&root));

        // The CRLF text must come back unchanged after checking, and the tooltip carries the rule
        // and the suggested spelling.
        const std::string faulty = "{dede:arclist tittlelen='30'}\r\n[field:title/]\r\n{/dede:arclist}";
        box->setExactText(faulty);
        QVERIFY(mark->isVisibleTo(&root));
        QVERIFY(box->toolTip().contains("[unknown-attr]"));
        QVERIFY(box->toolTip().contains("titlelen"));
        QCOMPARE(box->exactText(), faulty);

        // Correcting the spelling hides the label and clears the tooltip.
        box->setExactText("{dede:arclist titlelen='30'}\r\n[field:title/]\r\n{/dede:arclist}");
        QVERIFY(!mark->isVisibleTo(&root));
        QVERIFY(box->toolTip().isEmpty());
    }
};

// Creates the application and runs every private slot, each between init and cleanup.
QTEST_MAIN(TemplateCheckPageTest)
#include "template_check_page_test.moc"
