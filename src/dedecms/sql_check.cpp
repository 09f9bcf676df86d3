/*
 * Decides whether a {dede:sql} statement would be refused, returning the first objection found or
 * an empty string. The statement is normalised: the table prefix placeholder is expanded, text
 * lower-cased, quoted strings replaced by a marker and blanks collapsed. That clean form is tested
 * against a fixed sequence of patterns. A statement that begins with select is then searched for a
 * few words in its lowered text, with quotes kept.
 */
#include "dedecms/sql_check.h"

namespace tavrin::dedecms {

namespace {

bool isLetter(char c) {
    return c >= 'a' && c <= 'z';
}

// `word` with no letter directly before or after it.
bool hasWord(const std::string& s, std::string_view word) {
    for (std::size_t p = s.find(word); p != std::string::npos; p = s.find(word, p + 1)) {
        const bool before = p > 0 && isLetter(s[p - 1]);
        const bool after = p + word.size() < s.size() && isLetter(s[p + word.size()]);
        if (!before && !after) return true;
    }
    return false;
}

bool isNameChar(char c) {
    return isLetter(c) || (c >= '0' && c <= '9') || c == '@' || c == '.' || c == '_' || c == '-';
}

// `word` with a character on each side that cannot be part of a name; quoted text is not skipped.
bool standsAlone(const std::string& s, std::string_view word) {
    for (std::size_t p = s.find(word); p != std::string::npos; p = s.find(word, p + 1))
        if (p > 0 && p + word.size() < s.size() && !isNameChar(s[p - 1]) && !isNameChar(s[p + word.size()]))
            return true;
    return false;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string lowered(std::string_view in) {
    std::string s(in);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

std::string sqlRefusal(std::string_view sqlIn) {
    std::string sql(sqlIn);
    // The search resumes at p; the inserted "dede_" holds no "#@__", so it cannot match again.
    for (std::size_t p = sql.find("#@__"); p != std::string::npos; p = sql.find("#@__", p))
        sql.replace(p, 4, "dede_");
    const std::string low = lowered(sql);

    // The statement with each single-quoted string replaced by a marker, each run of white space by one
    // space, without white space at the ends.
    std::string clean;
    for (std::size_t i = 0; i < low.size(); ++i) {
        if (isSpace(low[i])) {
            if (!clean.empty() && clean.back() != ' ') clean.push_back(' ');
            continue;
        }
        if (low[i] != '\'') {
            clean.push_back(low[i]);
            continue;
        }
        // Skips to the closing quote, a backslash also skipping the next character so \' does not
        // end the string. An unclosed string runs to the end.
        for (++i; i < low.size() && low[i] != '\''; ++i)
            if (low[i] == '\\') ++i;
        clean += "$s$";
    }
    if (!clean.empty() && clean.back() == ' ') clean.pop_back();

    if (clean.find('"') != std::string::npos) return "双引号";
    if (clean.find('@') != std::string::npos) return "@";
    if (clean.find("char(") != std::string::npos) return "char(";
    // Two strings with nothing between, as in 'a''b', leave "$s$$s$".
    if (clean.find("$s$$s$") != std::string::npos) return "相连的两个引号字符串";
    if (hasWord(clean, "union")) return "union";
    if (clean.find("--") != std::string::npos || clean.find('#') != std::string::npos) return "注释";
    if (const auto p = clean.find("/*"); p != std::string::npos && p > 2) return "注释";
    for (const char* w : {"sleep", "benchmark"})
        if (hasWord(clean, w)) return w;
    if (clean.find("load_file") != std::string::npos) return "load_file";
    if (clean.find("into outfile") != std::string::npos) return "into outfile";
    // A select after an opening parenthesis and before the next ')' counts as a subquery, as in
    // "in (select id from t)".
    for (std::size_t p = clean.find('('); p != std::string::npos; p = clean.find('(', p + 1)) {
        const std::size_t close = clean.find(')', p);
        const std::size_t sel = clean.find("select", p);
        if (sel != std::string::npos && (close == std::string::npos || sel < close)) return "子查询";
    }

    // This pass reads `low`, where quoted text is kept, and only for statements whose first
    // non-blank word starts with select.
    std::size_t b = 0;
    while (b < low.size() && isSpace(low[b])) ++b;
    if (low.compare(b, 6, "select") == 0)
        for (const char* w : {"union", "sleep", "benchmark", "load_file", "outfile"})
            if (standsAlone(low, w)) return w;
    return {};
}

}  // namespace tavrin::dedecms
