/*
 * Implements the update check's host for the main window. StartupUpdate owns an UpdateCheck built
 * from the program folder, the executable, kVersion and the online test. The check calls these
 * overrides to show the version and the link, start the announcement ticker, hide the window when
 * an update is due and open the updater.
 */
#include "shell/startup_update.h"

#include <QFontMetrics>

#include "shell/branding.h"
#include "shell/main_window.h"
#include "shell/qt/ticker.h"
#include "ui/widgets.h"

namespace tavrin::shell {

StartupUpdate::StartupUpdate(MainWindow& window, ui::Platform& platform, std::filesystem::path programFolder,
                             std::filesystem::path executable,
                             std::function<const ui::pack::ImagePack*()> pictures,
                             std::function<bool()> online)
    : m_window(window),
      m_platform(platform),
      m_pictures(std::move(pictures)),
      m_check(*this, platform,
              {std::move(programFolder), std::move(executable), kVersion, std::move(online)}) {}

void StartupUpdate::showIdentity(const std::string& version, const std::string& linkText) {
    ui::WidgetForm& f = m_window.form();
    m_window.setWindowTitle(ui::qs(kWindowCaption));
    f.setText("ver", "当前版本:" + version);
    QWidget* link = f.widget("跳转地址");
    const QFontMetrics metrics(f.widget("连接框宽度")->font());
    // The link widget is resized to the text's width in the font of 连接框宽度, so the whole link
    // shows.
    link->resize(metrics.horizontalAdvance(ui::qs(linkText)), link->height());
    f.setText("跳转地址", linkText);
}

void StartupUpdate::startAnnouncements(const std::string& list, const std::string& interval) {
    // The ticker runs its rotation on a thread of its own; starting it belongs to the event thread.
    m_window.ticker().start(list, interval);
}

void StartupUpdate::updateDue(const update::UpdateInfo&) {
    m_window.hide();
    m_window.setEnabled(false);
}

update::UpdaterWindow* StartupUpdate::openUpdater(update::UpdaterContext context) {
    // Without a pictures source the updater gets null; calling the source may wait for the dialog
    // pack to finish loading.
    context.pictures = m_pictures ? m_pictures() : nullptr;
    auto* updater = new update::UpdaterWindow(std::move(context), m_platform);
    // WA_DeleteOnClose deletes the window when it closes, so the returned pointer is not usable
    // after that, and application modality blocks input to the other windows while it is open.
    updater->setAttribute(Qt::WA_DeleteOnClose);
    updater->setWindowModality(Qt::ApplicationModal);
    updater->show();
    return updater;
}

}  // namespace tavrin::shell
