// The update check and the updater window against an update server on 127.0.0.1: a signed release
// replaces a copy of the program, a tampered one is refused, and a server that is down leaves the main
// window as it was, with the built-in announcements.
#include "update/qt/updater_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "shell/main_window.h"
#include "shell/qt/packs.h"
#include "shell/qt/ticker.h"
#include "shell/startup_update.h"
#include "support/files.h"
#include "support/local_server.h"
#include "ui/recording_platform.h"
#include "update/envelope.h"
#include "update/fixed_texts.h"
#include "update/install.h"
#include "update/qt/update_check.h"
#include "update/release.h"

using namespace tavrin;
namespace fs = std::filesystem;
using tavrin::testsupport::readFile;
using tavrin::testsupport::writeFile;
using testsupport::httpResponse;
using testsupport::LocalServer;
using testsupport::ReceivedRequest;

namespace {

// Records like the test platform, but hands work to the event thread as the program does, and really
// starts programs so a replaced one can be seen running.
class ThreadedPlatform : public ui::RecordingPlatform {
public:
    // Runs the work inline when already on the GUI thread, because a BlockingQueuedConnection to
    // the calling thread's own object would deadlock. Otherwise it queues onto qApp, and UntilDone
    // blocks the caller until the work has run.
    void runOnEventThread(std::function<void()> work, ui::Wait wait) override {
        if (QThread::currentThread() == qApp->thread()) {
            work();
            return;
        }
        QMetaObject::invokeMethod(
            qApp, std::move(work),
            wait == ui::Wait::UntilDone ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
    }
    void showMessage(const std::string& title, const std::string& text, int colour,
                     ui::OnClose onClose) override {
        // The lambda captures the arguments by reference. This holds because UntilDone returns
        // only after the work has run, while the arguments are still alive.
        runOnEventThread([&] { RecordingPlatform::showMessage(title, text, colour, onClose); },
                         ui::Wait::UntilDone);
    }
    // Records the start as the base class does, then really launches the file detached. The
    // recorded args are not passed to it.
    bool startProgram(const fs::path& program, const std::vector<std::string>& args) override {
        RecordingPlatform::startProgram(program, args);
        return QProcess::startDetached(QString::fromStdString(program.string()), {});
    }
};

// A program that leaves a mark beside itself when it runs.
std::string programText(const std::string& mark) {
    // A shell script that writes the mark into ran.txt next to itself, so the test can read which
    // copy actually ran.
    return "#!/bin/sh\necho " + mark + " > \"$(dirname \"$0\")/ran.txt\"\n";
}

const char* const kSecret = "test-secret";
// Used both to join the reply fields in replyFor and in config.ini, so the program splits replies
// with the same separator.
const char* const kSeparator = "$#$";
const std::string kNewProgram = programText("new");

}  // namespace

class UpdaterWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    fs::path m_folder, m_exe;
    update::KeyPair m_key;
    std::mutex m_mutex;
    // m_release and m_reply are read by the server's handler while it holds m_mutex.
    std::string m_release;  // what the server hands out as the release
    std::string m_reply;
    std::unique_ptr<LocalServer> m_server;
    std::unique_ptr<ThreadedPlatform> m_platform;
    std::unique_ptr<shell::MainWindow> m_window;
    std::unique_ptr<shell::StartupUpdate> m_update;
    // Points into m_update and is cleared with it in stopCheck.
    update::UpdateCheck* m_check = nullptr;
    shell::DialogPack m_pictures;

    // Signs bytes equal to kNewProgram under the file name taken from the address. The served
    // m_release therefore verifies only while it equals kNewProgram. The 15 values follow the
    // reply order: name, version, two empty fields, address, notes, ticker text, hash, length,
    // signature, four empty fields and 200 dashes of filler. They are joined with kSeparator and
    // wrapped by encodeEnvelope under the key derived from kSecret.
    std::string replyFor(const std::string& version, const std::string& address) {
        const fs::path signedFile = m_folder / "signed-release";
        writeFile(signedFile, kNewProgram);
        const auto fields =
            *update::signRelease(m_key.privateKeyHex, signedFile, version, update::addressFileName(address));
        fs::remove(signedFile);
        const std::vector<std::string> values = {
            "tavrin",
            version,
            "",
            "",
            address,
            "修复若干问题<p>新增更新校验",
            "文字=新版发布网址=http://127.0.0.1/news颜色=255;|文字=二网址=http://127.0.0.1/"
            "2颜色=0;间隔=2500!",
            fields.sha256,
            fields.length,
            fields.signature,
            "",
            "",
            "",
            "",
            std::string(200, '-')};
        std::string plain;
        for (std::size_t i = 0; i < values.size(); ++i) plain += (i ? kSeparator : "") + values[i];
        return update::encodeEnvelope(plain, update::envelopeKey(kSecret));
    }

    // Writes dat/config.ini with CRLF lines: the info address, kSecret, kSeparator and the public
    // key of this test's key pair.
    void configure(const std::string& address) {
        fs::create_directories(m_folder / "dat");
        writeFile(m_folder / "dat" / "config.ini",
                  "[更新]\r\n更新信息地址=" + address + "\r\n信封密钥=" + kSecret +
                      "\r\n回复分隔符=" + kSeparator + "\r\n发布公钥=" + m_key.publicKeyHex + "\r\n");
    }

    // Each call builds and shows a fresh main window, then a StartupUpdate over it whose last
    // argument is a callback that always returns true. start() begins the check, and its results
    // arrive through UpdateCheck signals.
    void startCheck() {
        m_window = std::make_unique<shell::MainWindow>(*m_platform, m_folder);
        m_window->show();
        m_update = std::make_unique<shell::StartupUpdate>(*m_window, *m_platform, m_folder, m_exe, nullptr,
                                                          [] { return true; });
        m_check = &m_update->check();
        m_check->start();
    }

    // The spy is created before updater() is read, so an updater opened between the read and the
    // wait still wakes the wait. The wait is capped at 15 s.
    update::UpdaterWindow* waitForUpdater() {
        QSignalSpy opened(m_check, &update::UpdateCheck::updaterOpened);
        if (!m_check->updater()) opened.wait(15000);
        return m_check->updater();
    }

    // Deletes an open updater first, waits for the check, and only then destroys m_update, which
    // owns the check. The ticker is stopped before the window it belongs to is destroyed.
    void stopCheck() {
        if (m_check && m_check->updater()) delete m_check->updater();
        if (m_check) m_check->wait();
        m_update.reset();
        m_check = nullptr;
        if (m_window) m_window->ticker().stop();
        m_window.reset();
    }

private slots:
    // The dialog pictures begin loading once for the whole run.
    void initTestCase() { m_pictures.startLoading(); }

    // Each test gets a new temporary folder holding an executable "old" script, a fresh key pair,
    // and a server. The trailing space in "GET /info " and "GET /release/tavrin.exe " makes them
    // match whole paths, not prefixes. Any other request gets 404.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_folder = m_dir->path().toStdString();
        m_exe = m_folder / "tavrin";
        writeFile(m_exe, programText("old"));
        fs::permissions(m_exe, fs::perms::owner_all);
        m_key = *update::generateKeyPair();
        m_platform = std::make_unique<ThreadedPlatform>();
        m_server =
            std::make_unique<LocalServer>([this](const ReceivedRequest& r) -> std::optional<std::string> {
                std::lock_guard lock(m_mutex);
                if (r.requestLine().find("GET /info ") == 0) return httpResponse(200, "", m_reply);
                if (r.requestLine().find("GET /release/tavrin.exe ") == 0)
                    return httpResponse(200, "", m_release);
                return httpResponse(404, "", "");
            });
        // By default the reply offers 2.0 at the served release path, and the config points the
        // program at /info.
        m_reply = replyFor("2.0", m_server->url("/release/tavrin.exe"));
        m_release = kNewProgram;
        configure(m_server->url("/info"));
    }

    // The check is stopped before the server and platform it uses go away; the folder is removed
    // last.
    void cleanup() {
        stopCheck();
        m_server.reset();
        m_platform.reset();
        m_dir.reset();
    }

    void signedReleaseReplacesStartsAndIsCleanedUpAtTheNextStart() {
        startCheck();
        update::UpdaterWindow* updater = waitForUpdater();
        QVERIFY(updater);
        // While the updater is open, the main window stays hidden and disabled.
        QVERIFY(!m_window->isVisible());
        QVERIFY(!m_window->isEnabled());
        QCOMPARE(m_platform->messages.size(), size_t(1));
        QCOMPARE(m_platform->messages[0].text, std::string(update::kNewVersionText) + "1.0.0 最新版本:2.0");
        // The interval and the "新版发布" entry come from the ticker field built in replyFor.
        QCOMPARE(m_check->tickerInterval(), std::string("2500"));
        QVERIFY(m_check->tickerList().find("新版发布") != std::string::npos);
        QCOMPARE(m_window->form().text("ver"), std::string("当前版本:1.0.0"));

        ui::WidgetForm& f = updater->form();
        QCOMPARE(updater->size(), QSize(439, 321));
        // The "<p>" in the notes field shows as a CRLF line break.
        QCOMPARE(f.text("更新信息显示区"), std::string("修复若干问题\r\n新增更新校验"));
        QCOMPARE(f.text("显示当前版本号"), std::string("你的版本:1.0.0 最新版本:2.0"));
        QVERIFY(!f.visible("任务进度进度条"));

        f.click("开始更新");
        // endedWith is set once the updater asks the program to end after installing. Download and
        // install run off the test's call, hence the timed wait.
        QTRY_VERIFY_WITH_TIMEOUT(m_platform->endedWith.has_value(), 15000);
        QCOMPARE(updater->state(), update::UpdaterWindow::State::Installing);
        QCOMPARE(f.as<QProgressBar>("任务进度进度条")->value(), 332);
        QCOMPARE(f.text("百分百"), std::string("已完成...(100%)"));
        // After install: exe holds the new program, the old one is kept as tavrin.bak, no update
        // folder remains, and exe was started exactly once.
        QCOMPARE(readFile(m_exe), kNewProgram);
        QCOMPARE(readFile(m_folder / "tavrin.bak"), programText("old"));
        QVERIFY(!fs::exists(m_folder / "update"));
        QCOMPARE(m_platform->startedPrograms, std::vector<fs::path>{m_exe});
        // The detached new copy writes "new" into ran.txt, which shows the replaced file is the
        // one that ran.
        QTRY_COMPARE_WITH_TIMEOUT(readFile(m_folder / "ran.txt"), std::string("new\n"), 10000);
        const std::string record = readFile(m_folder / "更新记录.txt");
        QVERIFY(record.find("[用户更新记录]") != std::string::npos);
        QVERIFY(record.find("时\r\n\r\n修复若干问题\r\n新增更新校验") != std::string::npos);

        // The next start: the old program is removed, the new one stays; the server names the same version.
        stopCheck();
        // The second start is offered 1.0.0. The check finishes with true and opens no updater,
        // and the .bak left by the install is gone.
        m_reply = replyFor("1.0.0", m_server->url("/release/tavrin.exe"));
        startCheck();
        QSignalSpy finished(m_check, &update::UpdateCheck::finished);
        QVERIFY(finished.count() == 1 || finished.wait(15000));
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QVERIFY(!fs::exists(m_folder / "tavrin.bak"));
        QCOMPARE(readFile(m_exe), kNewProgram);
        QVERIFY(m_window->isVisible() && m_window->isEnabled());
        // The platform outlives stopCheck, so a count still at one means the second start showed
        // no message.
        QCOMPARE(m_platform->messages.size(), size_t(1));
    }

    void tamperedReleaseIsRefusedAndNothingIsReplaced() {
        struct Case {
            const char* what;
            std::string release;
            const char* reason;
        };
        std::string sameLength = kNewProgram;
        // Changing one byte five from the end keeps the length, so only the hash check can catch
        // it.
        sameLength[sameLength.size() - 5] = 'X';
        const Case cases[] = {
            {"changed byte", sameLength, "SHA-256"},
            {"longer file", kNewProgram + "rm -rf ~\n", "长度"},
            {"not found", "", "下载失败"},
        };
        for (const Case& c : cases) {
            {
                std::lock_guard lock(m_mutex);
                m_release = c.release;
            }
            // The missing case re-signs the reply for missing.exe, so the signature still verifies
            // and the refusal comes from the 404 download.
            if (c.release.empty()) m_reply = replyFor("2.0", m_server->url("/release/missing.exe"));
            // The platform is shared by every iteration, so the ended flag is cleared for each
            // case.
            m_platform->endedWith.reset();
            startCheck();
            update::UpdaterWindow* updater = waitForUpdater();
            QVERIFY2(updater, c.what);
            QSignalSpy states(updater, &update::UpdaterWindow::stateChanged);
            updater->form().click("开始更新");
            QTRY_VERIFY_WITH_TIMEOUT(updater->state() == update::UpdaterWindow::State::Failed, 15000);
            const std::string shown = updater->form().text("更新信息显示区");
            QVERIFY2(shown.find(c.reason) != std::string::npos, shown.c_str());
            // Nothing on disk changed: exe is still the old script, and there is no backup, update
            // folder or update.part. Nothing was started and the program was not ended.
            QCOMPARE(readFile(m_exe), programText("old"));
            QVERIFY(!fs::exists(m_folder / "tavrin.bak"));
            QVERIFY(!fs::exists(m_folder / "update"));
            QVERIFY(!fs::exists(m_folder / "update.part"));
            QVERIFY(m_platform->startedPrograms.empty());
            QVERIFY(!m_platform->endedWith);
            // The way out: the bar is back at 0, so closing ends the program.
            QVERIFY(updater->form().visible("下次再说"));
            updater->requestClose();
            QCOMPARE(m_platform->endedWith, std::optional<int>(0));
            stopCheck();
        }
    }

    // The offered 0.9.10 is below the running 1.0.0. Only a message naming it and "不会安装" appears,
    // no updater opens, and the main window stays usable.
    void olderReleaseIsOnlyReported() {
        m_reply = replyFor("0.9.10", m_server->url("/release/tavrin.exe"));
        startCheck();
        QSignalSpy finished(m_check, &update::UpdateCheck::finished);
        QVERIFY(finished.count() == 1 || finished.wait(15000));
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QVERIFY(!m_check->updater());
        QVERIFY(m_window->isVisible() && m_window->isEnabled());
        QCOMPARE(m_platform->messages.size(), size_t(1));
        QVERIFY(m_platform->messages[0].text.find("0.9.10") != std::string::npos);
        QVERIFY(m_platform->messages[0].text.find("不会安装") != std::string::npos);
        QCOMPARE(readFile(m_exe), programText("old"));
        for (const auto& r : m_server->requests())  // the release itself was never fetched
            QVERIFY(r.requestLine().find("/release/") == std::string::npos);
    }

    // Runs twice: once with an address on a closed port and once with an empty address. Both
    // finish with false and keep the built-in announcements, an empty interval, no messages and
    // the default link text.
    void serverDownLeavesTheWindowWithTheBuiltInTicker() {
        for (const std::string& address :
             {"http://127.0.0.1:" + std::to_string(LocalServer::closedPort()) + "/info", std::string()}) {
            configure(address);
            const auto before = m_server->requests().size();
            startCheck();
            QSignalSpy finished(m_check, &update::UpdateCheck::finished);
            QVERIFY(finished.count() == 1 || finished.wait(15000));
            QCOMPARE(finished.at(0).at(0).toBool(), false);
            QCOMPARE(m_check->tickerList(), std::string(update::kBuiltInAnnouncements));
            QCOMPARE(m_check->tickerInterval(), std::string());
            QVERIFY(m_window->isVisible() && m_window->isEnabled());
            QVERIFY(m_platform->messages.empty());
            QCOMPARE(m_window->form().text("跳转地址"), std::string(update::kLinkText));
            // The test server's request count is unchanged, so neither address reached it.
            QCOMPARE(m_server->requests().size(), before);
            m_window->form().click("首页标签");  // still usable
            stopCheck();
        }
    }

    void closeIsRefusedOnceTheBarHasMovedAndLaterEnds() {
        update::UpdateInfo info;
        info.online = true;
        info.currentVersion = "1.0.0";
        info.latestVersion = "2.0";
        info.notes = "说明";
        // Built directly from an UpdateInfo, the public key, folder, exe, a null pointer and an
        // empty last value, without a check.
        update::UpdaterWindow updater({info, m_key.publicKeyHex, m_folder, m_exe, nullptr, {}}, *m_platform);
        // A bar value of 1 is enough for close() to be refused with kClosingRefusedText while the
        // program keeps running. Clicking "下次再说" still ends it with 0.
        updater.form().as<QProgressBar>("任务进度进度条")->setValue(1);
        updater.close();
        QCOMPARE(m_platform->messages.size(), size_t(1));
        QCOMPARE(m_platform->messages[0].text, std::string(update::kClosingRefusedText));
        QVERIFY(!m_platform->endedWith);
        updater.form().click("下次再说");
        QCOMPARE(m_platform->endedWith, std::optional<int>(0));

        // An empty UpdateInfo shows kOfflineText.
        update::UpdaterWindow offline({{}, {}, m_folder, m_exe, nullptr, {}}, *m_platform);
        QCOMPARE(offline.form().text("更新信息显示区"), std::string(update::kOfflineText));
        // A reply without release fields cannot install anything: nothing is even fetched.
        info.downloadAddress = m_server->url("/release/tavrin.exe");
        update::UpdaterWindow unsigned_({info, m_key.publicKeyHex, m_folder, m_exe, nullptr, {}},
                                        *m_platform);
        const auto before = m_server->requests().size();
        unsigned_.startUpdate();
        // The refusal happens inside startUpdate itself: the state is Failed as soon as it
        // returns, with text naming "校验信息", and no wait is needed.
        QCOMPARE(unsigned_.state(), update::UpdaterWindow::State::Failed);
        QVERIFY(unsigned_.form().text("更新信息显示区").find("校验信息") != std::string::npos);
        QCOMPARE(m_server->requests().size(), before);
    }
};

// Creates the application object that ThreadedPlatform reaches through qApp, and runs each private
// slot test between init and cleanup.
QTEST_MAIN(UpdaterWindowTest)
#include "updater_window_test.moc"
