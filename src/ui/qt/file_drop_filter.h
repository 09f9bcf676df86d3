#pragma once
// Makes a widget and everything inside it a drop target for local files, as one area: a file dropped on
// an edit box inside goes to the same handler instead of landing in the box as text.

#include <QObject>
#include <filesystem>
#include <functional>
#include <vector>

class QWidget;

namespace tavrin::ui {

class FileDropFilter : public QObject {
public:
    using Handler = std::function<void(const std::vector<std::filesystem::path>&)>;

    // Owned by `area`; the handler gets the full paths of the dropped files, in the order given.
    static FileDropFilter* install(QWidget* area, Handler handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FileDropFilter(QWidget* area, Handler handler);
    Handler m_handler;
};

}  // namespace tavrin::ui
