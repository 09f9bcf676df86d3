/*
 * Keeps a small mark at a text box's corner in step with template findings for its text.
 * watchOutputBox creates the mark hidden beside the box and remembers the box's own tool tip. It
 * then reruns update on every text change and once at the start. When the UTF-8 text is clean,
 * update puts back the box's own tip and hides the mark. Otherwise it builds a tip of counts and
 * the first findings, sets it on both widgets, and shows an error or warning icon.
 */
#include "dedecms/qt/output_check.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>

#include "dedecms/template_checker.h"
#include "ui/qt/qt_text.h"

namespace tavrin::dedecms {

namespace {

using ui::qs;

constexpr int kMarkSize = 16;
// More findings than this in one emitted text are summed up rather than listed.
constexpr std::size_t kListedFindings = 5;

// The mark is a sibling of the box (same parent), so its place is computed in the parent's
// coordinates from the box's and viewport's geometry; raise keeps it drawn above the box.
void placeMark(QLabel* mark, const QPlainTextEdit* box) {
    // Inside the box's top right corner, left of a scroll bar, where tag text rarely reaches.
    const QRect g = box->geometry();
    const QRect view = box->viewport()->geometry();
    mark->setGeometry(g.left() + view.right() - kMarkSize - 2, g.top() + view.top() + 2, kMarkSize,
                      kMarkSize);
    mark->raise();
}

void update(QPlainTextEdit* box, QLabel* mark, const QString& ownTip) {
    const QByteArray utf8 = box->toPlainText().toUtf8();
    const auto found = checkTemplate(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), Encoding::Utf8);
    if (found.empty()) {
        box->setToolTip(ownTip);
        mark->hide();
        return;
    }
    const Tally t = tally(found);
    QString tip = QStringLiteral("模板检查：%1 个错误，%2 个警告").arg(t.errors).arg(t.warnings);
    // For example, seven findings give the counts line, five finding lines, then an ellipsis line.
    for (std::size_t i = 0; i < found.size() && i < kListedFindings; ++i) {
        const Finding& f = found[i];
        tip += QStringLiteral("\n%1:%2 %3：")
                   .arg(f.place.line)
                   .arg(f.place.column)
                   .arg(f.severity == Severity::Error ? QStringLiteral("错误") : QStringLiteral("警告")) +
               qs(f.message) + QStringLiteral(" [") + qs(f.rule) + QLatin1Char(']');
    }
    if (found.size() > kListedFindings) tip += QStringLiteral("\n……");
    box->setToolTip(tip);
    mark->setToolTip(tip);
    // The critical icon is used as soon as there is one error; warnings alone get the warning
    // icon.
    mark->setPixmap(
        box->style()
            ->standardIcon(t.errors ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxWarning)
            .pixmap(kMarkSize, kMarkSize));
    placeMark(mark, box);
    mark->show();
}

}  // namespace

QLabel* watchOutputBox(QPlainTextEdit* box) {
    auto* mark = new QLabel(box->parentWidget());
    mark->setObjectName(box->objectName() + QStringLiteral("检查标记"));
    mark->hide();
    const QString ownTip = box->toolTip();
    QObject::connect(box, &QPlainTextEdit::textChanged, mark,
                     [box, mark, ownTip] { update(box, mark, ownTip); });
    update(box, mark, ownTip);
    return mark;
}

}  // namespace tavrin::dedecms
