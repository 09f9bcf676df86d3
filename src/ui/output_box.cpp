/*
 * Keeps the bytes last set together with the text the widget then shows. exactText returns the
 * stored bytes unless the shown text has since changed.
 */
#include "ui/output_box.h"

namespace tavrin::ui {

OutputBox::OutputBox(QWidget* parent) : QPlainTextEdit(parent) {}

void OutputBox::setExactText(const std::string& text) {
    m_text = text;
    setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    m_shown = toPlainText();
}

std::string OutputBox::exactText() const {
    const QString shown = toPlainText();
    if (shown == m_shown) return m_text;
    QString crlf = shown;
    crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // toStdString converts to UTF-8.
    return crlf.toStdString();
}

}  // namespace tavrin::ui
