#include "dedecms/template_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace tavrin::dedecms {

namespace {

constexpr auto npos = std::string_view::npos;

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

// What a byte means to the attribute area: white space the area collapses, or the '\\' of "\\]".
enum : unsigned char { kPlain = 0, kSpace = 1, kOtherSpace = 2, kBackslash = 3 };
constexpr std::array<unsigned char, 256> kAreaByte = [] {
    std::array<unsigned char, 256> t{};
    t[' '] = kSpace;
    t['\r'] = t['\n'] = t['\t'] = kOtherSpace;
    t['\\'] = kBackslash;
    return t;
}();

unsigned char areaByte(char c) {
    return kAreaByte[static_cast<unsigned char>(c)];
}

std::size_t find(std::string_view s, char c, std::size_t from) {
    if (from >= s.size()) return npos;
    const void* hit = std::memchr(s.data() + from, c, s.size() - from);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - s.data()) : npos;
}

// Text a tag refers to that is not the input's own (a lower-cased name, a collapsed area), kept in blocks
// owned by the result so its views stay valid when the result moves.
class Store {
public:
    explicit Store(std::vector<std::unique_ptr<char[]>>& blocks) : m_blocks(blocks) {}

    std::string_view keep(std::string_view s) {
        char* p = take(s.size());
        std::memcpy(p, s.data(), s.size());
        return {p, s.size()};
    }
    // `s` lower-cased (ASCII letters only); `s` itself when it has no capital.
    std::string_view lowered(std::string_view s) {
        std::size_t i = 0;
        while (i < s.size() && !(s[i] >= 'A' && s[i] <= 'Z')) ++i;
        if (i == s.size()) return s;
        char* p = take(s.size());
        for (std::size_t k = 0; k < s.size(); ++k) {
            const char c = s[k];
            p[k] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
        return {p, s.size()};
    }

private:
    char* take(std::size_t n) {
        if (n > m_left) {
            const std::size_t size = std::max<std::size_t>(n, 4096);
            m_blocks.emplace_back(new char[size]);
            m_at = m_blocks.back().get();
            m_left = size;
        }
        char* p = m_at;
        m_at += n;
        m_left -= n;
        return p;
    }

    std::vector<std::unique_ptr<char[]>>& m_blocks;
    char* m_at = nullptr;
    std::size_t m_left = 0;
};

// The attribute area as the attribute reader sees it (white-space runs collapsed to one space, ends trimmed,
// "\\]" read as "]"), with the source offset of every byte so findings can point into the file. Most areas
// need none of these changes: they are then read in place.
struct Area {
    std::string_view text;
    bool direct = false;  // `text` is the source itself, from offset `base`
    std::size_t base = 0;
    std::string copy;                // the changed text, when not direct
    std::vector<std::size_t> where;  // the source offset of each byte of `copy`

    std::size_t at(std::size_t i) const { return direct ? base + i : where[i]; }
};

// Whether the raw area already reads as collapsed: single spaces between words only, no "\\]".
bool alreadyCollapsed(std::string_view src, std::size_t begin, std::size_t end) {
    constexpr std::uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
    std::size_t i = begin;
    while (i < end) {
        // Eight bytes at once when none of them is below '!' (white space) or a '\\'. The test errs only
        // towards a false alarm, and then those eight bytes are looked at one by one.
        std::size_t stop = end;
        if (i + 8 <= end) {
            std::uint64_t x;
            std::memcpy(&x, src.data() + i, 8);
            const std::uint64_t y = x ^ (kOnes * '\\');
            if (!(((x - kOnes * '!') & ~x & kHighs) | ((y - kOnes) & ~y & kHighs))) {
                i += 8;
                continue;
            }
            stop = i + 8;
        }
        for (; i < stop; ++i) {
            const unsigned char k = areaByte(src[i]);
            if (k == kPlain) continue;
            if (k == kSpace) {
                if (i == begin || i + 1 == end || src[i + 1] == ' ') return false;
            } else if (k == kOtherSpace) {
                return false;
            } else if (i + 1 < end && src[i + 1] == ']') {
                return false;
            }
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
        const unsigned char k = areaByte(c);
        if (k == kSpace || k == kOtherSpace) {
            if (!pendingSpace) spaceAt = i;
            pendingSpace = true;
            continue;
        }
        if (pendingSpace && m > 0) {
            text[m] = ' ';
            at[m++] = spaceAt;
        }
        pendingSpace = false;
        if (k == kBackslash && i + 1 < end && src[i + 1] == ']') {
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

// Reads one tag's attributes into the end of `attrs`, from `first` on (the tag's own entries).
class AttributeReader {
public:
    AttributeReader(const Area& area, std::string_view s, std::vector<Attribute>& attrs, Store& store)
        : m_area(area), m_s(s), m_attrs(attrs), m_first(attrs.size()), m_store(store) {}

    void read() {
        const std::string_view s = m_s;
        const std::size_t n = s.size();
        std::size_t i = std::min(find(s, ' ', 0), n);
        {
            const std::string_view head = s.substr(0, i);
            const std::size_t dot = head.find('.');
            Attribute& name = m_attrs.emplace_back();
            name.name = "tagname";
            name.value = m_store.lowered(head.substr(0, dot));
            name.namePos = name.valuePos = at(0);
            name.quote = ' ';
            if (dot != npos) {
                const std::string_view rest = head.substr(dot + 1);
                const std::string_view second = rest.substr(0, rest.find('.'));
                if (!second.empty()) set("name", second, at(dot + 1), at(dot + 1), ' ');
            }
        }
        if (i == n) return;

        // The area is collapsed: single spaces only, none at its ends. A name runs up to "=", a value up to
        // its end mark: each is found with one search.
        enum { Name, BeforeValue, Value } state = Name;
        std::size_t keyBegin = i, valueBegin = 0;
        std::string_view key;
        std::size_t namePos = npos, valuePos = 0;
        char quote = 0;
        while (true) {
            const std::size_t eq = find(s, '=', i);
            const std::size_t nameEnd = eq == npos ? n : eq;
            std::size_t k = i;
            while (k < nameEnd && s[k] == ' ') ++k;
            if (k < nameEnd) namePos = at(k);
            if (eq == npos) break;
            key = m_store.lowered(trimmed(s.substr(keyBegin, eq - keyBegin)));
            if (namePos == npos) namePos = at(eq);
            state = BeforeValue;
            i = eq + 1;
            while (i < n && s[i] == ' ') ++i;
            if (i == n) break;
            if (s[i] == '"' || s[i] == '\'') {
                quote = s[i];
                valueBegin = i + 1;
                valuePos = i + 1 < n ? at(i + 1) : at(i) + 1;
            } else {
                quote = ' ';
                valueBegin = i;
                valuePos = at(i);
            }
            state = Value;
            std::size_t j = find(s, quote, i + 1);
            while (j != npos && s[j - 1] == '\\') j = find(s, quote, j + 1);
            if (j == npos) break;
            set(key, trimmed(s.substr(valueBegin, j - valueBegin)), namePos, valuePos, quote);
            key = {};
            keyBegin = j + 1;
            namePos = npos;
            state = Name;
            i = j + 1;
        }
        // The last attribute ran to the end of the area: a name without "=" is kept as it stands.
        if (state == Name) key = s.substr(std::min(keyBegin, n));
        if (!key.empty()) {
            const std::string_view value = state == Value ? s.substr(valueBegin) : std::string_view();
            const std::size_t lastNamePos = namePos == npos ? at(n - 1) : namePos;
            if (state == BeforeValue)
                set(key, trimmed(value), lastNamePos, at(n - 1) + 1, ' ');
            else if (state == Value)
                set(key, trimmed(value), lastNamePos, valuePos, quote, quote != ' ');
            else
                set(key, trimmed(value), lastNamePos, valuePos, 0);
        }
    }

private:
    std::size_t at(std::size_t i) const { return m_area.at(i); }

    // A later duplicate replaces the value but keeps the first one's place in the order.
    void set(std::string_view name, std::string_view value, std::size_t namePos, std::size_t valuePos,
             char quote, bool unterminated = false) {
        Attribute* a = nullptr;
        for (std::size_t k = m_first; k < m_attrs.size() && !a; ++k)
            if (m_attrs[k].name == name) a = &m_attrs[k];
        if (!a) {
            a = &m_attrs.emplace_back();
            a->name = name;
        }
        a->value = value;
        a->namePos = namePos;
        a->valuePos = valuePos;
        a->quote = quote;
        a->unterminated = unterminated;
    }

    const Area& m_area;
    std::string_view m_s;
    std::vector<Attribute>& m_attrs;
    std::size_t m_first;
    Store& m_store;
};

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
        std::vector<std::pair<std::size_t, bool>>
            attrCounts;  // per tag read: its attributes, whether skipped

        void clear() {
            opens.clear(), closeMarks.clear(), selfCloses.clear(), closers.clear(), attrCounts.clear();
        }
        // What a very long text left behind is given back rather than kept for the life of the thread.
        void trim() {
            constexpr std::size_t kKeep = 1 << 16;
            if (opens.capacity() > kKeep || closeMarks.capacity() > kKeep || selfCloses.capacity() > kKeep ||
                closers.capacity() > kKeep || area.copy.capacity() > kKeep || attrCounts.capacity() > kKeep)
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
            if (p + word > s.size() || s[p + word - 1] != ':') return false;
            for (std::size_t k = 0; k + 1 < word; ++k)
                if (s[p + k] != syn.space[k]) return false;
            return true;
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
    r.attrStore.reserve(4 * marks.opens().size());
    Store store(r.textStore);
    Area& area = buffers.area;
    // Where each tag's attributes lie in attrStore, in reading order: the views are made once the store
    // no longer grows.
    std::vector<std::pair<std::size_t, bool>>& counts = buffers.attrCounts;
    // The bytes that end a search name.
    std::array<bool, 256> endsName{};
    for (const char c : {'/', ' ', '\r', '\n', '\t', syntax.close})
        endsName[static_cast<unsigned char>(c)] = true;
    std::size_t pos = 0;
    while (true) {
        const std::size_t sPos = marks.nextOpen(pos);
        if (sPos == npos) break;
        const std::size_t i = sPos + openSize;
        const std::size_t nameLimit = std::min(n, i + kNameSearchBytes);
        std::size_t j = i;
        while (j < nameLimit && !endsName[static_cast<unsigned char>(s[j])]) ++j;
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
            r.stopName = searchName;
            break;
        }
        // Built in place; a tag left as text moves to `skipped` afterwards.
        Tag& tag = r.tags.emplace_back();
        tag.searchName = searchName;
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
        const std::size_t first = r.attrStore.size();
        if (!area.text.empty() && area.text.size() <= kAttributeAreaLimit) {
            AttributeReader(area, area.direct ? area.text : store.keep(area.text), r.attrStore, store).read();
            tag.name = r.attrStore[first].value;  // the "tagname" entry, always first
        }
        pos = tag.end;
        counts.emplace_back(r.attrStore.size() - first, !tag.registered());
        if (!tag.registered()) {
            r.skipped.push_back(std::move(tag));
            r.tags.pop_back();
        }
    }
    std::size_t next = 0, tagAt = 0, skippedAt = 0;
    for (const auto& [count, skipped] : counts) {
        Tag& t = skipped ? r.skipped[skippedAt++] : r.tags[tagAt++];
        t.attrs = std::span<const Attribute>(r.attrStore.data() + next, count);
        next += count;
    }
    buffers.trim();
    return r;
}

}  // namespace tavrin::dedecms
