#pragma once
// The update check of each start, on a thread of its own: the program's identity on the main window, one
// request for the release information, the ticker started with the server's or the built-in
// announcements, and, when the server names another version, the updater window. Every window change is
// made on the event thread; the thread waits for the message window and then for the updater.

#include <QObject>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "update/update_info.h"

namespace tavrin::shell::pack {
class ImagePack;
}
namespace tavrin::ui {
class Platform;
}
namespace tavrin::shell {
class MainWindow;
}

namespace tavrin::update {

class UpdaterWindow;

struct UpdateCheckContext {
    std::filesystem::path programFolder;  // dat/config.ini, 更新记录.txt
    std::filesystem::path executable;     // the running program
    std::function<bool()> online;         // null: networkIsUp
    // The dialog pack for the updater's pictures (may wait for its loader; called on the event thread).
    std::function<const shell::pack::ImagePack*()> pictures;
};

class UpdateCheck : public QObject {
    Q_OBJECT
public:
    UpdateCheck(shell::MainWindow& window, ui::Platform& platform, UpdateCheckContext context,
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

    shell::MainWindow& m_window;
    ui::Platform& m_platform;
    UpdateCheckContext m_context;
    UpdateInfo m_info;
    std::string m_tickerList;
    std::string m_tickerInterval;
    QPointer<UpdaterWindow> m_updater;
    std::thread m_thread;
};

}  // namespace tavrin::update
