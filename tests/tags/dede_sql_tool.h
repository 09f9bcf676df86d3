#pragma once
// How DedeCMS 5.7's admin SQL tool cuts a pasted text into statements, for tests.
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
