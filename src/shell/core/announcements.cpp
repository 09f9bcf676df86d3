/*
 * Splits the ticker's announcement list on '|' and reads each item's text, address and colour
 * between their markers; also picks the ticker's interval.
 */
#include "shell/core/announcements.h"

#include "text/numbers.h"
#include "text/text_between.h"

namespace tavrin::shell {

std::vector<Announcement> parseAnnouncements(std::string_view list) {
    std::vector<Announcement> items;
    if (list.empty()) return items;
    std::size_t from = 0;
    while (true) {
        const std::size_t bar = list.find('|', from);
        // With npos as the length the substring runs to the end, so the last item needs no closing
        // bar.
        const std::string_view item = list.substr(from, bar == std::string_view::npos ? bar : bar - from);
        items.push_back({text::fieldBetween(item, "文字=", "网址="),
                         text::fieldBetween(item, "网址=", "颜色="),
                         text::leadingInt(text::fieldBetween(item, "颜色=", ";"))});
        if (bar == std::string_view::npos) break;
        from = bar + 1;
    }
    return items;
}

int tickerIntervalMs(std::string_view interval) {
    const int ms = text::leadingInt(interval);
    return ms > 0 ? ms : 6000;
}

}  // namespace tavrin::shell
