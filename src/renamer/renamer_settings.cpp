/*
 * Reads the renamer's preview and display settings from the program folder and decides how many
 * rows the preview shows. It also keeps the last used folder as one line in dir.txt there.
 */
#include "renamer/renamer_settings.h"

#include <algorithm>
#include <fstream>

#include "text/atomic_file.h"

namespace tavrin::renamer {

RenamerSettings loadRenamerSettings(const std::filesystem::path& programFolder) {
    const auto values = settings::Values::load(programFolder, settings::File::Renamer);
    RenamerSettings s;
    s.autoPreview = values.yesNo(kAutoPreviewSetting);
    s.previewAll = values.yesNo(kPreviewAllSetting);
    s.previewCount = values.number(kPreviewCountSetting);
    s.background = values.number(kBackgroundSetting);
    s.textColour = values.number(kTextColourSetting);
    s.fontName = values.text(kFontNameSetting);
    s.fontSize = values.number(kFontSizeSetting);
    const std::string style = values.text(kFontStyleSetting);
    // Any other style text leaves the font neither bold nor italic.
    s.bold = style == "加粗";
    s.italic = style == "倾斜";
    return s;
}

std::size_t previewRowCount(std::size_t rows, bool allRows, const RenamerSettings& s) {
    if (allRows || s.previewAll) return rows;
    // A negative preview count gives no rows; otherwise it is capped at the number of rows.
    return std::min(rows, static_cast<std::size_t>(std::max(s.previewCount, 0)));
}

std::filesystem::path readLastFolder(const std::filesystem::path& programFolder) {
    std::ifstream in(programFolder / "dir.txt", std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) return {};
    // Strips the carriage return a CRLF line ending leaves behind.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

void writeLastFolder(const std::filesystem::path& programFolder, const std::filesystem::path& folder) {
    std::string line = folder.string();
    // A trailing slash is added to a non-empty folder; an empty folder is written as a bare
    // newline.
    if (!line.empty() && line.back() != '/') line += '/';
    text::writeFileAtomically(programFolder / "dir.txt", line + "\n");
}

}  // namespace tavrin::renamer
