#pragma once
// The update check of each start, on a thread of its own: one request for the release information, and
// reports of what it learned to the window it runs beside (the program's identity, the announcements for
// the ticker, an update that is due). The window does the writing; every report is made on the event
// thread, in the order a user sees it. The thread waits for the message window and then for the updater.

#include <QObject>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "update/qt/updater_window.h"
#include "update/update_info.h"

namespace tavrin::ui {
class Platform;
}

namespace tavrin::update {

// The window's side of the check. Each call comes on the event thread; the check waits for it.
class UpdateCheckHost {
public:
    virtual ~UpdateCheckHost() = default;
    // First: the running version and the bottom link's first text, for the caption, `ver` and `跳转地址`.
    virtual void showIdentity(const std::string& version, const std::string& linkText) = 0;
    // The ticker's list and interval: the server's, or the built-in list with an empty interval.
    virtual void startAnnouncements(const std::string& list, const std::string& interval) = 0;
    // Another version is due: the window steps aside before the user is told.
    virtual void updateDue(const UpdateInfo& info) = 0;
    // The user was told: opens the updater as a modal window (every way out of it ends the process).
    virtual UpdaterWindow* openUpdater(UpdaterContext context) = 0;
};

struct UpdateCheckContext {
    std::filesystem::path programFolder;  // dat/config.ini, 更新记录.txt
    std::filesystem::path executable;     // the running program
    std::string currentVersion;
    std::function<bool()> online;  // null: networkIsUp
};

class UpdateCheck : public QObject {
    Q_OBJECT
public:
    UpdateCheck(UpdateCheckHost& host, ui::Platform& platform, UpdateCheckContext context,
                QObject* parent = nullptr);
    ~UpdateCheck() override;

    void start();
    // Waits for the check's thread (in tests; the program never waits for it).
    void wait();

    // Readable once finished() was emitted.
    const UpdateInfo& info() const { return m_info; }
    const std::string& tickerList() const { return m_tickerList; }
    const std::string& tickerInterval() const { return m_tickerInterval; }
    UpdaterWindow* updater() const;

signals:
    // The check is over and the program runs on (no update, or no usable reply).
    void finished(bool online);
    // The updater window is open.
    void updaterOpened(tavrin::update::UpdaterWindow* window);

private:
    void run();
    void startTicker(const std::string& list, const std::string& interval);

    UpdateCheckHost& m_host;
    ui::Platform& m_platform;
    UpdateCheckContext m_context;
    UpdateInfo m_info;
    std::string m_tickerList;
    std::string m_tickerInterval;
    QPointer<UpdaterWindow> m_updater;
    std::thread m_thread;
};

}  // namespace tavrin::update
