/*
 * Carries out the platform calls with Qt: the clipboard, modal message and file dialogs owned by
 * m_owner, opening links and files, starting programs, the wait cursor, ending the process and
 * handing work to the event thread. Each dialog runs its own modal loop and returns only once the
 * user closes it.
 */
#include "ui/qt_platform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>

#include "ui/qt/colour.h"
#include "ui/qt/widget_form.h"

namespace tavrin::ui {
namespace {

// Builds a Qt filter string. A filter with label "Text" and patterns "*.txt;*.log" becomes "Text
// (*.txt *.log)", and the filters are joined with ";;".
QString filterText(const std::vector<FileFilter>& filters) {
    QStringList parts;
    for (const auto& f : filters) {
        QString patterns = qs(f.patterns);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        parts << qs(f.label) + QStringLiteral(" (") + patterns + QStringLiteral(")");
    }
    return parts.join(QStringLiteral(";;"));
}

QString pathText(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

}  // namespace

void QtPlatform::setClipboardText(const std::string& text) {
    if (QClipboard* cb = QGuiApplication::clipboard()) cb->setText(qs(text));
}

void QtPlatform::showMessage(const std::string& title, const std::string& text, int colour, OnClose onClose) {
    QDialog dlg(m_owner);
    // An empty title falls back to a fixed default. The body is wrapped plain text, at least 320
    // pixels wide.
    dlg.setWindowTitle(title.empty() ? QStringLiteral("提示") : qs(title));
    auto* body = new QLabel(qs(text), &dlg);
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    body->setMinimumWidth(320);
    QPalette pal = body->palette();
    const Colour chosen = Colour::fromBgr(colour);
    // A value that is not a chosen colour shows the text in grey (128, 128, 128).
    pal.setColor(QPalette::WindowText, toQColor(chosen.isChosen() ? chosen : Colour::rgb(0x80, 0x80, 0x80)));
    body->setPalette(pal);
    auto* ok = new QPushButton(QStringLiteral("确定"), &dlg);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(&dlg);
    layout->addWidget(body);
    layout->addLayout(buttons);
    dlg.exec();
    // With EndProgram, the process ends through endProcess once the dialog closes, so nothing
    // after this call runs.
    if (onClose == OnClose::EndProgram) endProcess(0);
}

MessageAnswer QtPlatform::systemMessageBox(const std::string& caption, const std::string& text,
                                           MessageIcon icon, MessageButtons buttons) {
    QMessageBox::Icon qicon = QMessageBox::NoIcon;
    switch (icon) {
        case MessageIcon::Information:
            qicon = QMessageBox::Information;
            break;
        case MessageIcon::Warning:
            qicon = QMessageBox::Warning;
            break;
        case MessageIcon::Error:
            qicon = QMessageBox::Critical;
            break;
        case MessageIcon::Question:
            qicon = QMessageBox::Question;
            break;
        case MessageIcon::None:
            break;
    }
    QMessageBox box(qicon, qs(caption), qs(text),
                    buttons == MessageButtons::YesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok,
                    m_owner);
    // The words of the program's own windows, whatever Qt's translation of the standard buttons says.
    const std::pair<QMessageBox::StandardButton, const char*> words[] = {
        {QMessageBox::Yes, "是"}, {QMessageBox::No, "否"}, {QMessageBox::Ok, "确定"}};
    // Only the buttons the box actually has are relabelled; button() returns nullptr for the
    // others.
    for (const auto& [which, word] : words)
        if (QAbstractButton* b = box.button(which)) b->setText(QString::fromUtf8(word));
    const int r = box.exec();
    // An Ok box always answers Ok. In a Yes/No box, any close other than Yes, such as Escape,
    // counts as No.
    if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
    return r == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

bool QtPlatform::openUrl(const std::string& url) {
    return QDesktopServices::openUrl(QUrl(qs(url)));
}

bool QtPlatform::openFile(const std::filesystem::path& file) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(pathText(file)));
}

bool QtPlatform::startProgram(const std::filesystem::path& program, const std::vector<std::string>& args) {
    QStringList list;
    for (const auto& a : args) list << qs(a);
    return QProcess::startDetached(pathText(program), list);
}

void QtPlatform::endProcess(int exitCode) {
    // Flushes every C stream first, because _Exit ends the process at once without running
    // destructors or atexit handlers.
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

std::vector<std::filesystem::path> QtPlatform::openFilesDialog(const std::string& title,
                                                               const std::filesystem::path& startFolder,
                                                               const std::vector<FileFilter>& filters) {
    std::vector<std::filesystem::path> out;
    // A cancelled dialog returns an empty list, so the result is empty.
    for (const QString& f :
         QFileDialog::getOpenFileNames(m_owner, qs(title), pathText(startFolder), filterText(filters)))
        out.emplace_back(f.toStdString());
    return out;
}

std::filesystem::path QtPlatform::saveFileDialog(const std::string& title,
                                                 const std::filesystem::path& suggested,
                                                 const std::vector<FileFilter>& filters) {
    // Cancelling gives an empty string and so an empty path; folderDialog behaves the same way.
    return QFileDialog::getSaveFileName(m_owner, qs(title), pathText(suggested), filterText(filters))
        .toStdString();
}

std::filesystem::path QtPlatform::folderDialog(const std::string& title) {
    return QFileDialog::getExistingDirectory(m_owner, qs(title)).toStdString();
}

void QtPlatform::setWaitCursor(bool on) {
    // Qt stacks override cursors, so each call with true needs a matching call with false to undo
    // it.
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void QtPlatform::runOnEventThread(std::function<void()> work, Wait wait) {
    // Without an application, the work is dropped. On the event thread it runs at once, since a
    // blocking queued call from that thread would wait on itself. From any other thread it is
    // queued to the application's thread, and UntilDone blocks the caller until it has run.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    if (QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(work),
                              wait == Wait::UntilDone ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

}  // namespace tavrin::ui
