// Draws every picture of the shell, the cursor and the empty tag database into the two pack blobs, and
// writes them as a C++ source file that the program is built with.
//
// usage: tavrin-pack-builder OUT.cpp [PICTURE_DIR]   (PICTURE_DIR: also save each picture as PNG to look at)
// Needs a QGuiApplication for text; run it with QT_QPA_PLATFORM=offscreen.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "customtags/tag_store.h"
#include "shell/branding.h"
#include "shell/built_in_packs.h"
#include "text/atomic_file.h"
#include "ui/image_pack.h"

namespace {

using tavrin::ui::pack::PackEntry;

// One palette for everything: the blue of the top strip, white marks on it, blue marks on white.
const QColor kBlue(0x1a, 0x5f, 0xb4);
const QColor kBlueLight(0x2f, 0x7f, 0xd8);
const QColor kBlueDark(0x12, 0x47, 0x8a);
const QColor kInk(0x33, 0x3d, 0x4a);

QFont uiFont(int px, bool bold = false) {
    QFont f;
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"),
                   QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("sans-serif")});
    f.setPixelSize(px);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

// Pictures are drawn twice: at their own size, and at twice that for screens scaled above 100 %. Drawing
// code works in the picture's own units either way.
int g_scale = 1;

QImage canvas(int w, int h) {
    QImage img(w * g_scale, h * g_scale, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(g_scale);
    img.fill(Qt::transparent);
    return img;
}

std::string pngBytes(const QImage& img) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes.toStdString();
}

void begin(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

QPen linePen(const QColor& c, qreal width) {
    return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// ---- Navigation icons: line drawings in a 30 x 30 box at (0, 0) ----

void iconHome(QPainter& p) {
    QPainterPath roof;
    roof.moveTo(3, 14);
    roof.lineTo(15, 3);
    roof.lineTo(27, 14);
    p.drawPath(roof);
    QPainterPath body;
    body.moveTo(6.5, 12);
    body.lineTo(6.5, 27);
    body.lineTo(23.5, 27);
    body.lineTo(23.5, 12);
    p.drawPath(body);
    p.drawRoundedRect(QRectF(12.5, 18, 5, 9), 1, 1);
}

void iconGear(QPainter& p) {
    const QPointF c(15, 15);
    QPainterPath gear;
    const int teeth = 8;
    for (int i = 0; i < teeth * 4; ++i) {
        const qreal angle = (i / qreal(teeth * 4)) * 2 * M_PI - M_PI / (teeth * 4);
        const bool out = (i % 4) == 1 || (i % 4) == 2;
        const qreal r = out ? 13 : 10;
        const QPointF pt(c.x() + r * qCos(angle), c.y() + r * qSin(angle));
        if (i == 0)
            gear.moveTo(pt);
        else
            gear.lineTo(pt);
    }
    gear.closeSubpath();
    p.drawPath(gear);
    p.drawEllipse(c, 4.2, 4.2);
}

void iconList(QPainter& p) {
    for (int i = 0; i < 4; ++i) {
        const qreal y = 5 + i * 6.7;
        p.drawLine(QPointF(10, y), QPointF(27, y));
        p.save();
        p.setBrush(p.pen().color());
        p.drawEllipse(QPointF(4.5, y), 1.4, 1.4);
        p.restore();
    }
}

void iconDocument(QPainter& p) {
    QPainterPath page;
    page.moveTo(5, 2);
    page.lineTo(18, 2);
    page.lineTo(25, 9);
    page.lineTo(25, 28);
    page.lineTo(5, 28);
    page.closeSubpath();
    p.drawPath(page);
    QPainterPath fold;
    fold.moveTo(18, 2);
    fold.lineTo(18, 9);
    fold.lineTo(25, 9);
    p.drawPath(fold);
    for (qreal y : {14.0, 18.5, 23.0}) p.drawLine(QPointF(9.5, y), QPointF(y < 20 ? 20.5 : 16.5, y));
}

void iconGrid(QPainter& p) {
    p.drawRoundedRect(QRectF(3, 3, 10, 10), 2.5, 2.5);
    p.drawRoundedRect(QRectF(3, 17, 10, 10), 2.5, 2.5);
    p.drawRoundedRect(QRectF(17, 17, 10, 10), 2.5, 2.5);
    p.save();
    p.translate(22, 8);
    p.rotate(45);
    p.drawRoundedRect(QRectF(-5, -5, 10, 10), 2.5, 2.5);
    p.restore();
}

void iconToolbox(QPainter& p) {
    p.drawRoundedRect(QRectF(2.5, 10, 25, 16), 2.5, 2.5);
    QPainterPath handle;
    handle.moveTo(10, 10);
    handle.lineTo(10, 5.5);
    handle.quadTo(10, 4, 11.5, 4);
    handle.lineTo(18.5, 4);
    handle.quadTo(20, 4, 20, 5.5);
    handle.lineTo(20, 10);
    p.drawPath(handle);
    p.drawLine(QPointF(2.5, 17), QPointF(27.5, 17));
    p.drawRoundedRect(QRectF(12.5, 15, 5, 5), 1, 1);
}

void iconInfo(QPainter& p) {
    p.drawEllipse(QPointF(15, 15), 12.5, 12.5);
    p.drawLine(QPointF(15, 13.5), QPointF(15, 21.5));
    p.save();
    p.setBrush(p.pen().color());
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(15, 9), 1.7, 1.7);
    p.restore();
}

enum class State { Normal, Hot, Pressed };

QImage navButton(const std::function<void(QPainter&)>& icon, const QString& caption, State state) {
    QImage img = canvas(78, 72);
    QPainter p(&img);
    begin(p);
    const QRectF plate(3.5, 2.5, 71, 67);
    QColor mark = Qt::white;
    if (state == State::Hot) {
        p.setPen(QPen(QColor(255, 255, 255, 110), 1));
        p.setBrush(QColor(255, 255, 255, 46));
        p.drawRoundedRect(plate, 6, 6);
    } else if (state == State::Pressed) {
        // A soft drop under a white card; the marks turn blue on it.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 40));
        p.drawRoundedRect(plate.translated(0, 1.5), 6, 6);
        QLinearGradient g(plate.topLeft(), plate.bottomLeft());
        g.setColorAt(0, QColor(255, 255, 255, 250));
        g.setColorAt(1, QColor(232, 241, 252, 250));
        p.setBrush(g);
        p.drawRoundedRect(plate, 6, 6);
        mark = kBlue;
    }
    p.save();
    p.translate(24, 8);
    p.setPen(linePen(mark, 2.2));
    p.setBrush(Qt::NoBrush);
    icon(p);
    p.restore();
    p.setPen(mark);
    p.setFont(uiFont(13, state == State::Pressed));
    p.drawText(QRectF(0, 44, 78, 22), Qt::AlignCenter, caption);
    return img;
}

// ---- Window buttons of the top strip ----

enum class Glyph { Close, Minimise, Menu, Feedback, Share, Skin };

void drawGlyph(QPainter& p, Glyph g, const QPointF& c) {
    switch (g) {
        case Glyph::Close:
            p.drawLine(c + QPointF(-4.5, -4.5), c + QPointF(4.5, 4.5));
            p.drawLine(c + QPointF(-4.5, 4.5), c + QPointF(4.5, -4.5));
            break;
        case Glyph::Minimise:
            p.drawLine(c + QPointF(-5, 0.5), c + QPointF(5, 0.5));
            break;
        case Glyph::Menu:
            for (qreal dy : {-4.0, 0.0, 4.0}) p.drawLine(c + QPointF(-5.5, dy), c + QPointF(5.5, dy));
            break;
        case Glyph::Feedback: {
            const QRectF r(c.x() - 6.5, c.y() - 4.5, 13, 9);
            p.drawRoundedRect(r, 1.2, 1.2);
            QPainterPath flap;
            flap.moveTo(r.topLeft() + QPointF(0.8, 0.8));
            flap.lineTo(c + QPointF(0, 0.8));
            flap.lineTo(r.topRight() + QPointF(-0.8, 0.8));
            p.drawPath(flap);
            break;
        }
        case Glyph::Share: {
            const QPointF a = c + QPointF(-4.5, 0), b = c + QPointF(4, -4.5), d = c + QPointF(4, 4.5);
            p.drawLine(a, b);
            p.drawLine(a, d);
            p.save();
            p.setBrush(p.pen().color());
            for (const QPointF& pt : {a, b, d}) p.drawEllipse(pt, 1.9, 1.9);
            p.restore();
            break;
        }
        case Glyph::Skin: {
            // A shirt: the usual sign for changing a skin.
            QPainterPath shirt;
            shirt.moveTo(c + QPointF(-2.5, -5.5));
            shirt.quadTo(c + QPointF(0, -3.5), c + QPointF(2.5, -5.5));
            shirt.lineTo(c + QPointF(7, -3));
            shirt.lineTo(c + QPointF(5.5, 0.5));
            shirt.lineTo(c + QPointF(4, -0.2));
            shirt.lineTo(c + QPointF(4, 5.5));
            shirt.lineTo(c + QPointF(-4, 5.5));
            shirt.lineTo(c + QPointF(-4, -0.2));
            shirt.lineTo(c + QPointF(-5.5, 0.5));
            shirt.lineTo(c + QPointF(-7, -3));
            shirt.closeSubpath();
            p.drawPath(shirt);
            break;
        }
    }
}

QImage windowButton(Glyph g, int w, int h, State state) {
    QImage img = canvas(w, h);
    QPainter p(&img);
    begin(p);
    if (state != State::Normal) {
        QColor fill = state == State::Hot ? QColor(255, 255, 255, 48) : QColor(0, 0, 0, 40);
        if (g == Glyph::Close)
            fill = state == State::Hot ? QColor(0xe8, 0x11, 0x23) : QColor(0xb8, 0x0d, 0x1c);
        p.fillRect(QRect(0, 0, w, h), fill);
    }
    p.setPen(linePen(Qt::white, g == Glyph::Close ? 1.6 : 1.5));
    p.setBrush(Qt::NoBrush);
    drawGlyph(p, g, QPointF(w / 2.0, h / 2.0));
    return img;
}

// The product mark: a rounded white tile with a blue tag and a "T".
void drawMark(QPainter& p, const QRectF& r, const QColor& tile, const QColor& ink) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(r, r.width() * 0.22, r.width() * 0.22);
    p.setPen(linePen(ink, r.width() * 0.13));
    const qreal s = r.width();
    p.drawLine(QPointF(r.left() + s * 0.26, r.top() + s * 0.28),
               QPointF(r.left() + s * 0.74, r.top() + s * 0.28));
    p.drawLine(QPointF(r.left() + s * 0.5, r.top() + s * 0.28),
               QPointF(r.left() + s * 0.5, r.top() + s * 0.76));
    p.restore();
}

QImage logo() {
    QImage img = canvas(178, 18);
    QPainter p(&img);
    begin(p);
    drawMark(p, QRectF(1, 2, 14, 14), Qt::white, kBlue);
    p.setPen(Qt::white);
    const QFont name = uiFont(12, true);
    p.setFont(name);
    p.drawText(QRectF(19, 0, 80, 18), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Tavrin"));
    p.setPen(QColor(255, 255, 255, 215));
    p.setFont(uiFont(11));
    const int x = 19 + QFontMetrics(name).horizontalAdvance(QStringLiteral("Tavrin")) + 5;
    p.drawText(QRectF(x, 0, 178 - x, 18), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("DedeCMS 标签生成器"));
    return img;
}

// ---- About card, 500 x 320 ----

QImage aboutBackground() {
    QImage img = canvas(500, 320);
    QPainter p(&img);
    begin(p);
    QLinearGradient g(0, 0, 500, 320);
    g.setColorAt(0, QColor(0x2f, 0x86, 0xe0));
    g.setColorAt(0.55, kBlue);
    g.setColorAt(1, QColor(0x0f, 0x3c, 0x78));
    p.fillRect(img.rect(), g);
    QRadialGradient glow(QPointF(380, 40), 260);
    glow.setColorAt(0, QColor(255, 255, 255, 70));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(img.rect(), glow);
    return img;
}

// Slow layer: soft light dots. Each picture tiles with itself, so two side by side scroll without a seam.
QImage aboutSlowLayer(int seed) {
    QImage img = canvas(500, 320);
    QPainter p(&img);
    begin(p);
    p.setPen(Qt::NoPen);
    unsigned state = 2166136261u + seed * 16777619u;
    auto next = [&state](int range) {
        state = state * 1103515245u + 12345u;
        return int((state >> 8) % unsigned(range));
    };
    for (int i = 0; i < 16; ++i) {
        const qreal r = 6 + next(26);
        const QPointF c(r + next(int(500 - 2 * r)), 12 + next(170));
        QRadialGradient dot(c, r);
        dot.setColorAt(0, QColor(255, 255, 255, 40 + next(40)));
        dot.setColorAt(1, QColor(255, 255, 255, 0));
        p.setBrush(dot);
        p.drawEllipse(c, r, r);
    }
    return img;
}

// Fast layer: two waves along the foot whose period divides 500.
QImage aboutFastLayer(int phase) {
    QImage img = canvas(500, 320);
    QPainter p(&img);
    begin(p);
    p.setPen(Qt::NoPen);
    const struct {
        qreal base, amp, period, shift;
        QColor colour;
    } waves[] = {{262, 9, 250, phase * 40.0, QColor(255, 255, 255, 34)},
                 {274, 7, 125, phase * 25.0 + 30, QColor(255, 255, 255, 46)}};
    for (const auto& w : waves) {
        QPainterPath path;
        path.moveTo(0, 320);
        for (int x = 0; x <= 500; x += 2)
            path.lineTo(x, w.base + w.amp * qSin(2 * M_PI * (x + w.shift) / w.period));
        path.lineTo(500, 320);
        path.closeSubpath();
        p.setBrush(w.colour);
        p.drawPath(path);
    }
    return img;
}

QImage aboutForeground() {
    QImage img = canvas(500, 320);
    QPainter p(&img);
    begin(p);
    drawMark(p, QRectF(40, 46, 56, 56), Qt::white, kBlue);
    p.setPen(Qt::white);
    p.setFont(uiFont(34, true));
    p.drawText(QRectF(112, 40, 360, 44), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromUtf8(tavrin::shell::kProductName));
    p.setFont(uiFont(15));
    p.drawText(QRectF(114, 82, 360, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("DedeCMS 模板标签生成器"));
    p.setPen(QColor(255, 255, 255, 200));
    p.setFont(uiFont(12));
    const QString lines[] = {QStringLiteral("点选标签或填写字段，生成的标签即刻写入输出框并复制到剪贴板。"),
                             QStringLiteral("自定义标签库 · 文件批量更名 · 简繁转换与文件转码 · 站点查询"),
                             QStringLiteral("版本 %1").arg(QString::fromUtf8(tavrin::shell::kVersion))};
    for (int i = 0; i < 3; ++i)
        p.drawText(QRectF(42, 130 + i * 22, 430, 20), Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
    p.setPen(QPen(QColor(255, 255, 255, 70), 1));
    p.drawLine(QPointF(42, 214.5), QPointF(458, 214.5));
    p.setPen(QColor(255, 255, 255, 170));
    p.setFont(uiFont(11));
    p.drawText(QRectF(0, 288, 500, 20), Qt::AlignCenter, QStringLiteral("双击关闭 · © Tavrin 开发组"));
    return img;
}

QImage aboutButton(const QString& caption, bool hot) {
    QImage img = canvas(70, 18);
    QPainter p(&img);
    begin(p);
    const QRectF r(0.5, 0.5, 69, 17);
    p.setPen(QPen(QColor(255, 255, 255, hot ? 255 : 150), 1));
    p.setBrush(hot ? QColor(255, 255, 255) : QColor(255, 255, 255, 28));
    p.drawRoundedRect(r, 8.5, 8.5);
    p.setPen(hot ? kBlue : QColor(Qt::white));
    p.setFont(uiFont(11, hot));
    p.drawText(QRectF(0, 0, 70, 18), Qt::AlignCenter, caption);
    return img;
}

// ---- Dialog pictures ----

QImage barButton(int w, int h, const QString& caption, State state, bool primary) {
    QImage img = canvas(w, h);
    QPainter p(&img);
    begin(p);
    QColor fill, ink;
    if (primary) {
        fill = state == State::Normal ? kBlueLight : state == State::Hot ? QColor(0x45, 0x93, 0xe8) : kBlue;
        ink = Qt::white;
    } else {
        fill = state == State::Normal ? QColor(0xee, 0xf3, 0xf9)
               : state == State::Hot  ? QColor(0xdd, 0xe8, 0xf5)
                                      : QColor(0xc9, 0xda, 0xef);
        ink = kBlue;
    }
    p.fillRect(img.rect(), fill);
    p.fillRect(QRect(0, 0, w, 1), primary ? kBlue : QColor(0xd3, 0xdb, 0xe6));
    p.setPen(ink);
    p.setFont(uiFont(14, true));
    p.drawText(QRectF(0, state == State::Pressed ? 1 : 0, w, h), Qt::AlignCenter, caption);
    return img;
}

QImage dialogClose(State state) {
    QImage img = canvas(20, 20);
    QPainter p(&img);
    begin(p);
    QColor ink(0x88, 0x8f, 0x99);
    if (state != State::Normal) {
        p.setPen(Qt::NoPen);
        p.setBrush(state == State::Hot ? QColor(0xe8, 0x11, 0x23) : QColor(0xb8, 0x0d, 0x1c));
        p.drawEllipse(QRectF(1, 1, 18, 18));
        ink = Qt::white;
    }
    p.setPen(linePen(ink, 1.6));
    p.drawLine(QPointF(6.5, 6.5), QPointF(13.5, 13.5));
    p.drawLine(QPointF(6.5, 13.5), QPointF(13.5, 6.5));
    return img;
}

QImage updaterLogo() {
    QImage img = canvas(165, 53);
    QPainter p(&img);
    begin(p);
    drawMark(p, QRectF(4, 6, 41, 41), kBlue, Qt::white);
    p.setPen(kBlue);
    p.setFont(uiFont(24, true));
    p.drawText(QRectF(54, 2, 111, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromUtf8(tavrin::shell::kProductName));
    p.setPen(kInk);
    p.setFont(uiFont(12));
    p.drawText(QRectF(55, 30, 111, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("正在为你更新…"));
    return img;
}

// ---- The cursor: a classic arrow in a Windows cursor file (32-bit colour with its AND mask) ----

QImage arrowCursor() {
    // A cursor file holds one size.
    QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    const QPointF pts[] = {{1, 1}, {1, 18}, {5.2, 14.2}, {8.2, 21}, {11, 19.8}, {8.1, 13.2}, {13.8, 13.2}};
    arrow.moveTo(pts[0]);
    for (const auto& pt : pts) arrow.lineTo(pt);
    arrow.closeSubpath();
    p.setPen(QPen(Qt::white, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(kBlueDark);
    p.translate(0.5, 0.5);
    p.drawPath(arrow);
    return img;
}

std::string cursorFile(const QImage& source, int hotX, int hotY) {
    const QImage img = source.convertToFormat(QImage::Format_ARGB32);
    const int w = img.width(), h = img.height();
    std::string s;
    auto u16 = [&s](unsigned v) {
        s.push_back(char(v & 0xFF));
        s.push_back(char((v >> 8) & 0xFF));
    };
    auto u32 = [&](unsigned v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    const int maskStride = ((w + 31) / 32) * 4;
    const unsigned imageSize = 40 + w * h * 4 + maskStride * h;
    u16(0);  // reserved
    u16(2);  // type: cursor
    u16(1);  // one image
    s.push_back(char(w));
    s.push_back(char(h));
    s.push_back(0);  // colour count
    s.push_back(0);
    u16(hotX);
    u16(hotY);
    u32(imageSize);
    u32(6 + 16);
    // BITMAPINFOHEADER; the height counts colour and mask rows.
    u32(40);
    u32(w);
    u32(h * 2);
    u16(1);
    u16(32);
    u32(0);
    u32(w * h * 4 + maskStride * h);
    u32(0);
    u32(0);
    u32(0);
    u32(0);
    for (int y = h - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            s.push_back(char(qBlue(line[x])));
            s.push_back(char(qGreen(line[x])));
            s.push_back(char(qRed(line[x])));
            s.push_back(char(qAlpha(line[x])));
        }
    }
    for (int y = h - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        std::string row(maskStride, '\0');
        for (int x = 0; x < w; ++x)
            if (qAlpha(line[x]) == 0) row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        s += row;
    }
    return s;
}

// Every picture drawn, kept for the contact sheet that the picture folder gets.
std::vector<std::pair<QString, QImage>> g_drawn;

struct Builder {
    std::vector<PackEntry> entries;
    QString pictureDir;
    QString packName;

    void add(const QString& name, const QImage& img) {
        if (g_scale > 1) {
            // The program reads the mark and shows the picture at its plain size.
            QImage marked = img;
            marked.setText(QStringLiteral("Tavrin-Scale"), QString::number(g_scale));
            entries.push_back({name.toStdString(), pngBytes(marked), ""});
            return;
        }
        entries.push_back({name.toStdString(), pngBytes(img), ""});
        if (pictureDir.isEmpty()) return;
        img.save(pictureDir + "/" + packName + "_" + name + ".png");
        g_drawn.emplace_back(packName + ":" + name, img);
    }
    void addBytes(const QString& name, std::string bytes, const char* note) {
        if (g_scale > 1) return;
        entries.push_back({name.toStdString(), std::move(bytes), note});
    }
};

std::vector<PackEntry> mainPack(const QString& pictureDir) {
    Builder b{{}, pictureDir, QStringLiteral("main")};
    const struct {
        const char* prefix;
        const char* caption;
        void (*icon)(QPainter&);
    } nav[] = {{"首页", "首页标签", iconHome}, {"系统", "系统标签", iconGear},
               {"列表", "列表标签", iconList}, {"内容", "内容标签", iconDocument},
               {"其他", "其他标签", iconGrid}, {"工具", "辅助工具", iconToolbox},
               {"关于", "关于软件", iconInfo}};
    for (const auto& n : nav) {
        const QString prefix = QString::fromUtf8(n.prefix), caption = QString::fromUtf8(n.caption);
        b.add(prefix + "通常", navButton(n.icon, caption, State::Normal));
        b.add(prefix + "点燃", navButton(n.icon, caption, State::Hot));
        b.add(prefix + "按下", navButton(n.icon, caption, State::Pressed));
    }
    const struct {
        const char* name;
        Glyph glyph;
        int w, h;
    } buttons[] = {{"关闭", Glyph::Close, 27, 25}, {"最小化", Glyph::Minimise, 27, 25},
                   {"下拉", Glyph::Menu, 27, 25},  {"反馈", Glyph::Feedback, 27, 25},
                   {"分享", Glyph::Share, 29, 24}, {"皮肤", Glyph::Skin, 29, 24}};
    for (const auto& w : buttons) {
        const QString name = QString::fromUtf8(w.name);
        b.add(name + "_01", windowButton(w.glyph, w.w, w.h, State::Normal));
        b.add(name + "_02", windowButton(w.glyph, w.w, w.h, State::Hot));
        b.add(name + "_03", windowButton(w.glyph, w.w, w.h, State::Pressed));
    }
    b.add("logo", logo());
    b.add("about", aboutBackground());
    b.add("about_front", aboutForeground());
    b.add("about_slow1", aboutSlowLayer(1));
    b.add("about_slow2", aboutSlowLayer(2));
    b.add("about_fast1", aboutFastLayer(0));
    b.add("about_fast2", aboutFastLayer(0));
    const char* aboutCaptions[] = {"官方网站", "联系我们", "意见反馈", "关注我们"};
    for (int k = 0; k < 4; ++k) {
        b.add(QStringLiteral("about_btn%1").arg(2 * k),
              aboutButton(QString::fromUtf8(aboutCaptions[k]), false));
        b.add(QStringLiteral("about_btn%1").arg(2 * k + 1),
              aboutButton(QString::fromUtf8(aboutCaptions[k]), true));
    }
    const QImage cursor = arrowCursor();
    if (!pictureDir.isEmpty()) cursor.save(pictureDir + "/main_默认鼠标.png");
    b.addBytes(QStringLiteral("默认鼠标"), cursorFile(cursor, 1, 1), "cursor");
    b.addBytes(QStringLiteral("tavrin"), tavrin::customtags::emptyTagDatabaseBytes(), "empty tag database");
    return b.entries;
}

std::vector<PackEntry> dialogPack(const QString& pictureDir) {
    Builder b{{}, pictureDir, QStringLiteral("dialog")};
    const State states[] = {State::Normal, State::Hot, State::Pressed};
    const char* okNames[] = {"xxkz", "xxkr", "xxka"};
    const char* closeNames[] = {"close_normal", "close_hover", "close_active"};
    const char* startNames[] = {"立即更新正常", "立即更新点燃", "立即更新按下"};
    const char* laterNames[] = {"下次正常", "下次点燃", "下次按下"};
    const char* cancelNames[] = {"取消按钮z", "取消按钮r", "取消按钮a"};
    for (int i = 0; i < 3; ++i) {
        b.add(okNames[i], barButton(380, 41, QStringLiteral("确 定"), states[i], false));
        b.add(closeNames[i], dialogClose(states[i]));
        b.add(QString::fromUtf8(startNames[i]),
              barButton(219, 41, QStringLiteral("立即更新"), states[i], true));
        b.add(QString::fromUtf8(laterNames[i]),
              barButton(219, 41, QStringLiteral("下次再说"), states[i], false));
        b.add(QString::fromUtf8(cancelNames[i]),
              barButton(441, 41, QStringLiteral("取消更新"), states[i], false));
    }
    b.add("logo", updaterLogo());
    return b.entries;
}

// All pictures on the top strip's blue and on white, twice their size, to look at them at once.
void saveContactSheet(const QString& file) {
    const int width = 1900;
    int x = 0, y = 0, rowHeight = 0;
    std::vector<std::pair<QPoint, int>> places;
    auto zoom = [](const QImage& img) { return img.width() < 200 ? 2 : 1; };
    for (const auto& [name, img] : g_drawn) {
        const int w = img.width() * zoom(img) + 8, h = img.height() * zoom(img) + 22;
        if (x + w > width) x = 0, y += rowHeight, rowHeight = 0;
        places.push_back({QPoint(x, y), 0});
        x += w;
        rowHeight = std::max(rowHeight, h);
    }
    QImage sheet(width, y + rowHeight, QImage::Format_RGB32);
    sheet.fill(QColor(0x1f, 0x68, 0xc0));
    QPainter p(&sheet);
    p.setFont(uiFont(11));
    for (std::size_t i = 0; i < g_drawn.size(); ++i) {
        const auto& [name, img] = g_drawn[i];
        const QPoint at = places[i].first;
        const bool dialog = name.startsWith("dialog");
        const int z = zoom(img);
        if (dialog) p.fillRect(QRect(at, QSize(img.width() * z + 4, img.height() * z)), Qt::white);
        p.drawImage(QRect(at, img.size() * z), img);
        p.setPen(Qt::yellow);
        p.drawText(at + QPoint(0, img.height() * z + 14), name);
    }
    sheet.save(file);
}

void appendArray(std::string& out, const char* name, const std::string& blob) {
    out +=
        "alignas(16) const unsigned char " + std::string(name) + "[" + std::to_string(blob.size()) + "] = {";
    for (std::size_t i = 0; i < blob.size(); ++i) {
        if (i % 24 == 0) out += "\n";
        out += std::to_string(static_cast<unsigned char>(blob[i]));
        out += ",";
    }
    out += "\n};\n";
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: tavrin-pack-builder OUT.cpp [PICTURE_DIR]\n");
        return 2;
    }
    const QString pictureDir = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (!pictureDir.isEmpty()) QDir().mkpath(pictureDir);

    using tavrin::ui::pack::buildPack;
    const auto mainBlob = buildPack(mainPack(pictureDir), tavrin::shell::kMainPackKey, true);
    const auto dialogBlob = buildPack(dialogPack(pictureDir), tavrin::shell::kDialogPackKey, true);
    // Kept apart so that a screen at 100 % never inflates them.
    g_scale = 2;
    const auto mainDenseBlob = buildPack(mainPack(QString()), tavrin::shell::kMainPackKey, true);
    const auto dialogDenseBlob = buildPack(dialogPack(QString()), tavrin::shell::kDialogPackKey, true);
    if (!pictureDir.isEmpty()) saveContactSheet(pictureDir + "/sheet.png");
    if (!mainBlob || !dialogBlob || !mainDenseBlob || !dialogDenseBlob) {
        std::fprintf(stderr, "pack builder: an entry cannot be stored in a pack\n");
        return 1;
    }

    std::string out =
        "// Generated by tavrin-pack-builder. Do not edit.\n#include \"shell/built_in_packs.h\"\n\n";
    out += "namespace {\n";
    appendArray(out, "kMain", *mainBlob);
    appendArray(out, "kDialog", *dialogBlob);
    appendArray(out, "kMainDense", *mainDenseBlob);
    appendArray(out, "kDialogDense", *dialogDenseBlob);
    out +=
        "}  // namespace\n\nnamespace tavrin::shell {\n"
        "std::string_view builtInMainPack() { return {reinterpret_cast<const char*>(kMain), sizeof kMain}; "
        "}\n"
        "std::string_view builtInDialogPack() { return {reinterpret_cast<const char*>(kDialog), sizeof "
        "kDialog}; }\n"
        "std::string_view builtInMainPackDense() { return {reinterpret_cast<const char*>(kMainDense), sizeof "
        "kMainDense}; }\n"
        "std::string_view builtInDialogPackDense() { return {reinterpret_cast<const char*>(kDialogDense), "
        "sizeof kDialogDense}; }\n"
        "}  // namespace tavrin::shell\n";
    // Written whole or not at all: a build that stops on a full disk keeps the last complete file.
    if (const std::string failure = tavrin::text::writeFileAtomically(argv[1], out); !failure.empty()) {
        std::fprintf(stderr, "pack builder: %s\n", failure.c_str());
        return 1;
    }
    std::fprintf(stderr, "pack builder: main pack %zu bytes, dialog pack %zu bytes\n", mainBlob->size(),
                 dialogBlob->size());
    return 0;
}
