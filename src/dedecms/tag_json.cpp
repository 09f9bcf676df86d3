/*
 * Turns the tags a template read registered into JSON, one compact object per line, with names,
 * attribute values and inner text converted to UTF-8.
 */
#include "dedecms/tag_json.h"

namespace tavrin::dedecms {

nlohmann::ordered_json tagToJson(const Tag& tag, std::string_view text, Encoding enc) {
    nlohmann::ordered_json attrs = nlohmann::ordered_json::object();
    // An attribute name given twice keeps its last value.
    for (const auto& a : tag.attrs) attrs[toUtf8(a.name, enc)] = toUtf8(a.value, enc);
    nlohmann::ordered_json j;
    j["name"] = toUtf8(tag.name, enc);
    j["start"] = tag.start;
    j["end"] = tag.end;
    j["attrs"] = std::move(attrs);
    j["inner"] = toUtf8(innerText(text, tag), enc);
    return j;
}

std::string tagsAsJsonLines(const ReadResult& result, std::string_view text, Encoding enc) {
    std::string out;
    const auto dump = [](const nlohmann::ordered_json& j) {
        // Indent -1 gives a single line; invalid UTF-8 is replaced instead of throwing.
        return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    };
    for (const auto& t : result.tags) out += dump(tagToJson(t, text, enc));
    // An empty name stops DedeCMS as well, but silently; only an unended tag is reported with its place.
    if (result.stop == Stop::NoEnd) out += dump(nlohmann::ordered_json{{"stopped_at", result.stopPos}});
    return out;
}

}  // namespace tavrin::dedecms
