/*
 * Declares the renamer's eight settings for the Renamer file (`config.ini`), lists them in
 * `kRenamerSettings`, and gives `RenamerSettings`, the struct the loader fills from that file.
 * Each declaration's kind and range decide what `settings::check` accepts and what
 * `settings::Values` falls back to. The struct's field defaults hold the same values as the
 * declarations' `defaultValue` strings, so a change to one default has to be made in both places.
 * The folder remembered in `dir.txt` is kept apart from these settings and has its own read and
 * write calls.
 */
#pragma once
// The renamer's settings, kept in `config.ini` in the program folder. The renamer only reads them; every
// missing or empty key takes its default.

#include <cstddef>
#include <filesystem>
#include <string>

#include "settings/setting.h"

namespace tavrin::renamer {

// A YesNo setting whose default is spelled 关, so `settings::write` stores any yes/no word for it
// as 开 or 关 (for example "yes" becomes 开).
inline constexpr settings::Setting kAutoPreviewSetting{.name = "renamer.auto-preview",
                                                       .file = settings::File::Renamer,
                                                       .section = "预览选项",
                                                       .key = "自动预览",
                                                       .defaultValue = "关",
                                                       .kind = settings::Kind::YesNo,
                                                       .label = "自动预览"};
// Same 开/关 spelling as automatic preview; an unreadable stored word reads as the default, off.
inline constexpr settings::Setting kPreviewAllSetting{.name = "renamer.preview-all",
                                                      .file = settings::File::Renamer,
                                                      .section = "预览选项",
                                                      .key = "全部预览",
                                                      .defaultValue = "关",
                                                      .kind = settings::Kind::YesNo,
                                                      .label = "全部预览"};
// A stored value outside 0 to 1000000, or one with no leading number, reads as the default 10;
// `check` refuses to store anything but plain digits in that range.
inline constexpr settings::Setting kPreviewCountSetting{.name = "renamer.preview-count",
                                                        .file = settings::File::Renamer,
                                                        .section = "预览选项",
                                                        .key = "预览数量",
                                                        .defaultValue = "10",
                                                        .kind = settings::Kind::WholeNumber,
                                                        .label = "预览数量",
                                                        .min = 0,
                                                        .max = 1000000};
// Colours as 0x00BBGGRR.
inline constexpr settings::Setting kBackgroundSetting{.name = "renamer.background",
                                                      .file = settings::File::Renamer,
                                                      .section = "颜色",
                                                      .key = "背景颜色",
                                                      .defaultValue = "8429696",
                                                      .kind = settings::Kind::WholeNumber,
                                                      .label = "背景颜色",
                                                      .min = 0,
                                                      .max = 0xFFFFFF};
// The 0xFFFFFF upper bound keeps the top byte zero, as the 0x00BBGGRR layout needs; a larger
// stored number reads as the default.
inline constexpr settings::Setting kTextColourSetting{.name = "renamer.text-colour",
                                                      .file = settings::File::Renamer,
                                                      .section = "颜色",
                                                      .key = "字体颜色",
                                                      .defaultValue = "8388608",
                                                      .kind = settings::Kind::WholeNumber,
                                                      .label = "字体颜色",
                                                      .min = 0,
                                                      .max = 0xFFFFFF};
// A Text setting, so `check` accepts any single line; only an empty or missing value gives the
// default.
inline constexpr settings::Setting kFontNameSetting{.name = "renamer.font-name",
                                                    .file = settings::File::Renamer,
                                                    .section = "字体",
                                                    .key = "字体名称",
                                                    .defaultValue = "宋体",
                                                    .kind = settings::Kind::Text,
                                                    .label = "字体名称"};
// The minimum of 1 means a stored 0 is refused by `check` and reads back as the default 10.
inline constexpr settings::Setting kFontSizeSetting{.name = "renamer.font-size",
                                                    .file = settings::File::Renamer,
                                                    .section = "字体",
                                                    .key = "字体大小",
                                                    .defaultValue = "10",
                                                    .kind = settings::Kind::WholeNumber,
                                                    .label = "字体大小",
                                                    .min = 1,
                                                    .max = 400};
// Only three of the four choice slots are used; the fourth stays nullptr, which ends `check`'s
// scan. A stored value not in the list reads as 常规.
inline constexpr settings::Setting kFontStyleSetting{.name = "renamer.font-style",
                                                     .file = settings::File::Renamer,
                                                     .section = "字体",
                                                     .key = "字体样式",
                                                     .defaultValue = "常规",
                                                     .kind = settings::Kind::Choice,
                                                     .label = "字体样式",
                                                     .choices = {"常规", "加粗", "倾斜"}};
// The order here is the order a caller sees the renamer's settings in; each pointer refers to one
// of the declarations above.
inline constexpr const settings::Setting* kRenamerSettings[] = {
    &kAutoPreviewSetting, &kPreviewAllSetting, &kPreviewCountSetting, &kBackgroundSetting,
    &kTextColourSetting,  &kFontNameSetting,   &kFontSizeSetting,     &kFontStyleSetting};

// The renamer's settings as plain values, one field per declaration except the font style, which
// is spread over `bold` and `italic`.
struct RenamerSettings {
    bool autoPreview = false;  // only shown in the status bar
    // The all-rows preview switch, off by default like its declaration.
    bool previewAll = false;
    // The preview row count, 10 as in the declaration's default.
    int previewCount = 10;
    int background = 8429696;  // 0x00BBGGRR
    // Same 0x00BBGGRR layout as `background`.
    int textColour = 8388608;
    std::string fontName = "宋体";
    int fontSize = 10;  // points
    // The font-style choice has no combined bold-and-italic value, so both flags set has no stored
    // spelling.
    bool bold = false, italic = false;
};

// Reads the Renamer file under `programFolder`, that is `programFolder/config.ini`.
RenamerSettings loadRenamerSettings(const std::filesystem::path& programFolder);

// How many rows a preview refresh computes.
std::size_t previewRowCount(std::size_t rows, bool allRows, const RenamerSettings& s);

// The folder files were last added from (first line of dir.txt), and recording a new one. Both fail
// quietly: a missing or unwritable file only loses the remembered folder.
std::filesystem::path readLastFolder(const std::filesystem::path& programFolder);
// Records `folder` for `readLastFolder`; per the note above, a failed write is not reported.
void writeLastFolder(const std::filesystem::path& programFolder, const std::filesystem::path& folder);

}  // namespace tavrin::renamer
