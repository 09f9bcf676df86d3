#include "renamer/renamer_settings.h"

#include <algorithm>
#include <fstream>

#include "text/atomic_file.h"
#include "text/ini_file.h"

namespace tavrin::renamer {

RenamerSettings loadRenamerSettings(const std::filesystem::path& programFolder) {
    const auto ini = text::IniFile::load(programFolder / "config.ini");
    RenamerSettings s;
    s.autoPreview = ini.value("预览选项", "自动预览", "关") == "开";
    s.previewAll = ini.value("预览选项", "全部预览", "关") == "开";
    s.previewCount = ini.intValue("预览选项", "预览数量", 10);
    s.background = ini.intValue("颜色", "背景颜色", 8429696);
    s.textColour = ini.intValue("颜色", "字体颜色", 8388608);
    s.fontName = ini.value("字体", "字体名称", "宋体");
    s.fontSize = ini.intValue("字体", "字体大小", 10);
    const std::string style = ini.value("字体", "字体样式", "常规");
    s.bold = style == "加粗";
    s.italic = style == "倾斜";
    return s;
}

std::size_t previewRowCount(std::size_t rows, bool allRows, const RenamerSettings& s) {
    if (allRows || s.previewAll) return rows;
    return std::min(rows, static_cast<std::size_t>(std::max(s.previewCount, 0)));
}

std::filesystem::path readLastFolder(const std::filesystem::path& programFolder) {
    std::ifstream in(programFolder / "dir.txt", std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) return {};
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

void writeLastFolder(const std::filesystem::path& programFolder, const std::filesystem::path& folder) {
    std::string line = folder.string();
    if (!line.empty() && line.back() != '/') line += '/';
    text::writeFileAtomically(programFolder / "dir.txt", line + "\n");
}

}  // namespace tavrin::renamer
