/*
 * Qt tests of how the shell and its UI helpers look and behave: picture decoding and the image
 * plugins it loads, border widths under device scaling, image-button states, the LookStyle look
 * without style sheets, drop shadows and the frame used in their place, focus-coloured edit
 * borders, dropped skins and opacity steps, the about window's animation and the announcement
 * ticker. Helpers in the anonymous namespace make PNG bytes, encode images, read loaded plugins
 * from /proc/self/maps, sample a widget's painted colour and act out a drag-and-drop. QtTest runs
 * the slots in declaration order, so the plugin check sees only what the process has loaded before
 * it. lookWithoutStyleSheets swaps the application style and puts the old one back by name.
 */
#include <QBuffer>
#include <QCheckBox>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "shell/main_window.h"
#include "shell/qt/about_window.h"
#include "shell/qt/packs.h"
#include "shell/qt/ticker.h"
#include "text/ini_file.h"
#include "ui/qt/image_button.h"
#include "ui/qt/look_style.h"
#include "ui/qt/pictures.h"
#include "ui/qt/shadow.h"
#include "ui/qt/x11_desktop.h"
#include "ui/recording_platform.h"
#include "ui/widgets.h"

using namespace tavrin;
using ui::DrawState;

namespace {

// Encodes a solid image of `size` in `colour` as PNG bytes in memory, the form the pack, button
// and skin helpers take; ARGB32 keeps alpha, so half-transparent colours survive the round trip.
std::string png(QColor colour, QSize size = {10, 10}) {
    QImage img(size, QImage::Format_ARGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Drags `mime` onto `target` and drops it there, as the desktop does; returns whether it was taken.
bool dropOn(QWidget* target, const QMimeData& mime) {
    // The enter event must be accepted before the drop is sent, as in a real drag; a target that
    // refuses the enter never sees the drop, and the helper returns false.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// Like png() but for any format Qt can write, so decodePicture can be fed BMP, JPEG and PPM bytes
// it did not make itself.
std::string encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

// The image format plugins this process has loaded, by file name.
QStringList loadedImagePlugins() {
    QStringList names;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (const auto at = line.find("/imageformats/"); at != std::string::npos) {
            // 14 is the length of "/imageformats/", so the rest of the line is the plugin's file
            // name; a library appears once per mapped segment, hence the duplicate check.
            const QString name = QString::fromStdString(line.substr(at + 14));
            if (!names.contains(name)) names << name;
        }
    return names;
}

// Reads pixel (2,2) of a fresh grab, inside the widget and clear of its edge, as the colour it
// paints right now.
QColor drawnColour(QWidget* w) {
    return w->grab().toImage().pixelColor(2, 2);
}

}  // namespace

class ShellLookTest : public QObject {
    Q_OBJECT

private slots:
    // First: it looks at the plugins the process has loaded so far.
    void picturesOpenOnlyTheReaderOfTheirFormat() {
        // The pack is decoded before any other format is asked for, which is why this slot has to
        // come first.
        const ui::pack::ImagePack pack = shell::loadMainPack();
        QCOMPARE(ui::decodePicture(pack.getImage("首页通常")).size(), QSize(78, 72));
        QVERIFY(ui::decodeCursor(pack.getImage("默认鼠标")).has_value());
        // PNG is read by Qt itself, the cursor by the ICO plugin: no other plugin was loaded to be asked.
        QCOMPARE(loadedImagePlugins(), QStringList{QStringLiteral("libqico.so")});
        // Formats read by a plugin or known by their first bytes only still come out whole.
        QImage red(3, 4, QImage::Format_RGB32);
        red.fill(Qt::red);
        // Only the size and a near-red centre pixel are checked, so lossy JPEG passes alongside
        // the exact BMP and PPM.
        for (const char* format : {"BMP", "JPEG", "PPM"}) {
            const QImage decoded = ui::decodePicture(encoded(red, format)).toImage();
            QCOMPARE(decoded.size(), QSize(3, 4));
            const QColor pixel = decoded.pixelColor(1, 1);  // JPEG comes back near red, not exact
            QVERIFY2(pixel.red() > 240 && pixel.green() < 16 && pixel.blue() < 16, format);
        }
    }

    // On a screen scaled by two, a one-pixel border is two device pixels wide on every side, as on a plain
    // screen it is one: drawn with a pen on the edge, the left and top ones lost half their width.
    void bordersKeepTheirWidthOnScaledScreens() {
        // A blue-grey border around a white fill, so border and fill pixels can be told apart
        // exactly.
        const QColor border(0x9f, 0xb3, 0xc8);
        QWidget window;
        window.resize(20, 12);
        ui::paintBackground(&window, Qt::white, border);
        // Scale 1 renders at 20x12, scale 2 at 40x24 with a device pixel ratio of 2; the inner
        // loop checks that the border covers `scale` device pixels on each of the four sides.
        for (const int scale : {1, 2}) {
            QPixmap drawn(window.size() * scale);
            drawn.setDevicePixelRatio(scale);
            window.render(&drawn);
            const QImage image = drawn.toImage();
            const int w = image.width(), h = image.height();
            for (int i = 0; i < scale; ++i) {
                QCOMPARE(image.pixelColor(i, h / 2), border);          // left
                QCOMPARE(image.pixelColor(w - 1 - i, h / 2), border);  // right
                QCOMPARE(image.pixelColor(w / 2, i), border);          // top
                QCOMPARE(image.pixelColor(w / 2, h - 1 - i), border);  // bottom
            }
            // One pixel further in diagonally must already be white: at scale 2, (2,2) is white,
            // so the border is exactly two device pixels deep, not three.
            QCOMPARE(image.pixelColor(scale, scale), QColor(Qt::white));
            QCOMPARE(image.pixelColor(w - 1 - scale, h - 1 - scale), QColor(Qt::white));
        }
    }

    void imageButtonDrawStates() {
        QWidget host;
        host.resize(100, 100);
        // host owns the button; geometry 10..19 puts host pixel (15,15) inside it for the
        // see-through checks at the end.
        auto* button = new QPushButton(&host);
        button->setGeometry(10, 10, 10, 10);
        int clicks = 0;
        connect(button, &QPushButton::clicked, [&] { ++clicks; });
        // No hot picture: hot falls back to the normal one.
        auto* image = ui::setButtonImages(button, png(Qt::red), "", png(Qt::blue), png(Qt::gray));
        QVERIFY(image);
        // A second call on the same button returns the same ImageButton instead of attaching
        // another one.
        QCOMPARE(ui::setButtonImages(button, png(Qt::red), "", png(Qt::blue), png(Qt::gray)), image);
        QCOMPARE(button->findChildren<ui::ImageButton*>().size(), 1);  // attached once
        // Hover and press states need an exposed window before the synthetic mouse events reach
        // the button.
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        QCOMPARE(image->state(), ui::DrawState::Normal);
        QCOMPARE(drawnColour(button), QColor(Qt::red));
        // Moving inside switches the state to Hot, which still paints red because the hot picture
        // is empty.
        QTest::mouseMove(button, {5, 5});
        QCOMPARE(image->state(), ui::DrawState::Hot);
        QCOMPARE(drawnColour(button), QColor(Qt::red));
        QTest::mousePress(button, Qt::LeftButton, {}, {5, 5});
        QCOMPARE(image->state(), ui::DrawState::Pressed);
        QCOMPARE(drawnColour(button), QColor(Qt::blue));
        // The release delivers the click, and the state drops to Normal rather than Hot until the
        // next mouse move.
        QTest::mouseRelease(button, Qt::LeftButton, {}, {5, 5});
        QCOMPARE(clicks, 1);                              // the handler still gets the click
        QCOMPARE(image->state(), ui::DrawState::Normal);  // until the mouse moves again
        QTest::mouseMove(button, {6, 6});
        QCOMPARE(image->state(), ui::DrawState::Hot);

        // Disabling the button is enough to switch the state to Disabled, without any mouse event.
        button->setEnabled(false);
        QCOMPARE(image->state(), ui::DrawState::Disabled);
        QCOMPARE(drawnColour(button), QColor(Qt::gray));
        // Setting the pictures again keeps the same ImageButton; with the disabled picture empty,
        // the disabled state paints the normal one.
        ui::setButtonImages(button, png(Qt::red), "", "", "");
        QCOMPARE(drawnColour(button), QColor(Qt::red));  // no disabled picture: the normal one
        button->setEnabled(true);
        QCOMPARE(image->state(), ui::DrawState::Normal);

        // No picture at all: the parent shows through.
        host.setStyleSheet("background: rgb(0, 128, 0);");
        // With all four pictures empty nothing is painted over the button, so the grab shows
        // host's green at (15,15), inside the button.
        ui::setButtonImages(button, "", "", "", "");
        QCOMPARE(host.grab().toImage().pixelColor(15, 15), QColor(0, 128, 0));
        // A half-transparent picture is drawn over what lies behind it.
        ui::setButtonImages(button, png(QColor(255, 0, 0, 128)), "", "", "");
        // Red at alpha 128 over rgb(0,128,0) blends to about (128,64,0), hence red above 100 and
        // green between 40 and 90.
        const QColor blended = host.grab().toImage().pixelColor(15, 15);
        QVERIFY(blended.red() > 100 && blended.green() > 40 && blended.green() < 90);
    }

    // The window's look comes from the program's style and palettes: no control runs under a style sheet
    // (whose engine costs megabytes at start), and the panels, strips and text boxes still show their
    // colours.
    void lookWithoutStyleSheets() {
        // QApplication takes ownership of the style passed to setStyle. The old style's name is
        // kept so it can be put back by name at the end.
        auto* style = new ui::LookStyle;
        QStyle* before = QApplication::style();
        const QString beforeName = before->name();
        QApplication::setStyle(style);
        {
            QTemporaryDir folder;
            ui::RecordingPlatform platform;
            shell::MainWindow window(platform, folder.path().toStdString(), nullptr,
                                     shell::MainWindow::Start::Whole);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // Every page is selected once before the walk over the widgets, then the home tab is
            // selected again for the colour checks.
            for (const char* page : shell::kPageButtons) window.selectPage(page);
            window.selectPage("首页标签");
            QVERIFY(qApp->styleSheet().isEmpty());
            // A widget carrying a style sheet gets a style of its own, so comparing each widget's
            // style() with LookStyle catches any sheet applied below the top level.
            for (QWidget* w : window.findChildren<QWidget*>()) {
                QVERIFY2(w->styleSheet().isEmpty(), qPrintable(w->objectName()));
                QVERIFY2(w->style() == style, qPrintable(w->objectName()));  // a style sheet puts its own
            }

            // One grab of the whole window; `at` maps a point in a named widget into window
            // coordinates and reads that pixel from the shot.
            const QImage shot = window.grab().toImage();
            auto at = [&](const char* name, QPoint p) {
                QWidget* w = window.form().widget(name);
                return shot.pixelColor(w->mapTo(&window, p));
            };
            QCOMPARE(at("底部", {100, 0}), QColor(0xd3, 0xdb, 0xe6));  // the line along its top
            QCOMPARE(at("底部", {100, 10}), QColor(0xe9, 0xee, 0xf5));
            QCOMPARE(at("bg", {0, 200}), QColor(Qt::white));
            QCOMPARE(shot.pixelColor(3, 200), QColor(0xf4, 0xf7, 0xfb));  // the window, left of the page host
            // The top strip runs from light blue at its top left to dark blue at its bottom right.
            const QColor light = at("top", {1, 1}), dark = at("top", {800, 93});
            // The gradient is checked by differences, not exact colours: (1,1) must beat (800,93)
            // by more than 40 in blue and 20 in red.
            QVERIFY(light.blue() > dark.blue() + 40 && light.red() > dark.red() + 20);
            // The pages sit 1 px inside the white page host: they do not cover its edge.
            QCOMPARE(window.form().widget(shell::mainPageName(shell::MainPage::Home))->geometry().topLeft(),
                     QPoint(1, 1));

            // A titled panel: frame 7 px down, not drawn under its title; the title in the accent colour.
            auto* panel =
                window.form().widget(shell::mainPageName(shell::MainPage::Home))->findChild<QGroupBox*>();
            QVERIFY(panel);
            // The frame's top runs along row 7; the other three edges are sampled at mid-height or
            // mid-width.
            const QImage box = panel->grab().toImage();
            QCOMPARE(box.pixelColor(box.width() / 2, 7), ui::kPanelBorderColour);
            QCOMPARE(box.pixelColor(0, box.height() / 2), ui::kPanelBorderColour);
            QCOMPARE(box.pixelColor(box.width() - 1, box.height() / 2), ui::kPanelBorderColour);
            QCOMPARE(box.pixelColor(box.width() / 2, box.height() - 1), ui::kPanelBorderColour);
            QVERIFY(box.pixelColor(0, 7) != ui::kPanelBorderColour);  // rounded corner
            // The title starts at x=8 and runs for its text's advance width. Across that span, row
            // 7 must show no frame pixel, and at least one pixel in rows 0..15 must have the
            // accent colour.
            const int titleEnd = 8 + panel->fontMetrics().horizontalAdvance(panel->title());
            bool accent = false;
            for (int x = 8; x < titleEnd; ++x) {
                QVERIFY2(box.pixelColor(x, 7) != ui::kPanelBorderColour, "frame drawn through the title");
                for (int y = 0; y < 16; ++y) accent = accent || box.pixelColor(x, y) == ui::kAccentTextColour;
            }
            QVERIFY(accent);

            // Text boxes on the pages have their light base; compact captions keep 2 px to their indicator.
            auto* output = window.findChild<QPlainTextEdit*>();
            // findChild returns the first QPlainTextEdit in the window, so this checks the base
            // colour of one page's text box.
            QCOMPARE(output->palette().color(QPalette::Base), QColor(0xfc, 0xfd, 0xff));
            QCheckBox compact;
            // The compact mark shows up only through pixelMetric called with the widget: 2 px for
            // the marked box, any other value for a plain one.
            ui::setCompactCaption(&compact);
            QCOMPARE(style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, &compact), 2);
            QCheckBox plain;
            QVERIFY(style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, &plain) != 2);
        }
        // Restores the earlier style by name so the later slots run under it again.
        QApplication::setStyle(beforeName);
    }

    void shadowRings() {
        // Each case gives the ring width, the darkness and the expected alpha of each ring from
        // the outer edge inwards, rising in equal steps: 11, 22, 33 for width 3 and darkness 35,
        // or 10, 20, 30 for darkness 30.
        const struct {
            int size, darkness;
            std::vector<int> alphas;
        } cases[] = {{3, 35, {11, 22, 33}},
                     {3, 30, {10, 20, 30}},
                     {10, 35, {15, 30, 45, 60, 75, 90, 105, 120, 135, 150}}};
        for (const auto& c : cases) {
            // The image grows by the ring width on every side: 200x100 with width 3 gives 206x106.
            const QImage img = ui::shadowImage({200, 100}, 0, c.size, c.darkness);
            QCOMPARE(img.size(), QSize(200 + 2 * c.size, 100 + 2 * c.size));
            for (int i = 1; i <= c.size; ++i) {
                // Mid-edge pixels of ring i on all four sides, away from the rounded corners.
                const int at = i - 1;
                for (QPoint p : {QPoint(img.width() / 2, at), QPoint(at, img.height() / 2),
                                 QPoint(img.width() / 2, img.height() - 1 - at),
                                 QPoint(img.width() - 1 - at, img.height() / 2)})
                    QCOMPARE(img.pixelColor(p).alpha(), c.alphas[i - 1]);
            }
            // The owner's area inside the rings stays fully transparent, and the shadow is black:
            // red is 0 in the middle of the top band.
            QCOMPARE(img.pixelColor(img.width() / 2, img.height() / 2).alpha(), 0);  // owner's area clear
            QCOMPARE(img.pixelColor(c.size, c.size).alpha(), 0);
            QCOMPARE(img.pixelColor(img.width() / 2, c.size / 2).red(), 0);
        }
    }

    void shadowFollowsItsOwner() {
        QWidget owner(nullptr, Qt::Window | Qt::FramelessWindowHint);
        owner.setGeometry(100, 100, 300, 200);
        // attachShadow returns the existing shadow when called again for the same owner.
        auto* shadow = ui::attachShadow(&owner, 0, 3, 35);
        QCOMPARE(ui::attachShadow(&owner, 0, 3, 35), shadow);
        // The shadow follows the owner's visibility: hidden before show, shown with it, hidden
        // while maximized, back after showNormal, hidden with the owner.
        QVERIFY(!shadow->isVisible());
        owner.show();
        QVERIFY(shadow->isVisible());
        // The shadow covers the frame grown by the ring width of 3 on each side; after a move only
        // the top-left corner is checked again.
        QCOMPARE(shadow->geometry(), owner.frameGeometry().adjusted(-3, -3, 3, 3));
        owner.move(150, 120);
        QCOMPARE(shadow->geometry().topLeft(), owner.frameGeometry().topLeft() - QPoint(3, 3));
        owner.showMaximized();
        QVERIFY(!shadow->isVisible());
        owner.showNormal();
        QVERIFY(shadow->isVisible());
        owner.hide();
        QVERIFY(!shadow->isVisible());
    }

    void editBordersShowFocus() {
        QWidget host;
        auto* edit = new QLineEdit(&host);
        auto* box = new QPlainTextEdit(&host);
        auto* list = new QListWidget(&host);
        auto* button = new QPushButton(&host);
        box->move(0, 40);
        list->move(0, 200);
        // attachEditBorders walks host's children when it is called: the line edit, text box and
        // list get a border, the push button does not, and `late` is created afterwards.
        ui::attachEditBorders(&host);
        auto* late = new QLineEdit(&host);  // made after the walk: no frame
        host.show();
        // Focus changes take effect only in an active window, so this waits for activation rather
        // than exposure.
        QVERIFY(QTest::qWaitForWindowActive(&host));
        // Colours as 0xRRGGBB integers, the form editBorderColour returns; -1 means the widget has
        // no border attached.
        const int idle = 0xB6B0AE, focus = 0xE59D56;
        for (QWidget* w : std::initializer_list<QWidget*>{edit, box, list}) {
            w->setFocus();
            QCOMPARE(ui::editBorderColour(w), focus);
            button->setFocus();
            QCOMPARE(ui::editBorderColour(w), idle);
        }
        QCOMPARE(ui::editBorderColour(button), -1);
        QCOMPARE(ui::editBorderColour(late), -1);
        edit->setFocus();
        // The painted pixels are these integers with red in the lowest byte: 0xE59D56 shows as
        // (86,157,229) on the focused edit's top edge, and 0xB6B0AE as (174,176,182) on the idle
        // box's left edge.
        QCOMPARE(edit->grab().toImage().pixelColor(edit->width() / 2, 0), QColor(86, 157, 229));
        QCOMPARE(box->grab().toImage().pixelColor(0, box->height() / 2), QColor(174, 176, 182));
    }

    void skinDropOpacityAndLoader() {
        QTemporaryDir folder;
        const std::filesystem::path root = folder.path().toStdString();
        ui::RecordingPlatform platform;
        const std::filesystem::path config = root / "dat" / "config.ini";
        // Writes a 40x10 PNG whatever the extension and returns its path, so whether a drop is
        // accepted rests on the file name alone.
        auto writePicture = [&](const char* name) {
            const auto path = root / name;
            std::ofstream(path, std::ios::binary) << png(QColor(200, 40, 40), {40, 10});
            return path;
        };
        {
            // The window keeps its settings in root/dat/config.ini, which must not exist until a
            // skin is accepted.
            shell::MainWindow window(platform, root);
            auto* top = window.form().as<QLabel>("top");
            QVERIFY(top->pixmap().isNull());
            QVERIFY(!window.dropSkin(writePicture("a.JPG")));  // case matters
            QVERIFY(!window.dropSkin(writePicture("a.txt")));
            QVERIFY(top->pixmap().isNull());
            QVERIFY(!std::filesystem::exists(config));

            // A page is selected first, so the test can show that an accepted skin keeps the
            // current page but clears every button's selected look.
            window.selectPage("内容标签");
            QVERIFY(window.form().widget("内容标签")->property("selected").toBool());
            for (const char* name : {"b.jpeg", "c.png"}) {
                const auto path = writePicture(name);
                QVERIFY(window.dropSkin(path));
                QVERIFY(!top->pixmap().isNull());
                // Each accepted skin is written to the config at once, under section 皮肤 and key
                // 皮肤地址, the later path replacing the earlier one.
                QCOMPARE(text::IniFile::load(config).value("皮肤", "皮肤地址", ""), path.string());
            }
            QCOMPARE(window.currentPage(),
                     shell::MainPage::Content);  // the page stays; no button keeps the selected look
            for (const char* b : shell::kPageButtons)
                QVERIFY(!window.form().widget(b)->property("selected").toBool());

            // Each click on 皮肤 moves the opacity one step; qRound(opacity * 255) goes 150, 210,
            // 235, 245, 255 and then wraps back to 150.
            const int steps[] = {150, 210, 235, 245, 255, 150};
            for (int step : steps) {
                window.form().click("皮肤");
                QCOMPARE(qRound(window.windowOpacity() * 255), step);
            }
        }
        {
            // The first window was destroyed at the end of its block; a new one reads the config
            // and loads the saved skin asynchronously, reporting through skinLoaded.
            shell::MainWindow window(platform, root);  // the saved skin comes back at start
            QSignalSpy loaded(&window, &shell::MainWindow::skinLoaded);
            QVERIFY(loaded.wait(20000));
            QVERIFY(!window.form().as<QLabel>("top")->pixmap().isNull());
        }
        // Deletes the file the config still names; the next start still emits skinLoaded but
        // leaves the top strip without a pixmap.
        std::filesystem::remove(root / "c.png");
        {
            shell::MainWindow window(platform, root);  // a deleted skin leaves the strip bare
            QSignalSpy loaded(&window, &shell::MainWindow::skinLoaded);
            QVERIFY(loaded.wait(20000));
            QVERIFY(window.form().as<QLabel>("top")->pixmap().isNull());
        }
    }

    void mainWindowPictures() {
        QTemporaryDir folder;
        ui::RecordingPlatform platform;
        shell::MainWindow window(platform, folder.path().toStdString());
        const auto& pack = window.mainPack();
        // The Normal-state picture of the ImageButton attached to a named form button, as an image
        // for exact comparison with pack pictures.
        auto normalOf = [&](const char* button) {
            return ui::imageButtonOf(window.form().as<QAbstractButton>(button))
                ->pictureFor(ui::DrawState::Normal)
                .toImage();
        };
        auto picture = [&](const char* name) { return ui::decodePicture(pack.getImage(name)).toImage(); };
        QVERIFY(!picture("首页通常").isNull());
        QCOMPARE(picture("首页通常").size(), QSize(78, 72));
        QCOMPARE(picture("关闭_01").size(), QSize(27, 25));
        QVERIFY(ui::decodeCursor(pack.getImage("默认鼠标")).has_value());
        // The pack also holds an entry named tavrin, checked here only for being non-empty.
        QVERIFY(!pack.getImage("tavrin").empty());
        QCOMPARE(normalOf("首页标签"), picture("首页通常"));  // nothing selected at start
        QCOMPARE(normalOf("关闭"), picture("关闭_01"));
        QCOMPARE(normalOf("logo"), picture("logo"));
        // Selecting 系统标签 gives its button the 系统按下 picture, while the other tabs keep their 通常
        // pictures.
        window.selectPage("系统标签");
        QCOMPARE(normalOf("系统标签"), picture("系统按下"));
        QCOMPARE(normalOf("首页标签"), picture("首页通常"));
        // Clicking 关于软件 opens the about window but leaves the current page on System, and the 系统标签
        // button goes back to 系统通常.
        window.form().click("关于软件");
        QCOMPARE(normalOf("系统标签"), picture("系统通常"));
        QCOMPARE(window.currentPage(), shell::MainPage::System);
        QVERIFY(window.aboutWindow());
        // Each 关注按 click lands in platform.openedUrls; the about window reopened through the menu
        // item uses a different fourth address, so two distinct URLs are recorded.
        window.aboutWindow()->form().click("关注按");
        window.aboutWindow()->close();
        window.runMenuItem(shell::MenuItem::AboutUs);  // a different fourth address
        window.aboutWindow()->form().click("关注按");
        QCOMPARE(platform.openedUrls.size(), size_t(2));
        QVERIFY(platform.openedUrls[0] != platform.openedUrls[1]);
        QCOMPARE(normalOf("关于软件"), picture("关于通常"));
    }

    void aboutAnimationClosesAfter500Ticks() {
        std::vector<std::string> opened;
        shell::AboutArt art;
        // The about window takes its art, four addresses and an opener callback; the callback
        // records addresses here instead of opening them.
        shell::AboutWindow about(art, {"a1", "a2", "a3", "a4"},
                                 [&](const std::string& u) { opened.push_back(u); });
        for (int round = 0; round < 2; ++round) {  // a second opening starts from the beginning
            about.show();
            QVERIFY(about.animating());
            QCOMPARE(about.fastOffset(), -1);  // the first frame is drawn on opening
            int ticks = 0;
            while (about.tick()) ++ticks;
            // tick() returns false on the tick that ends the animation and hides the window, so
            // the loop counts 499 and that last tick makes 500.
            QCOMPARE(ticks + 1, 500);
            QCOMPARE(about.slowOffset(), -250.5);  // the closing tick drew the slow layer at -250
            QVERIFY(!about.isVisible());
            QVERIFY(!about.animating());
        }
        about.show();
        // 官网按 opens the first address and 关注按 the fourth, giving {a1, a4}.
        about.form().click("官网按");
        about.form().click("关注按");
        QCOMPARE(opened, (std::vector<std::string>{"a1", "a4"}));
        QVERIFY(about.isVisible());
        // A double click on the window closes it while it is open.
        QTest::mouseDClick(&about, Qt::LeftButton, {}, {250, 100});
        QVERIFY(!about.isVisible());
    }

    void tickerRotatesOnItsThread() {
        QWidget host;
        ui::WidgetForm form(&host);
        // A link that starts with the text 启动文字, and a 7x16 surface whose font the ticker uses to
        // measure text.
        form.build({{ui::Kind::Link, "跳转地址", "", 5, 6, 638, 18, "启动文字"},
                    {ui::Kind::Surface, "连接框宽度", "", 655, 5, 7, 16}});
        ui::RecordingPlatform platform;
        auto* link = form.as<ui::LinkLabel>("跳转地址");
        const QColor initial = link->palette().color(QPalette::WindowText);
        shell::Ticker ticker(link, form.widget("连接框宽度"), platform);
        QSignalSpy shown(&ticker, &shell::Ticker::shown);
        // Items are separated by |, each with 文字, 网址 and 颜色 fields; the second argument sets the
        // interval.
        ticker.start(
            "文字=一个相当长的公告标题文字网址=https://a.example/1颜色=255;|文字=二网址=https://a.example/"
            "2颜色=-5;|"
            "文字=三网址=https://a.example/3颜色=0;",
            "30");
        QCOMPARE(link->text(), QString("启动文字"));  // nothing before the first interval
        while (shown.size() < 7) QVERIFY(shown.wait(20000));
        ticker.stop();
        // Each shown signal carries the 1-based number of the item shown, and seven of them must
        // come round-robin: 1, 2, 3, 1, 2, 3, 1.
        QList<int> order;
        for (const auto& args : shown) order << args[0].toInt();
        QCOMPARE(order.mid(0, 7), (QList<int>{1, 2, 3, 1, 2, 3, 1}));

        const QFontMetrics metrics(form.widget("连接框宽度")->font());
        // show() sizes the link to the text's advance in the surface's font and turns colour 255
        // into pure red (255,0,0).
        ticker.show({"一个相当长的公告标题文字", "https://a.example/1", 255});
        QCOMPARE(link->width(), metrics.horizontalAdvance("一个相当长的公告标题文字"));
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        form.click("跳转地址");
        QCOMPARE(platform.openedUrls.back(), std::string("https://a.example/1"));
        // Colours 0 and -5 both leave the link's initial text colour.
        for (int colour : {0, -5}) {
            ticker.show({"二", "https://a.example/2", colour});
            QCOMPARE(link->palette().color(QPalette::WindowText), initial);
        }
        form.click("跳转地址");
        QCOMPARE(platform.openedUrls.back(), std::string("https://a.example/2"));
    }

    void picturesDroppedOnAnyControlChangeTheSkin() {
        QTemporaryDir folder;
        const std::filesystem::path root = folder.path().toStdString();
        const std::filesystem::path config = root / "dat" / "config.ini";
        ui::RecordingPlatform platform;
        shell::MainWindow window(platform, root);
        window.show();
        auto skin = [&] { return text::IniFile::load(config).value("皮肤", "皮肤地址", ""); };
        // Writes a green PNG under the given name and wraps its file URL in mime data that the
        // caller owns through unique_ptr.
        auto picture = [&](const std::string& name) {
            const auto path = root / name;
            std::ofstream(path, std::ios::binary) << png(QColor(20, 160, 40), {40, 10});
            QMimeData* mime = new QMimeData;
            mime->setUrls({QUrl::fromLocalFile(QString::fromStdString(path.string()))});
            return std::pair{path.string(), std::unique_ptr<QMimeData>(mime)};
        };
        ui::WidgetForm& f = window.form();
        auto* output = f.as<QPlainTextEdit>("显示结果");
        const QString before = output->toPlainText();
        // Output box (its viewport takes the drop), a one-line box, and the page itself.
        const std::pair<const char*, QWidget*> targets[] = {
            {"a.png", output->viewport()},
            {"b.jpg", f.widget("样式")},
            {"c.gif", f.widget(shell::mainPageName(shell::MainPage::System))}};
        // Each drop must be accepted and must set the config's skin path at once, for png, jpg and
        // gif alike.
        for (const auto& [name, target] : targets) {
            auto [path, mime] = picture(name);
            QVERIFY2(dropOn(target, *mime), name);
            QCOMPARE(skin(), path);
        }
        // Picture drops must not reach the text boxes: the output text is unchanged and 样式 holds
        // no file: URL.
        QCOMPARE(output->toPlainText(), before);
        QVERIFY(f.text("样式").find("file:") == std::string::npos);

        // Drop targets with a job of their own keep their drops: transcoding panel, renamer page.
        const std::string kept = skin();
        // These targets handle their own drops; processEvents lets any queued handling run before
        // the config is read again.
        for (QWidget* target :
             {f.widget("no22"), f.as<QPlainTextEdit>("转换前文本")->viewport(), f.widget("vippage5")}) {
            auto [path, mime] = picture("d.png");
            dropOn(target, *mime);
            QApplication::processEvents();
            QCOMPARE(skin(), kept);
        }

        // Dropped text still lands in a text box.
        QMimeData text;
        text.setText(QStringLiteral("拖入的文字"));
        f.setText("样式", "");
        QVERIFY(dropOn(f.widget("样式"), text));
        QCOMPARE(f.text("样式"), std::string("拖入的文字"));
        QCOMPARE(skin(), kept);
    }

    void withoutCompositorAFrameStandsInForTheShadow() {
        // Forces the path without compositing; std::nullopt at the end hands the choice back to
        // the desktop for later slots.
        ui::setDesktopCompositesForTests(false);
        QWidget owner(nullptr, Qt::Window | Qt::FramelessWindowHint);
        owner.setGeometry(100, 100, 300, 200);
        auto* filler = new QWidget(&owner);  // a child covering the edge must not hide the frame
        filler->setGeometry(owner.rect());
        filler->setStyleSheet(QStringLiteral("background: white"));
        // Without compositing, attachShadow returns null and no shadow exists; windowFrameOf's
        // frame takes its place.
        QVERIFY(!ui::attachShadow(&owner, 0, 3, 35));
        owner.show();
        QVERIFY(!ui::shadowOf(&owner));
        QVERIFY(ui::windowFrameOf(&owner));
        const QImage img = owner.grab().toImage();
        // All four edges show kWindowFrameColour even though the white child covers the whole
        // window, while the centre stays white.
        for (QPoint p : {QPoint(0, 0), QPoint(150, 0), QPoint(299, 100), QPoint(150, 199)})
            QCOMPARE(img.pixelColor(p), ui::kWindowFrameColour);
        QCOMPARE(img.pixelColor(150, 100), QColor(Qt::white));
        ui::setDesktopCompositesForTests(std::nullopt);
    }
};

// QTEST_MAIN creates the QApplication that the widgets in every slot need, and runs the slots.
QTEST_MAIN(ShellLookTest)
#include "shell_look_test.moc"
