#include "customtags/qt/custom_tag_page.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <filesystem>
#include <fstream>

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
            QCOMPARE(saveTagLibrarySettings(folder(), s), std::string());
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
        QCOMPARE(openTagLibrary(other, folder(), emptyTagDatabaseBytes), std::string());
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
