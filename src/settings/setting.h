#pragma once
// A setting as the feature that uses it declares it, next to its code: where it is kept (file, section,
// key), its default, its type and the label users see. The feature reads its values through this header;
// `program` gathers every feature's declarations into the one list that `tavrin-cli config`, the settings
// window and the first start go through, so all of them check, show and store a value alike.
//
// Empty means the default everywhere: an empty or missing value reads as the default, and storing an empty
// value asks for the default.

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrin::text {
class IniFile;
}

namespace tavrin::settings {

// The two settings files in the program folder.
enum class File {
    Main,     // dat/config.ini: look-ups, update, skin, tag library, template check, conversion
    Renamer,  // config.ini: the renamer's preview, colours and font
};
// The file's path relative to the program folder ("dat/config.ini"), and in it.
const char* fileName(File file);
std::filesystem::path filePath(const std::filesystem::path& programFolder, File file);

enum class Kind {
    Text,         // any one line
    WholeNumber,  // digits only, from `min` to `max`
    YesNo,        // stored in the spelling of the default: 是/否, 开/关 or 1/0
    Choice,       // one of `choices`
    Address,      // an http:// or https:// address
    Secret,       // one line, shown masked
};

// A feature's own rule on top of the kind: why `value` (never empty) is refused, said after the field's
// name ("必须是 32 位十六进制数字"), or empty when it is fine.
using Rule = std::string (*)(std::string_view value);

// A rule for keys of exactly N hexadecimal digits.
template <std::size_t N>
std::string hexDigits(std::string_view value) {
    bool ok = value.size() == N;
    for (char c : value)
        ok = ok && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
    return ok ? std::string() : "必须是 " + std::to_string(N) + " 位十六进制数字";
}

struct Setting {
    const char* name;  // tavrin-cli's key, "feature.word", e.g. "lookup.ip-key"
    File file;
    const char* section;  // section and key in the file, as stored files spell them
    const char* key;
    const char* defaultValue;  // written on first start; what an empty value means
    Kind kind;
    const char* label;                     // the field's name in messages and in the settings window
    int min = 0, max = 0;                  // WholeNumber
    std::array<const char*, 4> choices{};  // Choice, unused ones nullptr
    Rule rule = nullptr;
    const char* hint = nullptr;     // shown in an empty field of the settings window
    bool inSettingsWindow = false;  // the settings window shows it (else only tavrin-cli config)
};

// The values of one file as read at one moment, for a feature that reads several keys.
class Values {
public:
    static Values load(const std::filesystem::path& programFolder, File file);

    // The value in use: the stored one, or the default when the key is missing or empty.
    std::string text(const Setting& s) const;
    // A yes/no key: any yes/no word counts; anything else gives the default.
    bool yesNo(const Setting& s) const;
    // A whole number: the value's leading number; the default when it has none or is out of range.
    int number(const Setting& s) const;

private:
    std::shared_ptr<const text::IniFile> m_ini;
};

// The value in use of one setting, read from its file now.
std::string read(const std::filesystem::path& programFolder, const Setting& s);
bool readYesNo(const std::filesystem::path& programFolder, const Setting& s);
int readNumber(const std::filesystem::path& programFolder, const Setting& s);

// Whether `word` says yes or no: 是/否, 开/关, 1/0, yes/no, true/false (any letter case); nullopt otherwise.
std::optional<bool> yesNoWord(std::string_view word);
// The key's own spelling of a yes/no word, or nullopt when `value` is no yes/no word.
std::optional<std::string> yesNoSpelling(const Setting& s, std::string_view value);

// Why `value` cannot be stored in `s`, naming the field; empty when it can (an empty value always can).
std::string check(const Setting& s, std::string_view value);
// A secret as it is shown: its last four characters, the rest as '*'.
std::string masked(std::string_view value);

// Checks every value first, then writes each file once (one atomic write of its keys under the writers'
// lock; every other key stays as it is on disk). A yes/no word is stored in the key's own spelling.
// Returns the message naming the fields and the cause, empty on success.
using Change = std::pair<const Setting*, std::string>;
std::string write(const std::filesystem::path& programFolder, const std::vector<Change>& changes);
std::string write(const std::filesystem::path& programFolder, const Setting& s, std::string_view value);

// Adds every setting of `all` missing from its file with its default (one write per file, only when a
// key is missing; a key that is there is never replaced). Returns the failures, one line per file.
std::string writeMissingDefaults(const std::filesystem::path& programFolder,
                                 const std::vector<const Setting*>& all);

}  // namespace tavrin::settings
