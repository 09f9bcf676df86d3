/*
 * Gathers the settings that each feature declares into one ordered list, which lookup and
 * default-writing both go through. The same file holds the skin setting's file rule and the choice
 * of folder for the settings files.
 */
#include "program/settings.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "customtags/tag_library.h"
#include "dedecms/tag_knowledge.h"
#include "renamer/renamer_settings.h"
#include "texttools/st_phrases.h"
#include "update/update_info.h"
#include "web/lookup.h"

namespace tavrin::program {

bool isSkinPicture(std::string_view path) {
    for (std::string_view end : {"jpg", "png", "gif", "bmp", "jpeg"})
        if (path.size() >= end.size() && path.substr(path.size() - end.size()) == end) return true;
    return false;
}

std::string skinPictureRule(std::string_view value) {
    // An empty result means the value is accepted; any text returned is the reason shown to the
    // user.
    if (!isSkinPicture(value)) return "必须是 jpg、jpeg、png、gif 或 bmp 图片";
    std::error_code ec;
    // The error_code overload turns a missing or unreadable path into false instead of an
    // exception.
    if (!std::filesystem::is_regular_file(std::filesystem::path(value), ec))
        return "不存在: " + std::string(value);
    return {};
}

const std::vector<const settings::Setting*>& allSettings() {
    // The list is built on the first call by a function-local static, whose initialisation C++
    // makes thread-safe. Every caller gets a reference to the same vector.
    static const std::vector<const settings::Setting*> all = [] {
        std::vector<const settings::Setting*> list{&kSkinSetting};
        const auto add = [&list](const auto& features) {
            list.insert(list.end(), std::begin(features), std::end(features));
        };
        add(web::kLookupSettings);
        add(update::kUpdateSettings);
        add(customtags::kTagLibrarySettings);
        list.push_back(&dedecms::kDedeVersionSetting);
        list.push_back(&texttools::kWordsSetting);
        add(renamer::kRenamerSettings);
        return list;
    }();
    return all;
}

const settings::Setting* findSetting(std::string_view name) {
    for (const settings::Setting* s : allSettings())
        if (name == s->name || name == std::string(s->section) + "/" + s->key) return s;
    return nullptr;
}

std::string ensureSettingsFiles(const std::filesystem::path& programFolder) {
    return settings::writeMissingDefaults(programFolder, allSettings());
}

std::filesystem::path chooseProgramFolder(const std::filesystem::path& exeFolder) {
    // access() checks write permission for the real user and group IDs.
    if (::access(exeFolder.c_str(), W_OK) == 0) return exeFolder;
    std::filesystem::path data;
    // A relative XDG_DATA_HOME is invalid and ignored, as the XDG rules say.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        data = xdg;
    else if (const char* home = std::getenv("HOME"); home && home[0])
        data = std::filesystem::path(home) / ".local" / "share";
    else
        data = std::filesystem::temp_directory_path();
    data /= "tavrin";
    std::error_code ec;
    // Errors are kept in ec and not reported, so the path is returned even when the folder could
    // not be created.
    std::filesystem::create_directories(data, ec);
    return data;
}

}  // namespace tavrin::program
