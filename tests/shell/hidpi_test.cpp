// The main window at the scale factor of the run (QT_SCALE_FACTOR, set by the test's entries): every page
// and tool page as the screen shows it, and each edit box's frame drawn on all four sides.

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <cmath>

#include "shell/main_window.h"
#include "support/main_window_host.h"
#include "ui/qt/image_button.h"
#include "ui/qt/shadow.h"

using namespace tavrin;

class HiDpiTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::MainWindowHost> m_host;
    shell::MainWindow* window() { return m_host->window(); }
    ui::RecordingPlatform& platform() { return m_host->platform(); }

    QImage screenImage() {
        QApplication::processEvents();
        return window()->screen()->grabWindow(window()->winId()).toImage();
    }

    // Names the controls whose frame misses a side, as the window shows them now.
    QStringList brokenFrames(const QImage& shot) {
        const qreal dpr = shot.devicePixelRatio();
        QStringList broken;
        for (QWidget* w : window()->findChildren<QWidget*>()) {
            const int bgr = ui::editBorderColour(w);
            if (bgr < 0 || !w->isVisible() || w->width() < 4 || w->height() < 4) continue;
            const QColor frame(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
            const QRectF r = QRectF(QRect(w->mapTo(window(), QPoint(0, 0)), w->size()));
            const QRectF d(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr);
            if (!QRectF(shot.rect()).contains(d)) continue;  // placed out of sight on purpose
            // Some pixel across each side, one pixel either way of where the side falls, has the frame
            // colour.
            const auto sideHas = [&](bool vertical, qreal at) {
                const int mid = static_cast<int>(vertical ? d.center().y() : d.center().x());
                for (int k = static_cast<int>(std::floor(at)) - 1; k <= static_cast<int>(std::floor(at)) + 1;
                     ++k) {
                    const QPoint p = vertical ? QPoint(k, mid) : QPoint(mid, k);
                    if (shot.rect().contains(p) && shot.pixelColor(p) == frame) return true;
                }
                return false;
            };
            QStringList sides;
            if (!sideHas(true, d.left())) sides << "left";
            if (!sideHas(true, d.right() - 0.5)) sides << "right";
            if (!sideHas(false, d.top())) sides << "top";
            if (!sideHas(false, d.bottom() - 0.5)) sides << "bottom";
            if (!sides.isEmpty()) broken << w->objectName() + " (" + sides.join(' ') + ")";
        }
        return broken;
    }

private slots:
    void init() {
        m_host = std::make_unique<testsupport::MainWindowHost>();
        window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }
    void cleanup() { m_host.reset(); }

    void framesAreWholeOnEveryPage() {
        qInfo() << "scale" << window()->devicePixelRatioF();
        QStringList broken;
        for (const char* button : {"首页标签", "系统标签", "列表标签", "内容标签", "其他标签"}) {
            window()->selectPage(button);
            for (const QString& b : brokenFrames(screenImage()))
                broken << QString::fromUtf8(button) + ": " + b;
        }
        window()->selectPage("辅助工具");
        auto* tools = window()->form().as<QTabWidget>("vipjj");
        for (int tab = 0; tab < tools->count(); ++tab) {
            if (!tools->isTabEnabled(tab) || !tools->isTabVisible(tab)) continue;
            tools->setCurrentIndex(tab);
            for (const QString& b : brokenFrames(screenImage())) broken << tools->tabText(tab) + ": " + b;
        }
        QVERIFY2(broken.isEmpty(), qPrintable(broken.join("\n")));
    }

    void picturesMatchTheScreenDensity() {
        // Above 100 %, the built-in pictures are those drawn at twice the size, shown at their plain size.
        const qreal expected = window()->devicePixelRatioF() > 1.0 ? 2.0 : 1.0;
        for (const char* name : {"首页标签", "关闭", "logo"}) {
            auto* button = window()->form().as<QAbstractButton>(name);
            const ui::ImageButton* pictures = ui::imageButtonOf(button);
            QVERIFY2(pictures, name);
            const QPixmap& normal = pictures->pictureFor(ui::DrawState::Normal);
            QVERIFY2(!normal.isNull(), name);
            QCOMPARE(normal.devicePixelRatio(), expected);
            QCOMPARE(normal.deviceIndependentSize().toSize(), button->size());
        }
    }
};

QTEST_MAIN(HiDpiTest)
#include "hidpi_test.moc"
