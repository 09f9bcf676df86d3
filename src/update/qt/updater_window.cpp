/*
 * Drives the updater dialog from the release notes through download, verification and installation
 * to the end of the process. startUpdate swaps the notes for the progress widgets and starts the
 * Downloader; two 500 ms timers poll it for the status line and the bar, and the download thread's
 * result is queued back to the event thread for downloadFinished, which calls install. install
 * verifies the file and writes the update record, then either hands a non-executable file to the
 * desktop or swaps the executable and starts it again. Failures go through fail, which restores
 * the first layout for a retry; the bar's value doubles as the flag that refuses closing.
 */
#include "update/qt/updater_window.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>

#include "ui/platform.h"
#include "ui/product_site.h"
#include "ui/qt/image_button.h"
#include "ui/qt/look_style.h"
#include "ui/qt/pictures.h"
#include "ui/qt/shadow.h"
#include "ui/qt/window_drag.h"
#include "update/fixed_texts.h"
#include "update/install.h"
#include "update/release.h"
#include "web/http_request.h"

namespace tavrin::update {

using ui::Kind;

namespace {

constexpr QColor kWindowBorder{0x9f, 0xb3, 0xc8};
constexpr QColor kStrongBlue{0x1a, 0x73, 0xe8};
constexpr QColor kGreyText{0x55, 0x55, 0x55};

// The progress bar: a light rounded track and the done part in blue, rounded the same way.
class ProgressPainter : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true for paint events means the bar's own style never paints it; every other event
    // passes on.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::Paint) return false;
        auto* bar = static_cast<QProgressBar*>(watched);
        QPainter p(bar);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xe3, 0xe9, 0xf1));
        const QRectF track(bar->rect());
        p.drawRoundedRect(track, 3, 3);
        // The subtraction is done in qint64 so a wide int range cannot overflow.
        const qint64 range = qint64(bar->maximum()) - bar->minimum();
        if (range > 0 && bar->value() > bar->minimum()) {
            // The done width is proportional: value 166 of range 332 on a 400 px track is 200 px.
            const qreal done = track.width() * qreal(qint64(bar->value()) - bar->minimum()) / qreal(range);
            p.setBrush(kStrongBlue);
            p.drawRoundedRect(QRectF(track.left(), track.top(), done, track.height()), 3, 3);
        }
        return true;
    }
};

// White with a thin blue-grey edge; the title bold in the accent colour; the notes on a light ground; flat
// buttons along the bottom, the one that starts the update in strong blue.
void setUpdaterLook(QWidget* window, ui::WidgetForm& f) {
    // Every widget here is found by its form name, so the names must match those given in build,
    // including "分割" and "任务进度进度条", which build registers by hand.
    ui::paintBackground(window, Qt::white, kWindowBorder);
    ui::setTextColour(f.widget("标题"), ui::kAccentTextColour);
    ui::setFontSize(f.widget("标题"), 13, true);
    QWidget* notes = f.widget("更新信息显示区");
    QPalette palette = notes->palette();
    for (auto role : {QPalette::Base, QPalette::Window}) palette.setColor(role, QColor(0xf7, 0xf9, 0xfc));
    for (auto role : {QPalette::Text, QPalette::WindowText}) palette.setColor(role, QColor(0x33, 0x33, 0x33));
    notes->setPalette(palette);
    ui::setFontSize(notes, 12);
    ui::setTextColour(f.widget("显示当前版本号"), kGreyText);
    ui::setFontSize(f.widget("显示当前版本号"), 12);
    ui::setTextColour(f.widget("总状态"), kGreyText);
    ui::setFontSize(f.widget("总状态"), 11);
    ui::setTextColour(f.widget("百分百"), ui::kAccentTextColour);
    ui::setFontSize(f.widget("百分百"), 12);
    ui::paintBackground(f.widget("分割"), QColor(0xd3, 0xdb, 0xe6));
    ui::setFontSize(f.widget("关闭"), 13);
    ui::setFlatButtonLook(f.as<QPushButton>("关闭"),
                          {{}, QColor(0xe0, 0x43, 0x43), {}, QColor(0x66, 0x66, 0x66), Qt::white, {}});
    const QColor line(0xd3, 0xdb, 0xe6);
    for (const char* name : {"开始更新", "下次再说", "取消按钮"}) {
        // Only "开始更新" gets the blue fill and white text; the other two share the light fill.
        const bool start = std::string_view(name) == "开始更新";
        ui::setFontSize(f.widget(name), 13, true);
        ui::setFlatButtonLook(f.as<QPushButton>(name), {start ? kStrongBlue : QColor(0xee, 0xf3, 0xf9),
                                                        {},
                                                        {},
                                                        start ? QColor(Qt::white) : ui::kAccentTextColour,
                                                        {},
                                                        line});
    }
    auto* bar = f.widget("任务进度进度条");
    // The painter is parented to the bar, so it is deleted along with it.
    bar->installEventFilter(new ProgressPainter(bar));
}

constexpr int kTimerMs = 500;

}  // namespace

UpdaterWindow::UpdaterWindow(UpdaterContext context, ui::Platform& platform, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_context(std::move(context)),
      m_platform(platform) {
    setObjectName(QStringLiteral("updaterWindow"));
    setWindowTitle(ui::qs(kUpdaterCaption));
    setModal(true);
    // The size fits build's layout: the bottom buttons sit at y 280 and are 41 high, ending at
    // 321.
    setFixedSize(439, 321);
    // build has to come first: setUpdaterLook, setPictures and the texts below look widgets up by
    // name.
    build();
    setUpdaterLook(this, *m_form);
    ui::attachShadow(this, 0, 3, 30);
    ui::dragWindowBy(this);
    setPictures();

    const UpdateInfo& info = m_context.info;
    // Offline, the version line is left empty and only the offline text is shown.
    if (info.online) {
        m_form->setText("更新信息显示区", notesForDisplay(info.notes));
        m_form->setText("显示当前版本号",
                        "你的版本:" + info.currentVersion + " 最新版本:" + info.latestVersion);
    } else {
        m_form->setText("更新信息显示区", kOfflineText);
    }

    m_downloadTimer.setInterval(kTimerMs);
    m_completionTimer.setInterval(kTimerMs);
    connect(&m_downloadTimer, &QTimer::timeout, this, &UpdaterWindow::downloadTick);
    connect(&m_completionTimer, &QTimer::timeout, this, &UpdaterWindow::completionTick);
}

UpdaterWindow::~UpdaterWindow() {
    // The download is cancelled before the members go, because its finish callback captures this.
    m_downloader.cancel();
}

void UpdaterWindow::build() {
    m_form = std::make_unique<ui::WidgetForm>(this);
    // Entries give kind, name, an unused text field, position, size and optional text; "开始更新" and
    // "取消按钮" share the row at y 280, and only one of them is visible at a time.
    m_form->build({
        {Kind::Label, "标题", "", 17, 10, 380, 22, "Tavrin 软件更新"},
        {Kind::ScrollBox, "更新信息显示区", "", 17, 40, 406, 192},
        {Kind::Label, "显示当前版本号", "", 17, 238, 370, 24},
        {Kind::Button, "开始更新", "", 0, 280, 219, 41, "立即更新"},
        {Kind::Button, "下次再说", "", 220, 280, 219, 41, "下次再说"},
        {Kind::Button, "取消按钮", "", 0, 280, 441, 41, "取消更新"},
        {Kind::Button, "关闭", "", 412, 8, 20, 20, "关"},
        {Kind::Picture, "官网图标", "", 138, 85, 165, 53},
        {Kind::Label, "总状态", "", 68, 166, 304, 15},
        {Kind::Label, "百分百", "", 141, 203, 168, 16, "(0%)"},
    });
    // Made by hand and registered so they can be found by name like the built widgets.
    auto* divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("分割"));
    divider->setGeometry(219, 280, 1, 59);
    m_form->registerWidget(divider);
    auto* bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("任务进度进度条"));
    bar->setGeometry(20, 190, 400, 7);
    // The range matches barPosition, so its values go in unscaled.
    bar->setRange(0, kBarMaximum);
    bar->setValue(0);
    bar->setTextVisible(false);
    m_form->registerWidget(bar);

    // Whichever editor the form made for the scroll box is made read-only.
    if (auto* notes = qobject_cast<QPlainTextEdit*>(m_form->widget("更新信息显示区")))
        notes->setReadOnly(true);
    else if (auto* rich = qobject_cast<QTextEdit*>(m_form->widget("更新信息显示区")))
        rich->setReadOnly(true);
    m_form->setToolTip("标题", kUpdaterCaption);
    for (const char* name : {"总状态", "百分百"}) m_form->as<QLabel>(name)->setAlignment(Qt::AlignCenter);
    // The first layout shows the notes, the version line and the two choice buttons; the progress
    // widgets wait for startUpdate.
    for (const char* name : {"取消按钮", "官网图标", "任务进度进度条", "总状态", "百分百"})
        m_form->setVisible(name, false);
    for (const char* name : {"开始更新", "下次再说", "取消按钮", "关闭"})
        m_form->widget(name)->setFocusPolicy(Qt::NoFocus);
    // The window's eventFilter catches the double click on the logo.
    m_form->widget("官网图标")->installEventFilter(this);
    m_form->widget("官网图标")->setCursor(Qt::PointingHandCursor);

    m_form->onClicked("开始更新", [this] { startUpdate(); });
    m_form->onClicked("下次再说", [this] { later(); });
    m_form->onClicked("取消按钮", [this] { requestClose(); });
    m_form->onClicked("关闭", [this] { requestClose(); });
}

void UpdaterWindow::setPictures() {
    const ui::pack::ImagePack* p = m_context.pictures;
    // Without a pack, or with an empty one, the buttons keep the flat look.
    if (!p || p->empty()) return;
    const auto images = [&](const char* button, const char* normal, const char* hot, const char* pressed) {
        ui::setButtonImages(m_form->as<QPushButton>(button), p->getImage(normal), p->getImage(hot),
                            p->getImage(pressed));
    };
    images("关闭", "close_normal", "close_hover", "close_active");
    images("开始更新", "立即更新正常", "立即更新点燃", "立即更新按下");
    images("下次再说", "下次正常", "下次点燃", "下次按下");
    images("取消按钮", "取消按钮z", "取消按钮r", "取消按钮a");
    const std::string logo = p->getImage("logo");
    // A logo that fails to decode leaves the label blank.
    if (const QPixmap picture = ui::decodePicture(logo); !picture.isNull())
        m_form->as<QLabel>("官网图标")->setPixmap(picture);
}

void UpdaterWindow::setState(State state) {
    m_state = state;
    emit stateChanged(static_cast<int>(state));
}

void UpdaterWindow::startUpdate() {
    // Only from Ready or Failed: clicks during a download or an install do nothing.
    if (m_state != State::Ready && m_state != State::Failed) return;
    for (const char* name : {"开始更新", "下次再说", "分割", "更新信息显示区", "显示当前版本号"})
        m_form->setVisible(name, false);
    for (const char* name : {"取消按钮", "官网图标", "任务进度进度条", "百分百", "总状态"})
        m_form->setVisible(name, true);
    m_form->as<QProgressBar>("任务进度进度条")->setValue(0);
    m_form->setText("总状态", "");
    m_form->setText("百分百", "(0%)");
    // Set before the checks so that fail always moves the state from Downloading to Failed.
    setState(State::Downloading);

    const UpdateInfo& info = m_context.info;
    if (info.downloadAddress.empty()) {
        fail("服务器没有提供更新文件的下载地址。");
        return;
    }
    // Nothing is fetched that could never be installed.
    if (const auto check = checkReleaseFields(info, m_context.publicKey); check != ReleaseCheck::Verified) {
        fail(releaseCheckText(check));
        return;
    }
    m_target =
        downloadTarget(info.downloadAddress, m_context.executable.parent_path(), m_context.programFolder);
    // Reset so a retry starts from the leading words rather than the last attempt's numbers.
    m_sizeText = "已下";
    m_speedText = "速度:";
    m_remainingText = "剩余";
    const bool started = m_downloader.start(
        info.downloadAddress, m_target, *promisedLength(info), {},
        [this](const DownloadResult& result) {
            // On the download thread: hand the result to the event thread.
            QMetaObject::invokeMethod(
                this, [this, result] { downloadFinished(result); }, Qt::QueuedConnection);
        },
        std::string(web::kUpdateUserAgent));
    if (!started) {
        fail("下载未能开始。");
        return;
    }
    m_downloadTimer.start();
    m_completionTimer.start();
}

void UpdaterWindow::downloadTick() {
    std::uint64_t total = m_downloader.total();
    // Before the downloader knows the total, the promised length stands in; with neither, the
    // status line stays as it is.
    if (total == 0) total = promisedLength(m_context.info).value_or(0);
    if (total == 0) return;
    const std::uint64_t done = m_downloader.done();
    m_sizeText = sizeText(done, total);
    m_speedText = speedText(m_downloader.speed());
    // An empty remaining time keeps the last one shown.
    if (const std::string remaining = remainingText(done, total, m_downloader.speed()); !remaining.empty())
        m_remainingText = remaining;
    m_form->setText("总状态", statusText(m_sizeText, m_speedText, m_remainingText));
}

void UpdaterWindow::completionTick() {
    std::uint64_t total = m_downloader.total();
    if (total == 0) total = promisedLength(m_context.info).value_or(0);
    auto* bar = m_form->as<QProgressBar>("任务进度进度条");
    if (total != 0) {
        const int position = barPosition(m_downloader.done(), total);
        bar->setValue(position);
        m_form->setText("百分百", percentText(position));
    }
    // A value of 331 or 332 counts as done: the bar is forced full, both timers stop, and only a
    // Downloading state moves to Complete.
    if (bar->value() > kBarMaximum - 2) {
        m_form->setText("百分百", "已完成...(100%)");
        bar->setValue(kBarMaximum);
        m_downloadTimer.stop();
        m_completionTimer.stop();
        if (m_state == State::Downloading) setState(State::Complete);
    }
}

void UpdaterWindow::downloadFinished(const DownloadResult& result) {
    if (!result) {
        fail(result.message());
        return;
    }
    // The last ticks show the final counts; filling the bar first lets completionTick stop the
    // timers even when no total is known.
    downloadTick();
    m_form->as<QProgressBar>("任务进度进度条")->setValue(kBarMaximum);
    completionTick();
    install();
}

void UpdaterWindow::install() {
    const ReleaseCheck check = checkRelease(m_context.info, m_target, m_context.publicKey);
    if (check != ReleaseCheck::Verified) {
        // An unverified file is never kept where it could be mistaken for the release.
        std::error_code ec;
        // Errors from the remove are ignored so the reason shown is the check's.
        std::filesystem::remove(m_target, ec);
        fail(releaseCheckText(check));
        return;
    }
    setState(State::Installing);
    std::tm when{};
    if (m_context.now) {
        when = m_context.now();
    } else {
        const std::time_t t = std::time(nullptr);
        // localtime_r is the POSIX reentrant form and fills when in place.
        localtime_r(&t, &when);
    }
    // The record is a note for the user: the update goes on without it.
    static_cast<void>(writeUpdateRecord(m_context.programFolder, when, m_form->text("更新信息显示区")));

    if (!replacesExecutable(m_context.info.downloadAddress)) {
        // A file that is not an executable is opened by the desktop and the updater ends at once.
        m_platform.openFile(m_target);
        endProgram();
        return;
    }
    // On failure replaceExecutable has already put the old program back; only the download is
    // deleted here.
    if (const text::Status replaced = replaceExecutable(m_context.executable, m_target); !replaced) {
        std::error_code ec;
        std::filesystem::remove(m_target, ec);
        fail("无法替换程序文件,原程序保持不变:" + replaced.message());
        return;
    }
    // The backup is the running program; it is removed at the next start.
    m_platform.startProgram(m_context.executable, {});
    // The process ends 100 ms later from the event loop rather than at once.
    QTimer::singleShot(100, this, [this] { endProgram(); });
}

void UpdaterWindow::fail(const std::string& why) {
    m_downloadTimer.stop();
    m_completionTimer.stop();
    for (const char* name : {"取消按钮", "官网图标", "任务进度进度条", "总状态", "百分百"})
        m_form->setVisible(name, false);
    // The bar goes back to 0, so a close request now ends the program.
    m_form->as<QProgressBar>("任务进度进度条")->setValue(0);
    m_form->setText("更新信息显示区",
                    "更新失败:\r\n\r\n" + why + "\r\n\r\n可以点击“立即更新”重试,或点击“下次再说”退出。");
    for (const char* name : {"更新信息显示区", "显示当前版本号", "开始更新", "下次再说", "分割"})
        m_form->setVisible(name, true);
    // Failed is the state from which startUpdate accepts a retry.
    setState(State::Failed);
}

void UpdaterWindow::requestClose() {
    // Any progress refuses the close; before a start and after fail the bar is at 0, so the close
    // ends the program.
    if (m_form->as<QProgressBar>("任务进度进度条")->value() > 0) {
        m_platform.showMessage("", kClosingRefusedText);
        return;
    }
    m_downloader.cancel();
    endProgram();
}

void UpdaterWindow::later() {
    m_downloader.cancel();
    endProgram();
}

void UpdaterWindow::openMakerSite() {
    m_platform.openUrl(ui::kProductSite);
}

void UpdaterWindow::endProgram() {
    emit ended();
    // ended is emitted first so listeners such as the check's wait are released before the process
    // ends.
    m_platform.endProcess(0);
}

void UpdaterWindow::closeEvent(QCloseEvent* e) {
    // The window itself never closes: requestClose either refuses or ends the process.
    e->ignore();
    requestClose();
}

// Escape comes through reject and follows the same rule as the close button.
void UpdaterWindow::reject() {
    requestClose();
}

bool UpdaterWindow::eventFilter(QObject* watched, QEvent* e) {
    // Only double clicks on the logo are consumed; everything else goes to QDialog.
    if (watched == m_form->widget("官网图标") && e->type() == QEvent::MouseButtonDblClick) {
        openMakerSite();
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

}  // namespace tavrin::update
