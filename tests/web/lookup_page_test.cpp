#include "web/qt/lookup_page.h"

#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "support/local_server.h"
#include "ui/recording_platform.h"

using namespace tavrin;
using testsupport::httpResponse;
using testsupport::LocalServer;
using testsupport::ReceivedRequest;
namespace fs = std::filesystem;

class LookupPageTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<LocalServer> m_server;
    std::unique_ptr<QWidget> m_root;
    std::unique_ptr<ui::WidgetForm> m_form;
    std::unique_ptr<ui::RecordingPlatform> m_platform;
    std::unique_ptr<QTemporaryDir> m_programDir;

    fs::path programDir() const { return m_programDir->path().toStdString(); }
    void writeConfig(const std::string& ipHost, const std::string& weightHost, bool withKeys) {
        fs::create_directories(programDir() / "dat");
        std::ofstream(programDir() / "dat" / "config.ini")
            << "[查询接口]\r\nIP查询地址=" << ipHost << "\r\n权重查询地址=" << weightHost << "\r\n"
            << (withKeys ? "IP查询KEY=k1\r\n权重查询KEY=k2\r\n安全检测KEY=k3\r\n" : "");
    }
    std::string address() { return m_form->text("检测地址"); }
    std::string result() { return m_form->text("检测结果"); }

private slots:
    void init() {
        // The service answers with the path and body it got, in Chinese, so decoding shows too.
        m_server = std::make_unique<LocalServer>([](const ReceivedRequest& r) -> std::optional<std::string> {
            return httpResponse(200, "Content-Type: application/json\r\n",
                                "{\"结果\":\"" + r.requestLine() + " " + r.body + "\"}");
        });
        m_root = std::make_unique<QWidget>();
        m_root->setObjectName("root");
        m_form = std::make_unique<ui::WidgetForm>(m_root.get());
        m_form->build(ui::toolTabsLayout("", 4, 4, 778, 389));
        m_platform = std::make_unique<ui::RecordingPlatform>();
        m_programDir = std::make_unique<QTemporaryDir>();
        ui::ToolPageContext ctx{*m_form, *m_platform, programDir()};
        // A name that must not resolve is answered here, so no query ever leaves the machine.
        web::setUpLookupPage(ctx, [](const std::string& host) {
            return host == "nowhere.invalid" ? web::ResolveResult{{}, "Name or service not known"}
                                             : web::systemResolver()(host);
        });
        m_form->setCurrentIndex("vipjj", 6);
    }
    void cleanup() {
        m_root.reset();
        m_form.reset();
        m_server.reset();
    }

    void startsWithASearchEngineAndAStar() {
        QCOMPARE(address(), std::string("www.baidu.com"));
        QCOMPARE(result(), std::string("*"));
    }

    void eachRadioButtonPostsItsServiceAndShowsTheReply() {
        writeConfig(m_server->url("/"), m_server->url("/w"), true);
        struct Case {
            const char* radio;
            const char* typed;
            const char* boxAfter;
            const char* sent;  // request line and body
        };
        const Case cases[] = {
            {"ip地址查询", " http://1.2.3.4/ ", " 1.2.3.4 ",
             "POST /ip/ip2addr HTTP/1.1 ip=1.2.3.4&dtype=&key=k1"},
            {"百度权重", "HTTP://www.a.cn/news/", "www.a.cnnews",
             "POST /w/baiduWeight/index HTTP/1.1 domain=www.a.cnnews&dtype=&key=k2"},
            {"网站安全检测", "https://a.cn/", "https:a.cn",
             "POST /webscan/ HTTP/1.1 domain=https:a.cn&dtype=&callback=&key=k3"},
            {"网站安全检测", "", "", "POST /webscan/ HTTP/1.1 domain=&dtype=&callback=&key=k3"},  // again
        };
        for (const Case& c : cases) {
            m_form->setText("检测地址", c.typed);
            m_form->setText("检测结果", "old");
            m_form->click(c.radio);
            QCOMPARE(address(), std::string(c.boxAfter));
            QTRY_COMPARE_WITH_TIMEOUT(result(), "{\"结果\":\"" + std::string(c.sent) + "\"}", 20000);
            QCOMPARE(m_platform->waitCursorDepth, 0);
        }
        QCOMPARE(m_server->requests().size(), std::size(cases));
        QVERIFY(m_platform->messages.empty());
    }

    void withoutAKeyNothingIsSentAndTheBoxSaysWhatToSet() {
        writeConfig(m_server->url("/"), m_server->url("/"), false);
        m_form->setText("检测地址", "http://a.cn/");
        m_form->click("百度权重");
        QCOMPARE(address(), std::string("a.cn"));
        QVERIFY(result().find("权重查询KEY") != std::string::npos);
        QVERIFY(result().find((programDir() / "dat" / "config.ini").string()) != std::string::npos);
        QTest::qWait(100);
        QVERIFY(m_server->requests().empty());
        QCOMPARE(m_platform->waitCursorDepth, 0);
    }

    void withoutAnIpServiceTheHostNameIsResolved() {
        m_form->setText("检测地址", "http://localhost/");
        m_form->click("ip地址查询");
        QCOMPARE(address(), std::string("localhost"));
        QTRY_VERIFY_WITH_TIMEOUT(result().find("localhost 的IP地址：\n127.0.0.1\n") == 0, 10000);
        QVERIFY(result().find("IP查询接口") != std::string::npos);
        QTRY_COMPARE_WITH_TIMEOUT(m_platform->waitCursorDepth, 0, 10000);

        m_form->setText("检测地址", "nowhere.invalid");
        m_form->click("ip地址查询");
        QTRY_VERIFY_WITH_TIMEOUT(result().find("未能解析 nowhere.invalid") == 0, 10000);
        QTest::qWait(50);
        QVERIFY(m_server->requests().empty());
        QCOMPARE(m_platform->waitCursorDepth, 0);
    }

    void aFailedRequestEmptiesTheResultBox() {
        const std::string dead = "http://127.0.0.1:" + std::to_string(LocalServer::closedPort());
        writeConfig(dead, dead, true);
        m_form->click("ip地址查询");
        QCOMPARE(m_platform->waitCursorDepth, 1);  // the window stays responsive meanwhile
        QTRY_COMPARE_WITH_TIMEOUT(result(), std::string(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(m_platform->waitCursorDepth, 0, 20000);
        QCOMPARE(address(), std::string("www.baidu.com"));
    }
};

QTEST_MAIN(LookupPageTest)
#include "lookup_page_test.moc"
