/*
 * Builds and runs the template-check page: a toolbar, a findings list with a context view under
 * it, and a paste box with its own findings list. checkPaths stops any earlier worker, clears
 * results and starts a thread that collects the template files, sorts them and checks them one at
 * a time. Each result is posted back to the event thread, where addReport lists it and
 * showProgress moves the bar; finish joins the thread and writes the summary. A shared Run per
 * check carries the cancel flag and tags every posted step, so steps of an older check are
 * dropped. Selecting a finding reads its file again and shows numbered lines around it with the
 * spot marked.
 */
#include "dedecms/qt/template_check_page.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTextBlock>
#include <QTreeWidget>
#include <algorithm>

#include "settings/setting.h"
#include "ui/qt/file_drop_filter.h"
#include "ui/qt/qt_text.h"

namespace tavrin::dedecms {

namespace fs = std::filesystem;

namespace {

using ui::qs;

// Column indexes follow the header labels in makeList and its widths array; the same indexes are
// used for both lists.
enum Column { ColFile, ColLine, ColColumn, ColSeverity, ColMessage };
constexpr int kRoleReport = Qt::UserRole;       // index into the page's reports (files) or snippet findings
constexpr int kRoleFinding = Qt::UserRole + 1;  // index of the finding in that report
// Lines shown above and below the finding's line.
constexpr std::size_t kContextLines = 3;

// Both lists get all five columns so Column indexes mean the same everywhere; the snippet list
// only hides the file column.
QTreeWidget* makeList(QWidget* parent, const char* name, bool withFile) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QString::fromUtf8(name));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setHeaderLabels({QStringLiteral("文件"), QStringLiteral("行"), QStringLiteral("列"),
                           QStringLiteral("级别"), QStringLiteral("说明")});
    const int widths[] = {110, 40, 36, 58, 400};
    for (int c = 0; c < 5; ++c) list->setColumnWidth(c, widths[c]);
    if (!withFile) list->hideColumn(ColFile);
    return list;
}

// Item data roles are left to the callers, which know the report and finding indexes.
QTreeWidgetItem* findingItem(const QString& file, const QString& fullPath, const Finding& f, QStyle* style) {
    auto* item = new QTreeWidgetItem;
    item->setText(ColFile, file);
    item->setToolTip(ColFile, fullPath);
    item->setText(ColLine, QString::number(f.place.line));
    item->setText(ColColumn, QString::number(f.place.column));
    const bool error = f.severity == Severity::Error;
    item->setIcon(ColSeverity,
                  style->standardIcon(error ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxWarning));
    item->setText(ColSeverity, error ? QStringLiteral("错误") : QStringLiteral("警告"));
    const QString message = qs(f.message) + QStringLiteral(" [") + qs(f.rule) + QStringLiteral("]");
    item->setText(ColMessage, message);
    item->setToolTip(ColMessage, message);
    return item;
}

// How a file is named in the list: relative to the folder or file it was found through.
QString shownName(const fs::path& file, const std::vector<fs::path>& inputs) {
    // Inputs are tried in the order given, and the first one the file lies under names it. A
    // folder is its own base and a file's base is its parent: input /t and file /t/a/b.htm show as
    // a/b.htm. A file under no input shows only its file name.
    for (const auto& in : inputs) {
        std::error_code ec;
        // The error_code form keeps a missing input from throwing; it is then treated like a file,
        // and its parent is used as the base.
        const fs::path base = fs::is_directory(in, ec) ? in : in.parent_path();
        const fs::path rel = file.lexically_relative(base);
        // lexically_relative gives an empty path when no relation exists and a path starting with
        // ".." when the file lies outside base; both move on to the next input.
        if (!rel.empty() && *rel.begin() != "..") return qs(rel.generic_string());
    }
    return qs(file.filename().string());
}

}  // namespace

// The page widget is the QObject parent, so this object is deleted with that widget.
TemplateCheckPage::TemplateCheckPage(ui::ToolPageContext& ctx)
    : QObject(ctx.form.widget(ui::toolPageName(kPage))),
      m_form(ctx.form),
      m_programFolder(ctx.programFolder),
      m_platform(ctx.platform) {
    setObjectName(QStringLiteral("templateCheckPage"));
    build();
    // With no reports yet, this shows the drag-or-choose hint.
    updateStatus();
}

// A joinable std::thread must not be destroyed, so any running check is flagged and waited for
// here.
TemplateCheckPage::~TemplateCheckPage() {
    stopThread();
}

void TemplateCheckPage::build() {
    QWidget* page = m_form.widget(ui::toolPageName(kPage));
    m_pageWidget = page;
    QStyle* st = page->style();

    auto* files = new QPushButton(st->standardIcon(QStyle::SP_FileIcon), QStringLiteral("选择文件"), page);
    files->setObjectName(QStringLiteral("选择模板文件"));
    files->setGeometry(6, 6, 92, 26);
    auto* folder =
        new QPushButton(st->standardIcon(QStyle::SP_DirOpenIcon), QStringLiteral("选择文件夹"), page);
    folder->setObjectName(QStringLiteral("选择模板文件夹"));
    folder->setGeometry(102, 6, 104, 26);
    m_cancel = new QPushButton(st->standardIcon(QStyle::SP_BrowserStop), QStringLiteral("取消"), page);
    m_cancel->setObjectName(QStringLiteral("取消检查"));
    m_cancel->setGeometry(210, 6, 70, 26);
    m_cancel->setEnabled(false);
    auto* encodingLabel = new QLabel(QStringLiteral("编码"), page);
    encodingLabel->setGeometry(292, 6, 32, 26);
    m_encoding = new QComboBox(page);
    m_encoding->setObjectName(QStringLiteral("模板编码"));
    m_encoding->addItems({QStringLiteral("自动识别"), QStringLiteral("GBK"), QStringLiteral("UTF-8")});
    m_encoding->setGeometry(324, 6, 92, 26);
    auto* versionLabel = new QLabel(QStringLiteral("版本"), page);
    versionLabel->setGeometry(424, 6, 32, 26);
    m_version = new QComboBox(page);
    m_version->setObjectName(QStringLiteral("DedeCMS版本"));
    m_version->setAccessibleName(QStringLiteral("检查所按的 DedeCMS 版本"));
    // Items follow kDedeVersions order. The stored choice is selected with its enum value as the
    // index, and options() maps the index back, so that order must match the enum's values.
    for (DedeVersion v : kDedeVersions) m_version->addItem(qs(std::string(dedeVersionLabel(v))));
    m_version->setItemData(0, QStringLiteral("2011年10月15日的 5.7，SP1 网站也选它"), Qt::ToolTipRole);
    m_version->setItemData(1, QStringLiteral("2018年1月9日的 5.7 SP2"), Qt::ToolTipRole);
    m_version->setItemData(2, QStringLiteral("V5.7.80 及以后"), Qt::ToolTipRole);
    {
        const std::string stored = settings::read(m_programFolder, kDedeVersionSetting);
        // An unreadable or unknown stored value falls back to kDefaultDedeVersion.
        const DedeVersion v = parseDedeVersion(stored).value_or(kDefaultDedeVersion);
        m_version->setCurrentIndex(static_cast<int>(v));
    }
    m_version->setGeometry(456, 6, 150, 26);
    // activated fires only on a user's choice, so the setCurrentIndex above neither writes the
    // setting nor starts a recheck.
    connect(m_version, &QComboBox::activated, this, &TemplateCheckPage::chooseVersion);
    m_progress = new QProgressBar(page);
    m_progress->setObjectName(QStringLiteral("检查进度"));
    m_progress->setGeometry(614, 9, 150, 20);
    // A 0..1 range at value 0 shows an idle, empty bar; checkPaths switches to 0..0, the busy
    // indicator, until the file total is known.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_progress->setTextVisible(true);

    m_list = makeList(page, "检查结果列表", true);
    m_list->setGeometry(6, 38, 500, 200);
    m_context = new QPlainTextEdit(page);
    m_context->setObjectName(QStringLiteral("结果上下文"));
    m_context->setGeometry(6, 242, 500, 98);
    m_context->setReadOnly(true);
    m_context->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_context->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_context->setPlaceholderText(QStringLiteral("选中一条结果，这里显示它前后几行，出错的位置标红"));

    auto* pasteLabel = new QLabel(QStringLiteral("粘贴模板片段，边输入边检查："), page);
    pasteLabel->setGeometry(514, 38, 250, 18);
    m_paste = new QPlainTextEdit(page);
    m_paste->setObjectName(QStringLiteral("模板片段"));
    m_paste->setGeometry(514, 58, 250, 142);
    m_paste->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_snippetList = makeList(page, "片段检查结果", false);
    m_snippetList->setGeometry(514, 204, 250, 136);
    m_snippetList->setColumnWidth(ColLine, 34);
    m_snippetList->setColumnWidth(ColColumn, 34);
    m_snippetList->setColumnWidth(ColSeverity, 56);

    m_status = new QLabel(page);
    m_status->setObjectName(QStringLiteral("检查状态"));
    m_status->setGeometry(6, 342, 758, 18);
    m_status->setTextFormat(Qt::PlainText);

    for (QWidget* w :
         std::initializer_list<QWidget*>{files, folder, m_cancel, m_encoding, m_version, m_progress, m_list,
                                         m_context, m_paste, m_snippetList, m_status})
        m_form.registerWidget(w);

    connect(files, &QPushButton::clicked, this, [this] { chooseFiles(); });
    connect(folder, &QPushButton::clicked, this, [this] { chooseFolder(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });
    // The snippet is rechecked on every edit, with no delay.
    connect(m_paste, &QPlainTextEdit::textChanged, this, [this] { checkSnippet(); });
    connect(m_list, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { showFileContext(item); });
    connect(m_snippetList, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { showSnippetContext(item); });
    // Dropping paths onto either the findings list or the context view starts a check of them.
    ui::FileDropFilter::install(m_list, [this](const std::vector<fs::path>& p) { checkPaths(p); });
    ui::FileDropFilter::install(m_context, [this](const std::vector<fs::path>& p) { checkPaths(p); });
}

void TemplateCheckPage::chooseFiles() {
    const auto chosen =
        m_platform.openFilesDialog("选择模板文件", {}, {{"模板文件", "*.htm;*.html"}, {"所有文件", "*.*"}});
    // An empty result means the dialog was cancelled, and nothing changes.
    if (!chosen.empty()) checkPaths(chosen);
}

void TemplateCheckPage::chooseFolder() {
    const fs::path folder = m_platform.folderDialog("选择模板文件夹");
    if (!folder.empty()) checkPaths({folder});
}

// Used before a new check and in the destructor. Steps of the stopped run still in the queue hold
// its Run and are dropped once m_run changes or the page is gone.
void TemplateCheckPage::stopThread() {
    if (m_run) m_run->cancelled = true;
    if (m_thread.joinable()) m_thread.join();
}

void TemplateCheckPage::cancel() {
    // Only sets the flag. The worker stops before its next file, and finish still arrives through
    // the event queue to reset the controls.
    if (m_run) m_run->cancelled = true;
}

void TemplateCheckPage::checkPaths(const std::vector<fs::path>& paths) {
    // The old worker is stopped before its results are cleared. Its queued steps are ignored
    // because m_run is replaced below, before the event loop runs again.
    stopThread();
    m_list->clear();
    m_context->clear();
    m_reports.clear();
    m_fileCount = 0;
    m_running = true;
    m_runNote.clear();
    m_cancel->setEnabled(true);
    m_progress->setRange(0, 0);
    updateStatus();

    // Encoding box: index 0 is automatic detection (nothing forced), 1 forces Gb18030 and 2 forces
    // UTF-8.
    std::optional<Encoding> forced;
    if (m_encoding->currentIndex() == 1) forced = Encoding::Gb18030;
    if (m_encoding->currentIndex() == 2) forced = Encoding::Utf8;
    auto run = std::make_shared<Run>();
    m_run = run;
    QPointer<TemplateCheckPage> self(this);
    // Results go back to the event thread file by file; a page that is gone or a newer run drops them.
    const auto post = [self, run](auto step) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, run, step = std::move(step)] {
                if (self && self->m_run == run) step(*self);
            },
            Qt::QueuedConnection);
    };
    // Kept for shownName while results arrive and for rechecks after a version change.
    m_inputs = paths;
    // The worker gets copies of the paths, the encoding and the options, which are read now on the
    // event thread. It never touches the page itself; everything reaches the page through post.
    m_thread = std::thread([paths, forced, options = options(), run, post] {
        std::vector<fs::path> missing;
        // templateFiles collects the paths it could not find into missing; only their count is
        // reported.
        auto files = templateFiles(paths, missing);
        // Sorting gives the same list order on every run.
        std::sort(files.begin(), files.end());
        const std::size_t total = files.size();
        post([total](TemplateCheckPage& p) { p.showProgress(0, total); });
        std::size_t done = 0;
        for (const auto& file : files) {
            // The flag is read before each file, so a file already being checked is finished
            // first.
            if (run->cancelled) break;
            auto report = std::make_shared<FileReport>(checkFile(file, forced, options));
            ++done;
            post([report, done, total](TemplateCheckPage& p) {
                // The report must be stored before addReport, which takes its index as the last
                // position in m_reports.
                p.m_reports.push_back(*report);
                p.addReport(p.m_reports.back());
                p.showProgress(done, total);
            });
        }
        // The flag is read once after the loop. A cancel that arrives after the last file still
        // reports the check as cancelled.
        const bool cancelled = run->cancelled;
        const std::size_t missingCount = missing.size();
        // This is the last step posted before the thread function returns, so the join in finish
        // waits only for the thread to exit.
        post([cancelled, missingCount](TemplateCheckPage& p) { p.finish(cancelled, missingCount); });
    });
}

void TemplateCheckPage::addReport(const FileReport& report) {
    ++m_fileCount;
    // The index of the report just stored; each row keeps it so showFileContext can find the
    // report again.
    const int index = static_cast<int>(m_reports.size()) - 1;
    const QString name = shownName(report.file, m_inputs);
    const QString full = qs(report.file.string());
    QStyle* st = m_list->style();
    // An unreadable file gets one error row with no data roles, so selecting it shows no context.
    if (!report.readable) {
        auto* item = new QTreeWidgetItem;
        item->setText(ColFile, name);
        item->setToolTip(ColFile, full);
        item->setIcon(ColSeverity, st->standardIcon(QStyle::SP_MessageBoxCritical));
        item->setText(ColSeverity, QStringLiteral("错误"));
        item->setText(ColMessage, QStringLiteral("无法读取这个文件"));
        m_list->addTopLevelItem(item);
        return;
    }
    QList<QTreeWidgetItem*> items;
    // A readable file with no findings adds no row but is still counted in m_fileCount.
    for (std::size_t i = 0; i < report.findings.size(); ++i) {
        QTreeWidgetItem* item = findingItem(name, full, report.findings[i], st);
        item->setData(ColFile, kRoleReport, index);
        item->setData(ColFile, kRoleFinding, static_cast<int>(i));
        items.push_back(item);
    }
    m_list->addTopLevelItems(items);
}

void TemplateCheckPage::showProgress(std::size_t done, std::size_t total) {
    // The max with 1 keeps a run with no files at 0..1, an empty bar, instead of 0..0, which would
    // show the busy indicator forever.
    m_progress->setRange(0, static_cast<int>(std::max<std::size_t>(total, 1)));
    m_progress->setValue(static_cast<int>(done));
    m_runNote = QStringLiteral("正在检查 %1/%2 …").arg(done).arg(total);
    updateStatus();
}

void TemplateCheckPage::finish(bool cancelled, std::size_t missing) {
    // The worker posted this as its final step, so the join returns once the thread function
    // exits.
    if (m_thread.joinable()) m_thread.join();
    m_running = false;
    m_cancel->setEnabled(false);
    m_runNote = cancelled ? QStringLiteral("已取消") : QString();
    // Notes are joined: a cancelled check with two missing paths shows the cancel note followed by
    // the missing-path count.
    if (missing) m_runNote += QStringLiteral("（%1 个路径不存在）").arg(missing);
    // The no-template note is skipped for a cancelled check, which may have stopped before any
    // file.
    if (m_fileCount == 0 && !cancelled) m_runNote += QStringLiteral("没有找到 .htm/.html 模板文件");
    updateStatus();
    emit checkFinished();
}

// An index out of range, such as -1 for an empty box, leaves the default version in CheckOptions.
CheckOptions TemplateCheckPage::options() const {
    CheckOptions o;
    if (const int i = m_version->currentIndex(); i >= 0 && i < static_cast<int>(std::size(kDedeVersions)))
        o.version = kDedeVersions[i];
    return o;
}

// A new choice is kept for the next start and applies at once: to the snippet, and to the files checked
// last, which are checked again.
void TemplateCheckPage::chooseVersion(int index) {
    // A failure to save is only reported, and the choice still applies. A check already running
    // continues with the version it started with, and its files are not rechecked.
    if (index < 0 || index >= static_cast<int>(std::size(kDedeVersions))) return;
    if (const std::string error =
            settings::write(m_programFolder, kDedeVersionSetting, dedeVersionId(kDedeVersions[index]));
        !error.empty())
        m_platform.showMessage("", "未能保存设置：" + error);
    checkSnippet();
    // A copy is passed because checkPaths assigns its argument to m_inputs.
    if (!m_inputs.empty() && !m_running) checkPaths(std::vector<fs::path>(m_inputs));
}

void TemplateCheckPage::updateStatus() {
    std::size_t errors = 0, warnings = 0;
    for (const auto& r : m_reports) {
        const Tally t = tally(r.findings);
        // Each unreadable file counts as one error, matching its error row in the list.
        errors += t.errors + (r.readable ? 0 : 1);
        warnings += t.warnings;
    }
    QString text =
        QStringLiteral("%1 个文件：%2 个错误，%3 个警告").arg(m_fileCount).arg(errors).arg(warnings);
    // The hint appears only before any check has run. A finished check that found nothing keeps
    // the counts line plus its note.
    if (!m_running && m_reports.empty() && m_runNote.isEmpty())
        text = QStringLiteral("把模板文件或文件夹拖到左边的列表里，或点“选择文件”“选择文件夹”");
    // The snippet counts show whenever the paste box has text, even text with no findings.
    if (!m_snippet.empty() || !m_paste->toPlainText().isEmpty()) {
        const Tally s = tally(m_snippet);
        text += QStringLiteral("　片段：%1 个错误，%2 个警告").arg(s.errors).arg(s.warnings);
    }
    if (!m_runNote.isEmpty()) text += QStringLiteral("　") + m_runNote;
    m_status->setText(text);
}

void TemplateCheckPage::checkSnippet() {
    const QByteArray utf8 = m_paste->toPlainText().toUtf8();
    // The paste box is always checked as UTF-8, with the version chosen now.
    m_snippet = checkTemplate(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())),
                              Encoding::Utf8, options());
    m_snippetList->clear();
    QList<QTreeWidgetItem*> items;
    for (std::size_t i = 0; i < m_snippet.size(); ++i) {
        // Snippet rows have no file and carry only the finding index.
        QTreeWidgetItem* item = findingItem({}, {}, m_snippet[i], m_snippetList->style());
        item->setData(ColFile, kRoleFinding, static_cast<int>(i));
        items.push_back(item);
    }
    m_snippetList->addTopLevelItems(items);
    updateStatus();
}

void TemplateCheckPage::showFileContext(QTreeWidgetItem* item) {
    // Rows without a report index, that is unreadable files, leave the context view as it was.
    if (!item || !item->data(ColFile, kRoleReport).isValid()) return;
    const auto& report = m_reports.at(static_cast<std::size_t>(item->data(ColFile, kRoleReport).toInt()));
    const auto& finding =
        report.findings.at(static_cast<std::size_t>(item->data(ColFile, kRoleFinding).toInt()));
    std::string bytes;
    // The file is read again from disk, so the lines shown are its current content, not
    // necessarily what was checked.
    if (!readBytes(report.file, bytes)) {
        m_context->setPlainText(QStringLiteral("无法读取这个文件"));
        return;
    }
    showContext(bytes, report.encoding, finding);
}

void TemplateCheckPage::showSnippetContext(QTreeWidgetItem* item) {
    if (!item) return;
    const auto i = static_cast<std::size_t>(item->data(ColFile, kRoleFinding).toInt());
    if (i >= m_snippet.size()) return;
    // toStdString yields UTF-8, matching the encoding the snippet was checked in.
    showContext(m_paste->toPlainText().toStdString(), Encoding::Utf8, m_snippet[i]);
}

void TemplateCheckPage::showContext(const std::string& bytes, Encoding enc, const Finding& f) {
    const LineIndex lines(bytes, enc);
    const std::size_t first = f.place.line > kContextLines ? f.place.line - kContextLines : 1;
    const std::size_t last = std::min(lines.lineCount(), f.place.line + kContextLines);
    const int numberWidth = static_cast<int>(std::to_string(last).size());
    QString text;
    int markLine = 0;
    for (std::size_t n = first; n <= last; ++n) {
        const auto [b, e] = lines.lineSpan(n);
        // The block index of the finding's line within the context text.
        if (n == f.place.line) markLine = static_cast<int>(n - first);
        text += QStringLiteral("%1 | ").arg(n, numberWidth) +
                qs(toUtf8(std::string_view(bytes).substr(b, e - b), enc));
        if (n != last) text += QLatin1Char('\n');
    }
    m_context->setPlainText(text);

    // Mark the whole line faintly and the spot itself strongly.
    const QTextBlock block = m_context->document()->findBlockByNumber(markLine);
    QList<QTextEdit::ExtraSelection> marks;
    QTextEdit::ExtraSelection line;
    line.format.setBackground(QColor(255, 244, 200));
    line.format.setProperty(QTextFormat::FullWidthSelection, true);
    line.cursor = QTextCursor(block);
    marks.push_back(line);
    // Columns count characters; the block counts UTF-16 units, so step over surrogate pairs.
    const QString blockText = block.text();
    // Starts just past the "N | " prefix: numberWidth digits plus three characters. Column 1 is
    // the first character after it.
    int pos = numberWidth + 3;
    // Each column past the first moves one character on. For example, column 3 on a line without
    // surrogates gives prefix plus 2. The loop also stops at the block's end.
    for (std::size_t c = 1; c < f.place.column && pos < blockText.size(); ++c)
        pos += blockText.at(pos).isHighSurrogate() ? 2 : 1;
    QTextEdit::ExtraSelection spot;
    spot.format.setBackground(QColor(224, 27, 36));
    spot.format.setForeground(Qt::white);
    spot.cursor = QTextCursor(block);
    spot.cursor.setPosition(block.position() + pos);
    // The spot covers one UTF-16 unit, clipped to the block's end, so a column beyond the line
    // marks nothing.
    spot.cursor.setPosition(block.position() + std::min<int>(pos + 1, static_cast<int>(blockText.size())),
                            QTextCursor::KeepAnchor);
    marks.push_back(spot);
    m_context->setExtraSelections(marks);
    QTextCursor at(block);
    at.setPosition(block.position() + pos);
    m_context->setTextCursor(at);  // no selection of its own, so the red mark stays visible
    m_context->ensureCursorVisible();
}

// Returns the status line exactly as shown.
QString TemplateCheckPage::status() const {
    return m_status->text();
}

// The page is owned by the page widget through its QObject parent, so the pointer is not deleted
// by the caller.
TemplateCheckPage* setUpTemplateCheckPage(ui::ToolPageContext& ctx) {
    return new TemplateCheckPage(ctx);
}

}  // namespace tavrin::dedecms
