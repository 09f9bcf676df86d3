#include "dedecms/template_reader.h"

#include <cstring>
#include <unordered_map>

namespace tavrin::dedecms {

namespace {

constexpr auto npos = std::string_view::npos;

bool isAreaSpace(char c) {
    return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

// PHP's trim(): space, TAB, LF, CR, NUL and vertical tab.
bool isTrimmed(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0' || c == '\x0B';
}

std::string trimmed(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && isTrimmed(s[b])) ++b;
    while (e > b && isTrimmed(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

std::string lowered(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The attribute area as the attribute reader sees it (white-space runs collapsed to one space, ends trimmed,
// "\]" read as "]"), with the source offset of every byte so findings can point into the file.
struct Area {
    std::string text;
    std::vector<std::size_t> at;
};

// Fills `a`, whose buffers are reused from tag to tag.
void collapse(std::string_view src, std::size_t begin, std::size_t end, Area& a) {
    a.text.clear();
    a.at.clear();
    bool pendingSpace = false;
    std::size_t spaceAt = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const char c = src[i];
        if (isAreaSpace(c)) {
            if (!pendingSpace) spaceAt = i;
            pendingSpace = true;
            continue;
        }
        if (pendingSpace && !a.text.empty()) {
            a.text.push_back(' ');
            a.at.push_back(spaceAt);
        }
        pendingSpace = false;
        if (c == '\\' && i + 1 < end && src[i + 1] == ']') {
            a.text.push_back(']');
            a.at.push_back(i);
            ++i;
            continue;
        }
        a.text.push_back(c);
        a.at.push_back(i);
    }
}

// "/" followed by `close`: searched by the closing character, which is far rarer in a page than "/".
std::size_t findSelfClose(std::string_view s, std::size_t from, char close) {
    for (std::size_t k = from + 1; k < s.size();) {
        const void* hit = std::memchr(s.data() + k, close, s.size() - k);
        if (!hit) return npos;
        k = static_cast<std::size_t>(static_cast<const char*>(hit) - s.data());
        if (s[k - 1] == '/') return k - 1;
        ++k;
    }
    return npos;
}

void setAttr(std::vector<Attribute>& attrs, Attribute attr) {
    for (auto& a : attrs)
        if (a.name == attr.name) {
            // A later duplicate replaces the value but keeps the first one's place in the order.
            a = std::move(attr);
            return;
        }
    attrs.push_back(std::move(attr));
}

void parseAttributes(const Area& area, Tag& tag) {
    const std::string& s = area.text;
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n && s[i] != ' ') ++i;
    {
        const std::string_view head(s.data(), i);
        const std::size_t dot = head.find('.');
        Attribute name{"tagname", lowered(std::string(head.substr(0, dot))), area.at[0], area.at[0], ' '};
        setAttr(tag.attrs, std::move(name));
        if (dot != npos) {
            const std::string_view rest = head.substr(dot + 1);
            const std::string_view second = rest.substr(0, rest.find('.'));
            if (!second.empty())
                setAttr(tag.attrs, {"name", std::string(second), area.at[dot + 1], area.at[dot + 1], ' '});
        }
    }
    if (i == n) return;

    enum { Name, BeforeValue, Value } state = Name;
    std::string key, value;
    std::size_t namePos = npos, valuePos = 0;
    char quote = 0;
    for (; i < n; ++i) {
        const char d = s[i];
        if (state == Name) {
            if (d != '=') {
                if (namePos == npos && d != ' ') namePos = area.at[i];
                key.push_back(d);
            } else {
                key = lowered(trimmed(key));
                if (namePos == npos) namePos = area.at[i];
                state = BeforeValue;
            }
        } else if (state == BeforeValue) {
            if (d == ' ') continue;
            if (d == '"' || d == '\'') {
                quote = d;
                valuePos = i + 1 < n ? area.at[i + 1] : area.at[i] + 1;
            } else {
                quote = ' ';
                value.push_back(d);
                valuePos = area.at[i];
            }
            state = Value;
        } else if (d == quote && s[i - 1] != '\\') {
            setAttr(tag.attrs, {key, trimmed(value), namePos, valuePos, quote});
            key.clear();
            value.clear();
            namePos = npos;
            state = Name;
        } else {
            value.push_back(d);
        }
    }
    if (!key.empty()) {
        Attribute last{key, trimmed(value), namePos == npos ? area.at[n - 1] : namePos, valuePos, 0};
        if (state == BeforeValue) {
            last.quote = ' ';
            last.valuePos = area.at[n - 1] + 1;
        } else if (state == Value) {
            last.quote = quote;
            last.unterminated = quote != ' ';
        }
        setAttr(tag.attrs, std::move(last));
    }
}

// Repeated searches for the same closing tag only move forward, so a miss is remembered instead of
// scanning the rest of the file again for every tag.
class CloseFinder {
public:
    explicit CloseFinder(std::string_view text) : m_text(text) {}
    std::size_t find(const std::string& word, std::size_t from) {
        // A short text (a loop's inner text) is cheaper to search again than to remember.
        if (m_text.size() < 4096) return m_text.find(word, from);
        auto [it, fresh] = m_last.try_emplace(word, Hit{from, 0});
        Hit& h = it->second;
        if (fresh || from < h.from || (h.pos != npos && h.pos < from)) {
            h.from = from;
            h.pos = m_text.find(word, from);
        }
        return h.pos;
    }

private:
    struct Hit {
        std::size_t from, pos;
    };
    std::string_view m_text;
    std::unordered_map<std::string, Hit> m_last;
};

}  // namespace

const Attribute* Tag::attr(std::string_view key) const {
    for (const auto& a : attrs)
        if (a.name == key) return &a;
    return nullptr;
}

ReadResult readTags(std::string_view s, const Syntax& syntax) {
    ReadResult r;
    const std::string open = std::string(1, syntax.open) + std::string(syntax.space) + ":";
    const std::string closePrefix = std::string(1, syntax.open) + "/" + std::string(syntax.space) + ":";
    const std::size_t n = s.size();
    // DedeCMS does not look at texts this short at all.
    if (n <= open.size() + 3) return r;

    CloseFinder closers(s);
    Area area;
    std::size_t pos = 0;
    std::size_t nextSelfClose = 0, selfCloseFrom = npos;
    std::size_t nextOpen = npos, nextOpenFrom = npos;  // the last "next opening word" search, reused
    while (true) {
        const std::size_t sPos =
            nextOpenFrom != npos && nextOpenFrom <= pos && nextOpen >= pos ? nextOpen : s.find(open, pos);
        if (sPos == npos) break;
        const std::size_t i = sPos + open.size();
        std::size_t j = i;
        while (j < n && j < i + kNameSearchBytes) {
            const char c = s[j];
            if (c == '/' || isAreaSpace(c) || c == syntax.close) break;
            ++j;
        }
        const std::string_view searchName = s.substr(i, j - i);
        if (searchName.empty()) {
            r.stop = Stop::EmptyName;
            r.stopPos = sPos;
            break;
        }
        if (selfCloseFrom == npos || nextSelfClose < i || selfCloseFrom > i) {
            nextSelfClose = findSelfClose(s, i, syntax.close);
            selfCloseFrom = i;
        }
        const std::size_t e1 = nextSelfClose;
        const std::size_t e2 = s.find(open, i);
        nextOpen = e2;
        nextOpenFrom = i;
        const std::string closeWord = closePrefix + std::string(searchName) + syntax.close;
        const std::size_t e3 = closers.find(closeWord, i);

        Tag tag;
        tag.searchName = std::string(searchName);
        tag.start = sPos;
        tag.selfCloseMark = e1;
        if (e1 == npos && e3 == npos) {
            r.stop = Stop::NoEnd;
            r.stopPos = sPos;
            r.stopName = tag.searchName;
            break;
        }
        // A "/}" wins only when it comes before both the next opening tag and the closing tag; with no
        // later opening tag at all the closing tag wins.
        const bool bySelfClose = e3 == npos || (e1 != npos && e2 != npos && e1 < e2 && e1 < e3);
        if (bySelfClose) {
            tag.endedBy = TagEnd::SelfClose;
            tag.endMark = e1;
            tag.end = e1 + 2;
        } else {
            tag.endedBy = TagEnd::CloseTag;
            tag.endMark = e3;
            tag.end = e3 + closeWord.size();
        }
        tag.laterTagBeforeEnd = e2 != npos && e2 < tag.endMark;

        tag.attrBegin = i;
        tag.attrEnd = tag.endMark;
        tag.innerBegin = tag.innerEnd = tag.endMark;
        for (std::size_t k = i; k < tag.endMark; ++k) {
            const void* hit = std::memchr(s.data() + k, syntax.close, tag.endMark - k);
            if (!hit) break;
            k = static_cast<std::size_t>(static_cast<const char*>(hit) - s.data());
            if (s[k - 1] != '\\') {
                tag.attrEnd = k;
                tag.innerBegin = k + 1;
                tag.areaCutByClose = true;
                break;
            }
        }
        collapse(s, tag.attrBegin, tag.attrEnd, area);
        tag.areaBytes = area.text.size();
        if (!area.text.empty() && area.text.size() <= kAttributeAreaLimit) {
            parseAttributes(area, tag);
            if (const Attribute* name = tag.attr("tagname")) tag.name = name->value;
        }
        pos = tag.end;
        if (tag.registered())
            r.tags.push_back(std::move(tag));
        else
            r.skipped.push_back(std::move(tag));
    }
    return r;
}

}  // namespace tavrin::dedecms
