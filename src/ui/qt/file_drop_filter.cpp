/*
 * An event filter that takes drags of local files over an area and its child widgets and hands the
 * dropped paths to a handler, while other drags pass through. install sets accept-drops and the
 * filter on the area and on the children present at that moment. The filter is created as a child
 * of the area, so it is deleted with it.
 */
#include "ui/qt/file_drop_filter.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace tavrin::ui {

namespace {

// URLs that are not local files are left out; a drag holding only such URLs yields an empty list
// and is passed on.
std::vector<std::filesystem::path> localFiles(const QMimeData* mime) {
    std::vector<std::filesystem::path> files;
    if (!mime || !mime->hasUrls()) return files;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) files.emplace_back(url.toLocalFile().toStdString());
    return files;
}

}  // namespace

FileDropFilter::FileDropFilter(QWidget* area, Handler handler)
    : QObject(area), m_handler(std::move(handler)) {}

FileDropFilter* FileDropFilter::install(QWidget* area, Handler handler) {
    auto* filter = new FileDropFilter(area, std::move(handler));
    area->setAcceptDrops(true);
    area->installEventFilter(filter);
    for (QWidget* child : area->findChildren<QWidget*>()) {
        child->setAcceptDrops(true);
        child->installEventFilter(filter);
    }
    return filter;
}

bool FileDropFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            if (localFiles(drag->mimeData()).empty()) return false;  // text drags still reach edit boxes
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            auto files = localFiles(drop->mimeData());
            if (files.empty()) return false;
            drop->acceptProposedAction();
            // Dialogs and messages open after the drag has ended, so the source program is not kept waiting.
            QTimer::singleShot(0, this, [this, files = std::move(files)] { m_handler(files); });
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
    }
}

}  // namespace tavrin::ui
