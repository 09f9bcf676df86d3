/*
 * Decides where a release download is saved, writes the update record, swaps a downloaded
 * executable into place with a rollback, and builds the progress texts of the updater window.
 * downloadTarget uses replacesExecutable to pick the executable's folder, and otherwise the last
 * address piece from addressFileName. replaceExecutable leaves a ".bak" backup, which
 * removeLeftovers deletes on a later start along with a stray executable download. The text
 * helpers are pure functions: megabytes feeds sizeText, and barPosition's value, on the
 * 0..kBarMaximum scale, feeds percentText.
 */
#include "update/install.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "text/atomic_file.h"
#include "text/system_error.h"

namespace tavrin::update {

namespace fs = std::filesystem;

bool replacesExecutable(std::string_view address) {
    std::string lower(address);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find(".exe") != std::string::npos;
}

std::string addressFileName(std::string_view address) {
    std::string_view piece = address.substr(0, address.find_first_of("?#"));
    if (const auto slash = piece.rfind('/'); slash != std::string_view::npos) piece.remove_prefix(slash + 1);
    return std::string(piece);
}

fs::path downloadTarget(std::string_view address, const fs::path& executableFolder,
                        const fs::path& programFolder) {
    if (replacesExecutable(address)) return executableFolder / kExecutableDownloadName;
    const std::string piece = addressFileName(address);
    // A forward slash cannot survive addressFileName, so only backslashes and NUL are checked
    // here; "." and ".." would name the folder itself or its parent.
    const bool unusable = piece.empty() || piece == "." || piece == ".." ||
                          piece.find('\\') != std::string::npos || piece.find('\0') != std::string::npos;
    return programFolder / (unusable ? std::string("update.download") : piece);
}

std::string updateRecordValue(const std::tm& when, std::string_view notes) {
    // tm_year counts from 1900 and tm_mon from 0, so tm_mon 4 gives "5月"; no field is zero-padded.
    std::string value = std::to_string(when.tm_year + 1900) + "年" + std::to_string(when.tm_mon + 1) + "月" +
                        std::to_string(when.tm_mday) + "日" + std::to_string(when.tm_hour) + "时\r\n\r\n";
    value += notes;
    return value;
}

text::Status writeUpdateRecord(const fs::path& programFolder, const std::tm& when, std::string_view notes) {
    // The value runs over several lines, so writing just the key's line would leave the last update's
    // notes behind it; the file holds nothing else and is written whole, through a temporary file.
    std::string failure = text::writeFileAtomically(
        programFolder / "更新记录.txt",
        "[用户更新记录]\r\n用户更新时间=" + updateRecordValue(when, notes) + "\r\n");
    if (!failure.empty()) return text::Failure{std::move(failure)};
    return {};
}

text::Status replaceExecutable(const fs::path& executable, const fs::path& newFile) {
    // The suffix is appended to the whole path: "/opt/app/tavrin" gives "/opt/app/tavrin.bak".
    const fs::path backup = executable.string() + ".bak";
    std::error_code ec;
    // Clears the way for the rename below; the remove's own error is dropped because the rename
    // overwrites ec.
    fs::remove(backup, ec);
    fs::rename(executable, backup, ec);
    if (ec)
        return text::Failure{"无法改名 " + executable.filename().string() + ": " + text::systemErrorText(ec)};
    fs::rename(newFile, executable, ec);
    if (!ec)
        fs::permissions(executable,
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec,
                        fs::perm_options::replace, ec);
    if (ec) {
        text::Failure failure{"无法写入新的 " + executable.filename().string() + ": " +
                              text::systemErrorText(ec)};
        std::error_code restore;
        // The executable existing while newFile is gone means the second rename worked and only
        // the permissions failed, so the new file goes back to its download name before the backup
        // is restored; errors there go to a separate code and leave the returned failure
        // unchanged.
        if (fs::exists(executable, restore) && !fs::exists(newFile, restore))
            fs::rename(executable, newFile, restore);
        fs::rename(backup, executable, restore);
        return failure;
    }
    return {};
}

int removeLeftovers(const fs::path& executable) {
    int removed = 0;
    std::error_code ec;
    // fs::remove returns false when the file is absent, so only real deletions count: the result
    // is 0, 1 or 2.
    if (fs::remove(fs::path(executable.string() + ".bak"), ec)) ++removed;
    if (fs::remove(executable.parent_path() / kExecutableDownloadName, ec)) ++removed;
    return removed;
}

bool networkIsUp() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool up = false;
    // The loop stops at the first interface that is up, not loopback, and has an IPv4 or IPv6
    // address; an up interface of another family leaves up false and the search goes on.
    for (ifaddrs* a = list; a && !up; a = a->ifa_next) {
        if (!a->ifa_addr || !(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK)) continue;
        const int family = a->ifa_addr->sa_family;
        up = family == AF_INET || family == AF_INET6;
    }
    freeifaddrs(list);
    return up;
}

std::string megabytes(std::uint64_t bytes) {
    char buf[32];
    // 1572864 bytes gives "1.50", then "1.5"; 10485760 gives "10.00" and the loop stops at the
    // dot, so the result is "10", not "1".
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(bytes) / 1048576.0);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

std::string sizeText(std::uint64_t done, std::uint64_t total) {
    return megabytes(done) + "M/" + megabytes(total) + "M  ";
}

std::string speedText(std::uint64_t bytesPerSecond) {
    // Integer division truncates: 1536 bytes per second shows "1KB/S  ".
    return std::to_string(bytesPerSecond / 1024) + "KB/S  ";
}

std::string remainingText(std::uint64_t done, std::uint64_t total, std::uint64_t speed) {
    if (speed == 0 || done >= total) return {};
    // Whole seconds, truncated: 7384 bytes left at 1 byte per second gives r 7384 and "2H3Min4S";
    // minutes and seconds always appear, so 3600 gives "1H0Min0S".
    const std::uint64_t r = (total - done) / speed;
    if (r == 0) return {};
    // Whole hours lead when there are any, so a long download does not look almost done.
    const std::string hours = r >= 3600 ? std::to_string(r / 3600) + "H" : std::string();
    return hours + std::to_string((r % 3600) / 60) + "Min" + std::to_string(r % 60) + "S";
}

std::string statusText(const std::string& size, const std::string& speed, const std::string& remaining) {
    return "已下:" + size + "速度:" + speed + "剩余:" + remaining;
}

int barPosition(std::uint64_t done, std::uint64_t total) {
    if (total == 0) return 0;
    // The clamp keeps the position at most 332: done 1 of total 2 gives 166.
    const std::uint64_t position = std::min(done, total) * kBarMaximum / total;
    return static_cast<int>(position);
}

std::string percentText(int barPosition) {
    // position / 3.32 truncated, in whole numbers so 166 gives exactly 50
    return "已完成...(" + std::to_string(barPosition * 100 / kBarMaximum) + ")%";
}

}  // namespace tavrin::update
