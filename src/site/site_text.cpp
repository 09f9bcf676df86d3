/*
 * Rewrites the text of converted site files: legacy charset declarations become UTF-8 names,
 * template title, info and cn_substr lengths are scaled, arclist-style tags lacking lengths get
 * scaled defaults, and $safe_faqs serialized strings are recounted. findAnyCaseless finds where a
 * keyword starts. editLines uses it to visit only the lines holding a keyword and records each
 * changed line as a TextChange. applyRules then tries each rule's regex anchored at the keyword
 * positions in that line. The rule tables are built once as function-local statics.
 */
#include "site/site_text.h"

#include <algorithm>
#include <cctype>
#include <regex>

#include "dedecms/template_reader.h"
#include "site/php_serialized.h"

namespace tavrin::site {

namespace {

// ASCII lower case, byte for byte; other bytes as they are.
constexpr unsigned char asciiLower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

}  // namespace

std::size_t findAnyCaseless(std::string_view text, const std::vector<std::string_view>& words,
                            std::size_t from) {
    // Words must be non-empty lower-case ASCII, since only the text is lowered. A first-byte table
    // holding each word's first byte and its upper-case form rejects most positions with one
    // lookup; at a marked position the words are tried in order, so "Charset" matches "charset" at
    // its C.
    bool first[256] = {};
    for (std::string_view w : words) {
        const auto c = static_cast<unsigned char>(w[0]);
        first[c] = true;
        if (c >= 'a' && c <= 'z') first[c - ('a' - 'A')] = true;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = from; i < n; ++i) {
        if (!first[p[i]]) continue;
        for (std::string_view w : words) {
            if (w.size() > n - i) continue;
            std::size_t k = 0;
            while (k < w.size() && asciiLower(p[i + k]) == static_cast<unsigned char>(w[k])) ++k;
            if (k == w.size()) return i;
        }
    }
    return std::string_view::npos;
}

namespace {

constexpr auto kFlags = std::regex::ECMAScript | std::regex::icase | std::regex::optimize;

struct Rule {
    std::regex pattern;  // groups: 1 before the name, 2 the name, 3 after it
    std::string (*replace)(const std::smatch&);
    // The words (ASCII, lower case) one of which every match starts with: the pattern is tried only there.
    std::vector<std::string_view> words;
};

std::string keepAround(const std::smatch& m, std::string_view name) {
    return m.str(1) + std::string(name) + m.str(3);
}

// ECMAScript alternation takes the first alternative that lets the whole match succeed, so
// big5-hkscs is listed before big5; the trailing \b in the first rule stops a name such as gbkx
// from matching.
const std::vector<Rule>& declarationRules() {
    static const std::vector<Rule> rules = [] {
        std::vector<Rule> r;
        const std::string legacy = "(big5-hkscs|gb2312|gb18030|gbk|big5|x-gbk|cp936)";
        // <meta charset=...>, content="text/html; charset=...", header('Content-Type: ...; charset=...').
        r.push_back({std::regex("(charset\\s*=\\s*[\"']?)" + legacy + "(\\b)", kFlags),
                     [](const std::smatch& m) { return keepAround(m, "utf-8"); },
                     {"charset"}});
        r.push_back({std::regex("(@charset\\s+[\"'])" + legacy + "([\"'])", kFlags),
                     [](const std::smatch& m) { return keepAround(m, "utf-8"); },
                     {"@charset"}});
        // With the byte before visible, \b stops a match at the lang inside sendlang, which is
        // matched whole from its own first letter.
        r.push_back({std::regex("((?:\\b(?:encoding|lang|sendlang)|\\$cfg_soft_lang)\\s*=\\s*[\"'])" +
                                    legacy + "([\"'])",
                                kFlags),
                     [](const std::smatch& m) { return keepAround(m, "utf-8"); },
                     {"encoding", "lang", "sendlang", "$cfg_soft_lang"}});
        r.push_back({std::regex("(\\$cfg_db_language\\s*=\\s*[\"'])" + legacy + "([\"'])", kFlags),
                     [](const std::smatch& m) { return keepAround(m, "utf8"); },
                     {"$cfg_db_language"}});
        r.push_back(
            {std::regex("(\\$cfg_version\\s*=\\s*[\"']V\\d+_)(gbk|big5|gb2312)((?:_SP\\d+)?)", kFlags),
             [](const std::smatch& m) {
                 // A version with a service-pack suffix gets UTF8, one without gets UTF-8:
                 // V57_GBK_SP1 becomes V57_UTF8_SP1 and V57_GBK becomes V57_UTF-8.
                 return m.str(1) + (m.length(3) > 0 ? std::string("UTF8") : std::string("UTF-8")) + m.str(3);
             },
             {"$cfg_version"}});
        return r;
    }();
    return rules;
}

// The encoding names a line must hold for a declaration in it to be rewritten.
const std::vector<std::string_view> kLegacyWords = {"gb2312", "gbk", "gb18030", "big5", "cp936"};

// Trims leading spaces and tabs and trailing spaces and carriage returns, then cuts at 160 bytes,
// stepping back over continuation bytes: if byte 160 continues a character starting at 159, the
// cut is at 159.
std::string shortLine(std::string_view line) {
    std::string_view t = line;
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == '\r' || t.back() == ' ')) t.remove_suffix(1);
    if (t.size() <= 160) return std::string(t);
    std::size_t cut = 160;
    while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80) --cut;
    return std::string(t.substr(0, cut)) + "…";
}

// Applies `edit` to each line that holds one of `words` (ignoring ASCII case), recording each line that
// changed. The lines between are copied in one piece.
template <typename Edit>
std::string editLines(std::string_view text, std::vector<TextChange>& changes,
                      const std::vector<std::string_view>& words, Edit edit) {
    std::size_t hit = findAnyCaseless(text, words);
    if (hit == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size() + 64);
    // Each time, only the newlines between copied and the new line's start are counted, so
    // numbering costs one pass over the text.
    std::size_t lineNo = 1, copied = 0;  // lines counted up to `copied`, the start of a line
    while (hit != std::string_view::npos) {
        const std::size_t newline = text.rfind('\n', hit);
        const std::size_t lineStart = newline == std::string_view::npos ? 0 : newline + 1;
        std::size_t lineEnd = text.find('\n', hit);
        if (lineEnd == std::string_view::npos) lineEnd = text.size();
        lineNo +=
            static_cast<std::size_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(copied),
                                                text.begin() + static_cast<std::ptrdiff_t>(lineStart), '\n'));
        out.append(text, copied, lineStart - copied);
        const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        // The edit sees the line without its newline; copied becomes lineEnd, so that newline is
        // copied with the next gap.
        std::string edited = edit(std::string(line));
        if (edited != line) changes.push_back({lineNo, shortLine(line), shortLine(edited)});
        out += edited;
        copied = lineEnd;
        // The next search begins after this line's newline, so a line with several keywords is
        // edited and recorded once.
        hit = lineEnd < text.size() ? findAnyCaseless(text, words, lineEnd + 1) : std::string_view::npos;
    }
    out.append(text, copied, text.size() - copied);
    return out;
}

// Each rule's matches replaced, leftmost first, as a search over the whole line would find them. A match can
// only start where one of the rule's words does, so the pattern is tried there alone (anchored), not at every
// byte of the line.
std::string applyRules(std::string line, const std::vector<Rule>& rules) {
    for (const Rule& rule : rules) {
        std::size_t candidate = findAnyCaseless(line, rule.words);
        if (candidate == std::string_view::npos) continue;
        std::string result;
        std::size_t searchFrom = 0;  // where a search over the rest of the line would begin
        bool any = false;
        while (candidate != std::string_view::npos) {
            std::smatch m;
            // Past the search's beginning the byte before is there to see (for \b); at it, it is not.
            const auto flags = std::regex_constants::match_continuous |
                               (candidate > searchFrom ? std::regex_constants::match_prev_avail
                                                       : std::regex_constants::match_default);
            const auto at = line.cbegin() + static_cast<std::ptrdiff_t>(candidate);
            // On a match the gap since searchFrom and the replacement are appended and the search
            // resumes after the match; an empty match counts as none, so candidate always
            // advances.
            if (std::regex_search(at, line.cend(), m, rule.pattern, flags) && m.length(0) > 0) {
                any = true;
                result.append(line, searchFrom, candidate - searchFrom);
                result += rule.replace(m);
                searchFrom = candidate + static_cast<std::size_t>(m.length(0));
                candidate = findAnyCaseless(line, rule.words, searchFrom);
            } else {
                candidate = findAnyCaseless(line, rule.words, candidate + 1);
            }
        }
        // A line this rule did not match is kept as it was; each rule sees the line as the earlier
        // rules left it.
        if (any) {
            result.append(line, searchFrom, std::string::npos);
            line = std::move(result);
        }
    }
    return line;
}

// What a line must hold for a length in it to be scaled.
const std::vector<std::string_view> kLengthWords = {"len", "cn_substr"};

const std::vector<Rule>& lengthRules() {
    static const std::vector<Rule> rules = [] {
        auto scaled = [](const std::smatch& m) {
            const std::string digits = m.str(2);
            // More than six digits are left as they are, which keeps std::stoi within int;
            // titlelen='30' gets scaledLength(30) in place of 30.
            if (digits.size() > 6) return m.str(0);
            return m.str(1) + std::to_string(scaledLength(std::stoi(digits))) + m.str(3);
        };
        std::vector<Rule> r;
        r.push_back(
            {std::regex("(\\b(?:titlelen|titlelength|infolen|infolength)\\s*=\\s*[\"']?\\s*)(\\d+)(\\b)",
                        kFlags),
             scaled,
             {"titlelen", "infolen"}});
        // The first argument must hold no comma or parenthesis: cn_substr($title,20) is scaled,
        // cn_substr(trim($t),20) is not.
        r.push_back({std::regex("(\\bcn_substrr?\\s*\\(\\s*[^,()]*,\\s*)(\\d+)(\\b)", kFlags),
                     scaled,
                     {"cn_substr"}});
        return r;
    }();
    return rules;
}

bool isArclist(std::string_view name) {
    static constexpr std::string_view kNames[] = {"arclist",     "artlist", "autolist", "coolart", "hotart",
                                                  "imginfolist", "imglist", "likeart",  "specart"};
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

// Offsets after which an arclist tag gets its default lengths written out, and the text to insert.
void collectDefaults(std::string_view text, std::size_t base,
                     std::vector<std::pair<std::size_t, std::string>>& at, int depth) {
    // Nesting deeper than eight levels is not searched. A listed tag lacking both spellings of a
    // length gets its scaled default, inserted at base plus tag.start, 1, kDedeSyntax.space's
    // size, 1 and searchName's size. Inner text is read again with base moved to innerBegin, so
    // every offset indexes the text given at depth 0.
    if (depth > 8) return;
    const dedecms::ReadResult read = dedecms::readTags(text);
    for (const dedecms::Tag& tag : read.tags) {
        if (isArclist(tag.name)) {
            std::string add;
            if (!tag.attr("titlelen") && !tag.attr("titlelength"))
                add += " titlelen='" + std::to_string(scaledLength(kArclistTitleLen)) + "'";
            if (!tag.attr("infolen") && !tag.attr("infolength"))
                add += " infolen='" + std::to_string(scaledLength(kArclistInfoLen)) + "'";
            if (!add.empty())
                at.emplace_back(
                    base + tag.start + 1 + dedecms::kDedeSyntax.space.size() + 1 + tag.searchName.size(),
                    add);
        }
        if (tag.endedBy == dedecms::TagEnd::CloseTag && tag.innerEnd > tag.innerBegin)
            collectDefaults(dedecms::innerText(text, tag), base + tag.innerBegin, at, depth + 1);
    }
}

std::size_t lineOf(std::string_view text, std::size_t offset) {
    return 1 + static_cast<std::size_t>(
                   std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

}  // namespace

std::string rewriteDeclarations(std::string_view utf8, std::vector<TextChange>& changes) {
    return editLines(utf8, changes, kLegacyWords,
                     [](std::string line) { return applyRules(std::move(line), declarationRules()); });
}

std::optional<std::size_t> findLegacyDeclaration(std::string_view utf8) {
    std::vector<TextChange> changes;
    // Runs the full rewrite and keeps only the record; changes follow text order, so the front is
    // the first line a rule would change.
    rewriteDeclarations(utf8, changes);
    if (changes.empty()) return std::nullopt;
    return changes.front().line;
}

std::string scaleTemplateLengths(std::string_view utf8, std::vector<TextChange>& changes) {
    std::string scaled = editLines(utf8, changes, kLengthWords, [](std::string line) {
        return applyRules(std::move(line), lengthRules());
    });
    std::vector<std::pair<std::size_t, std::string>> inserts;
    // Defaults are collected from the scaled text, so their offsets index it; inserting from the
    // last offset back keeps the earlier ones valid.
    collectDefaults(scaled, 0, inserts, 0);
    std::sort(inserts.begin(), inserts.end());
    for (auto it = inserts.rbegin(); it != inserts.rend(); ++it) {
        const std::size_t line = lineOf(scaled, it->first);
        const std::size_t lineStart = scaled.rfind('\n', it->first == 0 ? 0 : it->first - 1);
        const std::size_t from = lineStart == std::string::npos ? 0 : lineStart + 1;
        const std::size_t to = std::min(scaled.find('\n', it->first), scaled.size());
        const std::string before = shortLine(std::string_view(scaled).substr(from, to - from));
        scaled.insert(it->first, it->second);
        const std::size_t to2 = std::min(scaled.find('\n', it->first), scaled.size());
        // Each insertion records its own change, so a line both scaled and given defaults appears
        // more than once; the stable sort orders by line and keeps such entries in the order they
        // were pushed.
        changes.push_back({line, before, shortLine(std::string_view(scaled).substr(from, to2 - from))});
    }
    std::stable_sort(changes.begin(), changes.end(),
                     [](const TextChange& a, const TextChange& b) { return a.line < b.line; });
    return scaled;
}

// Each $safe_faqs literal is unescaped, recounted by reserializeUtf8 with countedIn and escaped
// again: the raw it\'s becomes it's and is written back as it\'s. A value that cannot be recounted
// clears ok and keeps its literal as found, while later literals are still processed.
std::string recountSafeFaqs(std::string_view utf8, std::optional<SiteEncoding> countedIn, bool& ok) {
    ok = true;
    static const std::regex pattern("(\\$safe_faqs\\s*=\\s*')((?:[^'\\\\]|\\\\.)*)(')",
                                    std::regex::ECMAScript);
    std::string out;
    const std::string text(utf8);
    auto begin = text.cbegin();
    std::smatch m;
    while (std::regex_search(begin, text.cend(), m, pattern)) {
        out.append(begin, m[0].first);
        // PHP's single-quoted string: \\ and \' are its only escapes.
        std::string value;
        const std::string raw = m.str(2);
        for (std::size_t k = 0; k < raw.size(); ++k) {
            if (raw[k] == '\\' && k + 1 < raw.size() && (raw[k + 1] == '\\' || raw[k + 1] == '\'')) ++k;
            value += raw[k];
        }
        const auto recounted = reserializeUtf8(value, countedIn);
        if (!recounted) {
            ok = false;
            out += m.str(0);
        } else {
            std::string escaped;
            for (char c : *recounted) {
                if (c == '\\' || c == '\'') escaped += '\\';
                escaped += c;
            }
            out += m.str(1) + escaped + m.str(3);
        }
        begin = m[0].second;
    }
    out.append(begin, text.cend());
    return out;
}

}  // namespace tavrin::site
