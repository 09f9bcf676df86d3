#pragma once
// How DedeCMS 5.7 treats SQL text, for tests: the query check that guards {dede:sql} on dynamic pages,
// and the way its admin SQL tool cuts a pasted text into statements.
#include <algorithm>
#include <cctype>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::tags::test {

inline std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

inline std::string lowered(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// True when DedeCMS's query check lets the statement through ("#@__" already replaced by the prefix).
inline bool passesDedeQueryCheck(std::string_view sql) {
    // Outside single-quoted strings only: each string becomes one marker, runs of white space one space.
    std::string outside;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        if (sql[i] != '\'') {
            outside += sql[i];
            continue;
        }
        std::size_t j = i + 1;
        while (j < sql.size() && sql[j] != '\'') j += sql[j] == '\\' ? 2 : 1;
        outside += "$s$";
        if (j < sql.size()) i = j;  // an unterminated quote hides nothing: what follows is looked at
    }
    outside = std::regex_replace(lowered(outside), std::regex(R"(\s+)"), " ");
    outside.erase(0, outside.find_first_not_of(' '));

    const auto word = [](std::string_view w) {
        return std::regex("(^|[^a-z])" + std::string(w) + "($|[^a-z])");
    };
    for (std::string_view bad : {"\"", "@", "char(", "$s$$s$", "--", "#"})
        if (outside.find(bad) != std::string::npos) return false;
    if (const std::size_t c = outside.find("/*"); c != std::string::npos && c >= 2) return false;
    for (std::string_view w : {"union", "sleep", "benchmark", "load_file", R"(into\s+outfile)"})
        if (std::regex_search(outside, word(w))) return false;
    if (std::regex_search(outside, std::regex(R"(\([^)]*select)"))) return false;

    // A SELECT is checked once more on its whole text, quoted parts included.
    const std::string whole = lowered(sql);
    if (whole.find_first_not_of(" \t\r\n") != std::string::npos &&
        whole.compare(whole.find_first_not_of(" \t\r\n"), 6, "select") == 0 &&
        std::regex_search(
            whole,
            std::regex(R"((^|[^a-z0-9@._-])(union|sleep|benchmark|load_file|outfile)($|[^a-z0-9@._-]))")))
        return false;
    return true;
}

// The statements DedeCMS's SQL tool (multi-line mode) sends for a pasted text: CRs removed, cut at a ';'
// followed by optional spaces or TABs and a line feed, "#@__" replaced, empty pieces skipped.
inline std::vector<std::string> sqlToolStatements(std::string_view text, std::string_view prefix) {
    std::string s;
    for (char c : text)
        if (c != '\r') s += c;
    std::vector<std::string> out;
    static const std::regex cut(";[ \t]*\n");
    for (std::sregex_token_iterator it(s.begin(), s.end(), cut, -1), end; it != end; ++it) {
        std::string piece = it->str();
        const auto first = piece.find_first_not_of(" \t\n");
        if (first == std::string::npos) continue;
        piece = piece.substr(first, piece.find_last_not_of(" \t\n") - first + 1);
        out.push_back(replaceAll(piece, "#@__", prefix));
    }
    return out;
}

}  // namespace tavrin::tags::test
