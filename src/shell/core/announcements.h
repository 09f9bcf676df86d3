#pragma once
// The announcement list shown by the ticker at the foot of the main window:
// items "文字=…网址=…颜色=…;" separated by "|".

#include <string>
#include <string_view>
#include <vector>

namespace tavrin::shell {

struct Announcement {
    std::string text;
    std::string address;
    int colour = 0;  // 0x00BBGGRR; 0 or less: the link's default colour
};

std::vector<Announcement> parseAnnouncements(std::string_view list);

// Milliseconds between two announcements: the interval text read as a number, 6000 when it reads as 0.
// A negative interval also gives 6000, so the rotation can never spin without waiting.
int tickerIntervalMs(std::string_view interval);

// Which item to show next: items run 1..n and then from 1 again. Position 0 means none shown yet.
class TickerRotation {
public:
    explicit TickerRotation(std::size_t count) : m_count(count) {}
    // The 1-based position of the next item; 0 when there are no items.
    std::size_t advance() {
        if (m_count == 0) return 0;
        if (m_position == m_count) m_position = 0;
        return ++m_position;
    }
    std::size_t position() const { return m_position; }

private:
    std::size_t m_count;
    std::size_t m_position = 0;
};

}  // namespace tavrin::shell
