/*
 * Runs the start-up update check on a thread of its own and hands every report to the host on the
 * event thread, blocking until each report is done. run clears leftovers, shows the identity,
 * loads settings and makes at most one request, then ends in one of four ways: no usable reply,
 * the same version, an older version, or an updater opened on the event thread. In that last case
 * the thread blocks until the updater ends or is destroyed. The destructor joins the thread, so
 * destroying the check waits for all of this.
 */
#include "update/qt/update_check.h"

#include <future>
#include <memory>
#include <mutex>

#include "ui/platform.h"
#include "update/fixed_texts.h"
#include "update/install.h"
#include "update/release.h"
#include "web/http_request.h"

namespace tavrin::update {

UpdateCheck::UpdateCheck(UpdateCheckHost& host, ui::Platform& platform, UpdateCheckContext context,
                         QObject* parent)
    : QObject(parent), m_host(host), m_platform(platform), m_context(std::move(context)) {
    // With this fallback run can always call online without a null check.
    if (!m_context.online) m_context.online = networkIsUp;
    // The registration lets updaterOpened carry an UpdaterWindow* through queued connections.
    qRegisterMetaType<UpdaterWindow*>();
}

UpdateCheck::~UpdateCheck() {
    wait();
}

UpdaterWindow* UpdateCheck::updater() const {
    return m_updater;
}

void UpdateCheck::start() {
    // A second start while the thread is still joinable is ignored; once wait has joined it, start
    // runs the check again.
    if (m_thread.joinable()) return;
    m_thread = std::thread(&UpdateCheck::run, this);
}

void UpdateCheck::wait() {
    if (m_thread.joinable()) m_thread.join();
}

void UpdateCheck::startTicker(const std::string& list, const std::string& interval) {
    // Stored on the check thread before the host call, for the getters once finished is emitted.
    m_tickerList = list;
    m_tickerInterval = interval;
    m_platform.runOnEventThread([this, list, interval] { m_host.startAnnouncements(list, interval); },
                                ui::Wait::UntilDone);
}

void UpdateCheck::run() {
    // What the last update left behind: the old program and a stray download.
    removeLeftovers(m_context.executable);

    m_info.currentVersion = m_context.currentVersion;
    m_platform.runOnEventThread([this] { m_host.showIdentity(m_info.currentVersion, kLinkText); },
                                ui::Wait::UntilDone);

    const UpdateSettings settings = UpdateSettings::load(m_context.programFolder);
    std::optional<UpdateInfo> reply;
    // No address configured: nothing is asked of any server.
    if (!settings.address.empty() && m_context.online()) {
        web::HttpExchange exchange;
        exchange.url = settings.address;
        exchange.maxBodyBytes = kMaximumReplyBytes;
        const std::string body = web::updateClient().request(exchange);
        // readReply decides whether the reply is usable; an empty result takes the built-in
        // announcements and finished(false).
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

    m_platform.runOnEventThread([this] { m_host.updateDue(m_info); }, ui::Wait::UntilDone);
    m_platform.showMessage("", kNewVersionText + m_info.currentVersion + " 最新版本:" + m_info.latestVersion);

    // The updater is modal and ends the process; this thread waits for that end.
    auto ended = std::make_shared<std::promise<void>>();
    auto once = std::make_shared<std::once_flag>();
    // call_once makes release safe to call from the null-updater path, ended and destroyed alike;
    // a second set_value on the promise would throw.
    const auto release = [ended, once] { std::call_once(*once, [&] { ended->set_value(); }); };
    m_platform.runOnEventThread(
        [this, release, publicKey = settings.effectivePublicKey()] {
            UpdaterWindow* updater = m_host.openUpdater(
                {m_info, publicKey, m_context.programFolder, m_context.executable, nullptr, {}});
            if (!updater) {
                release();
                return;
            }
            // A window that goes away without ending the process (only in tests) releases the wait too.
            connect(updater, &UpdaterWindow::ended, updater, release);
            connect(updater, &QObject::destroyed, updater, release);
            m_updater = updater;
            emit updaterOpened(updater);
        },
        ui::Wait::UntilDone);
    // Blocks the check thread until release runs; the destructor's wait blocks in turn until this
    // returns.
    ended->get_future().wait();
}

}  // namespace tavrin::update
