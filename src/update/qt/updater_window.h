#pragma once
// The updater window: release notes and versions, then a download with live progress, a check of the
// downloaded file against the signed release fields, the update record, and the replacement of the
// program (or the file handed to the desktop). Every way out ends the process.

#include <QDialog>
#include <QTimer>
#include <atomic>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ui/image_pack.h"
#include "ui/qt/widget_form.h"
#include "update/downloader.h"
#include "update/update_info.h"

namespace tavrin::ui {
class Platform;
}

namespace tavrin::update {

struct UpdaterContext {
    UpdateInfo info;
    std::string publicKey;                          // hex; empty: nothing can be installed
    std::filesystem::path programFolder;            // 更新记录.txt and non-executable downloads
    std::filesystem::path executable;               // the running program, replaced by an executable download
    const ui::pack::ImagePack* pictures = nullptr;  // the dialog pack; null: plain buttons
    std::function<std::tm()> now;                   // local time for the update record; null: the clock
};

class UpdaterWindow : public QDialog {
    Q_OBJECT
public:
    enum class State { Ready, Downloading, Complete, Installing, Failed };

    UpdaterWindow(UpdaterContext context, ui::Platform& platform, QWidget* parent = nullptr);
    ~UpdaterWindow() override;

    ui::WidgetForm& form() { return *m_form; }
    State state() const { return m_state; }
    const Downloader& downloader() const { return m_downloader; }
    std::filesystem::path downloadFile() const { return m_target; }

    // `开始更新`: checks that the release can be installed at all, then starts the download.
    void startUpdate();
    // The close request of the window, `关闭` and `取消按钮`: refused while the bar has moved.
    void requestClose();
    // `下次再说`.
    void later();
    // Double click on `官网图标`.
    void openMakerSite();

    // One tick of each timer (also run by the timers every 500 ms).
    void downloadTick();
    void completionTick();

signals:
    void stateChanged(int state);
    // The process end was asked for (a test platform returns from it).
    void ended();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    void setPictures();
    void setState(State state);
    void downloadFinished(const DownloadResult& result);
    void install();
    void fail(const std::string& why);
    void endProgram();

    UpdaterContext m_context;
    ui::Platform& m_platform;
    std::unique_ptr<ui::WidgetForm> m_form;
    State m_state = State::Ready;
    Downloader m_downloader;
    std::filesystem::path m_target;
    QTimer m_downloadTimer;    // 下载任务时钟
    QTimer m_completionTimer;  // 下载完成时钟
    std::string m_sizeText = "已下";
    std::string m_speedText = "速度:";
    std::string m_remainingText = "剩余";
};

}  // namespace tavrin::update
