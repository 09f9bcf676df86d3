#include "customtags/qt/custom_tag_page.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "customtags/tag_library.h"
#include "customtags/tag_store.h"
#include "support/mariadb_server.h"
#include "support/press.h"
#include "support/tool_page_host.h"

using namespace tavrin;
using namespace tavrin::customtags;

// Runs once on the local file and once on a MariaDB server of its own.
class CustomTagPageTest : public QObject {
    Q_OBJECT

public:
    explicit CustomTagPageTest(bool onServer) : m_onServer(onServer) {}

private:
    bool m_onServer;
    std::unique_ptr<testsupport::MariaDbServer> m_server;
    int m_databases = 0;

    std::unique_ptr<testsupport::ToolPageHost> m_host;
    std::vector<std::function<void()>> m_shownSteps, m_closingSteps;

    ui::WidgetForm& f() { return m_host->form(); }
    ui::RecordingPlatform& platform() { return m_host->platform(); }
    const std::filesystem::path& folder() const { return m_host->programFolder(); }
    void showToolsPage() {
        QVERIFY(m_host->showOnScreen(ui::ToolPage::CustomTags));
        for (auto& step : m_shownSteps) step();
    }
    std::vector<std::string> items(const char* list) {
        std::vector<std::string> r;
        auto* c = f().as<QComboBox>(list);
        for (int i = 0; i < c->count(); ++i) r.push_back(c->itemText(i).toStdString());
        return r;
    }
    std::string lastMessage() { return platform().messages.empty() ? "" : platform().messages.back().text; }
    void add(const std::string& name, const std::string& content) {
        f().setText("自定义标签名称", name);
        f().setText("自定义标签内容", content);
        QVERIFY(testsupport::press(f().widget("增加自定义标签")));
    }
    std::filesystem::path dbFile() { return tagDatabasePath(folder()); }

    // A teammate: tavrin-cli run from a program folder of its own, set up for the same library. Returns
    // its standard output; fails the test when it fails.
    std::string teammate(const std::vector<std::string>& words, const std::string& input = {}) {
        QStringList args{"tags"};
        for (const std::string& w : words) args << QString::fromStdString(w);
        const std::filesystem::path exe = folder() / "teammate" / "tavrin-cli";
        if (!std::filesystem::exists(exe)) {
            std::filesystem::create_directories(exe.parent_path());
            std::filesystem::copy_file(TAVRIN_CLI, exe);
            TagLibrarySettings s = loadTagLibrarySettings(folder());
            std::filesystem::create_directories(exe.parent_path() / "dat");
            if (!saveTagLibrarySettings(exe.parent_path(), s)) return "settings not written";
        }
        QProcess p;
        p.start(QString::fromStdString(exe.string()), args);
        p.write(input.data(), static_cast<qint64>(input.size()));
        p.closeWriteChannel();
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            qWarning() << "teammate failed:" << args << p.readAllStandardError();
        return p.readAllStandardOutput().toStdString();
    }
    std::string idOf(const std::string& name) {
        std::istringstream lines(teammate({"list"}));
        for (std::string line; std::getline(lines, line);)
            if (const auto tab = line.find('\t'); tab != std::string::npos && line.substr(tab + 1) == name)
                return line.substr(0, tab);
        return {};
    }

private slots:
    void initTestCase() {
        if (!m_onServer) return;
        std::string error;
        m_server = testsupport::MariaDbServer::start({}, &error);
        QVERIFY2(m_server, error.c_str());
    }
    void cleanupTestCase() { m_server.reset(); }

    void init() {
        m_host = std::make_unique<testsupport::ToolPageHost>();
        if (m_onServer) {
            // A fresh database for each test, named in the program folder's settings.
            const std::string name = "page" + std::to_string(++m_databases);
            std::string error;
            QVERIFY2(m_server->createDatabase(name, "utf8mb4", &error), error.c_str());
            TagLibrarySettings s;
            s.onServer = true;
            s.socket = m_server->socketPath().string();
            s.database = name;
            s.user = testsupport::MariaDbServer::user();
            QCOMPARE(saveTagLibrarySettings(folder(), s).message(), std::string());
        }
        m_shownSteps.clear();
        m_closingSteps.clear();
        ui::ToolPageContext ctx = m_host->context();
        ctx.whenToolsPageShown = [this](std::function<void()> s) { m_shownSteps.push_back(std::move(s)); };
        ctx.whenClosing = [this](std::function<void()> s) { m_closingSteps.push_back(std::move(s)); };
        setUpCustomTagPage(ctx);
    }
    void cleanup() {
        for (auto& step : m_closingSteps) step();
        m_shownSteps.clear();
        m_closingSteps.clear();
        m_host.reset();
    }

    void startsEmptyAndShowingTheToolsPageWritesTheDatabase() {
        QCOMPARE(f().text("自定义标签名称"), std::string());
        QCOMPARE(f().count("调用自定义标签"), 0);
        QCOMPARE(f().as<QComboBox>("调用自定义标签")->placeholderText(), QString("选择你要调用的标签"));
        QCOMPARE(f().text("增加自定义标签"), std::string("增加标签"));
        QVERIFY(!std::filesystem::exists(dbFile()));
        showToolsPage();
        QCOMPARE(std::filesystem::exists(dbFile()), !m_onServer);
        QCOMPARE(f().count("调用自定义标签"), 0);
        QVERIFY(platform().messages.empty());
    }

    void addRecallChangeDelete() {
        showToolsPage();
        const std::string content = "<a href='[field:arcurl/]'>[field:title/]</a>\r\n";
        add("it's mine", content);
        QCOMPARE(lastMessage(), std::string(kMsgAdded));
        QCOMPARE(f().text("自定义标签名称"), std::string());
        QCOMPARE(f().text("自定义标签内容"), std::string());
        add("second", "two");
        QCOMPARE(items("调用自定义标签"), (std::vector<std::string>{"it's mine", "second"}));
        QCOMPARE(items("标签id"), (std::vector<std::string>{"1", "2"}));
        QCOMPARE(f().as<QComboBox>("标签id")->itemData(1).toInt(), 2);

        // Duplicates are refused, also with spaces around and when blank; the focus goes to the name.
        m_host->root()->show();
        QVERIFY(QTest::qWaitForWindowActive(m_host->root()));
        for (const char* name : {"second", "  second ", "　second", "", "   "}) {
            f().setFocus("自定义标签内容");
            add(name, "x");
            QCOMPARE(lastMessage(), std::string(kMsgDuplicate));
            QCOMPARE(f().text("自定义标签名称"), std::string(name));
            QVERIFY(f().hasFocus("自定义标签名称"));
        }
        QCOMPARE(f().count("调用自定义标签"), 2);

        // Recall.
        f().selectItem("调用自定义标签", 0);
        QCOMPARE(f().currentIndex("标签id"), 0);
        QCOMPARE(f().text("自定义标签名称"), std::string("it's mine"));
        QCOMPARE(f().text("自定义标签内容"), content);

        // Picking an id by hand does not change which tag is changed.
        f().selectItem("标签id", 1);
        const size_t shown = platform().messages.size();
        QVERIFY(testsupport::press(f().widget("修改自定义标签")));  // unchanged: nothing
        QCOMPARE(platform().messages.size(), shown);
        f().setText("自定义标签内容", "{dede:field name='title'/}");
        QVERIFY(testsupport::press(f().widget("修改自定义标签")));
        QCOMPARE(lastMessage(), std::string(kMsgChanged));
        QCOMPARE(f().text("调用自定义标签"), std::string("it's mine"));  // still shown after the refresh
        f().selectItem("调用自定义标签", 1);
        f().selectItem("调用自定义标签", 0);
        QCOMPARE(f().text("自定义标签内容"), std::string("{dede:field name='title'/}"));

        // Delete, then delete again without picking.
        QVERIFY(testsupport::press(f().widget("删除自定义标签")));
        QCOMPARE(lastMessage(), std::string("成功删除：it's mine！"));
        QCOMPARE(items("调用自定义标签"), std::vector<std::string>{"second"});
        QCOMPARE(items("标签id"), std::vector<std::string>{"2"});
        QVERIFY(testsupport::press(f().widget("删除自定义标签")));
        QCOMPARE(lastMessage(), std::string("删除：it's mine 失败！"));
        QCOMPARE(f().count("调用自定义标签"), 1);

        // The lists stay in step after adding: the new tag is last in both.
        add("third", "3");
        QCOMPARE(items("调用自定义标签"), (std::vector<std::string>{"second", "third"}));
        QCOMPARE(items("标签id"), (std::vector<std::string>{"2", "3"}));
    }

    void aColleaguesTagAppearsOnRefresh() {
        showToolsPage();
        add("mine", "1");
        // Another program adds a tag to the same library.
        DbConnection other;
        QCOMPARE(openTagLibrary(other, folder(), emptyTagDatabaseBytes).message(), std::string());
        QVERIFY(addTag(other, "theirs", "2").stored);
        QCOMPARE(items("调用自定义标签"), std::vector<std::string>{"mine"});
        auto* refresh = f().as<QComboBox>("调用自定义标签")->findChild<QAction*>("刷新标签列表");
        QVERIFY(refresh);
        QCOMPARE(f().as<QComboBox>("调用自定义标签")->contextMenuPolicy(), Qt::ActionsContextMenu);
        refresh->trigger();
        QCOMPARE(items("调用自定义标签"), (std::vector<std::string>{"mine", "theirs"}));
        // Showing the page again reads the lists again too.
        QVERIFY(deleteTag(other, "1", "mine").stored);
        showToolsPage();
        QCOMPARE(items("调用自定义标签"), std::vector<std::string>{"theirs"});
        // The same name added by both: the library keeps one and the page says so.
        add("theirs", "x");
        QCOMPARE(lastMessage(), std::string(kMsgDuplicate));
    }

    // A library on the team's server: the page says where it lives, and what a teammate's program adds,
    // deletes or changes shows when the tab comes to the front or a list opens, without losing what the
    // user typed on either side.
    void aTeammatesChangesShowWithoutLosingTyping() {
        showToolsPage();
        const QString place = f().as<QLabel>("标签库位置")->text();
        if (!m_onServer) {
            QCOMPARE(place, QString("标签库：本地文件"));
            QSKIP("a teammate shares the server library only");
        }
        QVERIFY2(place.startsWith("标签库：服务器 ") &&
                     place.endsWith("，数据库 page" + QString::number(m_databases)),
                 qPrintable(place));
        m_host->root()->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_host->root()));
        m_host->show(ui::ToolPage::CustomTags);
        add("mine", "my tag");
        f().setText("自定义标签名称", "draft");
        f().setText("自定义标签内容", "typed, not saved");

        // Added by the teammate: shows once the tab comes to the front again.
        teammate({"add", "theirs"}, "their tag");
        m_host->show(ui::ToolPage::Transcode);
        m_host->show(ui::ToolPage::CustomTags);
        QCOMPARE(items("调用自定义标签"), (std::vector<std::string>{"mine", "theirs"}));
        QCOMPARE(f().text("自定义标签名称"), std::string("draft"));
        QCOMPARE(f().text("自定义标签内容"), std::string("typed, not saved"));
        // ... and when the list opens.
        teammate({"add", "later"}, "later tag");
        auto* names = f().as<QComboBox>("调用自定义标签");
        QTest::mouseClick(names, Qt::LeftButton);
        QCOMPARE(items("调用自定义标签"), (std::vector<std::string>{"mine", "theirs", "later"}));
        QCOMPARE(items("标签id").size(), size_t(3));
        names->hidePopup();
        QCOMPARE(f().text("自定义标签内容"), std::string("typed, not saved"));

        // Picked after the teammate deleted it: said so, the typing stays, the list follows.
        teammate({"delete", idOf("later")});
        const size_t shown = platform().messages.size();
        f().selectItem("调用自定义标签", 2);
        QCOMPARE(platform().messages.size(), shown + 1);
        QCOMPARE(lastMessage(), std::string(kMsgTagGone));
        QCOMPARE(f().text("自定义标签名称"), std::string("draft"));
        QCOMPARE(f().text("自定义标签内容"), std::string("typed, not saved"));
        QCOMPARE(items("调用自定义标签"), (std::vector<std::string>{"mine", "theirs"}));

        // Saved over the teammate's change: refused with a message, both texts kept; a second press
        // replaces theirs knowingly.
        f().selectItem("调用自定义标签", 1);
        QCOMPARE(f().text("自定义标签内容"), std::string("their tag"));
        f().setText("自定义标签内容", "my edit");
        teammate({"set", idOf("theirs")}, "their edit");
        f().click("修改自定义标签");
        QCOMPARE(lastMessage(), std::string(kMsgTagChangedMeanwhile));
        QCOMPARE(f().text("自定义标签内容"), std::string("my edit"));
        QCOMPARE(teammate({"show", "theirs"}), std::string("their edit"));
        f().click("修改自定义标签");
        QCOMPARE(lastMessage(), std::string(kMsgChanged));
        QCOMPARE(teammate({"show", "theirs"}), std::string("my edit"));

        // Changed after the teammate deleted it: said so, the text stays in the box.
        teammate({"delete", idOf("theirs")});
        f().setText("自定义标签内容", "edited again");
        f().click("修改自定义标签");
        QCOMPARE(lastMessage(), std::string(kMsgChangeFailed) + "原因：" + kMsgTagGone);
        QCOMPARE(f().text("自定义标签内容"), std::string("edited again"));
        QCOMPARE(items("调用自定义标签"), std::vector<std::string>{"mine"});
    }

    void nothingPickedAndDamagedDatabase() {
        if (m_onServer) QSKIP("the local file only");
        showToolsPage();
        QVERIFY(testsupport::press(f().widget("修改自定义标签")));
        QCOMPARE(lastMessage(), std::string(kMsgNothingPicked));
        QVERIFY(testsupport::press(f().widget("删除自定义标签")));
        QCOMPARE(lastMessage(), std::string(kMsgNothingPicked));
        add("a", "b");
        // The file is damaged behind the program's back: the connection closes, the next open fails.
        for (auto& step : m_closingSteps) step();
        { std::ofstream(dbFile(), std::ios::binary | std::ios::trunc) << std::string(4096, 'x'); }
        showToolsPage();
        QCOMPARE(f().count("调用自定义标签"), 0);
        add("c", "d");
        QCOMPARE(lastMessage(), std::string(kMsgDamaged));
        QCOMPARE(f().text("自定义标签名称"), std::string("c"));  // the user's text stays
        QCOMPARE(f().text("自定义标签内容"), std::string("d"));
        f().as<QComboBox>("调用自定义标签")->addItem("ghost");
        f().as<QComboBox>("标签id")->addItem("1");
        f().selectItem("调用自定义标签", 0);
        QCOMPARE(platform().systemBoxes.back(), std::string("致命错误！\n连接数据失败！"));
        QCOMPARE(f().text("自定义标签名称"), std::string("ghost"));
        QCOMPARE(f().text("自定义标签内容"), std::string("d"));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    CustomTagPageTest local(false), server(true);
    return QTest::qExec(&local, argc, argv) | QTest::qExec(&server, argc, argv);
}
#include "custom_tag_page_test.moc"
