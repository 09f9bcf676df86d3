#pragma once
// The announcement ticker at the foot of the main window: one announcement at a time on a link, the next
// one after each interval, rotated on a thread of its own; every change to the link is made on the event
// thread.

#include <QColor>
#include <QObject>
#include <QPointer>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/core/announcements.h"

class QWidget;

namespace tavrin::ui {
class LinkLabel;
class Platform;
}  // namespace tavrin::ui

namespace tavrin::shell {

class Ticker : public QObject {
    Q_OBJECT
public:
    // `link` shows the announcements, `measure` gives the font their widths are measured in; a click on
    // the link opens its current address through `platform`.
    Ticker(ui::LinkLabel* link, QWidget* measure, ui::Platform& platform, QObject* parent = nullptr);
    ~Ticker() override;

    // Parses `list` and starts the rotation; a second start replaces the first.
    void start(const std::string& list, const std::string& interval);
    void stop();

    std::string currentAddress() const { return m_address; }
    // Shows one announcement now, as a rotation step does.
    void show(const Announcement& item);

signals:
    void shown(int position);

private:
    void run(std::vector<Announcement> items, int intervalMs);

    QPointer<ui::LinkLabel> m_link;
    QPointer<QWidget> m_measure;
    ui::Platform& m_platform;
    QColor m_defaultColour;
    std::string m_address;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
};

}  // namespace tavrin::shell
