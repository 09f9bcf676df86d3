/*
 * Turns the renaming settings into new file names. PreparedRule reads the settings once, turning
 * their texts into GB bytes and numbers. newName then brings an on-disk name into GB bytes, splits
 * it at its last dot and applies the one chosen rule to the name part and the extension.
 * Afterwards it converts the result back. The helpers step through bytes one whole character at a
 * time, using text::gbCharLength, so that matching, inserting and case changes only ever start on
 * a character boundary. computeNewNames builds one PreparedRule and numbers the rows from 0 for
 * the counters.
 */
#include "renamer/rename_rules.h"

#include <algorithm>
#include <climits>

#include "text/codec.h"
#include "text/numbers.h"

namespace tavrin::renamer {

namespace {

// No file name can be longer, so a larger digit count would only build a useless, huge run of zeros.
constexpr long long kMaxDigits = 255;

// Decides whether the conversion to and from GB bytes can be skipped, both here and in newName.
bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The iconv round trip is skipped for plain ASCII, which is the same in every encoding involved.
std::string toGb(std::string_view s) {
    return isAscii(s) ? std::string(s) : text::toGbBytes(s);
}

// These helpers change only ASCII letters; bytes from 0x80 up pass through untouched. Callers must
// still step over multi-byte characters, because a trail byte can fall in the letter range.
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
char toUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char toLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The first character boundary at or after `offset`, so an insertion never lands inside a character.
std::size_t boundaryFrom(std::string_view s, std::size_t offset) {
    // Walks whole characters from the start, since a position inside the string cannot tell by
    // itself whether it is a boundary. Example: "a", then a two-byte character, then "b", with
    // offset 2: p goes 0, 1, 3, so the result is 3 and the insertion lands after the two-byte
    // character.
    offset = std::min(offset, s.size());
    std::size_t p = 0;
    while (p < offset) p += text::gbCharLength(s, p);
    // Keeps the result inside the string should the last step run past its end.
    return std::min(p, s.size());
}

// Matches character by character, and each pair must have the same byte length. Single bytes
// compare with ASCII case folding unless caseSensitive is set; multi-byte characters must be
// byte-equal.
bool matchesAt(std::string_view hay, std::size_t pos, std::string_view needle, bool caseSensitive) {
    std::size_t h = pos, n = 0;
    while (n < needle.size()) {
        // The name ran out before the whole needle matched.
        if (h >= hay.size()) return false;
        const std::size_t hl = text::gbCharLength(hay, h);
        const std::size_t nl = text::gbCharLength(needle, n);
        if (hl != nl) return false;
        if (nl == 1) {
            const char a = hay[h], b = needle[n];
            // A mismatch is forgiven only when case is ignored and both bytes are the same ASCII
            // letter in different case.
            if (a != b && (caseSensitive || !isLetter(a) || toLower(a) != toLower(b))) return false;
        } else if (hay.substr(h, hl) != needle.substr(n, nl)) {
            return false;
        }
        h += hl;
        n += nl;
    }
    return true;
}

// Every non-overlapping occurrence from byte `from` on; matches start only on character boundaries.
std::string replaceAll(std::string_view s, std::size_t from, std::string_view find, std::string_view repl,
                       bool caseSensitive) {
    // Bytes before `from` are copied unchanged; the extension passes 1 here so that its dot is
    // never searched.
    std::string out(s.substr(0, from));
    std::size_t p = from;
    while (p < s.size()) {
        if (matchesAt(s, p, find, caseSensitive)) {
            out += repl;
            // A match covers exactly find.size() bytes of the name, because every matched
            // character had the same length as its needle character. Example: "ab" in "xAbAB",
            // case ignored, gives "x" followed by the replacement twice.
            p += find.size();
            continue;
        }
        // With no match here, the whole character is copied, so the next attempt starts on a
        // boundary.
        const std::size_t len = text::gbCharLength(s, p);
        out.append(s.substr(p, len));
        p += len;
    }
    return out;
}

void changeAllLetters(std::string& s, bool upper) {
    for (std::size_t p = 0; p < s.size();) {
        const std::size_t len = text::gbCharLength(s, p);
        if (len == 1) s[p] = upper ? toUpper(s[p]) : toLower(s[p]);
        p += len;
    }
}

// Multi-byte characters are stepped over whole: a trail byte in the letter range is no letter.
void changeFirstLetter(std::string& s, bool upper) {
    for (std::size_t p = 0; p < s.size();) {
        const std::size_t len = text::gbCharLength(s, p);
        if (len == 1 && isLetter(s[p])) {
            s[p] = upper ? toUpper(s[p]) : toLower(s[p]);
            return;
        }
        p += len;
    }
}

void applyLetterCase(std::string& s, LetterCase c) {
    switch (c) {
        case LetterCase::AllUpper:
            changeAllLetters(s, true);
            break;
        case LetterCase::AllLower:
            changeAllLetters(s, false);
            break;
        case LetterCase::FirstUpper:
            changeFirstLetter(s, true);
            break;
        case LetterCase::FirstLower:
            changeFirstLetter(s, false);
            break;
    }
}

// A negative or unreadable count becomes 0, meaning no padding, and more than kMaxDigits becomes
// kMaxDigits.
long long clampedDigits(std::string_view t) {
    return std::clamp<long long>(text::leadingNumber(t), 0, kMaxDigits);
}

// Padded to the digit count with the sign in front, so a shrinking counter keeps its width: -1 -> "-01".
std::string counterText(long long value, long long digits) {
    std::string t = std::to_string(value);
    const long long zeros = digits - static_cast<long long>(t.size());
    if (zeros <= 0) return t;
    // Zeros go after a minus sign. Example: value 7 with 3 digits gives "007"; 12345 with 3 digits
    // stays "12345".
    const std::size_t at = value < 0 ? 1 : 0;
    t.insert(at, static_cast<std::size_t>(zeros), '0');
    return t;
}

bool touchesName(Scope s) {
    return s == Scope::Name || s == Scope::Both;
}
bool touchesExt(Scope s) {
    return s == Scope::Extension || s == Scope::Both;
}

}  // namespace

// Splits at the last dot, so "a.tar.gz" gives "a.tar" and ".gz", and ".bashrc" gives an empty name
// and ".bashrc". A name without a dot is all name, with no extension.
NameParts splitName(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return {std::string(name), {}};
    return {std::string(name.substr(0, dot)), std::string(name.substr(dot))};
}

// Only the members of the chosen rule are filled; the others keep their defaults and are never
// read.
PreparedRule::PreparedRule(const RuleSettings& s) : m_rule(s.rule) {
    switch (s.rule) {
        case Rule::General: {
            const auto& g = s.general;
            m_scope = g.scope;
            m_start = text::leadingNumber(g.start);
            m_increment = text::leadingNumber(g.increment);
            m_name = {toGb(g.namePrefix), toGb(g.mainName), toGb(g.nameSuffix), clampedDigits(g.nameDigits)};
            m_ext = {toGb(g.extPrefix), toGb(g.newExt), toGb(g.extSuffix), clampedDigits(g.extDigits)};
            // Tested on the typed texts, not the converted bytes: only all four boxes empty counts
            // as empty.
            m_extBoxesEmpty =
                g.extPrefix.empty() && g.newExt.empty() && g.extDigits.empty() && g.extSuffix.empty();
            // The extension is numbered only when its digit box holds text; otherwise it gets
            // fixed text.
            m_extCounted = !g.extDigits.empty();
            break;
        }
        case Rule::Replace:
            m_scope = s.replace.scope;
            m_find = toGb(s.replace.find);
            m_replacement = toGb(s.replace.replacement);
            m_caseSensitive = s.replace.caseSensitive;
            break;
        case Rule::Insert:
            m_scope = Scope::Both;
            m_nameInsert = toGb(s.insert.nameText);
            m_extInsert = toGb(s.insert.extText);
            m_nameAtEnd = s.insert.nameAtEnd;
            m_extAtEnd = s.insert.extAtEnd;
            m_namePos = text::leadingNumber(s.insert.namePosition);
            m_extPos = text::leadingNumber(s.insert.extPosition);
            break;
        case Rule::Case:
            m_scope = Scope::Both;
            m_nameCase = s.letterCase.name;
            m_extCase = s.letterCase.ext;
            break;
    }
}

std::string PreparedRule::counted(const std::string& part, const Counter& c, std::size_t row) const {
    // Saturates instead of overflowing on absurd start or increment values.
    const __int128 wide = static_cast<__int128>(m_start) + static_cast<__int128>(row) * m_increment;
    // Example: start 1, increment 2, row 3 gives 7.
    const long long value = wide > LLONG_MAX   ? LLONG_MAX
                            : wide < LLONG_MIN ? LLONG_MIN
                                               : static_cast<long long>(wide);
    // A part that began with a dot, as every non-empty extension does, keeps one; an empty
    // extension gets no dot, so its counter text follows the name directly.
    std::string out = !part.empty() && part[0] == '.' ? "." : "";
    out += c.prefix;
    out += c.main;
    out += counterText(value, c.digits);
    out += c.suffix;
    return out;
}

void PreparedRule::applyGeneral(NameParts& p, std::size_t row) const {
    if (touchesName(m_scope)) p.name = counted(p.name, m_name, row);
    if (touchesExt(m_scope)) {
        // With all extension boxes empty, the extension is removed.
        if (m_extBoxesEmpty)
            p.ext.clear();
        else if (m_extCounted)
            p.ext = counted(p.ext, m_ext, row);
        else
            p.ext = "." + m_ext.prefix + m_ext.main + m_ext.suffix;
    }
}

void PreparedRule::applyReplace(NameParts& p) const {
    // An empty find would match at every position without advancing, so replaceAll would never
    // end.
    if (m_find.empty()) return;
    if (touchesName(m_scope)) p.name = replaceAll(p.name, 0, m_find, m_replacement, m_caseSensitive);
    if (touchesExt(m_scope) && !p.ext.empty()) {
        // The leading dot is never matched; a bare dot left over means no extension.
        p.ext = replaceAll(p.ext, 1, m_find, m_replacement, m_caseSensitive);
        // Example: find "txt" with an empty replacement turns ".txt" into ".", which then means no
        // extension.
        if (p.ext == ".") p.ext.clear();
    }
}

void PreparedRule::applyInsert(NameParts& p) const {
    if (!m_nameInsert.empty()) {
        if (m_nameAtEnd) {
            p.name += m_nameInsert;
        } else {
            // Counted from 1; compared before subtracting so the lowest position cannot wrap around.
            const long long offset = m_namePos > 1 ? m_namePos - 1 : 0;
            // A position past the end lands at the end. Example: "photo" at position 3 gives an
            // offset of 2, so "ph", the text, then "oto".
            p.name.insert(boundaryFrom(p.name, static_cast<std::size_t>(offset)), m_nameInsert);
        }
    }
    // A name without an extension gets the insert text as a new extension, whatever the position.
    if (p.ext.empty()) {
        if (!m_extInsert.empty()) p.ext = "." + m_extInsert;
    } else if (m_extAtEnd) {
        p.ext += m_extInsert;
    } else {
        // Extension positions are byte offsets into the extension including its dot: 1 is just
        // after the dot, and 0 is before it.
        const long long offset = std::max<long long>(m_extPos, 0);
        p.ext.insert(boundaryFrom(p.ext, static_cast<std::size_t>(offset)), m_extInsert);
    }
}

void PreparedRule::applyCase(NameParts& p) const {
    applyLetterCase(p.name, m_nameCase);
    applyLetterCase(p.ext, m_extCase);  // the dot is no letter, so the first letter is the one after it
}

std::string PreparedRule::newGbName(std::string_view gbName, std::size_t row) const {
    NameParts p = splitName(gbName);
    // Exactly one rule applies per run, so rules never combine.
    switch (m_rule) {
        case Rule::General:
            applyGeneral(p, row);
            break;
        case Rule::Replace:
            applyReplace(p);
            break;
        case Rule::Insert:
            applyInsert(p);
            break;
        case Rule::Case:
            applyCase(p);
            break;
    }
    return p.name + p.ext;
}

std::string PreparedRule::newName(std::string_view oldName, std::size_t row) const {
    // An ASCII name skips the conversion; if the rule added non-ASCII bytes, the result comes out
    // as UTF-8, since ASCII is valid UTF-8.
    if (isAscii(oldName)) {
        std::string gb = newGbName(oldName, row);
        return isAscii(gb) ? gb : text::fromGbBytes(gb, true);
    }
    // The new name goes back to the form the old one had: UTF-8, or raw GB bytes when the old name
    // was not valid UTF-8.
    const bool wasUtf8 = text::isValidUtf8(oldName);
    return text::fromGbBytes(newGbName(text::toGbBytes(oldName), row), wasUtf8);
}

std::vector<std::string> computeNewNames(const RuleSettings& settings,
                                         const std::vector<std::string>& oldNames, std::size_t count) {
    const PreparedRule rule(settings);
    // A count beyond the list is cut to its length, so count 10 on 4 names gives 4 new names.
    count = std::min(count, oldNames.size());
    std::vector<std::string> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) out.push_back(rule.newName(oldNames[i], i));
    return out;
}

}  // namespace tavrin::renamer
