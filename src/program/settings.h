#pragma once
// Every setting of the two INI files in one table: where it lives, its default, how a new value is
// checked and whether it is a secret. The settings window, `tavrin-cli config` and the first start share it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::program {

enum class SettingCheck {
    Text,
    HttpAddress,
    Hex32,
    Hex64,
    Picture,
    Number,
    Port,
    YesNo,
    LibraryPlace,
    TablePrefix,
    ServerName,
    DedeVersion
};

struct SettingDef {
    const char* name;     // tavrin-cli's key, e.g. "lookup.ip-key"
    const char* file;     // relative to the program folder
    const char* section;  // INI section and key
    const char* key;
    const char* defaultValue;  // written on first start
    SettingCheck check;
    bool secret;        // shown masked
    const char* label;  // the field's name in messages and in the settings window
};

const std::vector<SettingDef>& settingDefs();
// By tavrin-cli's key, or by "section/key" as written in the file.
const SettingDef* findSetting(std::string_view name);

// A dropped or chosen file is a skin when its path ends in "jpg", "png", "gif", "bmp" or "jpeg", exactly
// as written: "JPG" is refused.
bool isSkinPicture(std::string_view path);

// A yes/no key keeps the spelling its file uses (是/否, 开/关 or 1/0, told by its default); what may be
// typed for it: 是/否, 开/关, 1/0, yes/no, true/false (any letter case).
// The key's own spelling of `value`, or nullopt when `value` is no yes/no word.
std::optional<std::string> yesNoSpelling(const SettingDef& def, std::string_view value);

// Why `value` cannot be stored in `def`, naming the field; empty when it can.
std::string checkSetting(const SettingDef& def, std::string_view value);
// A secret as it is shown: its last four characters, the rest as '*'.
std::string maskedValue(std::string_view value);

// The value in use: the default when the file or key is missing or the value is empty.
std::string readSetting(const std::filesystem::path& programFolder, const SettingDef& def);
// Checks and stores one value (a yes/no word in the key's own spelling), keeping the rest of the file.
// Returns an error text naming the field, empty on success.
std::string writeSetting(const std::filesystem::path& programFolder, const SettingDef& def,
                         std::string_view value);
// The same for several values: all are checked first, then each file is written once, and only these keys
// of it change (another program's keys written meanwhile stay).
std::string writeSettings(const std::filesystem::path& programFolder,
                          const std::vector<std::pair<const SettingDef*, std::string>>& values);

// Creates both INI files, and any documented key missing from them, with the defaults; a key that is
// there (written by another program meanwhile too) is never replaced. Returns the message for a file
// that could not be written, empty when all is well (the programs still run on the defaults).
std::string ensureSettingsFiles(const std::filesystem::path& programFolder);

// The folder the programs keep their files in: `exeFolder` when it is writable, else the per-user data
// folder ($XDG_DATA_HOME/tavrin, by default ~/.local/share/tavrin), created when missing.
std::filesystem::path chooseProgramFolder(const std::filesystem::path& exeFolder);

}  // namespace tavrin::program
