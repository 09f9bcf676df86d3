/*
 * Drives the text tool pages through their Qt widgets. Before each test, init makes a new
 * temporary folder and a ToolPageHost on it, and setUpTextToolPages fills in the pages. Tests then
 * reach controls by name through form(), while RecordingPlatform records clipboard writes and
 * messages and hands out queued answers for save-file dialogs. The tests cover the
 * simplified/traditional buttons, the word option saved in dat/config.ini across starts, file
 * transcoding by drag and drop, the password generator, and two withdrawn tools that only show
 * messages.
 */
#include "texttools/qt/text_tool_pages.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "support/files.h"
#include "support/press.h"
#include "support/tool_page_host.h"
#include "text/codec.h"
#include "text/ini_file.h"
#include "texttools/password.h"
#include "texttools/transcode.h"

using namespace tavrin;
namespace fs = std::filesystem;
using tavrin::testsupport::readFile;
using tavrin::testsupport::writeFile;

namespace {

// An empty string counts as being inside any alphabet.
bool allIn(const std::string& s, std::string_view alphabet) {
    return s.find_first_not_of(alphabet) == std::string::npos;
}

}  // namespace

class TextToolPagesTest : public QObject {
    Q_OBJECT

private:
    // m_host is declared after m_dir, so at destruction the host goes first and the folder it uses
    // is removed after it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<testsupport::ToolPageHost> m_host;
    ui::WidgetForm& form() { return m_host->form(); }
    ui::RecordingPlatform& platform() { return m_host->platform(); }
    fs::path dir() const { return m_dir->path().toStdString(); }

    // Drops the files on `target` as the desktop would, then lets the deferred handler run.
    bool dropFiles(QWidget* target, const std::vector<fs::path>& files) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const auto& f : files) urls << QUrl::fromLocalFile(QString::fromStdString(f.string()));
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // A widget that refuses the drag-enter event never receives the drop, and the function
        // reports false.
        if (!enter.isAccepted()) return false;
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        QApplication::processEvents();
        return drop.isAccepted();
    }

    // Builds the pages as a start of the program with its folder at dir() does.
    void start() {
        // The host reads and writes its configuration under dir(). Because of this, calling start
        // again after cleanup acts as a restart of the program on the same folder.
        m_host = std::make_unique<testsupport::ToolPageHost>(dir());
        ui::ToolPageContext ctx = m_host->context();
        texttools::setUpTextToolPages(ctx);
    }

private slots:
    // QTest runs init before every test slot, so no test sees configuration saved by an earlier
    // one.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        start();
    }
    // Only the host is destroyed here; the folder stays until the next init, which lets a test
    // restart on it.
    void cleanup() { m_host.reset(); }

    void conversionButtonsConvertOnEveryClickWithoutTheClipboard() {
        // Default state: placeholder text, no conversion direction chosen, and UTF-8 to GBK
        // selected for transcoding.
        QCOMPARE(form().text("转换前文本"), std::string("这里输入要转换的文本"));
        QVERIFY(!form().checked("简体到繁体") && !form().checked("繁体到简体"));
        QVERIFY(form().checked("utftogbk") && !form().checked("gbktoutf"));

        QVERIFY(m_host->showOnScreen(ui::ToolPage::Transcode));
        form().setText("转换前文本", "简体中文：发展\r\nASCII 😀");
        QVERIFY(testsupport::press(form().widget("简体到繁体")));
        QCOMPARE(form().text("转换后文本"), std::string("簡體中文：發展\r\nASCII 😀"));
        form().setText("转换前文本", "开发");
        QVERIFY(testsupport::press(form().widget("简体到繁体")));  // already selected: converts again
        QCOMPARE(form().text("转换后文本"), std::string("開發"));
        form().setText("转换前文本", "繁體網站");
        QVERIFY(testsupport::press(form().widget("繁体到简体")));
        QCOMPARE(form().text("转换后文本"), std::string("繁体网站"));
        QVERIFY(form().checked("繁体到简体") && form().checked("utftogbk"));  // two separate groups
        // Empty input gives empty output rather than leaving the earlier result in place.
        form().setText("转换前文本", "");
        QVERIFY(testsupport::press(form().widget("繁体到简体")));
        QCOMPARE(form().text("转换后文本"), std::string());
        // Conversion writes only to the output box; it never touches the clipboard and never shows
        // a message.
        QVERIFY(platform().clipboardHistory.empty());
        QVERIFY(platform().messages.empty());
    }

    void wordOptionConvertsWordsFirstAndIsKeptAcrossStarts() {
        QVERIFY(!form().checked("按词语转换"));  // off on first start
        QVERIFY(m_host->showOnScreen(ui::ToolPage::Transcode));
        form().setText("转换前文本", "头发和时钟");
        QVERIFY(testsupport::press(form().widget("简体到繁体")));
        // Character by character, 发 becomes 發 and 钟 becomes 鍾; word mode gives 髮 and 鐘 instead.
        QCOMPARE(form().text("转换后文本"), std::string("頭發和時鍾"));  // the character table alone
        QVERIFY(testsupport::press(form().widget("按词语转换")));        // converts the text again
        QCOMPARE(form().text("转换后文本"), std::string("頭髮和時鐘"));
        form().setText("转换前文本", "頭髮");
        QVERIFY(testsupport::press(form().widget("繁体到简体")));
        QCOMPARE(form().text("转换后文本"), std::string("头发"));
        // The option is saved as "1" under the section 文本转换 as soon as it is switched on.
        QVERIFY(text::IniFile::load(dir() / "dat" / "config.ini").value("文本转换", "按词语转换") == "1");

        // dir() is unchanged here, so the new start reads the same config.ini.
        cleanup();
        start();  // the next start finds it on
        QVERIFY(form().checked("按词语转换"));
        QVERIFY(m_host->showOnScreen(ui::ToolPage::Transcode));
        QVERIFY(testsupport::press(form().widget("按词语转换")));
        QVERIFY(text::IniFile::load(dir() / "dat" / "config.ini").value("文本转换", "按词语转换") == "0");
        QVERIFY(platform().messages.empty());
    }

    void droppedFilesAreTranscodedEachThroughItsOwnSaveDialog() {
        const fs::path a = dir() / "a.html", b = dir() / "b.html", outA = dir() / "out" / "a.html";
        fs::create_directories(outA.parent_path());
        writeFile(a, *text::utf8ToGb18030("<meta charset=\"gbk\">繁體 喆"));
        writeFile(b, *text::utf8ToGb18030("第二个"));
        QVERIFY(m_host->showOnScreen(ui::ToolPage::Transcode));
        QVERIFY(testsupport::press(form().widget("gbktoutf")));
        platform().saveFileAnswers = {outA, {}};  // the second dialog is cancelled

        // Dropped on the edit box inside the panel: the panel takes it, the box stays as it was.
        const std::string before = form().text("转换前文本");
        QVERIFY(dropFiles(form().as<QPlainTextEdit>("转换前文本")->viewport(), {a, b}));
        // The charset name in the meta tag is rewritten from gbk to utf-8 along with the bytes.
        QCOMPARE(readFile(outA), std::string("<meta charset=\"utf-8\">繁體 喆"));
        QCOMPARE(form().text("转换前文本"), before);
        QVERIFY(platform().saveFileAnswers.empty());  // both dialogs were shown
        // Only outA exists in the out folder, because the cancelled second dialog wrote nothing.
        QCOMPARE(std::distance(fs::directory_iterator(outA.parent_path()), fs::directory_iterator()), 1);
        QVERIFY(platform().messages.empty());  // no message reports success

        QVERIFY(testsupport::press(form().widget("utftogbk")));
        platform().saveFileAnswers = {dir() / "out" / "c.html"};
        // With utftogbk selected, dropping the converted file onto no22 turns it back into GBK and
        // rewrites the charset to gbk.
        QVERIFY(dropFiles(form().widget("no22"), {outA}));
        QCOMPARE(readFile(dir() / "out" / "c.html"), *text::utf8ToGb18030("<meta charset=\"gbk\">繁體 喆"));
    }

    void anInvalidFileOrNoDirectionWritesNothing() {
        const fs::path bad = dir() / "bad.txt", out = dir() / "out.txt";
        // The invalid byte 0xFF sits at offset 3, and the message below must name that offset.
        writeFile(bad, "abc\xFF");
        writeFile(out, "keep");
        platform().saveFileAnswers = {out};
        QVERIFY(m_host->showOnScreen(ui::ToolPage::Transcode));
        QVERIFY(dropFiles(form().widget("xx1"), {bad}));
        QCOMPARE(platform().messages.size(), size_t(1));
        QVERIFY(platform().messages[0].text.find("3") != std::string::npos);
        // The queued answer is still unused, which shows the file was refused before any save
        // dialog opened.
        QCOMPARE(platform().saveFileAnswers.size(), size_t(1));  // no dialog was opened
        QCOMPARE(readFile(out), std::string("keep"));

        // GBK to UTF-8 of a file that is UTF-8 already would garble it.
        const fs::path utf8 = dir() / "utf8.txt";
        writeFile(utf8, "繁體");
        QVERIFY(testsupport::press(form().widget("gbktoutf")));
        QVERIFY(dropFiles(form().widget("xx1"), {utf8}));
        QCOMPARE(platform().messages.back().text, std::string("utf8.txt：文件已是 UTF-8 编码"));
        QCOMPARE(platform().saveFileAnswers.size(), size_t(1));
        QVERIFY(testsupport::press(form().widget("utftogbk")));

        auto* radio = form().as<QRadioButton>("utftogbk");
        // A checked radio button that is auto-exclusive cannot be unchecked with
        // setChecked(false), so exclusivity is turned off first.
        radio->setAutoExclusive(false);
        radio->setChecked(false);
        QVERIFY(dropFiles(form().widget("no22"), {out}));
        QCOMPARE(platform().messages.back().text, std::string("请选择转码类型后再操作"));
        QCOMPARE(platform().saveFileAnswers.size(), size_t(1));
    }

    void passwordsFollowStrengthAndLengthIntoTheBoxAndClipboard() {
        // Defaults: strength item 6 of 10, and a length of 15.
        QCOMPARE(form().currentIndex("随机密码强度"), 6);
        QCOMPARE(form().count("随机密码强度"), 10);
        QCOMPARE(form().text("随机密码长度"), std::string("15"));

        // Changing the length generates a new password at once, shows it, and copies it to the
        // clipboard.
        form().setText("随机密码长度", "8");
        std::string shown = form().text("随机密码显示");
        QCOMPARE(shown.size(), size_t(8));
        QVERIFY(allIn(shown, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        QCOMPARE(platform().clipboard(), shown);
        QCOMPARE(form().text("密码强度评估"), std::string("熵：46.6 位（中）"));

        form().selectItem("随机密码强度", 0);
        QVERIFY(allIn(form().text("随机密码显示"), "0123456789"));
        QCOMPARE(form().text("随机密码显示").size(), size_t(8));
        QCOMPARE(form().text("密码强度评估"), std::string("熵：26.6 位（弱）"));
        form().selectItem("随机密码强度", 3);
        QVERIFY(allIn(form().text("随机密码显示"), texttools::kSpecial));

        // An empty length clears both the display and the clipboard.
        form().setText("随机密码长度", "");
        QCOMPARE(form().text("随机密码显示"), std::string());
        QCOMPARE(platform().clipboard(), std::string());

        form().setText("随机密码长度", "99999");  // capped, and the field says so
        QCOMPARE(form().text("随机密码长度"), std::string("1024"));
        QCOMPARE(form().text("随机密码显示").size(), size_t(1024));

        shown = form().text("随机密码显示");
        // Switching the vipjj pages away and back keeps both the strength choice and the password
        // shown.
        form().setCurrentIndex("vipjj", 3);
        form().setCurrentIndex("vipjj", 2);
        QCOMPARE(form().currentIndex("随机密码强度"), 6);
        QCOMPARE(form().text("随机密码显示"), shown);  // a page change does not generate
    }

    void withdrawnToolsOnlyShowTheirMessages() {
        // The withdrawn tools keep their fields filled in. Pressing 停止克隆 or 编辑词库 shows nothing,
        // while 克隆 and 生成伪原创 each show one message, and the second has an empty title.
        QCOMPARE(form().text("克隆网址"), std::string("https://www.tavrin.app/"));
        QVERIFY(form().as<QPlainTextEdit>("克隆状态")->isReadOnly());
        QVERIFY(form().checked("本地伪原创"));
        QVERIFY(m_host->showOnScreen(ui::ToolPage::SiteCloner));
        QVERIFY(testsupport::press(form().widget("停止克隆")));
        QVERIFY(m_host->showOnScreen(ui::ToolPage::Rewriter));
        QVERIFY(testsupport::press(form().widget("编辑词库")));
        QVERIFY(platform().messages.empty());
        QVERIFY(m_host->showOnScreen(ui::ToolPage::SiteCloner));
        QVERIFY(testsupport::press(form().widget("克隆")));
        QVERIFY(m_host->showOnScreen(ui::ToolPage::Rewriter));
        QVERIFY(testsupport::press(form().widget("生成伪原创")));
        QCOMPARE(platform().messages.size(), size_t(2));
        QCOMPARE(platform().messages[0].text,
                 std::string("一点都不好玩，没人赞助！要这个功能有何用？删掉吧！"));
        QCOMPARE(platform().messages[1].text, std::string("无人问津，删除，以减小体积……"));
        QCOMPARE(platform().messages[1].title, std::string());
    }
};

// QTEST_MAIN creates the QApplication and runs each private slot, with init before it and cleanup
// after it.
QTEST_MAIN(TextToolPagesTest)
#include "text_tool_pages_test.moc"
