#pragma once
// The renamer's optional settings file `config.ini` in the program folder. Read only; every missing key takes
// its default.

#include <cstddef>
#include <filesystem>
#include <string>

namespace tavrin::renamer {

struct RenamerSettings {
    bool autoPreview = false;  // only shown in the status bar
    bool previewAll = false;
    int previewCount = 10;
    int background = 8429696;  // 0x00BBGGRR
    int textColour = 8388608;
    std::string fontName = "宋体";
    int fontSize = 10;  // points
    bool bold = false, italic = false;
};

RenamerSettings loadRenamerSettings(const std::filesystem::path& programFolder);

// How many rows a preview refresh computes.
std::size_t previewRowCount(std::size_t rows, bool allRows, const RenamerSettings& s);

// The folder files were last added from (first line of dir.txt), and recording a new one. Both fail
// quietly: a missing or unwritable file only loses the remembered folder.
std::filesystem::path readLastFolder(const std::filesystem::path& programFolder);
void writeLastFolder(const std::filesystem::path& programFolder, const std::filesystem::path& folder);

}  // namespace tavrin::renamer
