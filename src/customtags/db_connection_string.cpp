/*
 * Parses connection strings of the form key=value;... into an ordered list of keys and values, and
 * quotes values so they can be written back into one. parse takes one part at a time: the part
 * ends at the next ';' that is outside quotes and braces. Its key is trimmed and lowered. Its
 * value is either a quoted run, with doubled quotes collapsed, or a bare run that keeps its
 * braces. find looks a key up in that list, and connectionValue produces the quoted form that
 * parse reads back.
 */
#include "customtags/db_connection_string.h"

namespace tavrin::customtags::detail {

namespace {

// Strips only spaces and tabs; other whitespace such as CR or LF stays in the value.
std::string trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return std::string(s);
}

}  // namespace

std::string lowerAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// Linear search on the lowered key, so when a key appears twice the first value wins; the pointer
// stays valid only while `parts` is not changed.
const std::string* ConnectionString::find(std::string_view key) const {
    const std::string k = lowerAscii(key);
    for (const auto& [name, value] : parts)
        if (name == k) return &value;
    return nullptr;
}

std::optional<ConnectionString> ConnectionString::parse(std::string_view s, std::string& error) {
    ConnectionString cs;
    size_t i = 0;
    while (i < s.size()) {
        const size_t eq = s.find('=', i);
        const size_t semi = s.find(';', i);
        // No '=' remains, or a ';' comes before it: the text up to that ';' must be blank, so
        // "a=1;;b=2" is accepted and "a=1;junk;b=2" is rejected.
        if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
            // Only blanks may stand between separators.
            const std::string rest = trimmed(s.substr(i, semi == std::string_view::npos ? s.npos : semi - i));
            if (!rest.empty()) {
                error = "连接字符串的格式不对：" + rest;
                return std::nullopt;
            }
            if (semi == std::string_view::npos) break;
            i = semi + 1;
            continue;
        }
        // The key may come out empty ("=x" gives key ""), and it is stored anyway.
        const std::string key = lowerAscii(trimmed(s.substr(i, eq - i)));
        size_t j = eq + 1;
        while (j < s.size() && (s[j] == ' ' || s[j] == '\t')) ++j;
        std::string value;
        if (j < s.size() && (s[j] == '"' || s[j] == '\'')) {
            const char q = s[j++];
            bool closed = false;
            while (j < s.size()) {
                if (s[j] == q) {
                    // A doubled quote stands for one quote character: 'it''s' gives it's.
                    if (j + 1 < s.size() && s[j + 1] == q) {
                        value += q;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                value += s[j++];
            }
            if (!closed) {
                error = "连接字符串中的引号没有闭合";
                return std::nullopt;
            }
            while (j < s.size() && (s[j] == ' ' || s[j] == '\t')) ++j;
            if (j < s.size() && s[j] != ';') {
                error = "连接字符串的格式不对：引号后还有内容";
                return std::nullopt;
            }
        } else {
            // Braces hold a value with ';' in it ("Driver={...}").
            size_t end = j;
            int depth = 0;
            // Inside braces the ';' does not end the value: "Driver={a;b};x=1" gives the value
            // "{a;b}" with its braces kept, then x=1.
            while (end < s.size() && (depth > 0 || s[end] != ';')) {
                if (s[end] == '{') ++depth;
                if (s[end] == '}' && depth > 0) --depth;
                ++end;
            }
            value = trimmed(s.substr(j, end - j));
            j = end;
        }
        cs.parts.emplace_back(key, std::move(value));
        // Step past the ';' that ended this part, or stop at the end of the text.
        i = j < s.size() ? j + 1 : j;
    }
    return cs;
}

std::string connectionValue(const std::string& value) {
    // "a;b" becomes "\"a;b\"" and say "hi" becomes "\"say \"\"hi\"\"\"". Leading or trailing
    // blanks also force quotes, because parse would trim them from a bare value.
    const bool plain = value.find_first_of(";\"'") == std::string::npos && value == trimmed(value);
    if (plain) return value;
    std::string r = "\"";
    for (char c : value) {
        if (c == '"') r += '"';
        r += c;
    }
    return r + "\"";
}

}  // namespace tavrin::customtags::detail
