#include "update/qt/update_check.h"

#include <QFontMetrics>
#include <future>
#include <memory>
#include <mutex>

#include "shell/branding.h"
#include "shell/main_window.h"
#include "shell/qt/ticker.h"
#include "ui/platform.h"
#include "ui/widgets.h"
#include "update/fixed_texts.h"
#include "update/install.h"
#include "update/qt/updater_window.h"
#include "update/release.h"
#include "web/http_request.h"

namespace tavrin::update {

UpdateCheck::UpdateCheck(shell::MainWindow& window, ui::Platform& platform, UpdateCheckContext context,
                         QObject* parent)
    : QObject(parent), m_window(window), m_platform(platform), m_context(std::move(context)) {
    if (!m_context.online) m_context.online = networkIsUp;
    qRegisterMetaType<UpdaterWindow*>();
}

UpdateCheck::~UpdateCheck() {
    wait();
}

UpdaterWindow* UpdateCheck::updater() const {
    return m_updater;
}

void UpdateCheck::start() {
    if (m_thread.joinable()) return;
    m_thread = std::thread(&UpdateCheck::run, this);
}

void UpdateCheck::wait() {
    if (m_thread.joinable()) m_thread.join();
}

void UpdateCheck::startTicker(const std::string& list, const std::string& interval) {
    m_tickerList = list;
    m_tickerInterval = interval;
    // The ticker runs its rotation on a thread of its own; starting it belongs to the event thread.
    m_platform.runOnEventThread([this, list, interval] { m_window.ticker().start(list, interval); }, true);
}

void UpdateCheck::run() {
    // What the last update left behind: the old program and a stray download.
    removeLeftovers(m_context.executable);

    m_info.currentVersion = shell::kVersion;
    m_platform.runOnEventThread(
        [this] {
            ui::Form& f = m_window.form();
            m_window.setWindowTitle(ui::qs(shell::kWindowCaption));
            f.setText("ver", std::string("当前版本:") + shell::kVersion);
            QWidget* link = f.widget("跳转地址");
            const QFontMetrics metrics(f.widget("连接框宽度")->font());
            link->resize(metrics.horizontalAdvance(ui::qs(kLinkText)), link->height());
            f.setText("跳转地址", kLinkText);
        },
        true);

    const UpdateSettings settings = UpdateSettings::load(m_context.programFolder);
    std::optional<UpdateInfo> reply;
    // No address configured: nothing is asked of any server.
    if (!settings.address.empty() && m_context.online()) {
        web::HttpExchange exchange;
        exchange.url = settings.address;
        exchange.maxBodyBytes = kMaximumReplyBytes;
        const std::string body = web::updateClient().request(exchange);
        reply = readReply(exchange.status, body, settings, m_info.currentVersion);
    }
    if (!reply) {
        startTicker(kBuiltInAnnouncements, "");
        emit finished(false);
        return;
    }
    m_info = *reply;
    startTicker(m_info.announcements, m_info.tickerInterval);
    if (!versionDiffers(m_info.currentVersion, m_info.latestVersion)) {
        emit finished(true);
        return;
    }
    // An older release is only reported: installing it would roll the user back.
    if (isOlderVersion(m_info.latestVersion, m_info.currentVersion)) {
        m_platform.showMessage("", "当前版本:" + m_info.currentVersion +
                                       " 服务器上的版本:" + m_info.latestVersion + "\r\n" +
                                       releaseCheckText(ReleaseCheck::OlderVersion));
        emit finished(true);
        return;
    }

    m_platform.runOnEventThread(
        [this] {
            m_window.hide();
            m_window.setEnabled(false);
        },
        true);
    m_platform.showMessage("", kNewVersionText + m_info.currentVersion + " 最新版本:" + m_info.latestVersion);

    // The updater is modal and ends the process; this thread waits for that end.
    auto ended = std::make_shared<std::promise<void>>();
    auto once = std::make_shared<std::once_flag>();
    const auto release = [ended, once] { std::call_once(*once, [&] { ended->set_value(); }); };
    m_platform.runOnEventThread(
        [this, release, publicKey = settings.effectivePublicKey()] {
            UpdaterContext ctx{m_info,
                               publicKey,
                               m_context.programFolder,
                               m_context.executable,
                               m_context.pictures ? m_context.pictures() : nullptr,
                               {}};
            auto* updater = new UpdaterWindow(std::move(ctx), m_platform);
            updater->setAttribute(Qt::WA_DeleteOnClose);
            updater->setWindowModality(Qt::ApplicationModal);
            // A window that goes away without ending the process (only in tests) releases the wait too.
            connect(updater, &UpdaterWindow::ended, updater, release);
            connect(updater, &QObject::destroyed, updater, release);
            m_updater = updater;
            updater->show();
            emit updaterOpened(updater);
        },
        true);
    ended->get_future().wait();
}

}  // namespace tavrin::update
