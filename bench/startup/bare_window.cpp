// The reference for the start-up comparison: a plain Qt window of the main window's size and kind
// (frameless 805 x 521) with one tab and one text box. With TAVRIN_STARTUP_MARK set it prints
// "first-paint" once its first frame has been drawn and handed to the display, then quits.
#include <QApplication>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

namespace {

class FirstPaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            // The expose paints and flushes the whole window before control comes back here.
            QTimer::singleShot(0, [] {
                std::fputs("first-paint\n", stdout);
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setFixedSize(805, 521);
    auto* tabs = new QTabWidget(&window);
    tabs->setGeometry(9, 99, 786, 405);
    auto* box = new QPlainTextEdit;
    tabs->addTab(box, QStringLiteral("首页标签"));
    window.show();
    box->setFocus();
    if (std::getenv("TAVRIN_STARTUP_MARK")) window.windowHandle()->installEventFilter(new FirstPaint(&app));
    return app.exec();
}
