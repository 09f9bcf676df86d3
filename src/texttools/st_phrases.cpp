#include "texttools/st_phrases.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tavrin::texttools {

namespace {

// The words of one direction as a trie over code points. Each node's children sit side by side, sorted by
// code point, so the children of common characters stay in cache; the root's children for the Basic
// Multilingual Plane sit in a plain array. A bit per hashed pair of first two characters says quickly that no
// word starts at most places of a text, so the trie is walked only where one may.
class WordTrie {
public:
    WordTrie(const char* text, const detail::PhrasePair* pairs, std::size_t count, ScriptDirection direction)
        : m_rootBmp(0x10000, 0), m_pairs(kPairWords, 0), m_charBmp(0x10000, 0), m_direction(direction) {
        for (const auto& [from, to] : characterPairs(direction))
            if (from < 0x10000) m_charBmp[from] = to;
        // In code point order a word shares its path with the word before it as far as their prefixes agree.
        std::vector<std::size_t> order(count);
        for (std::size_t i = 0; i < count; ++i) order[i] = i;
        // The generated tables come sorted; sorting is only for a table that is not.
        const auto before = [text, pairs](std::size_t x, std::size_t y) {
            return std::strcmp(text + pairs[x].from, text + pairs[y].from) < 0;
        };
        if (!std::is_sorted(order.begin(), order.end(), before))
            std::sort(order.begin(), order.end(), before);
        struct Edge {
            std::uint32_t parent;
            char32_t c;
            std::uint32_t child;
        };
        std::vector<Edge> edges;
        std::vector<char32_t> path;           // characters of the previous word
        std::vector<std::uint32_t> nodes{0};  // nodes[k]: node after k characters of it
        m_values.emplace_back();              // node 0: the root
        for (std::size_t i : order) {
            const std::string_view word = text + pairs[i].from;
            std::vector<char32_t> chars;
            std::size_t len = 0;
            for (std::size_t pos = 0; pos < word.size(); pos += len) {
                chars.push_back(decodeUtf8(word, pos, len));
                if (len == 0) break;
            }
            if (len == 0 || chars.size() < 2) continue;  // cannot happen with generated tables
            std::size_t same = 0;
            while (same < chars.size() && same < path.size() && chars[same] == path[same]) ++same;
            nodes.resize(same + 1);
            for (std::size_t k = same; k < chars.size(); ++k) {
                const auto child = static_cast<std::uint32_t>(m_values.size());
                m_values.emplace_back();
                edges.push_back({nodes.back(), chars[k], child});
                nodes.push_back(child);
            }
            m_values[nodes.back()] = text + pairs[i].to;
            path = std::move(chars);
            m_pairs[pairSlot(path[0], path[1]) / 64] |= std::uint64_t{1} << (pairSlot(path[0], path[1]) % 64);
            if (word.size() > m_longest) m_longest = word.size();
        }
        // Words in order add each node's children in code point order, so bucketing the edges by parent
        // keeps every bucket sorted.
        m_first.assign(m_values.size() + 1, 0);
        for (const Edge& e : edges) ++m_first[e.parent + 1];
        for (std::size_t n = 1; n < m_first.size(); ++n) m_first[n] += m_first[n - 1];
        m_childChar.resize(edges.size());
        m_childNode.resize(edges.size());
        std::vector<std::uint32_t> next(m_first.begin(), m_first.end() - 1);
        for (const Edge& e : edges) {
            const std::uint32_t slot = next[e.parent]++;
            m_childChar[slot] = e.c;
            m_childNode[slot] = e.child;
            if (e.parent == 0 && e.c < 0x10000) m_rootBmp[e.c] = e.child;
        }
    }

    using Node = std::uint32_t;  // 0: none (and, as a parent, the root)
    static Node root() { return 0; }
    static bool valid(Node node) { return node != 0; }

    // False means that no word starts with these two characters.
    bool mayStart(char32_t first, char32_t second) const {
        const std::size_t slot = pairSlot(first, second);
        return m_pairs[slot / 64] >> (slot % 64) & 1;
    }

    std::uint32_t child(std::uint32_t node, char32_t c) const {
        if (node == 0 && c < 0x10000) return m_rootBmp[c];
        const char32_t* begin = m_childChar.data() + m_first[node];
        const char32_t* end = m_childChar.data() + m_first[node + 1];
        const char32_t* at = end - begin <= 8 ? std::find(begin, end, c) : std::lower_bound(begin, end, c);
        return at != end && *at == c ? m_childNode[static_cast<std::size_t>(at - m_childChar.data())] : 0;
    }

    std::string_view value(std::uint32_t node) const { return m_values[node]; }
    // The character table: the counterpart of c, or 0 when c maps to itself.
    char32_t character(char32_t c) const {
        return c < 0x10000 ? m_charBmp[c] : convertCodePoint(c, m_direction);
    }
    std::size_t longestWordBytes() const { return m_longest; }

private:
    static constexpr unsigned kPairBits = 20;
    static constexpr std::size_t kPairWords = (std::size_t{1} << kPairBits) / 64;

    static std::size_t pairSlot(char32_t first, char32_t second) {
        return static_cast<std::size_t>(((std::uint64_t{first} << 21 | second) * 0x9E3779B97F4A7C15ull) >>
                                        (64 - kPairBits));
    }

    std::vector<std::uint32_t> m_rootBmp;
    std::vector<std::uint64_t> m_pairs;
    std::vector<std::uint32_t> m_first;  // per node: index of its first child; one more entry at the end
    std::vector<char32_t> m_childChar;
    std::vector<std::uint32_t> m_childNode;
    std::vector<std::string_view> m_values;  // per node: the converted word ending there, or empty
    std::vector<char32_t> m_charBmp;
    ScriptDirection m_direction;
    std::size_t m_longest = 0;
};

// The same words looked up by binary search in the generated table itself, which is sorted: nothing is built,
// so a short text, such as one line on the command line, is converted at once. A node is the run of words
// that begin with the characters matched so far.
class SortedWords {
public:
    struct Node {
        std::uint32_t lo = 0, hi = 0;  // the run of words; empty: none
        std::uint32_t bytes = 0;       // length of the characters matched
        std::uint32_t chars = 0;       // and their number
    };

    SortedWords(const char* text, const detail::PhrasePair* pairs, std::size_t count,
                ScriptDirection direction)
        : m_text(text), m_pairs(pairs), m_count(static_cast<std::uint32_t>(count)), m_direction(direction) {}

    Node root() const { return {0, m_count, 0, 0}; }
    static bool valid(const Node& node) { return node.lo < node.hi; }
    static bool mayStart(char32_t, char32_t) { return true; }

    Node child(const Node& node, char32_t c) const {
        std::string bytes;
        appendUtf8(bytes, c);
        // The words of the run share the characters matched; what follows them is in order as well, and a
        // word that ends there sorts first.
        const auto next = [&](std::uint32_t i) {
            const std::string_view word = m_text + m_pairs[i].from;
            return word.substr(std::min<std::size_t>(node.bytes, word.size()), bytes.size());
        };
        std::uint32_t lo = node.lo, hi = node.hi;
        for (std::uint32_t n = hi - lo; n > 0;) {  // first word whose next characters are not below c's
            const std::uint32_t half = n / 2;
            if (next(lo + half) < bytes)
                lo += half + 1, n -= half + 1;
            else
                n = half;
        }
        for (std::uint32_t n = hi - lo, first = lo; n > 0;) {  // first word past them
            const std::uint32_t half = n / 2;
            if (next(first + half) == bytes)
                first += half + 1, n -= half + 1;
            else
                n = half;
            hi = first;
        }
        return {lo, hi, node.bytes + static_cast<std::uint32_t>(bytes.size()), node.chars + 1};
    }

    // Words have two characters at least, as in the trie.
    std::string_view value(const Node& node) const {
        if (node.chars < 2 || std::strlen(m_text + m_pairs[node.lo].from) != node.bytes) return {};
        return m_text + m_pairs[node.lo].to;
    }
    char32_t character(char32_t c) const { return convertCodePoint(c, m_direction); }
    std::size_t longestWordBytes() const {
        std::size_t longest = 0;
        for (std::uint32_t i = 0; i < m_count; ++i)
            longest = std::max(longest, std::strlen(m_text + m_pairs[i].from));
        return longest;
    }

private:
    const char* m_text;
    const detail::PhrasePair* m_pairs;
    std::uint32_t m_count;
    ScriptDirection m_direction;
};

// decodeUtf8 with the common case first: a three-byte character (all of the CJK block) decoded in place.
inline char32_t decodeAt(std::string_view s, std::size_t pos, std::size_t& len) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + pos;
    if (s.size() - pos >= 3 && p[0] >= 0xE1 && p[0] <= 0xEF && p[0] != 0xED && (p[1] & 0xC0) == 0x80 &&
        (p[2] & 0xC0) == 0x80) {
        len = 3;
        return char32_t(p[0] & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
    }
    return decodeUtf8(s, pos, len);
}

// Each direction's trie is built the first time that direction needs one.
const WordTrie& wordTrie(ScriptDirection direction) {
    const auto build = [](ScriptDirection d) {
        const detail::PhraseTable t = detail::phraseTable(d);
        return WordTrie(t.text, t.pairs, t.count, d);
    };
    if (direction == ScriptDirection::SimplifiedToTraditional) {
        static const WordTrie s2t = build(direction);
        return s2t;
    }
    static const WordTrie t2s = build(direction);
    return t2s;
}

template <class Words>
std::optional<std::string> convertWordsWith(const Words& trie, std::string_view utf8, std::size_t* badOffset,
                                            std::size_t* consumed) {
    const std::size_t n = utf8.size();
    // Without more text to come every place may start a word; with it, only those a whole word fits after.
    const std::size_t stop = !consumed                      ? n
                             : n >= trie.longestWordBytes() ? n - trie.longestWordBytes() + 1
                                                            : 0;
    std::string out;
    out.reserve(n);
    std::size_t done = 0, pos = 0, len = 0;
    while (pos < stop) {
        if (static_cast<unsigned char>(utf8[pos]) < 0x80) {
            // Runs of ASCII, common in markup and source text, are stepped over eight bytes at a time.
            std::uint64_t eight;
            while (pos + 8 <= stop &&
                   (std::memcpy(&eight, utf8.data() + pos, 8), (eight & 0x8080808080808080ull) == 0))
                pos += 8;
            while (pos < stop && static_cast<unsigned char>(utf8[pos]) < 0x80) ++pos;
            continue;
        }
        const char32_t c = decodeAt(utf8, pos, len);
        if (len == 0) {
            if (badOffset) *badOffset = pos;
            return std::nullopt;
        }
        // Longest word from here: walk the trie as far as the text follows it, keep the last word end. Words
        // have two characters at least, and most pairs of a text start none.
        std::size_t end = 0;
        std::string_view to;
        std::size_t at = pos + len, secondLen = 0;
        const bool walk = at < n && static_cast<unsigned char>(utf8[at]) >= 0x80 &&
                          trie.mayStart(c, decodeAt(utf8, at, secondLen)) && secondLen != 0;
        for (auto node = walk ? trie.child(trie.root(), c) : typename Words::Node{}; Words::valid(node);) {
            if (const std::string_view value = trie.value(node); !value.empty()) end = at, to = value;
            if (at >= n || static_cast<unsigned char>(utf8[at]) < 0x80) break;
            std::size_t l = 0;
            const char32_t next = decodeAt(utf8, at, l);
            if (l == 0) break;
            node = trie.child(node, next);
            at += l;
        }
        if (!to.empty()) {
            out.append(utf8.substr(done, pos - done));
            out.append(to);
            pos = done = end;
            continue;
        }
        if (const char32_t converted = trie.character(c)) {
            out.append(utf8.substr(done, pos - done));
            appendUtf8(out, converted);
            done = pos + len;
        }
        pos += len;
    }
    out.append(utf8.substr(done, pos - done));
    if (consumed) *consumed = pos;
    return out;
}

// Below this many bytes a text is converted by looking its words up in the sorted table: building the trie
// (about 20 ms) costs more than the look-ups save.
constexpr std::size_t kTrieWorthIt = 16 * 1024;

}  // namespace

std::optional<std::string> convertWords(std::string_view utf8, ScriptDirection direction,
                                        std::size_t* badOffset, std::size_t* consumed) {
    // The generated tables are in strict order, which the look-ups need (a test holds them to it).
    if (utf8.size() < kTrieWorthIt && !consumed) {
        const detail::PhraseTable t = detail::phraseTable(direction);
        return convertWordsWith(SortedWords(t.text, t.pairs, t.count, direction), utf8, badOffset, consumed);
    }
    return convertWordsWith(wordTrie(direction), utf8, badOffset, consumed);
}

namespace detail {
PhraseTable phraseTable(ScriptDirection direction) {
    if (direction == ScriptDirection::SimplifiedToTraditional)
        return {kSimplifiedToTraditionalPhrasesText, kSimplifiedToTraditionalPhrases,
                kSimplifiedToTraditionalPhrasesCount};
    return {kTraditionalToSimplifiedPhrasesText, kTraditionalToSimplifiedPhrases,
            kTraditionalToSimplifiedPhrasesCount};
}
}  // namespace detail

std::optional<std::string> convertText(std::string_view utf8, ScriptDirection direction, ConversionMode mode,
                                       std::size_t* badOffset) {
    if (mode == ConversionMode::Words) return convertWords(utf8, direction, badOffset);
    return convertText(utf8, direction, badOffset);
}

}  // namespace tavrin::texttools
