/*
 * A QIconEngine that answers every drawing and size question from a standard icon fetched from the
 * style on first use and then cached. deferredStandardIcon wraps such an engine in a QIcon, which
 * takes ownership of it.
 */
#include "ui/qt/deferred_icon.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>

namespace tavrin::ui {

namespace {

class DeferredStandardIcon : public QIconEngine {
public:
    DeferredStandardIcon(QStyle* style, QStyle::StandardPixmap which) : m_style(style), m_which(which) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // The pixmap is made for a device pixel ratio of 1.0.
        return icon().pixmap(size, 1.0, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    QString iconName() override { return icon().name(); }
    // Asked when a button lays itself out; the style has every one of these pictures.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("DeferredStandardIcon"); }
    // The copy takes over the cached icon, so it does not fetch it again.
    QIconEngine* clone() const override {
        auto* copy = new DeferredStandardIcon(m_style, m_which);
        copy->m_icon = m_icon;
        return copy;
    }

private:
    const QIcon& icon() {
        // A null result is fetched again on the next call. The QPointer turns null once the style
        // is destroyed, and the application style is asked in its place.
        if (m_icon.isNull())
            m_icon = (m_style ? m_style.data() : QApplication::style())->standardIcon(m_which);
        return m_icon;
    }

    QPointer<QStyle> m_style;
    QStyle::StandardPixmap m_which;
    QIcon m_icon;
};

}  // namespace

QIcon deferredStandardIcon(QStyle* style, QStyle::StandardPixmap which) {
    return QIcon(new DeferredStandardIcon(style, which));
}

}  // namespace tavrin::ui
