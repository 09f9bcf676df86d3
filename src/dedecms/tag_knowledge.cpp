/*
 * Holds what is known about DedeCMS tags, versions and PHP functions, built once from data tables.
 * buildTable merges page tags, handlers, engine tags, inner-text flags, version limits and aliases
 * into one map. tagInfo and findFunction look names up through NameIndex, a linear-probing hash
 * table built once over views into those static tables. The file also formats version names and
 * measures edit distance between names.
 */
#include "dedecms/tag_knowledge.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace tavrin::dedecms {

namespace {

// Splits on single spaces: "a b" gives {a, b}, two spaces in a row give an empty piece, and an
// empty string gives nothing. The pieces are views of `s`'s storage.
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

// Tags the template engine handles itself, with what it reads of them.
constexpr std::pair<std::string_view, std::string_view> kEngineTags[] = {{"field", "name"},
                                                                         {"global", "name"},
                                                                         {"include", "filename file ismake"},
                                                                         {"var", "name value"},
                                                                         {"foreach", "array"}};

// Later steps overwrite or add to earlier ones. Handler rows replace page-tag attribute lists, and
// engine tags add theirs without duplicates and mark the tag verified. Aliases come last, so each
// alias copies its handler's finished entry, flags included.
std::map<std::string, TagInfo, std::less<>> buildTable() {
    std::map<std::string, TagInfo, std::less<>> t;
    for (std::size_t i = 0; i < data::kPageTagCount; ++i) {
        const auto& row = data::kPageTags[i];
        TagInfo& info = t[row.name];
        info.handler = row.name;
        info.pageTag = true;
        // An empty attribute string leaves the page tag without an attribute list.
        if (*row.attrs) info.attrs = split(row.attrs), info.hasAttrList = true;
    }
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
        for (auto a : split(attrs))
            if (std::find(info.attrs.begin(), info.attrs.end(), a) == info.attrs.end())
                info.attrs.push_back(a);
        info.hasAttrList = info.verified = true;
    }
    // Content and list pages read more of {dede:field} than the engine does (noteid, display, ...).
    t["field"].verified = false;
    for (std::size_t i = 0; i < data::kReadsInnerTextCount; ++i)
        if (auto it = t.find(data::kReadsInnerText[i]); it != t.end()) it->second.readsInnerText = true;
    for (std::size_t i = 0; i < data::kVersionedCount; ++i) {
        const auto& row = data::kVersioned[i];
        TagInfo& info = t[row.tag];
        if (*row.attr)
            info.attrVersions.emplace_back(row.attr, row.versions);
        else
            info.versions = row.versions;
    }
    // Their inner text is a {dede:...} template of its own, read once per column or link type; php's is
    // code. Every other handler that reads its inner text fills it through [field:...] tags.
    t["channelartlist"].ownTemplate = true;
    t["flinktype"].ownTemplate = true;
    // Derived only once readsInnerText and ownTemplate are both final.
    for (auto& [name, info] : t) info.fieldLoop = info.readsInnerText && !info.ownTemplate && name != "php";
    for (std::size_t i = 0; i < data::kAliasCount; ++i)
        t[data::kAliases[i].alias] = t[data::kAliases[i].handler];
    return t;
}

// Built on first call; every call returns the same map.
const std::map<std::string, TagInfo, std::less<>>& table() {
    static const auto table = buildTable();
    return table;
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Names hashed into an open-addressed table: looked up for every tag of every check, and a short name is
// hashed and compared in fewer steps than the standard map takes.
template <class T>
class NameIndex {
public:
    // The size is a power of two, at least 16 and at least four entries' worth per entry, so a
    // mask replaces a modulo; 50 entries give 256 slots. A null pointer marks an empty slot, so
    // every entry needs a non-null pointer.
    void build(const std::vector<std::pair<std::string_view, const T*>>& entries) {
        std::size_t size = 16;
        while (size < 4 * entries.size()) size *= 2;
        m_slots.assign(size, {});
        for (const auto& e : entries) {
            std::size_t i = hash(e.first) & (size - 1);
            while (m_slots[i].second) i = (i + 1) & (size - 1);
            m_slots[i] = e;
        }
    }
    const T* find(std::string_view name) const {
        const std::size_t mask = m_slots.size() - 1;
        // Probing ends at the first empty slot. At most a quarter of the slots are used, so one
        // always exists.
        for (std::size_t i = hash(name) & mask; m_slots[i].second; i = (i + 1) & mask)
            if (m_slots[i].first == name) return m_slots[i].second;
        return nullptr;
    }

private:
    static std::size_t hash(std::string_view s) {
        std::uint32_t h = 2166136261u;
        for (const char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        return h;
    }
    std::vector<std::pair<std::string_view, const T*>> m_slots;
};

}  // namespace

const TagInfo* tagInfo(std::string_view name) {
    // Keys are views of the static map's own strings, which never change after it is built. Lookup
    // is case-sensitive.
    static const NameIndex<TagInfo> index = [] {
        std::vector<std::pair<std::string_view, const TagInfo*>> entries;
        for (const auto& [key, info] : table()) entries.emplace_back(key, &info);
        NameIndex<TagInfo> i;
        i.build(entries);
        return i;
    }();
    return index.find(name);
}

std::vector<std::string_view> knownTagNames() {
    std::vector<std::string_view> out;
    for (const auto& [name, info] : table()) out.push_back(name);
    return out;
}

// Linear scan of the alias rows; an empty view means `name` is no alias.
std::string_view aliasOf(std::string_view name) {
    for (std::size_t i = 0; i < data::kAliasCount; ++i)
        if (name == data::kAliases[i].alias) return data::kAliases[i].handler;
    return {};
}

VersionSet TagInfo::attrVersionSet(std::string_view attr) const {
    // The first entry for `attr` wins; an attribute with no entry exists in every version.
    for (const auto& [name, set] : attrVersions)
        if (name == attr) return set;
    return kAllVersions;
}

// Matches the ids case-insensitively: "5.7SP2" gives V57Sp2.
std::optional<DedeVersion> parseDedeVersion(std::string_view text) {
    std::string low;
    for (char c : text) low += lower(c);
    for (DedeVersion v : kDedeVersions)
        if (low == dedeVersionId(v)) return v;
    return std::nullopt;
}

std::string dedeVersionRule(std::string_view value) {
    return parseDedeVersion(value) ? "" : "必须是 5.7、5.7sp2 或 5.7.8x";
}

std::string_view dedeVersionId(DedeVersion v) {
    // V578x, and any value outside the enum, falls out of the switch to the last return.
    switch (v) {
        case DedeVersion::V57:
            return "5.7";
        case DedeVersion::V57Sp2:
            return "5.7sp2";
        case DedeVersion::V578x:
            break;
    }
    return "5.7.8x";
}

std::string_view dedeVersionLabel(DedeVersion v) {
    switch (v) {
        case DedeVersion::V57:
            return "DedeCMS 5.7（20111015）";
        case DedeVersion::V57Sp2:
            return "DedeCMS 5.7 SP2";
        case DedeVersion::V578x:
            break;
    }
    return "V5.7.8x";
}

std::string versionsPhrase(VersionSet set) {
    // Exactly V5.7.8x gets its own phrase; any other set lists each included version's label.
    if (set == versionBit(DedeVersion::V578x)) return "从 V5.7.8x 起才有";
    std::string names;
    for (DedeVersion v : kDedeVersions)
        if (set & versionBit(v)) names += (names.empty() ? "" : "、") + std::string(dedeVersionLabel(v));
    return "只在 " + names + " 中有";
}

std::string_view FunctionInfo::optionalPackage() const {
    for (std::string_view p : {"php-mbstring", "php-gd", "php-curl", "php-xml"})
        if (package == p) return package;
    return {};
}

const FunctionInfo* findFunction(std::string_view name) {
    // Built before the index below, which keeps pointers into it. The vector never changes
    // afterwards, so those pointers stay valid.
    static const std::vector<FunctionInfo> all = [] {
        std::vector<FunctionInfo> v;
        v.reserve(data::kFunctionCount);
        for (std::size_t i = 0; i < data::kFunctionCount; ++i) {
            const auto& r = data::kFunctions[i];
            v.push_back({r.name, r.extension, r.package, r.deprecated, r.dedecms});
        }
        return v;
    }();
    // Lower-cased on the stack: every name of the table is far shorter than this.
    char buffer[64];
    // Longer names would not fit the buffer and are reported as unknown.
    if (name.size() > sizeof buffer) return nullptr;
    for (std::size_t i = 0; i < name.size(); ++i) buffer[i] = lower(name[i]);
    const std::string_view key(buffer, name.size());
    static const NameIndex<FunctionInfo> index = [] {
        std::vector<std::pair<std::string_view, const FunctionInfo*>> entries;
        for (std::size_t i = 0; i < data::kFunctionCount; ++i)
            entries.emplace_back(data::kFunctions[i].key, &all[i]);
        NameIndex<FunctionInfo> i;
        i.build(entries);
        return i;
    }();
    // Looks up the lowered name, so callers' letter case does not matter.
    return index.find(key);
}

bool isCommonAttr(std::string_view attr) {
    return attr == "tagname" || attr == "function" || attr == "runphp" || attr == "name" || attr == "source";
}

bool isDeadAttr(std::string_view handler, std::string_view attr) {
    // Built once and scanned linearly; handler and attribute must both match exactly.
    static const auto dead = [] {
        std::vector<std::pair<std::string_view, std::string_view>> v;
        for (std::size_t i = 0; i < data::kDeadCount; ++i)
            v.emplace_back(data::kDead[i].handler, data::kDead[i].attr);
        return v;
    }();
    for (const auto& [h, a] : dead)
        if (attr == a && handler == h) return true;
    return false;
}

// Levenshtein distance kept in one row: row[j] holds the previous row's value until overwritten,
// and diag holds the previous row's j-1 value. "cat" to "cut" is 1, and "field" to "feild" is 2,
// since a swap costs two edits.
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
