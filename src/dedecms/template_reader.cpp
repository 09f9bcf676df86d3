#include "dedecms/template_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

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

std::string_view trimmed(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && isTrimmed(s[b])) ++b;
    while (e > b && isTrimmed(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// The attribute area as the attribute reader sees it (white-space runs collapsed to one space, ends trimmed,
// "\]" read as "]"), with the source offset of every byte so findings can point into the file. Most areas
// need none of these changes: they are then read in place.
struct Area {
    std::string_view text;
    bool direct = false;  // `text` is the source itself, from offset `base`
    std::size_t base = 0;
    std::string copy;                // the changed text, when not direct
    std::vector<std::size_t> where;  // the source offset of each byte of `copy`
    std::string key;                 // the attribute name being read, kept between tags for its buffer

    std::size_t at(std::size_t i) const { return direct ? base + i : where[i]; }
};

// Whether the raw area already reads as collapsed: single spaces between words only, no "\]".
bool alreadyCollapsed(std::string_view src, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
        const char c = src[i];
        if (c == ' ') {
            if (i == begin || i + 1 == end || src[i + 1] == ' ') return false;
        } else if (c == '\r' || c == '\n' || c == '\t') {
            return false;
        } else if (c == '\\' && i + 1 < end && src[i + 1] == ']') {
            return false;
        }
    }
    return true;
}

// Fills `a`, whose buffers are reused from tag to tag.
void collapse(std::string_view src, std::size_t begin, std::size_t end, Area& a) {
    if (alreadyCollapsed(src, begin, end)) {
        a.text = src.substr(begin, end - begin);
        a.direct = true;
        a.base = begin;
        return;
    }
    // Written through pointers into buffers as long as the raw area, then cut to what was written.
    a.copy.resize(end - begin);
    a.where.resize(end - begin);
    char* const text = a.copy.data();
    std::size_t* const at = a.where.data();
    std::size_t m = 0;
    bool pendingSpace = false;
    std::size_t spaceAt = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const char c = src[i];
        if (isAreaSpace(c)) {
            if (!pendingSpace) spaceAt = i;
            pendingSpace = true;
            continue;
        }
        if (pendingSpace && m > 0) {
            text[m] = ' ';
            at[m++] = spaceAt;
        }
        pendingSpace = false;
        if (c == '\\' && i + 1 < end && src[i + 1] == ']') {
            text[m] = ']';
            at[m++] = i;
            ++i;
            continue;
        }
        text[m] = c;
        at[m++] = i;
    }
    a.copy.resize(m);
    a.where.resize(m);
    a.text = a.copy;
    a.direct = false;
}

void lowerInPlace(std::string& s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

// The entry named `name`, made at the end when there is none: a later duplicate replaces the value but
// keeps the first one's place in the order.
Attribute& slotFor(std::vector<Attribute>& attrs, std::string_view name) {
    for (auto& a : attrs)
        if (a.name == name) return a;
    Attribute& a = attrs.emplace_back();
    a.name.assign(name);
    return a;
}

void setAttr(std::vector<Attribute>& attrs, std::string_view name, std::string_view value,
             std::size_t namePos, std::size_t valuePos, char quote, bool unterminated = false) {
    Attribute& a = slotFor(attrs, name);
    a.value.assign(value);
    a.namePos = namePos;
    a.valuePos = valuePos;
    a.quote = quote;
    a.unterminated = unterminated;
}

void parseAttributes(Area& area, Tag& tag) {
    const std::string_view s = area.text;
    const std::size_t n = s.size();
    tag.attrs.reserve(4);
    std::size_t i = 0;
    while (i < n && s[i] != ' ') ++i;
    {
        const std::string_view head = s.substr(0, i);
        const std::size_t dot = head.find('.');
        Attribute& name = tag.attrs.emplace_back();
        name.name = "tagname";
        name.value.assign(head.substr(0, dot));
        lowerInPlace(name.value);
        name.namePos = name.valuePos = area.at(0);
        name.quote = ' ';
        if (dot != npos) {
            const std::string_view rest = head.substr(dot + 1);
            const std::string_view second = rest.substr(0, rest.find('.'));
            if (!second.empty()) setAttr(tag.attrs, "name", second, area.at(dot + 1), area.at(dot + 1), ' ');
        }
    }
    if (i == n) return;

    // A name runs up to "=" and a value up to its end mark, each one piece of the area: they are kept as
    // ranges and copied once, when the attribute is stored.
    enum { Name, BeforeValue, Value } state = Name;
    std::size_t keyBegin = i, valueBegin = 0;
    std::string& key = area.key;
    key.clear();
    std::size_t namePos = npos, valuePos = 0;
    char quote = 0;
    for (; i < n; ++i) {
        const char d = s[i];
        if (state == Name) {
            if (d != '=') {
                if (namePos == npos && d != ' ') namePos = area.at(i);
            } else {
                key.assign(trimmed(s.substr(keyBegin, i - keyBegin)));
                lowerInPlace(key);
                if (namePos == npos) namePos = area.at(i);
                state = BeforeValue;
            }
        } else if (state == BeforeValue) {
            if (d == ' ') continue;
            if (d == '"' || d == '\'') {
                quote = d;
                valueBegin = i + 1;
                valuePos = i + 1 < n ? area.at(i + 1) : area.at(i) + 1;
            } else {
                quote = ' ';
                valueBegin = i;
                valuePos = area.at(i);
            }
            state = Value;
        } else if (d == quote && s[i - 1] != '\\') {
            setAttr(tag.attrs, key, trimmed(s.substr(valueBegin, i - valueBegin)), namePos, valuePos, quote);
            key.clear();
            keyBegin = i + 1;
            namePos = npos;
            state = Name;
        }
    }
    // The last attribute ran to the end of the area: a name without "=" is kept as it stands.
    if (state == Name) key.assign(s.substr(keyBegin));
    if (!key.empty()) {
        const std::string_view value = state == Value ? s.substr(valueBegin) : std::string_view();
        const std::size_t lastNamePos = namePos == npos ? area.at(n - 1) : namePos;
        if (state == BeforeValue)
            setAttr(tag.attrs, key, trimmed(value), lastNamePos, area.at(n - 1) + 1, ' ');
        else if (state == Value)
            setAttr(tag.attrs, key, trimmed(value), lastNamePos, valuePos, quote, quote != ' ');
        else
            setAttr(tag.attrs, key, trimmed(value), lastNamePos, valuePos, 0);
    }
}

// Every mark that can end a tag, found in one pass over the text per mark character: the opening words,
// the closing words with the name written after them, and "/" followed by the closing character. A tag's
// end is then looked up among these instead of searching the rest of the text again for every tag.
class Marks {
public:
    // The lists live in `buffers`, kept from text to text so a check allocates none of them.
    struct Buffers {
        std::vector<std::size_t> opens, closeMarks, selfCloses;
        std::vector<std::pair<std::string_view, std::size_t>> closers;  // sorted by name, then offset
        Area area;

        void clear() { opens.clear(), closeMarks.clear(), selfCloses.clear(), closers.clear(); }
        // What a very long text left behind is given back rather than kept for the life of the thread.
        void trim() {
            constexpr std::size_t kKeep = 1 << 16;
            if (opens.capacity() > kKeep || closeMarks.capacity() > kKeep || selfCloses.capacity() > kKeep ||
                closers.capacity() > kKeep || area.copy.capacity() > kKeep)
                *this = Buffers();
        }
    };

    Marks(std::string_view s, const Syntax& syn, Buffers& buffers)
        : m_text(s),
          m_opens(buffers.opens),
          m_closeMarks(buffers.closeMarks),
          m_selfCloses(buffers.selfCloses),
          m_closers(buffers.closers) {
        buffers.clear();
        const std::size_t word = syn.space.size() + 1;  // "dede:"
        const auto wordAt = [&](std::size_t p) {
            return p + word <= s.size() && s[p + word - 1] == ':' && s.compare(p, word - 1, syn.space) == 0;
        };
        forEach(syn.open, [&](std::size_t p) {
            if (wordAt(p + 1)) {
                m_opens.push_back(p);
            } else if (p + 1 < s.size() && s[p + 1] == '/' && wordAt(p + 2)) {
                m_closeMarks.push_back(p);
                // Only a name of at most kNameSearchBytes followed by the closing character can match.
                const std::size_t b = p + 2 + word;
                const std::size_t limit = std::min(s.size(), b + kNameSearchBytes + 1);
                if (const void* hit = b < limit ? std::memchr(s.data() + b, syn.close, limit - b) : nullptr) {
                    const std::size_t q = static_cast<std::size_t>(static_cast<const char*>(hit) - s.data());
                    if (q > b) m_closers.emplace_back(s.substr(b, q - b), p);
                }
            }
        });
        forEach(syn.close, [&](std::size_t k) {
            if (k > 0 && s[k - 1] == '/') m_selfCloses.push_back(k - 1);
        });
        std::sort(m_closers.begin(), m_closers.end());
    }

    const std::vector<std::size_t>& opens() const { return m_opens; }
    const std::vector<std::size_t>& closeMarks() const { return m_closeMarks; }

    // The first opening word at or after `from`.
    std::size_t nextOpen(std::size_t from) { return firstAtOrAfter(m_opens, m_openAt, from); }
    // The first "/" + closing character whose "/" lies at or after `from`.
    std::size_t nextSelfClose(std::size_t from) { return firstAtOrAfter(m_selfCloses, m_selfCloseAt, from); }
    // The first closing word for `name` at or after `from`.
    std::size_t nextCloser(std::string_view name, std::size_t from) const {
        const auto it = std::lower_bound(m_closers.begin(), m_closers.end(), std::make_pair(name, from));
        return it != m_closers.end() && it->first == name ? it->second : npos;
    }

private:
    template <class F>
    void forEach(char c, F&& f) const {
        const char* const data = m_text.data();
        const std::size_t n = m_text.size();
        for (std::size_t k = 0; k < n;) {
            const void* hit = std::memchr(data + k, c, n - k);
            if (!hit) break;
            k = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
            f(k);
            ++k;
        }
    }
    // The reader asks with ever larger offsets, so each list is walked once; `at` is where the last answer
    // was found.
    static std::size_t firstAtOrAfter(const std::vector<std::size_t>& v, std::size_t& at, std::size_t from) {
        if (at > 0 && v[at - 1] >= from)
            at = static_cast<std::size_t>(std::lower_bound(v.begin(), v.end(), from) - v.begin());
        while (at < v.size() && v[at] < from) ++at;
        return at < v.size() ? v[at] : npos;
    }

    std::string_view m_text;
    std::vector<std::size_t>&m_opens, &m_closeMarks, &m_selfCloses;
    std::vector<std::pair<std::string_view, std::size_t>>& m_closers;
    std::size_t m_openAt = 0, m_selfCloseAt = 0;
};

}  // namespace

const Attribute* Tag::attr(std::string_view key) const {
    for (const auto& a : attrs)
        if (a.name == key) return &a;
    return nullptr;
}

ReadResult readTags(std::string_view s, const Syntax& syntax) {
    ReadResult r;
    const std::size_t openSize = 1 + syntax.space.size() + 1;
    const std::size_t closeSize = openSize + 1;  // "{/dede:"
    const std::size_t n = s.size();
    thread_local Marks::Buffers buffers;
    Marks marks(s, syntax, buffers);
    r.closeMarks = marks.closeMarks();
    // DedeCMS does not look at texts this short at all.
    if (n <= openSize + 3) return r;

    r.tags.reserve(marks.opens().size());
    Area& area = buffers.area;
    std::size_t pos = 0;
    while (true) {
        const std::size_t sPos = marks.nextOpen(pos);
        if (sPos == npos) break;
        const std::size_t i = sPos + openSize;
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
        const std::size_t e1 = marks.nextSelfClose(i);
        const std::size_t e2 = marks.nextOpen(i);
        const std::size_t e3 = marks.nextCloser(searchName, i);

        if (e1 == npos && e3 == npos) {
            r.stop = Stop::NoEnd;
            r.stopPos = sPos;
            r.stopName = std::string(searchName);
            break;
        }
        // Built in place; a tag left as text moves to `skipped` afterwards.
        Tag& tag = r.tags.emplace_back();
        tag.searchName = std::string(searchName);
        tag.start = sPos;
        tag.selfCloseMark = e1;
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
            tag.end = e3 + closeSize + searchName.size() + 1;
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
            tag.name = tag.attrs.front().value;  // the "tagname" entry, always first
        }
        pos = tag.end;
        if (!tag.registered()) {
            r.skipped.push_back(std::move(tag));
            r.tags.pop_back();
        }
    }
    buffers.trim();
    return r;
}

}  // namespace tavrin::dedecms
