#pragma once
// The start-up update check as the main window takes it: the window writes its caption, `ver`,
// `跳转地址` and the ticker from what the check reports, steps aside when an update is due and opens the
// updater with the dialog pack's pictures.

#include <filesystem>
#include <functional>
#include <string>

#include "ui/image_pack.h"
#include "update/qt/update_check.h"

namespace tavrin::ui {
class Platform;
}

namespace tavrin::shell {

class MainWindow;

class StartupUpdate : public update::UpdateCheckHost {
public:
    // `pictures`: the dialog pack (may wait for its loader; asked on the event thread). `online`: null asks
    // the system.
    StartupUpdate(MainWindow& window, ui::Platform& platform, std::filesystem::path programFolder,
                  std::filesystem::path executable, std::function<const ui::pack::ImagePack*()> pictures = {},
                  std::function<bool()> online = {});

    void start() { m_check.start(); }
    update::UpdateCheck& check() { return m_check; }

    void showIdentity(const std::string& version, const std::string& linkText) override;
    void startAnnouncements(const std::string& list, const std::string& interval) override;
    void updateDue(const update::UpdateInfo& info) override;
    update::UpdaterWindow* openUpdater(update::UpdaterContext context) override;

private:
    MainWindow& m_window;
    ui::Platform& m_platform;
    std::function<const ui::pack::ImagePack*()> m_pictures;
    update::UpdateCheck m_check;  // last: its thread reports to the members above
};

}  // namespace tavrin::shell
