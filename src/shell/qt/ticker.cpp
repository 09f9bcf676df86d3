/*
 * Runs the announcement ticker. start parses the list and interval, then runs a rotation loop on a
 * worker thread that waits on a condition variable and queues each chosen announcement to the
 * ticker's thread. There, show resizes, fills and recolours the link. stop sets the flag under the
 * mutex, wakes the worker and joins it, so start and the destructor never leave two loops running.
 */
#include "shell/qt/ticker.h"

#include <QFontMetrics>
#include <QMetaObject>

#include "ui/platform.h"
#include "ui/qt/colour.h"
#include "ui/qt/widget_form.h"
#include "ui/widgets.h"

namespace tavrin::shell {

Ticker::Ticker(ui::LinkLabel* link, QWidget* measure, ui::Platform& platform, QObject* parent)
    : QObject(parent),
      m_link(link),
      m_measure(measure),
      m_platform(platform),
      m_defaultColour(link->palette().color(QPalette::WindowText)) {
    connect(link, &ui::LinkLabel::clicked, this, [this] {
        if (!m_address.empty()) m_platform.openUrl(m_address);
    });
}

Ticker::~Ticker() {
    stop();
}

void Ticker::start(const std::string& list, const std::string& interval) {
    stop();
    m_stopping = false;
    // After the join in stop no worker is left, so the flag is reset without the lock.
    m_thread = std::thread(&Ticker::run, this, parseAnnouncements(list), tickerIntervalMs(interval));
}

void Ticker::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void Ticker::run(std::vector<Announcement> items, int intervalMs) {
    TickerRotation rotation(items.size());
    std::unique_lock lock(m_mutex);
    // The predicate ends the loop as soon as stopping is set; a plain timeout advances the
    // rotation instead.
    while (!m_wake.wait_for(lock, std::chrono::milliseconds(intervalMs), [this] { return m_stopping; })) {
        const std::size_t position = rotation.advance();
        if (position == 0) continue;  // nothing to show: only wait
        // Positions are 1-based: position 1 shows items[0]. The item is copied into the queued
        // call.
        Announcement item = items[position - 1];
        QMetaObject::invokeMethod(
            this,
            [this, item = std::move(item), position] {
                show(item);
                emit shown(static_cast<int>(position));
            },
            Qt::QueuedConnection);
    }
}

void Ticker::show(const Announcement& item) {
    if (!m_link) return;
    const QString caption = ui::qs(item.text);
    const QFontMetrics metrics(m_measure ? m_measure->font() : m_link->font());
    // The link is sized to the caption's width in the measuring font, or in its own font when that
    // widget is gone.
    m_link->resize(metrics.horizontalAdvance(caption), m_link->height());
    m_link->setText(caption);
    m_address = item.address;
    // Colour <= 0: the link's own colour (so pure black cannot be chosen).
    QPalette pal = m_link->palette();
    const ui::Colour chosen = ui::Colour::fromBgr(item.colour);
    const QColor colour = chosen.isChosen() ? ui::toQColor(chosen) : m_defaultColour;
    pal.setColor(QPalette::WindowText, colour);
    pal.setColor(QPalette::Link, colour);
    pal.setColor(QPalette::LinkVisited, colour);
    m_link->setPalette(pal);
}

}  // namespace tavrin::shell
