// The settings window as built from the settings' declarations: a control of each setting's kind, saving
// only what changed in the key's own spelling, and 测试连接 against a real MariaDB server.

#include "shell/settings_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "customtags/tag_library.h"
#include "program/settings.h"
#include "support/files.h"
#include "support/mariadb_server.h"
#include "ui/recording_platform.h"

using namespace tavrin;
using testsupport::MariaDbServer;

namespace {

std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

class SettingsWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<testsupport::TempFolder> m_folder;
    std::unique_ptr<ui::RecordingPlatform> m_platform;
    std::unique_ptr<MariaDbServer> m_server;

    std::unique_ptr<shell::SettingsWindow> open() {
        return std::make_unique<shell::SettingsWindow>(*m_platform, m_folder->path, nullptr);
    }
    static QString shown(shell::SettingsWindow& w) {
        return w.findChild<QLabel*>(QString::fromUtf8(shell::kTestResultLabel))->text();
    }

private slots:
    void initTestCase() {
        // The password is looked up in the secret store first: without a bus, only the 0600 file counts.
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        std::string error;
        m_server = MariaDbServer::start({.tcp = true}, &error);
        QVERIFY2(m_server, error.c_str());
        QVERIFY2(m_server->createDatabase("site", "utf8mb4", &error), error.c_str());
    }
    void init() {
        m_folder = std::make_unique<testsupport::TempFolder>();
        m_platform = std::make_unique<ui::RecordingPlatform>();
    }

    // Every setting marked for the window has the control of its kind, named for screen readers.
    void eachKindHasItsControl() {
        auto w = open();
        for (const settings::Setting* s : program::allSettings()) {
            QWidget* control = w->control(s->name);
            QCOMPARE(control != nullptr, s->inSettingsWindow);
            if (!control) continue;
            QCOMPARE(control->accessibleName(), QString::fromUtf8(s->label));
            switch (s->kind) {
                case settings::Kind::YesNo:
                    QVERIFY2(qobject_cast<QCheckBox*>(control), s->name);
                    break;
                case settings::Kind::WholeNumber: {
                    auto* spin = qobject_cast<QSpinBox*>(control);
                    QVERIFY2(spin, s->name);
                    QCOMPARE(spin->minimum(), s->min);
                    QCOMPARE(spin->maximum(), s->max);
                    break;
                }
                case settings::Kind::Choice:
                    QVERIFY2(qobject_cast<QComboBox*>(control), s->name);
                    break;
                case settings::Kind::Secret:
                    QCOMPARE(qobject_cast<QLineEdit*>(control)->echoMode(), QLineEdit::Password);
                    break;
                case settings::Kind::Text:
                case settings::Kind::Address:
                    QCOMPARE(qobject_cast<QLineEdit*>(control)->echoMode(), QLineEdit::Normal);
                    break;
            }
        }
        auto* place = qobject_cast<QComboBox*>(w->control("taglibrary.place"));
        QCOMPARE(place->count(), 2);
        QCOMPARE(place->itemText(0), QStringLiteral("本地文件"));
        QCOMPARE(place->itemText(1), QStringLiteral("服务器"));
        QCOMPARE(qobject_cast<QSpinBox*>(w->control("taglibrary.port"))->value(), 3306);
        QVERIFY(qobject_cast<QCheckBox*>(w->control("taglibrary.require-tls"))->isChecked());
    }

    // A stored yes/no in another spelling shows as its meaning and is not rewritten unless changed; a change
    // is stored in the key's own spelling.
    void savesOnlyWhatChangedInTheKeysSpelling() {
        std::filesystem::create_directories(m_folder->path / "dat");
        const std::filesystem::path file = m_folder->path / "dat" / "config.ini";
        std::ofstream(file) << "[标签库]\n要求加密=1\n端口=\n";
        {
            auto w = open();
            QVERIFY(qobject_cast<QCheckBox*>(w->control("taglibrary.require-tls"))->isChecked());
            QCOMPARE(qobject_cast<QSpinBox*>(w->control("taglibrary.port"))->value(), 3306);
            QVERIFY(w->save());
            QCOMPARE(readAll(file), std::string("[标签库]\n要求加密=1\n端口=\n"));
        }
        auto w = open();
        qobject_cast<QCheckBox*>(w->control("taglibrary.require-tls"))->setChecked(false);
        qobject_cast<QSpinBox*>(w->control("taglibrary.port"))->setValue(3307);
        QVERIFY(w->save());
        const customtags::TagLibrarySettings saved = customtags::loadTagLibrarySettings(m_folder->path);
        QVERIFY(!saved.requireTls);
        QCOMPARE(saved.port, 3307);
        QVERIFY(readAll(file).find("要求加密=否") != std::string::npos);
    }

    // The server place needs a server, a database and a user before it is saved.
    void aServerWithoutItsFieldsIsNotSaved() {
        auto w = open();
        qobject_cast<QComboBox*>(w->control("taglibrary.place"))->setCurrentText(QStringLiteral("服务器"));
        QVERIFY(!w->save());
        QCOMPARE(m_platform->messages.size(), std::size_t(1));
        QVERIFY(m_platform->messages[0].text.find("数据库") != std::string::npos);
        QVERIFY(!customtags::loadTagLibrarySettings(m_folder->path).onServer);
    }

    // 测试连接 tries the values on screen and says what happened; nothing is saved.
    void testConnectionTellsWhatHappened() {
        auto w = open();
        const auto set = [&w](const char* name, const std::string& text) {
            w->field(name)->setText(QString::fromStdString(text));
        };
        const auto tls = qobject_cast<QCheckBox*>(w->control("taglibrary.require-tls"));
        auto* port = qobject_cast<QSpinBox*>(w->control("taglibrary.port"));
        set("taglibrary.database", "site");
        set("taglibrary.user", MariaDbServer::user());
        set("taglibrary.prefix", "probe_");

        // Over the socket: connected, the table is created the first time and found the second.
        set("taglibrary.socket", m_server->socketPath().string());
        QVERIFY2(w->testConnection(), qPrintable(shown(*w)));
        QVERIFY2(shown(*w).contains(QStringLiteral("已创建标签表 `probe_tag`")), qPrintable(shown(*w)));
        QVERIFY(w->testConnection());
        QVERIFY2(shown(*w).contains(QStringLiteral("找到了标签表 `probe_tag`")), qPrintable(shown(*w)));

        // Over the network: the test server offers no TLS, which the setting requires.
        set("taglibrary.socket", "");
        set("taglibrary.host", "127.0.0.1");
        port->setValue(m_server->tcpPort());
        QVERIFY(tls->isChecked());
        QVERIFY(!w->testConnection());
        QVERIFY2(shown(*w).contains(QStringLiteral("TLS")), qPrintable(shown(*w)));

        tls->setChecked(false);
        QVERIFY2(w->testConnection(), qPrintable(shown(*w)));
        w->field(shell::kTagLibraryPasswordField)->setText(QStringLiteral("wrong"));
        QVERIFY(!w->testConnection());
        QVERIFY2(shown(*w).contains(QStringLiteral("用户名或密码不对")), qPrintable(shown(*w)));

        // Nothing listens on port 1.
        w->field(shell::kTagLibraryPasswordField)->clear();
        port->setValue(1);
        QVERIFY(!w->testConnection());
        QVERIFY2(shown(*w).contains(QStringLiteral("服务器拒绝连接")), qPrintable(shown(*w)));

        // A refused field is named before anything is tried.
        set("taglibrary.prefix", "bad-prefix");
        QVERIFY(!w->testConnection());
        QVERIFY2(shown(*w).contains(QStringLiteral("标签库表前缀")), qPrintable(shown(*w)));

        QVERIFY(!std::filesystem::exists(m_folder->path / "dat" / "config.ini"));
        QVERIFY(m_platform->messages.empty());
    }

    void cleanupTestCase() { m_server.reset(); }
};

QTEST_MAIN(SettingsWindowTest)
#include "settings_window_test.moc"
