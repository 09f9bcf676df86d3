/*
 * Turns a result set held in memory into one XML document. It writes a fields section with each
 * column's name, type code and defined size. Then it writes one empty row element for each entry
 * of the caller's order, with each value as an attribute named after its column position. Text
 * bound for an attribute goes through xmlEscaped first, and byte values become hexadecimal text
 * before that.
 */
#include "customtags/db_export.h"

#include <cstdint>

namespace tavrin::customtags::detail {

namespace {

// Raw carriage returns, newlines and tabs become character references because an XML parser turns
// them into spaces inside an attribute value.
std::string xmlEscaped(const std::string& s) {
    std::string r;
    for (char c : s) {
        switch (c) {
            case '&':
                r += "&amp;";
                break;
            case '<':
                r += "&lt;";
                break;
            case '>':
                r += "&gt;";
                break;
            case '"':
                r += "&quot;";
                break;
            case '\r':
                r += "&#13;";
                break;
            case '\n':
                r += "&#10;";
                break;
            case '\t':
                r += "&#9;";
                break;
            default:
                r += c;
        }
    }
    return r;
}

}  // namespace

std::string recordsetXml(const std::vector<Column>& columns, const std::vector<std::vector<Variant>>& rows,
                         const std::vector<size_t>& order) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<recordset>\n  <fields>\n";
    for (const Column& c : columns)
        xml += "    <field name=\"" + xmlEscaped(c.name) + "\" type=\"" + std::to_string(c.type) +
               "\" size=\"" + std::to_string(c.definedSize) + "\"/>\n";
    xml += "  </fields>\n  <rows>\n";
    for (size_t r : order) {
        xml += "    <row";
        for (size_t i = 0; i < columns.size(); ++i) {
            const Variant& v = rows[r][i];
            if (v.isEmpty()) continue;
            std::string text;
            if (v.type() == Variant::Type::Blob) {
                static const char* hex = "0123456789abcdef";
                // High nibble first, lowercase: the byte 0xA5 becomes "a5".
                for (std::uint8_t b : v.toBytes()) text += {hex[b >> 4], hex[b & 15]};
            } else {
                text = v.toText();
            }
            xml += " f" + std::to_string(i) + "=\"" + xmlEscaped(text) + "\"";
        }
        xml += "/>\n";
    }
    return xml + "  </rows>\n</recordset>\n";
}

}  // namespace tavrin::customtags::detail
