/*
 * Drives the site lookup page through a test host. Each test writes or omits dat/config.ini in the
 * host's program folder, types into the 检测地址 box, presses a service radio button and waits for the
 * 检测结果 box. init starts a local HTTP server that echoes the request line and body back as JSON. It
 * also installs the page with a resolver that refuses nowhere.invalid, so the replies and failures
 * shown can be compared exactly. The wait cursor depth is checked after each lookup to show the
 * page releases it on success, failure and refusal.
 */
#include "web/qt/lookup_page.h"

#include <QTest>
#include <filesystem>
#include <fstream>

#include "support/local_server.h"
#include "support/press.h"
#include "support/tool_page_host.h"

using namespace tavrin;
using testsupport::httpResponse;
using testsupport::LocalServer;
using testsupport::ReceivedRequest;
namespace fs = std::filesystem;

class LookupPageTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<LocalServer> m_server;
    std::unique_ptr<testsupport::ToolPageHost> m_host;

    ui::WidgetForm& form() { return m_host->form(); }
    ui::RecordingPlatform& platform() { return m_host->platform(); }
    fs::path programDir() const { return m_host->programFolder(); }
    // Writes the [查询接口] section with CRLF line endings; with withKeys false the three key lines
    // are left out, which the no-key test relies on.
    void writeConfig(const std::string& ipHost, const std::string& weightHost, bool withKeys) {
        fs::create_directories(programDir() / "dat");
        std::ofstream(programDir() / "dat" / "config.ini")
            << "[查询接口]\r\nIP查询地址=" << ipHost << "\r\n权重查询地址=" << weightHost << "\r\n"
            << (withKeys ? "IP查询KEY=k1\r\n权重查询KEY=k2\r\n安全检测KEY=k3\r\n" : "");
    }
    std::string address() { return form().text("检测地址"); }
    std::string result() { return form().text("检测结果"); }

private slots:
    void init() {
        // The service answers with the path and body it got, in Chinese, so decoding shows too.
        m_server = std::make_unique<LocalServer>([](const ReceivedRequest& r) -> std::optional<std::string> {
            return httpResponse(200, "Content-Type: application/json\r\n",
                                "{\"结果\":\"" + r.requestLine() + " " + r.body + "\"}");
        });
        m_host = std::make_unique<testsupport::ToolPageHost>();
        ui::ToolPageContext ctx = m_host->context();
        // A name that must not resolve is answered here, so no query ever leaves the machine.
        web::setUpLookupPage(ctx, [](const std::string& host) {
            return host == "nowhere.invalid" ? web::ResolveResult(text::Failure{"Name or service not known"})
                                             : web::systemResolver()(host);
        });
        QVERIFY(m_host->showOnScreen(ui::ToolPage::SiteLookup));
    }
    // Torn down in reverse order of creation in init.
    void cleanup() {
        m_host.reset();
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
            form().setText("检测地址", c.typed);
            // Setting the box to old first means the later comparison can only pass on a new
            // reply.
            form().setText("检测结果", "old");
            QVERIFY(testsupport::press(form().widget(c.radio)));
            QCOMPARE(address(), std::string(c.boxAfter));
            QTRY_COMPARE_WITH_TIMEOUT(result(), "{\"结果\":\"" + std::string(c.sent) + "\"}", 20000);
            // The wait cursor is already released by the time the reply shows.
            QCOMPARE(platform().waitCursorDepth, 0);
        }
        // One request per press, so no press was sent twice.
        QCOMPARE(m_server->requests().size(), std::size(cases));
        QVERIFY(platform().messages.empty());
    }

    void withoutAKeyNothingIsSentAndTheBoxSaysWhatToSet() {
        writeConfig(m_server->url("/"), m_server->url("/"), false);
        form().setText("检测地址", "http://a.cn/");
        QVERIFY(testsupport::press(form().widget("百度权重")));
        // The address is rewritten before the key check, so the box changes even though nothing is
        // sent.
        QCOMPARE(address(), std::string("a.cn"));
        QVERIFY(result().find("权重查询KEY") != std::string::npos);
        QVERIFY(result().find((programDir() / "dat" / "config.ini").string()) != std::string::npos);
        // Gives a request sent anyway time to reach the server before its log is checked.
        QTest::qWait(100);
        QVERIFY(m_server->requests().empty());
        QCOMPARE(platform().waitCursorDepth, 0);
    }

    // No config is written here, so there is no IP service: the page resolves the name itself and
    // adds a hint naming IP查询接口.
    void withoutAnIpServiceTheHostNameIsResolved() {
        form().setText("检测地址", "http://localhost/");
        QVERIFY(testsupport::press(form().widget("ip地址查询")));
        QCOMPARE(address(), std::string("localhost"));
        QTRY_VERIFY_WITH_TIMEOUT(result().find("localhost 的IP地址：\n127.0.0.1\n") == 0, 10000);
        QVERIFY(result().find("IP查询接口") != std::string::npos);
        // Resolution completes asynchronously, so the cursor is waited for rather than compared at
        // once.
        QTRY_COMPARE_WITH_TIMEOUT(platform().waitCursorDepth, 0, 10000);

        form().setText("检测地址", "nowhere.invalid");
        QVERIFY(testsupport::press(form().widget("ip地址查询")));
        // This answer comes from the injected resolver's failure, not from a DNS query.
        QTRY_VERIFY_WITH_TIMEOUT(result().find("未能解析 nowhere.invalid") == 0, 10000);
        QTest::qWait(50);
        QVERIFY(m_server->requests().empty());
        QCOMPARE(platform().waitCursorDepth, 0);
    }

    void aFailedRequestEmptiesTheResultBox() {
        // A port with no listener, so the connection fails.
        const std::string dead = "http://127.0.0.1:" + std::to_string(LocalServer::closedPort());
        writeConfig(dead, dead, true);
        QVERIFY(testsupport::press(form().widget("ip地址查询")));
        // The press returns with the request still pending and the wait cursor held once.
        QCOMPARE(platform().waitCursorDepth, 1);  // the window stays responsive meanwhile
        // A failed connection comes back as an empty reply, so the box is cleared rather than left
        // at its initial star.
        QTRY_COMPARE_WITH_TIMEOUT(result(), std::string(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(platform().waitCursorDepth, 0, 20000);
        // The default address has no scheme or slash, so rewriting leaves it unchanged.
        QCOMPARE(address(), std::string("www.baidu.com"));
    }
};

QTEST_MAIN(LookupPageTest)
#include "lookup_page_test.moc"
