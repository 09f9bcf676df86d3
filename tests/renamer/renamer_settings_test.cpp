/*
 * Checks that renamer settings load from config.ini in a folder, with defaults for a missing file
 * or key. It also checks the last-folder record, which gains a trailing slash and is replaced as a
 * new file rather than rewritten in place. Finally it pins previewRowCount: the full count when
 * forced or when previewAll is set, otherwise the smaller of the count and previewCount, with a
 * negative previewCount giving zero.
 */
#include "renamer/renamer_settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace tavrin::renamer {
namespace {

namespace fs = std::filesystem;

TEST(RenamerSettings, DefaultsWhenMissingAndValuesWhenGiven) {
    // A random suffix keeps separate runs from sharing a folder; no config.ini exists yet, so
    // every field reads as its default.
    const fs::path dir = fs::temp_directory_path() / ("tavrin_cfg_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    const RenamerSettings d = loadRenamerSettings(dir);
    EXPECT_FALSE(d.autoPreview);
    EXPECT_FALSE(d.previewAll);
    EXPECT_EQ(d.previewCount, 10);
    EXPECT_EQ(d.background, 8429696);
    EXPECT_EQ(d.textColour, 8388608);
    EXPECT_EQ(d.fontName, "宋体");
    EXPECT_EQ(d.fontSize, 10);

    // CRLF line ends and a count of 25.7x test lenient reading: the count keeps its leading whole
    // number, 25.
    std::ofstream(dir / "config.ini")
        << "[预览选项]\r\n自动预览=开\r\n预览数量=25.7x\r\n[字体]\r\n字体样式=加粗\r\n"
           "字体大小=12\r\n[颜色]\r\n背景颜色=255\r\n";
    const RenamerSettings s = loadRenamerSettings(dir);
    EXPECT_TRUE(s.autoPreview);
    EXPECT_FALSE(s.previewAll);
    EXPECT_EQ(s.previewCount, 25);
    EXPECT_TRUE(s.bold);
    EXPECT_EQ(s.fontSize, 12);
    EXPECT_EQ(s.background, 255);
    EXPECT_EQ(s.textColour, 8388608);  // missing key: default

    // Before any write, the last folder reads as an empty path.
    EXPECT_EQ(readLastFolder(dir), fs::path());
    writeLastFolder(dir, "/srv/www/中文");
    EXPECT_EQ(readLastFolder(dir), fs::path("/srv/www/中文/"));
    // Replaced whole, never rewritten in place: a second link to the old file keeps the old text.
    fs::create_hard_link(dir / "dir.txt", dir / "old.txt");
    writeLastFolder(dir, "/srv");
    EXPECT_EQ(readLastFolder(dir), fs::path("/srv/"));
    std::string old;
    std::getline(std::ifstream(dir / "old.txt"), old);
    EXPECT_EQ(old, "/srv/www/中文/");
    fs::remove_all(dir);
}

TEST(RenamerSettings, PreviewRowCount) {
    RenamerSettings s;
    EXPECT_EQ(previewRowCount(25, false, s), 10u);
    EXPECT_EQ(previewRowCount(25, true, s), 25u);
    EXPECT_EQ(previewRowCount(4, false, s), 4u);
    s.previewAll = true;
    EXPECT_EQ(previewRowCount(25, false, s), 25u);
    s.previewAll = false;
    s.previewCount = -3;
    EXPECT_EQ(previewRowCount(25, false, s), 0u);
}

}  // namespace
}  // namespace tavrin::renamer
