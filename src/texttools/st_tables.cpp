#include "texttools/st_tables.h"

#include "text/codec.h"

namespace tavrin::texttools {

namespace {

GbCodeTable buildTable(const detail::GbCodePair* pairs, std::size_t count) {
    GbCodeTable table{};
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail)
            if (const int i =
                    gbCodeIndex(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
                i >= 0)
                table[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(lead << 8 | trail);
    for (std::size_t k = 0; k < count; ++k) {
        const int i = gbCodeIndex(static_cast<unsigned char>(pairs[k].from >> 8),
                                  static_cast<unsigned char>(pairs[k].from & 0xFF));
        if (i >= 0) table[static_cast<std::size_t>(i)] = pairs[k].to;
    }
    return table;
}

}  // namespace

int gbCodeIndex(unsigned char lead, unsigned char trail) {
    if (lead < 0x81 || lead > 0xFE) return -1;
    int position;
    if (trail >= 0x40 && trail <= 0x7E)
        position = trail - 0x40;
    else if (trail >= 0x80 && trail <= 0xFE)
        position = trail - 0x80 + 63;
    else
        return -1;
    return (lead - 0x81) * 190 + position;
}

const GbCodeTable& conversionTable(ScriptDirection direction) {
    static const GbCodeTable s2t =
        buildTable(detail::kSimplifiedToTraditional, detail::kSimplifiedToTraditionalCount);
    static const GbCodeTable t2s =
        buildTable(detail::kTraditionalToSimplified, detail::kTraditionalToSimplifiedCount);
    return direction == ScriptDirection::SimplifiedToTraditional ? s2t : t2s;
}

std::string convertGbBytes(std::string_view gb, ScriptDirection direction) {
    const GbCodeTable& table = conversionTable(direction);
    std::string out(gb);
    const std::size_t n = out.size();
    std::size_t pos = 0;
    while (pos < n) {
        const auto lead = static_cast<unsigned char>(out[pos]);
        if (lead < 0x80) {
            ++pos;
            continue;
        }
        const std::size_t len = text::gbCharLength(out, pos);
        if (len == 2) {
            const int i = gbCodeIndex(lead, static_cast<unsigned char>(out[pos + 1]));
            const std::uint16_t code = table[static_cast<std::size_t>(i)];
            out[pos] = static_cast<char>(code >> 8);
            out[pos + 1] = static_cast<char>(code & 0xFF);
        }
        pos += len;
    }
    return out;
}

std::optional<std::string> convertText(std::string_view utf8, ScriptDirection direction,
                                       std::size_t* badOffset) {
    text::ConvertResult gb = text::utf8ToGb18030Checked(utf8);
    if (!gb.ok()) {
        if (badOffset) *badOffset = *gb.badOffset;
        return std::nullopt;
    }
    // Every table entry is a valid double-byte character, so the way back cannot fail.
    return text::gb18030ToUtf8(convertGbBytes(gb.text, direction));
}

}  // namespace tavrin::texttools
