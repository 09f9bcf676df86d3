#pragma once
// Multi-line edit box that gives back exactly the bytes it was given.
// QPlainTextEdit stores paragraphs and reports line breaks as LF; tag texts use CR LF.

#include <QPlainTextEdit>
#include <string>

namespace tavrin::ui {

class OutputBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit OutputBox(QWidget* parent = nullptr);

    void setExactText(const std::string& text);
    // The text as set, or after a hand edit the shown text with CR LF line breaks.
    std::string exactText() const;

private:
    std::string m_text;
    QString m_shown;  // what setExactText put on screen; a difference means the user edited it
};

}  // namespace tavrin::ui
