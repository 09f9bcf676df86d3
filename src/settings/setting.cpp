/*
 * Reads, checks and writes `Setting` declarations over `text::IniFile`. `Values::load` parses one
 * file once; `text`, `yesNo` and `number` then resolve each key, falling back to the declaration's
 * default, while `read`, `readYesNo` and `readNumber` load the file anew on every call. `write`
 * runs `check` on every change before touching any file, then groups the changes by file in
 * first-seen order and writes each file once. `writeMissingDefaults` reads each file first and
 * writes only when one of its keys is missing.
 */
#include "settings/setting.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "text/ini_file.h"

namespace tavrin::settings {

namespace fs = std::filesystem;

namespace {

// Lowercases only ASCII letters of `s`, never of `prefix`, so `prefix` must already be lowercase;
// both callers pass lowercase schemes.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

bool isHttpAddress(std::string_view s) {
    std::string_view rest;
    if (startsWithNoCase(s, "http://"))
        rest = s.substr(7);
    else if (startsWithNoCase(s, "https://"))
        rest = s.substr(8);
    else
        return false;
    if (rest.empty() || rest.front() == '/') return false;
    for (unsigned char c : rest)
        if (c <= ' ' || c == 0x7F) return false;
    return true;
}

// The leading number of a value (an optional sign, then digits, blanks before them skipped).
std::optional<long long> leadingNumber(std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    // `from_chars` does not accept a leading '+', so it is dropped here; a '-' is left for
    // `from_chars` to read.
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    long long n = 0;
    // Parsing stops at the first non-digit, so "12px" gives 12; a number too large for long long
    // fails with an error code.
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // No digits at all, or an overflow, gives nullopt.
    if (ec != std::errc() || end == v.data()) return std::nullopt;
    return n;
}

// A default with no leading number counts as 0.
int defaultNumber(const Setting& s) {
    return static_cast<int>(leadingNumber(s.defaultValue).value_or(0));
}

// Wraps the label in “ ” so messages name the field, for example “预览数量”必须是数字.
std::string quoted(const char* label) {
    return std::string("“") + label + "”";
}

}  // namespace

// The switch has no default case, so a new enumerator draws a compiler warning; `Main`, and any
// value that is not `Renamer`, falls out to dat/config.ini.
const char* fileName(File file) {
    switch (file) {
        case File::Renamer:
            return "config.ini";
        case File::Main:
            break;
    }
    return "dat/config.ini";
}

fs::path filePath(const fs::path& programFolder, File file) {
    return programFolder / fileName(file);
}

// The parsed file is held through a shared pointer to const, so copies of a `Values` share one
// read of the file.
Values Values::load(const fs::path& programFolder, File file) {
    Values v;
    v.m_ini = std::make_shared<const text::IniFile>(text::IniFile::load(filePath(programFolder, file)));
    return v;
}

// Looks up the key with "" as the fallback, so a missing key and an empty one are treated alike.
std::string Values::text(const Setting& s) const {
    std::string v = m_ini->value(s.section, s.key, "");
    // The null test skips unused choice slots; an empty value also matches no choice, so it gets
    // the default either way.
    if (s.kind == Kind::Choice && std::find_if(s.choices.begin(), s.choices.end(), [&v](const char* c) {
                                      return c && v == c;
                                  }) == s.choices.end())
        return s.defaultValue;  // no choice of the list: as if not set
    return v.empty() ? s.defaultValue : v;
}

// "YES" or "True" gives true; any other text, such as "maybe", falls back to the default's word,
// and to false if the default is no yes/no word.
bool Values::yesNo(const Setting& s) const {
    if (auto yes = yesNoWord(text(s))) return *yes;
    return yesNoWord(s.defaultValue).value_or(false);
}

// Reads the leading number of the value in use, so a stored "12px" counts as 12, although `check`
// would refuse to store it.
int Values::number(const Setting& s) const {
    const auto n = leadingNumber(text(s));
    // Out of range also gives the default; for the preview count, a stored 2000000 reads as 10.
    if (!n || *n < s.min || *n > s.max) return defaultNumber(s);
    return static_cast<int>(*n);
}

// Each of these three loads and parses the file again, so a feature reading several keys should
// use one `Values`.
std::string read(const fs::path& programFolder, const Setting& s) {
    return Values::load(programFolder, s.file).text(s);
}

bool readYesNo(const fs::path& programFolder, const Setting& s) {
    return Values::load(programFolder, s.file).yesNo(s);
}

int readNumber(const fs::path& programFolder, const Setting& s) {
    return Values::load(programFolder, s.file).number(s);
}

// Only ASCII letters are lowercased, so the Chinese words must match exactly and a value with
// blanks around it, such as " yes", is no word.
std::optional<bool> yesNoWord(std::string_view word) {
    std::string low(word);
    for (char& c : low)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (low == "是" || low == "开" || low == "1" || low == "yes" || low == "true") return true;
    if (low == "否" || low == "关" || low == "0" || low == "no" || low == "false") return false;
    return std::nullopt;
}

// Picks the spelling from the default: with default 关, "true" becomes 开; with default 0, "yes"
// becomes 1; any other default gives 是/否.
std::optional<std::string> yesNoSpelling(const Setting& s, std::string_view value) {
    const std::optional<bool> yes = yesNoWord(value);
    if (!yes) return std::nullopt;
    const std::string_view spelling = s.defaultValue;
    if (spelling == "开" || spelling == "关") return *yes ? "开" : "关";
    if (spelling == "1" || spelling == "0") return *yes ? "1" : "0";
    return *yes ? "是" : "否";
}

// A line break is refused first; after that an empty value is always accepted, before any kind or
// rule is looked at.
std::string check(const Setting& s, std::string_view value) {
    const std::string field = quoted(s.label);
    if (value.find_first_of("\r\n") != std::string_view::npos) return field + "不能包含换行";
    if (value.empty()) return {};  // not set: the default applies
    switch (s.kind) {
        case Kind::Address:
            if (!isHttpAddress(value)) return field + "必须是以 http:// 或 https:// 开头的网址";
            break;
        case Kind::WholeNumber: {
            // Only plain digits pass, so signs and blanks are refused; `leadingNumber` can then
            // fail only on overflow, which gets the range message.
            if (value.find_first_not_of("0123456789") != std::string_view::npos) return field + "必须是数字";
            const auto n = leadingNumber(value);
            if (!n || *n < s.min || *n > s.max)
                return field + "必须在 " + std::to_string(s.min) + " 到 " + std::to_string(s.max) + " 之间";
            break;
        }
        case Kind::YesNo:
            // The message itself cannot fail: "yes" and "no" are always yes/no words, so both
            // spellings exist.
            if (!yesNoSpelling(s, value))
                return field + "必须是“" + *yesNoSpelling(s, "yes") + "”或“" + *yesNoSpelling(s, "no") +
                       "”（也可以写 是/否、开/关、1/0、yes/no、true/false）";
            break;
        // Collects the allowed values up to the first empty slot while looking for a match; for
        // the font style an unknown value gives “常规”或“加粗”或“倾斜”.
        case Kind::Choice: {
            std::string list;
            for (const char* c : s.choices) {
                if (!c) break;
                if (value == c) return {};
                list += (list.empty() ? "“" : "或“") + std::string(c) + "”";
            }
            return field + "必须是" + list;
        }
        case Kind::Text:
        case Kind::Secret:
            break;
    }
    // A feature's own rule runs only on a non-empty value that passed its kind's check, and its
    // reason follows the quoted label.
    if (s.rule)
        if (std::string why = s.rule(value); !why.empty()) return field + why;
    return {};
}

// "abcdefgh" shows as "****efgh"; four characters or fewer are all masked, so "abc" shows as
// "***".
std::string masked(std::string_view value) {
    if (value.size() <= 4) return std::string(value.size(), '*');
    return std::string(value.size() - 4, '*') + std::string(value.substr(value.size() - 4));
}

// Every change is checked before any file is touched, so one bad value leaves all files unchanged.
std::string write(const fs::path& programFolder, const std::vector<Change>& changes) {
    for (const auto& change : changes)
        if (std::string error = check(*change.first, change.second); !error.empty()) return error;
    // Files are written in the order their first change appears, each with a single `writeValues`
    // call.
    std::vector<File> files;
    for (const auto& change : changes)
        if (std::find(files.begin(), files.end(), change.first->file) == files.end())
            files.push_back(change.first->file);
    for (File file : files) {
        std::vector<text::IniFile::Entry> entries;
        std::string labels;
        for (const auto& [s, value] : changes) {
            if (s->file != file) continue;
            // An empty yes/no value is stored empty, meaning the default; a non-empty one has
            // passed `check`, so `yesNoSpelling` has a value to take.
            const bool yesNo = s->kind == Kind::YesNo && !value.empty();
            entries.push_back({s->section, s->key, yesNo ? *yesNoSpelling(*s, value) : value});
            // Labels are joined with 、 so a failure names every field of that file, for example
            // “背景颜色”、“字体颜色”.
            labels += (labels.empty() ? "" : "、") + quoted(s->label);
        }
        const fs::path path = filePath(programFolder, file);
        std::error_code ec;
        // A failure to create the folder is not reported here; only the status of `writeValues`
        // decides the result.
        fs::create_directories(path.parent_path(), ec);
        // Returning on the first failed file leaves the files written before it as they now are.
        if (const text::Status written = text::IniFile::writeValues(path, entries); !written)
            return "无法保存" + labels + "：" + written.message();
    }
    return {};
}

// A single change goes through the same checks and per-file write as a list.
std::string write(const fs::path& programFolder, const Setting& s, std::string_view value) {
    return write(programFolder, {{&s, std::string(value)}});
}

// Handles the Main file first, then the Renamer file; settings of `all` are grouped by their file.
std::string writeMissingDefaults(const fs::path& programFolder, const std::vector<const Setting*>& all) {
    std::string failures;
    for (File file : {File::Main, File::Renamer}) {
        std::vector<text::IniFile::Entry> entries;
        for (const Setting* s : all)
            if (s->file == file) entries.push_back({s->section, s->key, s->defaultValue, true});
        // A file with no setting in `all` is neither read nor written.
        if (entries.empty()) continue;
        const fs::path path = filePath(programFolder, file);
        // Only the reading first: a start that finds every key there writes nothing and takes no lock.
        const text::IniFile ini = text::IniFile::load(path);
        bool complete = true;
        // The file counts as complete only when every one of its keys is present, even with an
        // empty value.
        for (const auto& e : entries) complete = complete && ini.value(e.section, e.key).has_value();
        if (complete) continue;
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);
        // A failed file does not stop the next one; its message is added on its own line.
        if (const text::Status written = text::IniFile::writeValues(path, entries); !written)
            failures += (failures.empty() ? "" : "\n") + written.message();
    }
    return failures;
}

}  // namespace tavrin::settings
