#include "texttools/st_phrases.h"

#include <cstdint>
#include <vector>

namespace tavrin::texttools {

namespace {

// The words of one direction as a trie over code points. Edges live in one open-addressing hash table keyed
// by (node, code point); the root's edges for the Basic Multilingual Plane sit in a plain array, since nearly
// every character of a text is looked up there first.
class WordTrie {
public:
    WordTrie(const detail::PhrasePair* pairs, std::size_t count) : m_rootBmp(0x10000, 0) {
        std::size_t edges = 0;
        for (std::size_t i = 0; i < count; ++i) edges += std::string_view(pairs[i].from).size();
        std::size_t slots = 1024;
        while (slots < edges * 2) slots *= 2;
        m_keys.assign(slots, kEmpty);
        m_children.assign(slots, 0);
        m_shift = 64;  // the top log2(slots) bits of the product pick the slot
        for (std::size_t s = slots; s > 1; s >>= 1) --m_shift;

        m_values.push_back(nullptr);  // node 0: the root
        for (std::size_t i = 0; i < count; ++i) {
            const std::string_view word = pairs[i].from;
            std::uint32_t node = 0;
            std::size_t pos = 0, len = 0;
            while (pos < word.size()) {
                const char32_t c = decodeUtf8(word, pos, len);
                if (len == 0) break;  // cannot happen with generated tables
                std::uint32_t next = child(node, c);
                if (next == 0) {
                    next = static_cast<std::uint32_t>(m_values.size());
                    m_values.push_back(nullptr);
                    addChild(node, c, next);
                }
                node = next;
                pos += len;
            }
            if (pos == word.size() && node != 0) m_values[node] = pairs[i].to;
            if (word.size() > m_longest) m_longest = word.size();
        }
    }

    std::uint32_t child(std::uint32_t node, char32_t c) const {
        if (node == 0 && c < 0x10000) return m_rootBmp[c];
        const std::uint64_t key = std::uint64_t{node} << 21 | c;
        for (std::size_t slot = hash(key);; slot = (slot + 1) & (m_keys.size() - 1)) {
            if (m_keys[slot] == key) return m_children[slot];
            if (m_keys[slot] == kEmpty) return 0;
        }
    }

    const char* value(std::uint32_t node) const { return m_values[node]; }
    std::size_t longestWordBytes() const { return m_longest; }

private:
    static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};

    std::size_t hash(std::uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> m_shift);
    }

    void addChild(std::uint32_t node, char32_t c, std::uint32_t next) {
        if (node == 0 && c < 0x10000) {
            m_rootBmp[c] = next;
            return;
        }
        const std::uint64_t key = std::uint64_t{node} << 21 | c;
        std::size_t slot = hash(key);
        while (m_keys[slot] != kEmpty) slot = (slot + 1) & (m_keys.size() - 1);
        m_keys[slot] = key;
        m_children[slot] = next;
    }

    std::vector<std::uint32_t> m_rootBmp;
    std::vector<std::uint64_t> m_keys;
    std::vector<std::uint32_t> m_children;
    std::vector<const char*> m_values;  // per node: the converted word ending there, or null
    unsigned m_shift = 64;
    std::size_t m_longest = 0;
};

const WordTrie& wordTrie(ScriptDirection direction) {
    static const WordTrie s2t(detail::kSimplifiedToTraditionalPhrases,
                              detail::kSimplifiedToTraditionalPhrasesCount);
    static const WordTrie t2s(detail::kTraditionalToSimplifiedPhrases,
                              detail::kTraditionalToSimplifiedPhrasesCount);
    return direction == ScriptDirection::SimplifiedToTraditional ? s2t : t2s;
}

}  // namespace

std::optional<std::string> convertWords(std::string_view utf8, ScriptDirection direction,
                                        std::size_t* badOffset, std::size_t* consumed) {
    const WordTrie& trie = wordTrie(direction);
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
            ++pos;
            continue;
        }
        const char32_t c = decodeUtf8(utf8, pos, len);
        if (len == 0) {
            if (badOffset) *badOffset = pos;
            return std::nullopt;
        }
        // Longest word from here: walk the trie as far as the text follows it, keep the last word end.
        std::size_t end = 0;
        const char* to = nullptr;
        std::size_t at = pos + len;
        for (std::uint32_t node = trie.child(0, c); node;) {
            if (const char* value = trie.value(node)) end = at, to = value;
            if (at >= n || static_cast<unsigned char>(utf8[at]) < 0x80) break;
            std::size_t l = 0;
            const char32_t next = decodeUtf8(utf8, at, l);
            if (l == 0) break;
            node = trie.child(node, next);
            at += l;
        }
        if (to) {
            out.append(utf8.substr(done, pos - done));
            out.append(to);
            pos = done = end;
            continue;
        }
        if (const char32_t converted = convertCodePoint(c, direction)) {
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

std::optional<std::string> convertText(std::string_view utf8, ScriptDirection direction, ConversionMode mode,
                                       std::size_t* badOffset) {
    if (mode == ConversionMode::Words) return convertWords(utf8, direction, badOffset);
    return convertText(utf8, direction, badOffset);
}

}  // namespace tavrin::texttools
