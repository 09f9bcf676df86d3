#pragma once
// What the update check learns from the update server, and the settings it asks with.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/setting.h"

namespace tavrin::update {

// Settings in dat/config.ini, section [更新]. The default address is empty: no request is made.
inline constexpr settings::Setting kAddressSetting{.name = "update.address",
                                                   .file = settings::File::Main,
                                                   .section = "更新",
                                                   .key = "更新信息地址",
                                                   .defaultValue = "",
                                                   .kind = settings::Kind::Address,
                                                   .label = "更新信息地址",
                                                   .hint = "https://...",
                                                   .inSettingsWindow = true};
inline constexpr settings::Setting kPublicKeySetting{.name = "update.public-key",
                                                     .file = settings::File::Main,
                                                     .section = "更新",
                                                     .key = "发布公钥",
                                                     .defaultValue = "",
                                                     .kind = settings::Kind::Text,
                                                     .label = "发布公钥",
                                                     .rule = settings::hexDigits<64>,
                                                     .hint = "64 位十六进制数字",
                                                     .inSettingsWindow = true};
inline constexpr settings::Setting kEnvelopeSecretSetting{.name = "update.envelope-secret",
                                                          .file = settings::File::Main,
                                                          .section = "更新",
                                                          .key = "信封密钥",
                                                          .defaultValue = "tavrin-release-envelope",
                                                          .kind = settings::Kind::Secret,
                                                          .label = "信封密钥"};
inline constexpr settings::Setting kSeparatorSetting{.name = "update.separator",
                                                     .file = settings::File::Main,
                                                     .section = "更新",
                                                     .key = "回复分隔符",
                                                     .defaultValue = "$#$",
                                                     .kind = settings::Kind::Text,
                                                     .label = "回复分隔符"};
inline constexpr settings::Setting kIntervalMarkerSetting{.name = "update.interval-marker",
                                                          .file = settings::File::Main,
                                                          .section = "更新",
                                                          .key = "间隔标记",
                                                          .defaultValue = "间隔=",
                                                          .kind = settings::Kind::Text,
                                                          .label = "间隔标记"};
inline constexpr const settings::Setting* kUpdateSettings[] = {&kAddressSetting, &kPublicKeySetting,
                                                               &kEnvelopeSecretSetting, &kSeparatorSetting,
                                                               &kIntervalMarkerSetting};

struct UpdateSettings {
    std::string address;           // 更新信息地址
    std::string keySecret;         // 信封密钥: its MD5 is the envelope key
    std::string separator;         // 回复分隔符: between the fields of the decoded reply
    std::string intervalMarker;    // 间隔标记: right before the ticker interval in field 7
    std::string releasePublicKey;  // 发布公钥: hex Ed25519 public key; empty: the built-in one

    static UpdateSettings load(const std::filesystem::path& programFolder);
    // The public key releases are checked against: the setting, else the one built into the program.
    std::string effectivePublicKey() const;
};

inline constexpr const char* kDefaultKeySecret = kEnvelopeSecretSetting.defaultValue;
inline constexpr const char* kDefaultSeparator = kSeparatorSetting.defaultValue;
inline constexpr const char* kDefaultIntervalMarker = kIntervalMarkerSetting.defaultValue;
// The release public key compiled in (empty when the build gave none).
std::string builtInPublicKey();

// A decoded reply needs this many fields.
inline constexpr std::size_t kMinimumFields = 15;
// Bodies shorter than this are refused before decoding.
inline constexpr std::size_t kMinimumReplyBytes = 500;
// And longer than this: no real reply comes near it.
inline constexpr std::size_t kMaximumReplyBytes = 1024 * 1024;

struct UpdateInfo {
    bool online = false;
    std::string currentVersion;
    std::string latestVersion;    // field 2
    std::string downloadAddress;  // field 5
    std::string notes;            // field 6, "<p>" marks line breaks
    std::string announcements;    // field 7
    std::string tickerInterval;   // in field 7, after the interval marker up to the next "!"
    std::string sha256;           // field 8: hex SHA-256 of the release file
    std::string length;           // field 9: its length in bytes, decimal
    std::string signature;        // field 10: hex Ed25519 signature, see releaseSignedText()
};

// Splits at every occurrence of the separator (an empty separator gives the whole text as one field).
std::vector<std::string> splitFields(std::string_view text, std::string_view separator);

// The release fields of an HTTP answer: nullopt unless the status is 200, the body has 500 bytes to 1 MB, the
// envelope decodes and the text splits into at least 15 fields. `currentVersion` is copied.
std::optional<UpdateInfo> readReply(int status, std::string_view body, const UpdateSettings& settings,
                                    std::string_view currentVersion);

// Versions are compared as whole texts: "1.0" and "1.00" differ, and a lower server version counts too.
inline bool versionDiffers(std::string_view current, std::string_view latest) {
    return current != latest;
}

// Compares "."-separated versions part by part as numbers (the digits a part starts with; a missing part
// is 0): "1.10" > "1.9", "1.0" == "1.00". Negative, zero or positive like strcmp.
int compareVersions(std::string_view a, std::string_view b);
// A server version below the running one is never installed: that would roll a user back to a release
// with known faults.
inline bool isOlderVersion(std::string_view latest, std::string_view current) {
    return compareVersions(latest, current) < 0;
}

// Notes as shown: every "<p>" becomes CR LF.
std::string notesForDisplay(std::string_view notes);

}  // namespace tavrin::update
