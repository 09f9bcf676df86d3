#include "dedecms/tag_knowledge.h"

#include <algorithm>
#include <map>

namespace tavrin::dedecms {

namespace {

std::vector<std::string_view> split(std::string_view s) {
    std::vector<std::string_view> out;
    while (!s.empty()) {
        const auto sp = s.find(' ');
        out.push_back(s.substr(0, sp));
        if (sp == std::string_view::npos) break;
        s.remove_prefix(sp + 1);
    }
    return out;
}

// Handlers that loop over records and fill each round from [field:...] tags of their inner text.
constexpr std::string_view kFieldLoops[] = {"arclist",
                                            "arclistsg",
                                            "list",
                                            "sql",
                                            "channel",
                                            "sonchannel",
                                            "flink",
                                            "loop",
                                            "likearticle",
                                            "memberlist",
                                            "mynews",
                                            "tag",
                                            "ask",
                                            "group",
                                            "groupthread",
                                            "feedback",
                                            "booklist",
                                            "bookcontentlist",
                                            "productimagelist",
                                            "type",
                                            "autochannel",
                                            "vote",
                                            "hotwords",
                                            "asktype",
                                            "flinktype",
                                            "likesgpage",
                                            "demotag"};

// Tags the template engine handles itself, with what it reads of them.
constexpr std::pair<std::string_view, std::string_view> kEngineTags[] = {{"field", "name"},
                                                                         {"global", "name"},
                                                                         {"include", "filename file ismake"},
                                                                         {"var", "name value"},
                                                                         {"foreach", "array"}};

std::map<std::string, TagInfo, std::less<>> buildTable() {
    std::map<std::string, TagInfo, std::less<>> t;
    for (std::size_t i = 0; i < data::kPageTagCount; ++i) t[data::kPageTags[i]].handler = data::kPageTags[i];
    for (std::size_t i = 0; i < data::kHandlerCount; ++i) {
        const auto& row = data::kHandlers[i];
        TagInfo& info = t[row.name];
        info.handler = row.name;
        info.attrs = split(row.attrs);
        info.hasAttrList = true;
        info.verified = row.verified;
    }
    for (const auto& [name, attrs] : kEngineTags) {
        TagInfo& info = t[std::string(name)];
        info.handler = std::string(name);
        info.attrs = split(attrs);
        info.hasAttrList = info.verified = true;
    }
    // Article and list pages read more of {dede:field} than the engine does (noteid, alt, ...).
    t["field"].verified = false;
    for (auto name : kFieldLoops)
        if (auto it = t.find(name); it != t.end()) it->second.fieldLoop = true;
    // Their inner text is a {dede:...} template of its own, read once per column or link type.
    t["channelartlist"].ownTemplate = true;
    t["flinktype"].ownTemplate = true;
    for (std::size_t i = 0; i < data::kAliasCount; ++i)
        t[data::kAliases[i].alias] = t[data::kAliases[i].handler];
    return t;
}

}  // namespace

const TagInfo* tagInfo(std::string_view name) {
    static const auto table = buildTable();
    const auto it = table.find(name);
    return it == table.end() ? nullptr : &it->second;
}

bool isCommonAttr(std::string_view attr) {
    return attr == "tagname" || attr == "function" || attr == "runphp" || attr == "name" || attr == "source";
}

bool isDeadAttr(std::string_view handler, std::string_view attr) {
    for (std::size_t i = 0; i < data::kDeadCount; ++i)
        if (handler == data::kDead[i].handler && attr == data::kDead[i].attr) return true;
    return false;
}

std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diag = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

}  // namespace tavrin::dedecms
