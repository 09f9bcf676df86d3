/*
 * Builds the whole-site conversion dialog and drives its two steps on a worker thread. makePlan
 * reads the site and the dumps into a SitePlan; start then runs that plan and verifies the output.
 * Each worker posts its result back to the GUI thread with a queued invokeMethod guarded by a
 * QPointer, so a result that arrives after the window is gone is dropped. m_busy locks the inputs,
 * the close button and a second job while a worker runs. Any change to the inputs drops the plan,
 * and m_planRun stops the same plan from running twice.
 */
#include "site/qt/site_convert_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/qt/qt_text.h"

namespace tavrin::site {

namespace fs = std::filesystem;

namespace {

using ui::qs;

// The text is trimmed before it becomes a path, so spaces around a pasted path do not change it.
fs::path pathOf(const QString& s) {
    return fs::path(s.trimmed().toStdString());
}

}  // namespace

SiteConvertWindow::SiteConvertWindow(ui::Platform& platform, QWidget* parent)
    : QDialog(parent), m_platform(platform) {
    setObjectName("整站转换窗口");
    setWindowTitle("整站转换 - 把 DedeCMS 网站转为 UTF-8");
    build();
    // Sets the first button states: with both paths empty the plan button is disabled.
    inputsChanged();
}

SiteConvertWindow::~SiteConvertWindow() {
    // A std::thread that is still joinable when it is destroyed ends the program, so the worker is
    // joined first.
    joinWorker();
}

void SiteConvertWindow::build() {
    auto* grid = new QGridLayout;
    int row = 0;
    // Places a label in the current row; each caller adds its field to the same row and then
    // advances `row`.
    auto label = [&](const char* text) {
        auto* l = new QLabel(text, this);
        grid->addWidget(l, row, 0, Qt::AlignRight | Qt::AlignTop);
        return l;
    };

    label("网站编码：");
    m_encoding = new QComboBox(this);
    m_encoding->setObjectName("网站编码");
    // Index 0 is GBK and index 1 is BIG5; options() and setEncoding both depend on this order.
    m_encoding->addItems({"GBK (gb2312) 转 UTF-8", "BIG5 转 UTF-8"});
    grid->addWidget(m_encoding, row++, 1, 1, 2);

    label("网站文件夹：");
    m_site = new QLineEdit(this);
    m_site->setObjectName("网站文件夹");
    m_site->setPlaceholderText("DedeCMS 网站的根文件夹 (只读取, 不写入)");
    auto* siteBrowse = new QPushButton("选择…", this);
    siteBrowse->setObjectName("选择网站文件夹");
    grid->addWidget(m_site, row, 1);
    grid->addWidget(siteBrowse, row++, 2);

    label("数据库备份：");
    m_dumps = new QListWidget(this);
    m_dumps->setObjectName("数据库备份");
    m_dumps->setMaximumHeight(70);
    m_dumps->setToolTip(
        "mysqldump 导出的 .sql 文件或 DedeCMS 的备份文件; 网站 data/backupdata 中的备份会自动加入");
    auto* dumpButtons = new QVBoxLayout;
    auto* addDump = new QPushButton("添加…", this);
    addDump->setObjectName("添加数据库备份");
    auto* removeDump = new QPushButton("移除", this);
    removeDump->setObjectName("移除数据库备份");
    dumpButtons->addWidget(addDump);
    dumpButtons->addWidget(removeDump);
    dumpButtons->addStretch();
    grid->addWidget(m_dumps, row, 1);
    grid->addLayout(dumpButtons, row++, 2);

    label("输出文件夹：");
    m_out = new QLineEdit(this);
    m_out->setObjectName("输出文件夹");
    m_out->setPlaceholderText("新的文件夹 (不存在或为空); 转换后的数据库和报告写在它旁边");
    auto* outBrowse = new QPushButton("选择…", this);
    outBrowse->setObjectName("选择输出文件夹");
    grid->addWidget(m_out, row, 1);
    grid->addWidget(outBrowse, row++, 2);

    m_lengths = new QCheckBox("按 UTF-8 换算模板中的标题和简介长度 (显示的字数不变)", this);
    m_lengths->setObjectName("换算长度");
    m_lengths->setChecked(true);
    grid->addWidget(m_lengths, row++, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName("整站转换计划");
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_text->setPlaceholderText(
        "先点“生成计划”: 读取网站和数据库备份, 列出将要做的事, 此时还不写入任何文件。");

    m_progress = new QProgressBar(this);
    m_progress->setObjectName("整站转换进度");
    // The bar counts from 0 to 1000, tenths of a percent, the same permille the progress reporter
    // computes.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_status = new QLabel(this);
    m_status->setObjectName("整站转换状态");
    m_status->setWordWrap(false);

    m_planButton = new QPushButton("生成计划", this);
    m_planButton->setObjectName("生成计划");
    m_startButton = new QPushButton("开始转换", this);
    m_startButton->setObjectName("开始转换");
    m_reportButton = new QPushButton("打开报告", this);
    m_reportButton->setObjectName("打开报告");
    m_reportButton->setEnabled(false);
    auto* close = new QPushButton("关闭", this);
    close->setObjectName("关闭整站转换");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_status, 1);
    buttons->addWidget(m_planButton);
    buttons->addWidget(m_startButton);
    buttons->addWidget(m_reportButton);
    buttons->addWidget(close);

    auto* top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addWidget(m_text, 1);
    top->addWidget(m_progress);
    top->addLayout(buttons);
    resize(720, 520);

    // Every input change goes through inputsChanged, which drops a plan made from the old inputs.
    connect(m_encoding, &QComboBox::currentIndexChanged, this, [this] { inputsChanged(); });
    connect(m_site, &QLineEdit::textChanged, this, [this] { inputsChanged(); });
    connect(m_out, &QLineEdit::textChanged, this, [this] { inputsChanged(); });
    connect(m_lengths, &QCheckBox::toggled, this, [this] { inputsChanged(); });
    connect(siteBrowse, &QPushButton::clicked, this, [this] {
        const fs::path p = m_platform.folderDialog("选择 DedeCMS 网站的根文件夹");
        if (!p.empty()) setSiteFolder(p);
    });
    connect(outBrowse, &QPushButton::clicked, this, [this] {
        const fs::path p = m_platform.folderDialog("选择输出文件夹 (新的或空的文件夹)");
        if (!p.empty()) setOutputFolder(p);
    });
    connect(addDump, &QPushButton::clicked, this, [this] {
        addDumps(m_platform.openFilesDialog("选择数据库备份", {},
                                            {{"数据库备份", "*.sql *.txt"}, {"所有文件", "*"}}));
    });
    connect(removeDump, &QPushButton::clicked, this, [this] {
        // Deleting the item takes it out of the list; with no current item this deletes a null
        // pointer, which does nothing.
        delete m_dumps->currentItem();
        inputsChanged();
    });
    connect(m_planButton, &QPushButton::clicked, this, [this] { makePlan(); });
    connect(m_startButton, &QPushButton::clicked, this, [this] { start(); });
    connect(m_reportButton, &QPushButton::clicked, this, [this] {
        // The report path is known only once a plan exists.
        if (m_plan) m_platform.openFile(m_plan->report);
    });
    connect(close, &QPushButton::clicked, this, [this] { this->close(); });
}

void SiteConvertWindow::setSiteFolder(const fs::path& folder) {
    m_site->setText(qs(folder.string()));
}

void SiteConvertWindow::addDumps(const std::vector<fs::path>& files) {
    for (const fs::path& f : files) m_dumps->addItem(qs(f.string()));
    inputsChanged();
}

void SiteConvertWindow::setOutputFolder(const fs::path& folder) {
    m_out->setText(qs(folder.string()));
}

void SiteConvertWindow::setEncoding(SiteEncoding encoding) {
    // Any encoding other than Gbk selects index 1, BIG5.
    m_encoding->setCurrentIndex(encoding == SiteEncoding::Gbk ? 0 : 1);
}

void SiteConvertWindow::setScaleLengths(bool on) {
    m_lengths->setChecked(on);
}

SiteOptions SiteConvertWindow::options() const {
    SiteOptions o;
    o.encoding = m_encoding->currentIndex() == 1 ? SiteEncoding::Big5 : SiteEncoding::Gbk;
    o.site = pathOf(m_site->text());
    o.out = pathOf(m_out->text());
    for (int i = 0; i < m_dumps->count(); ++i) o.dumps.push_back(pathOf(m_dumps->item(i)->text()));
    o.scaleLengths = m_lengths->isChecked();
    return o;
}

bool SiteConvertWindow::canStart() const {
    // Start needs a successful plan that matches the inputs, has not been run yet, and no worker
    // running.
    return !m_busy && m_plan && m_plan->ok() && !m_planRun;
}

void SiteConvertWindow::inputsChanged() {
    // A running worker uses the current plan, so nothing is dropped or re-enabled while busy.
    if (m_busy) return;
    // A plan holds for the inputs it was made from only.
    if (m_plan) {
        m_plan.reset();
        m_status->setText("设置已改变, 请重新生成计划");
    }
    // A plan needs both the site folder and the output folder filled in; the dump list may stay
    // empty.
    const bool filled = !m_site->text().trimmed().isEmpty() && !m_out->text().trimmed().isEmpty();
    m_planButton->setEnabled(filled);
    m_startButton->setEnabled(false);
    m_reportButton->setEnabled(false);
}

void SiteConvertWindow::setBusy(bool on) {
    m_busy = on;
    // The start button is left out of this list because its state follows canStart instead.
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_encoding, m_site, m_out, m_dumps, m_lengths, m_planButton})
        w->setEnabled(!on);
    // m_busy is already updated above, so canStart sees the new state when the job ends.
    m_startButton->setEnabled(!on && canStart());
    if (on) {
        m_reportButton->setEnabled(false);
        // Resetting the last shown value makes the new job's first report show even if it repeats
        // a value.
        m_lastPercent = -1;
        m_progress->setValue(0);
    }
}

void SiteConvertWindow::showProgress(const QString& what, double fraction) {
    m_progress->setValue(static_cast<int>(fraction * 1000));
    m_status->setText(
        m_status->fontMetrics().elidedText(what, Qt::ElideMiddle, std::max(120, m_status->width())));
}

SiteProgress SiteConvertWindow::progressReporter() {
    QPointer<SiteConvertWindow> self(this);
    // This lambda runs on the worker thread. m_lastPercent is written there while busy and reset
    // by setBusy before the worker starts; the QPointer is checked later on the GUI thread.
    return [this, self](const std::string& what, std::uint64_t done, std::uint64_t total) {
        // Only a change of a tenth of a percent is shown: a site of many small files would flood the window.
        const int permille = total ? static_cast<int>(done * 1000 / total) : 0;
        if (permille == m_lastPercent) return;
        m_lastPercent = permille;
        const QString text = qs(what);
        // Queued so that widgets are touched only on the GUI thread; by then the window may be
        // gone, which `self` detects.
        QMetaObject::invokeMethod(
            this,
            [self, text, permille] {
                if (self) self->showProgress(text, permille / 1000.0);
            },
            Qt::QueuedConnection);
    };
}

void SiteConvertWindow::joinWorker() {
    // A worker that has posted its result may still be finishing. join waits for it before
    // m_worker is assigned again, because assigning to a joinable std::thread ends the program.
    if (m_worker.joinable()) m_worker.join();
}

void SiteConvertWindow::makePlan() {
    if (m_busy) return;
    joinWorker();
    m_plan.reset();
    m_planRun = false;
    m_text->setPlainText("正在读取网站和数据库备份……");
    setBusy(true);
    m_status->setText("正在生成计划");
    // The inputs are copied on the GUI thread, so the worker never reads a widget.
    const SiteOptions o = options();
    const SiteProgress progress = progressReporter();
    QPointer<SiteConvertWindow> self(this);
    m_worker = std::thread([self, o, progress] {
        auto plan = std::make_unique<SitePlan>(planSiteConversion(o, progress));
        QMetaObject::invokeMethod(
            self.data(),
            [self, p = plan.release()] {
                std::unique_ptr<SitePlan> owned(p);
                if (!self) return;
                const bool ok = owned->ok();
                self->m_text->setPlainText(ok ? qs(planText(*owned)) +
                                                    "\n点“开始转换”写入; 源文件夹不会被改动。"
                                              : "无法转换: " + qs(owned->error) + "\n未写入任何文件。");
                // The shown plan is replaced only after its text is on screen, and only then does
                // setBusy re-enable the start button through canStart.
                self->m_plan = std::move(owned);
                self->setBusy(false);
                self->m_progress->setValue(ok ? 0 : 0);
                self->m_status->setText(ok ? "计划已生成" : "无法转换");
                // The signal is emitted after the window state is settled.
                emit self->planShown(ok);
            },
            Qt::QueuedConnection);
    });
}

void SiteConvertWindow::start() {
    if (!canStart()) return;
    joinWorker();
    m_planRun = true;  // the output exists after this: another run needs a new plan
    setBusy(true);
    m_status->setText("正在转换");
    // The worker gets a raw pointer to the plan, which it changes. m_plan cannot be replaced while
    // busy, because makePlan and inputsChanged return early then and the destructor joins first.
    SitePlan* plan = m_plan.get();
    const SiteProgress progress = progressReporter();
    QPointer<SiteConvertWindow> self(this);
    m_worker = std::thread([self, plan, progress] {
        const text::Status run = runSiteConversion(*plan, progress);
        VerifyResult verified;
        // Verification runs only when the run succeeded.
        if (run.ok()) verified = verifyConversion(*plan);
        QMetaObject::invokeMethod(
            self.data(),
            [self, run, verified] {
                if (!self) return;
                QString text;
                const bool ok = run.ok() && verified.ok();
                if (!run.ok()) {
                    text = "转换失败: " + qs(run.message()) + "\n已写入的部分已删除, 源文件夹未改动。";
                } else {
                    // The report is shown from the file the run wrote; if it cannot be read, only
                    // the check result is shown.
                    QFile report(QString::fromStdString(self->m_plan->report.string()));
                    if (report.open(QIODevice::ReadOnly)) text = QString::fromUtf8(report.readAll());
                    QString check =
                        verified.ok()
                            ? QString("检查通过: %1 个文本文件, %2 个模板, %3 个数据库备份, %4 个序列化值\n")
                                  .arg(verified.files)
                                  .arg(verified.templates)
                                  .arg(verified.dumps)
                                  .arg(verified.serialized)
                            : "检查发现问题:\n";
                    for (const std::string& p : verified.problems) check += qs(p) + "\n";
                    if (!verified.error.empty()) check += qs(verified.error) + "\n";
                    text = check + "\n" + text;
                }
                self->m_text->setPlainText(text);
                self->setBusy(false);
                // A report exists only after a successful run.
                self->m_reportButton->setEnabled(run.ok());
                self->m_progress->setValue(run.ok() ? 1000 : 0);
                self->m_status->setText(!run.ok() ? "转换失败"
                                        : ok      ? "已完成, 检查通过"
                                                  : "已完成, 检查发现问题");
                emit self->runFinished(ok);
            },
            Qt::QueuedConnection);
    });
}

QString SiteConvertWindow::shownText() const {
    return m_text->toPlainText();
}
QString SiteConvertWindow::status() const {
    return m_status->text();
}

void SiteConvertWindow::closeEvent(QCloseEvent* event) {
    // Closing is refused while a worker runs, because its result is posted to this window and it
    // uses m_plan.
    if (m_busy) {
        m_status->setText("正在进行, 完成后才能关闭");
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void SiteConvertWindow::reject() {
    // Escape, which calls reject, is ignored while busy for the same reason.
    if (!m_busy) QDialog::reject();
}

void setUpSiteConversion(ui::ToolPageContext& ctx) {
    ctx.form.build({{ui::Kind::Button, "整站转换", "no22", 600, 22, 142, 30, "整站转换…"}});
    ctx.form.widget("整站转换")
        ->setToolTip("把 GBK 或 BIG5 的 DedeCMS 网站 (文件、设置、模板长度和数据库备份) 整个转为 UTF-8");
    // A QPointer captured by the mutable lambda remembers one window. WA_DeleteOnClose deletes
    // that window when it closes, which sets the pointer to null, so the next click builds a new
    // window.
    QPointer<SiteConvertWindow> window;
    ctx.form.onClicked("整站转换", [form = &ctx.form, &platform = ctx.platform, window]() mutable {
        if (!window) {
            window = new SiteConvertWindow(platform, form->widget("no22")->window());
            window->setAttribute(Qt::WA_DeleteOnClose);
        }
        window->show();
        window->raise();
        window->activateWindow();
    });
}

}  // namespace tavrin::site
