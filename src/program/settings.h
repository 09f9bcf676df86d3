#pragma once
// Every setting of the two INI files in one list, gathered from the features that declare them (each next
// to its own code, `settings::Setting`): `tavrin-cli config`, the settings window and the first start go
// through it. The program's own setting, the skin, is declared here.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "settings/setting.h"

namespace tavrin::program {

// A dropped or chosen file is a skin when its path ends in "jpg", "png", "gif", "bmp" or "jpeg", exactly
// as written: "JPG" is refused.
bool isSkinPicture(std::string_view path);
// The skin setting's rule: a picture file by that test that exists.
std::string skinPictureRule(std::string_view value);

inline constexpr settings::Setting kSkinSetting{.name = "skin.picture",
                                                .file = settings::File::Main,
                                                .section = "皮肤",
                                                .key = "皮肤地址",
                                                .defaultValue = "",
                                                .kind = settings::Kind::Text,
                                                .label = "皮肤图片",
                                                .rule = skinPictureRule,
                                                .hint = "jpg、png、gif 或 bmp 图片",
                                                .inSettingsWindow = true};

// Every setting, in the order `tavrin-cli config` lists them: grouped by feature, a feature's in its order.
const std::vector<const settings::Setting*>& allSettings();
// By tavrin-cli's key, or by "section/key" as written in the file.
const settings::Setting* findSetting(std::string_view name);

// Creates both INI files, and any key missing from them, with the defaults; a key that is there (written
// by another program meanwhile too) is never replaced. Returns the message for a file that could not be
// written, empty when all is well (the programs still run on the defaults).
std::string ensureSettingsFiles(const std::filesystem::path& programFolder);

// The folder the programs keep their files in: `exeFolder` when it is writable, else the per-user data
// folder ($XDG_DATA_HOME/tavrin, by default ~/.local/share/tavrin), created when missing.
std::filesystem::path chooseProgramFolder(const std::filesystem::path& exeFolder);

}  // namespace tavrin::program
