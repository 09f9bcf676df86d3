/*
 * Drives the renamer page inside a test host with a recording platform. File-dialog paths, folder
 * choices and message-box answers are queued on the platform before a press, and shown messages
 * and boxes are read back from it. Each test gets a fresh host and temporary files folder; the
 * page is created by setUpRenamerPage and shown on screen. Tests cover list and tool states,
 * adding and dropping files, preview counts and stale preview cells, and rule-page control states.
 * They also cover rename and undo with the status column, conflict marking, undo by recorded batch
 * names after list changes or a restart, offering an interrupted journalled batch, and the context
 * menu.
 */
#include "renamer/qt/renamer_page.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <set>

#include "renamer/rename_journal.h"
#include "support/press.h"
#include "support/tool_page_host.h"

using namespace tavrin;
using renamer::RenamerPage;
namespace fs = std::filesystem;

class RenamerPageTest : public QObject {
    Q_OBJECT

private:
    // The host supplies the form, the recording platform and the program folder. cleanup resets
    // it, so each test starts with a fresh one.
    std::unique_ptr<testsupport::ToolPageHost> m_host;
    std::unique_ptr<QTemporaryDir> m_filesDir;
    // Set in init from setUpRenamerPage.
    RenamerPage* m_page = nullptr;

    ui::WidgetForm& form() { return m_host->form(); }
    ui::RecordingPlatform& platform() { return m_host->platform(); }
    fs::path programDir() const { return m_host->programFolder(); }
    // The files folder is a QTemporaryDir, which deletes itself when replaced in the next init.
    fs::path filesDir() const { return m_filesDir->path().toStdString(); }

    void make(const std::string& name) {
        std::ofstream(filesDir() / name, std::ios::binary) << "content of " << name;
    }
    std::string content(const std::string& name) {
        std::ifstream in(filesDir() / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::set<std::string> listing() {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(filesDir())) out.insert(e.path().filename().string());
        return out;
    }
    // Adds the given files through the open dialog.
    void add(const std::vector<std::string>& names, bool create = true) {
        // With create false, the paths of files already on disk are added without rewriting their
        // contents, for example files left by an earlier run.
        std::vector<fs::path> paths;
        for (const auto& n : names) {
            if (create) make(n);
            paths.push_back(filesDir() / n);
        }
        // The answer is queued before the press, and the page's open-files dialog takes it. A
        // press with nothing queued acts as a cancelled dialog.
        platform().openFilesAnswers.push_back(paths);
        QVERIFY(testsupport::press(m_page->tool(RenamerPage::AddFiles)));
    }
    // Column 0 shows the current name, 1 the preview name, 2 the folder with a trailing slash, and
    // 3 the status.
    QString cell(int row, int column) { return m_page->list()->topLevelItem(row)->text(column); }
    QStringList column(int c) {
        QStringList out;
        for (int i = 0; i < m_page->list()->topLevelItemCount(); ++i) out << cell(i, c);
        return out;
    }
    bool toolEnabled(int i) { return m_page->tool(i)->isEnabled(); }
    // Returns an empty string when no message has been shown.
    std::string lastMessage() { return platform().messages.empty() ? "" : platform().messages.back().text; }

private slots:
    // QtTest calls init before and cleanup after each private slot, so no state carries over
    // between tests.
    void init() {
        m_host = std::make_unique<testsupport::ToolPageHost>();
        m_filesDir = std::make_unique<QTemporaryDir>();
        ui::ToolPageContext ctx = m_host->context();
        m_page = renamer::setUpRenamerPage(ctx);
        QVERIFY(m_host->showOnScreen(ui::ToolPage::Renamer));
    }
    void cleanup() { m_host.reset(); }

    void startsEmptyWithRunButtonsOff() {
        QCOMPARE(m_page->list()->columnCount(), 4);
        QCOMPARE(m_page->list()->headerItem()->text(3), QString("命名状态"));
        QCOMPARE(m_page->list()->columnWidth(2), 300);
        QCOMPARE(m_page->paneText(0), QString("0个文件"));
        // The third pane shows the automatic-preview state, which is off by default.
        QCOMPARE(m_page->paneText(2), QString("自动预览－关"));
        for (int t : {RenamerPage::Undo, RenamerPage::Preview, RenamerPage::StartRename})
            QVERIFY(!toolEnabled(t));
        // The new-extension box stays disabled until the general scope includes the extension.
        QVERIFY(!form().enabled("新扩展名编辑框"));
        QVERIFY(form().enabled("文件名编辑框"));
    }

    void addingFilesShowsRowsAndRemembersTheFolder() {
        add({"a.txt", "b.txt", "c.txt"});
        QCOMPARE(column(0), QStringList({"a.txt", "b.txt", "c.txt"}));
        // The default rule counts from 0 and keeps each extension.
        QCOMPARE(column(1), QStringList({"0.txt", "1.txt", "2.txt"}));
        QCOMPARE(cell(2, 2), m_filesDir->path() + "/");
        QCOMPARE(m_page->paneText(0), QString("3个文件"));
        QVERIFY(toolEnabled(RenamerPage::Preview) && toolEnabled(RenamerPage::StartRename));
        // The page writes the last folder, with a trailing slash, as the first line of dir.txt in
        // the program folder.
        std::ifstream dir(programDir() / "dir.txt");
        std::string line;
        std::getline(dir, line);
        QCOMPARE(QString::fromStdString(line), m_filesDir->path() + "/");
        // A cancelled dialog changes nothing.
        QVERIFY(testsupport::press(m_page->tool(RenamerPage::AddFiles)));
        QCOMPARE(m_page->rows().size(), size_t(3));
    }

    void folderIsNotEnteredRecursivelyAndDropsAddFilesAndFolders() {
        make("a.txt");
        make(".hidden");
        fs::create_directory(filesDir() / "sub");
        std::ofstream(filesDir() / "sub" / "inner.txt") << "x";
        platform().folderAnswers.push_back(filesDir());
        QVERIFY(testsupport::press(m_page->tool(RenamerPage::SelectFolder)));
        // Only the folder's own files are listed, hidden ones included; sub and its file are not
        // entered.
        QCOMPARE(column(0), QStringList({".hidden", "a.txt"}));

        m_page->clearList();
        // A dropped file is added, a dropped folder adds its files, and a missing path is skipped.
        m_page->dropPaths({filesDir() / "a.txt", filesDir() / "sub", filesDir() / "missing"});
        QCOMPARE(column(0), QStringList({"a.txt", "inner.txt"}));
        QCOMPARE(cell(1, 2), m_filesDir->path() + "/sub/");
    }

    void previewCountAndStaleNames() {
        std::vector<std::string> names;
        for (int i = 0; i < 25; ++i) names.push_back("f" + std::to_string(i + 10) + ".txt");
        add(names);
        QCOMPARE(cell(9, 1), QString("9.txt"));
        // When files are added, only the first ten rows are previewed.
        QCOMPARE(cell(10, 1), QString());
        QVERIFY(testsupport::press(m_page->tool(RenamerPage::Preview)));
        QCOMPARE(cell(24, 1), QString("24.txt"));
        form().setText("文件名前缀编辑框", "p");
        // A setting change recomputes only the first ten rows and clears the rest, even those that
        // Preview had filled.
        QCOMPARE(cell(9, 1), QString("p9.txt"));
        QCOMPARE(cell(10, 1), QString());
        QCOMPARE(cell(24, 1), QString());

        // Switching rule pages does not refresh; a setting of the new page does.
        form().setCurrentIndex("文件重命名选择", 3);
        QCOMPARE(cell(0, 1), QString("p0.txt"));
        // Choosing a setting on the case page refreshes the preview with that page's rule.
        QVERIFY(testsupport::press(form().widget("文件名全部小写单选框")));
        QCOMPARE(cell(0, 1), QString("f10.TXT"));

        // The preview count comes from config.ini at each page set-up.
        std::ofstream(programDir() / "config.ini") << "[预览选项]\n预览数量=3\n自动预览=开\n";
        // Leaving the tools page and coming back runs page set-up again, which reads config.ini.
        // Three rows are then previewed with automatic preview on.
        form().setCurrentIndex("vipjj", 0);
        form().setCurrentIndex("vipjj", 5);
        QCOMPARE(cell(2, 1), QString("f12.TXT"));
        QCOMPARE(cell(3, 1), QString());
        QCOMPARE(m_page->paneText(2), QString("自动预览－开"));
    }

    void controlStatesOfTheGeneralAndInsertPages() {
        QVERIFY(testsupport::press(form().widget("常规全部单选框")));
        QVERIFY(form().enabled("新扩展名编辑框") && form().enabled("文件名编辑框"));
        QVERIFY(testsupport::press(form().widget("常规扩展名单选框")));
        // Extension-only scope disables the name box and enables the new-extension box.
        QVERIFY(form().enabled("新扩展名编辑框") && !form().enabled("文件名编辑框"));
        form().setText("起始量编辑框", "5");
        form().setText("增量编辑框", "2");
        form().setText("新扩展名编辑框", "bak");
        // The clear button empties the start and new-extension boxes but leaves the increment.
        QVERIFY(testsupport::press(form().widget("常规清空按钮")));
        QCOMPARE(form().text("起始量编辑框"), std::string());
        QCOMPARE(form().text("新扩展名编辑框"), std::string());
        QCOMPARE(form().text("增量编辑框"), std::string("2"));

        form().setCurrentIndex("文件重命名选择", 2);  // the insert page
        QVERIFY(testsupport::press(form().widget("插入文件名尾单选框")));
        // Choosing the name end disables the position box; choosing a position enables it again.
        QVERIFY(!form().enabled("插入文件名位置编辑框"));
        QVERIFY(testsupport::press(form().widget("插入文件名位置单选框")));
        QVERIFY(form().enabled("插入文件名位置编辑框"));

        add({"a.txt"});
        form().setCurrentIndex("文件重命名选择", 2);
        form().setText("插入到文件名的字符编辑框", "X");
        // Checking the box copies the name insert text into the extension box, disables that box
        // and keeps later name edits in step. So X gives Xa.Xtxt, and changing it to Y gives
        // Ya.Ytxt.
        QVERIFY(testsupport::press(form().widget("保持一致选择框")));
        QCOMPARE(form().text("插入到扩展名的字符编辑框"), std::string("X"));
        QVERIFY(!form().enabled("插入到扩展名的字符编辑框"));
        QCOMPARE(cell(0, 1), QString("Xa.Xtxt"));
        form().setText("插入到文件名的字符编辑框", "Y");
        QCOMPARE(cell(0, 1), QString("Ya.Ytxt"));
        QVERIFY(testsupport::press(form().widget("保持一致选择框")));
        // Unchecking re-enables the extension box and keeps the last copied text.
        QVERIFY(form().enabled("插入到扩展名的字符编辑框"));
        QCOMPARE(form().text("插入到扩展名的字符编辑框"), std::string("Y"));
    }

    void renameRunThenUndo() {
        add({"a.txt", "b.txt"});
        QVERIFY(testsupport::press(m_page->tool(RenamerPage::StartRename)));
        QCOMPARE(listing(), (std::set<std::string>{"0.txt", "1.txt"}));
        // After a run, column 0 shows each file's new current name, and each status cell gets text
        // and an icon.
        QCOMPARE(column(0), QStringList({"0.txt", "1.txt"}));
        QCOMPARE(column(3), QStringList({"更名成功", "更名成功"}));
        QVERIFY(!m_page->list()->topLevelItem(0)->icon(3).isNull());
        QCOMPARE(lastMessage(), std::string("文件更名完毕！"));
        QVERIFY(toolEnabled(RenamerPage::Undo) && toolEnabled(RenamerPage::Preview));
        QCOMPARE(m_page->paneText(1), QString());

        // No leaves everything as it was.
        platform().systemBoxAnswers.push_back(ui::MessageAnswer::No);
        // With No, no message is added and no file moves.
        const auto messages = platform().messages.size();
        QVERIFY(testsupport::press(m_page->tool(RenamerPage::Undo)));
        // The undo asks for confirmation through a system box before touching any file.
        QCOMPARE(platform().systemBoxes.back(), std::string("询问：\n是否真的撤消上一次操作？"));
        QCOMPARE(platform().messages.size(), messages);
        QCOMPARE(listing(), (std::set<std::string>{"0.txt", "1.txt"}));
        QCOMPARE(column(3), QStringList({"更名成功", "更名成功"}));

        // With no answer queued, the box lets the undo go ahead here.
        QVERIFY(testsupport::press(m_page->tool(RenamerPage::Undo)));
        QCOMPARE(listing(), (std::set<std::string>{"a.txt", "b.txt"}));
        QCOMPARE(content("a.txt"), std::string("content of a.txt"));
        QCOMPARE(column(0), QStringList({"a.txt", "b.txt"}));
        QCOMPARE(column(3), QStringList({"撤消成功", "撤消成功"}));
        QCOMPARE(lastMessage(), std::string("上一次的操作已经成功撤消！"));
        QVERIFY(!toolEnabled(RenamerPage::Undo));

        // Adding a file after a run clears every status cell.
        add({"c.txt"});
        // The newly added row and the earlier rows all have empty status cells.
        QCOMPARE(column(3), QStringList({"", "", ""}));
    }

    void blockedTargetAndSwapFailWithoutLoss() {
        make("0.txt");
        add({"a.txt", "b.txt"});
        QVERIFY(testsupport::press(m_page->tool(RenamerPage::StartRename)));
        // Row 0 fails because 0.txt already exists outside the list, and its tooltip holds the
        // reason. Row 1 succeeds and has no tooltip.
        QCOMPARE(column(3), QStringList({"更名失败", "更名成功"}));
        QCOMPARE(m_page->list()->topLevelItem(0)->toolTip(3), QString("目标文件已存在"));
        QCOMPARE(m_page->list()->topLevelItem(1)->toolTip(3), QString());
        QCOMPARE(cell(0, 0), QString("a.txt"));
        QCOMPARE(cell(0, 1), QString("0.txt"));
        QCOMPARE(content("0.txt"), std::string("content of 0.txt"));
        QCOMPARE(lastMessage(),
                 std::string("文件总数：2 个文件\r\n\r\n1 个文件更名成功！\r\n1 个文件更名失败！"));

        m_page->clearList();
        // The last batch is recorded by its file names: it can still be undone with the list cleared.
        QVERIFY(toolEnabled(RenamerPage::Undo) && !toolEnabled(RenamerPage::StartRename));
        add({"1.txt", "0.txt"}, false);  // the default rule asks for a swap
        QVERIFY(testsupport::press(m_page->tool(RenamerPage::StartRename)));
        QCOMPARE(column(3), QStringList({"更名失败", "更名失败"}));
        // 1.txt holds b.txt's content from the first run. The swap was refused, so both files keep
        // their contents.
        QCOMPARE(content("1.txt"), std::string("content of b.txt"));
        QCOMPARE(content("0.txt"), std::string("content of 0.txt"));
    }

    void conflictsOfEveryRowShowBeforeTheRun() {
        make("11.txt");  // not in the list: the twelfth row's new name, below the ten previewed rows
        add({"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt", "g.txt", "h.txt", "i.txt", "j.txt",
             "k.txt", "l.txt"});
        QCOMPARE(cell(11, 1), QString());
        // Preview names fill only ten rows, but conflicts are checked for every row.
        QCOMPARE(cell(11, 3), QString("名称冲突"));
        QCOMPARE(cell(10, 3), QString());
        // The first pane adds the conflict count to the file count whenever there is any conflict.
        QCOMPARE(m_page->paneText(0), QString("12个文件，1个名称冲突"));

        form().setText("文件名前缀编辑框", "p");  // p0.txt ... p11.txt: nothing collides any more
        QCOMPARE(column(3).join(""), QString());
        QCOMPARE(m_page->paneText(0), QString("12个文件"));

        form().setText("增量编辑框", "0");  // every row wants p0.txt
        // An increment of 0 gives every row p0.txt, so all twelve rows are marked.
        QCOMPARE(column(3).count("名称冲突"), 12);
        QCOMPARE(m_page->paneText(0), QString("12个文件，12个名称冲突"));
        for (int i = 2; i < 12; ++i) m_page->list()->topLevelItem(i)->setSelected(true);
        m_page->deleteSelectedRows();  // a.txt and b.txt stay, both still wanting p0.txt
        QCOMPARE(m_page->list()->topLevelItemCount(), 2);
        // Deleting rows checks conflicts again for the rows left; a single row remaining cannot
        // collide.
        QCOMPARE(m_page->paneText(0), QString("2个文件，2个名称冲突"));
        m_page->list()->clearSelection();
        m_page->list()->topLevelItem(1)->setSelected(true);
        m_page->deleteSelectedRows();
        QCOMPARE(column(3), QStringList({""}));
        QCOMPARE(m_page->paneText(0), QString("1个文件"));
    }

    // Undo gives back the whole last batch by its file names, rows deleted from the list included.
    void undoWorksByTheBatchsNamesNotByTheRows() {
        add({"a", "b", "c", "d", "e"});
        m_page->list()->topLevelItem(1)->setSelected(true);
        m_page->list()->topLevelItem(2)->setSelected(true);
        // The Delete key removes the selected rows, and the preview names of the remaining rows
        // are not recomputed.
        QTest::keyClick(m_page->list(), Qt::Key_Delete);
        QCOMPARE(column(0), QStringList({"a", "d", "e"}));
        QCOMPARE(column(1), QStringList({"0", "3", "4"}));  // not recomputed
        QCOMPARE(m_page->paneText(0), QString("3个文件"));

        QVERIFY(testsupport::press(m_page->tool(RenamerPage::StartRename)));
        // The run computes names from row positions at run time, so a, d and e become 0, 1 and 2
        // although the preview showed 0, 3 and 4.
        QCOMPARE(listing(), (std::set<std::string>{"0", "1", "2", "b", "c"}));
        m_page->list()->clearSelection();
        m_page->list()->topLevelItem(0)->setSelected(true);
        m_page->deleteSelectedRows();
        QVERIFY(testsupport::press(m_page->tool(RenamerPage::Undo)));
        // Undo also restores a, although its row was deleted, because the batch is recorded by
        // file names.
        QCOMPARE(listing(), (std::set<std::string>{"a", "d", "e", "b", "c"}));
        QCOMPARE(content("d"), std::string("content of d"));
        QCOMPARE(content("a"), std::string("content of a"));
        QCOMPARE(column(0), QStringList({"d", "e"}));
        QCOMPARE(column(3), QStringList({"撤消成功", "撤消成功"}));
    }

    // After a restart (a second page on the same program folder) the last batch can still be undone.
    void undoOfTheLastBatchSurvivesARestart() {
        add({"a.txt", "b.txt"});
        m_page->toolClicked(RenamerPage::StartRename);
        QCOMPARE(listing(), (std::set<std::string>{"0.txt", "1.txt"}));
        // A second host on the same program folder stands for a restart; the page it builds finds
        // the recorded batch and enables Undo with an empty list.
        testsupport::ToolPageHost next(programDir());
        ui::ToolPageContext ctx = next.context();
        RenamerPage* page = renamer::setUpRenamerPage(ctx);
        next.show(ui::ToolPage::Renamer);
        QVERIFY(page->rows().empty());
        QVERIFY(page->tool(RenamerPage::Undo)->isEnabled());
        page->toolClicked(RenamerPage::Undo);
        QCOMPARE(listing(), (std::set<std::string>{"a.txt", "b.txt"}));
        QCOMPARE(content("a.txt"), std::string("content of a.txt"));
        QCOMPARE(next.platform().messages.back().text, std::string("上一次的操作已经成功撤消！"));
        QVERIFY(!page->tool(RenamerPage::Undo)->isEnabled());
    }

    // The program stopped half-way through a batch: the page, when next shown, names the batch with its
    // counts and finishes it or rolls it back as the user chooses, once.
    void interruptedBatchIsOfferedWhenThePageIsShown() {
        // The batch is offered twice, once rolled back with No and once finished with Yes,
        // starting from fresh files each time.
        for (const bool finish : {false, true}) {
            make("a.txt");
            make("b.txt");
            {
                // The journal records two steps, and only step 0 is carried out and marked done.
                // It goes out of scope before the next page is built, as if the program had
                // stopped.
                auto journal = renamer::RenameJournal::begin(
                    programDir(), renamer::BatchKind::Rename,
                    {{filesDir(), "a.txt", "0.txt"}, {filesDir(), "b.txt", "1.txt"}});
                QVERIFY(journal && *journal);
                fs::rename(filesDir() / "a.txt", filesDir() / "0.txt");
                QVERIFY((*journal)->record(0, renamer::StepState::Done).ok());
            }
            testsupport::ToolPageHost next(programDir());
            ui::ToolPageContext ctx = next.context();
            RenamerPage* page = renamer::setUpRenamerPage(ctx);
            next.platform().systemBoxAnswers.push_back(finish ? ui::MessageAnswer::Yes
                                                              : ui::MessageAnswer::No);
            next.show(ui::ToolPage::Renamer);
            QCOMPARE(next.platform().systemBoxes.size(), size_t(1));
            // The box gives the counts: 2 steps, 1 done, 1 left.
            QVERIFY(next.platform().systemBoxes[0].find("共 2 步，已完成 1 步，未完成 1 步") !=
                    std::string::npos);
            QCOMPARE(listing(), finish ? (std::set<std::string>{"0.txt", "1.txt"})
                                       : (std::set<std::string>{"a.txt", "b.txt"}));
            QCOMPARE(next.platform().messages.back().text,
                     std::string(finish ? "完成中断的更名：" : "改回中断的更名：") + "已处理 1 个文件");
            // Only a finished batch leaves something that Undo can reverse.
            QCOMPARE(page->tool(RenamerPage::Undo)->isEnabled(), finish);
            next.show(ui::ToolPage::Transcode);
            next.show(ui::ToolPage::Renamer);
            // Showing the page again does not offer the batch a second time.
            QCOMPARE(next.platform().systemBoxes.size(), size_t(1));
        }
    }

    void contextMenuStatesAndKeys() {
        auto states = [&] {
            QStringList out;
            // Collects the texts of the enabled actions, skipping separators.
            for (QAction* a : m_page->prepareContextMenu()->actions())
                if (!a->isSeparator() && a->isEnabled()) out << a->text();
            return out;
        };
        QCOMPARE(states(), QStringList({"添加整个目录(&O)", "加入文件(&F)"}));
        add({"a", "b"});
        QCOMPARE(states(), QStringList({"预览(&V)", "添加整个目录(&O)", "加入文件(&F)", "过滤(&L)...",
                                        "清空列表(&E)", "全选"}));
        // Ctrl+A selects every row, which enables deleting the selection.
        QTest::keyClick(m_page->list(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(m_page->list()->selectedItems().size(), 2);
        QVERIFY(states().contains("删除选择的项目(&D)"));
        // The menu always has 11 actions, separators included; only their enabled states change.
        QCOMPARE(m_page->prepareContextMenu()->actions().size(), 11);

        // Showing another tools page and coming back keeps the rows, with the run buttons off.
        form().setCurrentIndex("vipjj", 2);
        form().setCurrentIndex("vipjj", 5);
        QCOMPARE(m_page->rows().size(), size_t(2));
        // The run buttons are off after returning, while the preview menu action stays enabled.
        QVERIFY(!toolEnabled(RenamerPage::Preview) && !toolEnabled(RenamerPage::StartRename));
        QVERIFY(states().contains("预览(&V)"));
    }
};

// QTEST_MAIN creates the application and runs the private slots. The moc include is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(RenamerPageTest)
#include "renamer_page_test.moc"
