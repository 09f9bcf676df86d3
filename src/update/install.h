#pragma once
// The updater's work on files: where a download goes, the update record, replacing the executable and
// removing what the last update left behind; and the progress texts of the updater window.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

#include "text/result.h"

namespace tavrin::update {

// The name a download of an executable gets before it replaces the program.
inline constexpr const char* kExecutableDownloadName = "update";

// Whether the download replaces the program: its address contains ".exe" in any letter case.
bool replacesExecutable(std::string_view address);

// The last "/" piece of a download address, query and fragment dropped: the release's file name.
std::string addressFileName(std::string_view address);

// Where a download is saved: "update" beside the executable for an executable; otherwise the program
// folder plus the last "/" piece of the address (query and fragment dropped). A piece that is empty,
// "." or ".." gives "update.download", so a reply can never name a file outside the folder.
std::filesystem::path downloadTarget(std::string_view address, const std::filesystem::path& executableFolder,
                                     const std::filesystem::path& programFolder);

// `更新记录.txt` in the program folder, written whole: section 用户更新记录, key 用户更新时间, value
// "<year>年<month>月<day>日<hour>时\r\n\r\n<notes>".
std::string updateRecordValue(const std::tm& when, std::string_view notes);
text::Status writeUpdateRecord(const std::filesystem::path& programFolder, const std::tm& when,
                               std::string_view notes);

// Puts `newFile` in the place of `executable`: the executable is renamed to "<name>.bak", the new file is
// renamed to the executable's name and made executable. When that fails the old executable is put back
// and the failure names the reason, so a failed update never leaves the program missing.
text::Status replaceExecutable(const std::filesystem::path& executable, const std::filesystem::path& newFile);

// At start: deletes "<executable>.bak" and a stray "update" beside the executable. Returns how many files
// it removed.
int removeLeftovers(const std::filesystem::path& executable);

// Whether the computer is on a network: an interface other than loopback is up and has an address.
bool networkIsUp();

// Progress texts of the updater window.
inline constexpr int kBarMaximum = 332;
// Megabytes with at most two decimals and no trailing zeros: 1048576 -> "1", 1572864 -> "1.5".
std::string megabytes(std::uint64_t bytes);
std::string sizeText(std::uint64_t done, std::uint64_t total);  // "1M/2M  "
std::string speedText(std::uint64_t bytesPerSecond);            // "512KB/S  "
// Remaining time for the download at `speed` bytes per second; empty when it cannot be told (speed 0 or
// under one second left), so the window keeps its last text.
std::string remainingText(std::uint64_t done, std::uint64_t total, std::uint64_t speed);
std::string statusText(const std::string& size, const std::string& speed, const std::string& remaining);
int barPosition(std::uint64_t done, std::uint64_t total);  // 0..332
std::string percentText(int barPosition);                  // "已完成...(50)%"

}  // namespace tavrin::update
