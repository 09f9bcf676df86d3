#pragma once
// Where the custom tags live: the local file dat/tavrin.dat (the default) or a table on a MySQL/MariaDB
// server that a team shares. The choice is kept in dat/config.ini, section [标签库]; the server password
// never is: it goes to the desktop's secret store when one answers, else to a file only the user can read.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "customtags/db_connection.h"
#include "settings/setting.h"
#include "text/result.h"

namespace tavrin::customtags {

// The rules of the server fields (no ; " ' { }, which would change the connection string) and of the
// table prefix (letters, digits and '_').
std::string serverFieldRule(std::string_view value);
std::string tablePrefixRule(std::string_view value);

// Section [标签库] of dat/config.ini. Its password is kept by storeTagLibraryPassword, never here.
inline constexpr settings::Setting kPlaceSetting{.name = "taglibrary.place",
                                                 .file = settings::File::Main,
                                                 .section = "标签库",
                                                 .key = "位置",
                                                 .defaultValue = "本地文件",
                                                 .kind = settings::Kind::Choice,
                                                 .label = "标签库位置",
                                                 .choices = {"本地文件", "服务器"},
                                                 .inSettingsWindow = true};
inline constexpr settings::Setting kHostSetting{.name = "taglibrary.host",
                                                .file = settings::File::Main,
                                                .section = "标签库",
                                                .key = "服务器",
                                                .defaultValue = "",
                                                .kind = settings::Kind::Text,
                                                .label = "标签库服务器",
                                                .rule = serverFieldRule,
                                                .hint = "主机名或 IP 地址",
                                                .inSettingsWindow = true};
inline constexpr settings::Setting kPortSetting{.name = "taglibrary.port",
                                                .file = settings::File::Main,
                                                .section = "标签库",
                                                .key = "端口",
                                                .defaultValue = "3306",
                                                .kind = settings::Kind::WholeNumber,
                                                .label = "标签库端口",
                                                .min = 1,
                                                .max = 65535,
                                                .inSettingsWindow = true};
inline constexpr settings::Setting kSocketSetting{.name = "taglibrary.socket",
                                                  .file = settings::File::Main,
                                                  .section = "标签库",
                                                  .key = "套接字",
                                                  .defaultValue = "",
                                                  .kind = settings::Kind::Text,
                                                  .label = "标签库套接字",
                                                  .rule = serverFieldRule,
                                                  .hint = "本机服务器的套接字文件，代替服务器和端口",
                                                  .inSettingsWindow = true};
inline constexpr settings::Setting kDatabaseSetting{.name = "taglibrary.database",
                                                    .file = settings::File::Main,
                                                    .section = "标签库",
                                                    .key = "数据库",
                                                    .defaultValue = "",
                                                    .kind = settings::Kind::Text,
                                                    .label = "标签库数据库",
                                                    .rule = serverFieldRule,
                                                    .inSettingsWindow = true};
inline constexpr settings::Setting kUserSetting{.name = "taglibrary.user",
                                                .file = settings::File::Main,
                                                .section = "标签库",
                                                .key = "用户",
                                                .defaultValue = "",
                                                .kind = settings::Kind::Text,
                                                .label = "标签库用户",
                                                .rule = serverFieldRule,
                                                .inSettingsWindow = true};
inline constexpr settings::Setting kPrefixSetting{.name = "taglibrary.prefix",
                                                  .file = settings::File::Main,
                                                  .section = "标签库",
                                                  .key = "表前缀",
                                                  .defaultValue = "tavrin_",
                                                  .kind = settings::Kind::Text,
                                                  .label = "标签库表前缀",
                                                  .rule = tablePrefixRule,
                                                  .inSettingsWindow = true};
inline constexpr settings::Setting kRequireTlsSetting{.name = "taglibrary.require-tls",
                                                      .file = settings::File::Main,
                                                      .section = "标签库",
                                                      .key = "要求加密",
                                                      .defaultValue = "是",
                                                      .kind = settings::Kind::YesNo,
                                                      .label = "标签库要求加密",
                                                      .inSettingsWindow = true};
inline constexpr settings::Setting kConnectTimeoutSetting{.name = "taglibrary.connect-timeout",
                                                          .file = settings::File::Main,
                                                          .section = "标签库",
                                                          .key = "连接超时",
                                                          .defaultValue = "5",
                                                          .kind = settings::Kind::WholeNumber,
                                                          .label = "标签库连接超时（秒）",
                                                          .min = 1,
                                                          .max = 600,
                                                          .inSettingsWindow = true};
inline constexpr settings::Setting kTimeoutSetting{.name = "taglibrary.timeout",
                                                   .file = settings::File::Main,
                                                   .section = "标签库",
                                                   .key = "读写超时",
                                                   .defaultValue = "10",
                                                   .kind = settings::Kind::WholeNumber,
                                                   .label = "标签库读写超时（秒）",
                                                   .min = 1,
                                                   .max = 600,
                                                   .inSettingsWindow = true};
inline constexpr const settings::Setting* kTagLibrarySettings[] = {
    &kPlaceSetting, &kHostSetting,   &kPortSetting,       &kSocketSetting,         &kDatabaseSetting,
    &kUserSetting,  &kPrefixSetting, &kRequireTlsSetting, &kConnectTimeoutSetting, &kTimeoutSetting};

struct TagLibrarySettings {
    bool onServer = false;
    std::string host;
    int port = 3306;
    std::string socket;  // a Unix socket instead of host and port (a server on this machine)
    std::string database;
    std::string user;
    std::string prefix = "tavrin_";
    bool requireTls = true;
    // A server that does not answer is given up after these many seconds, so the window never hangs.
    int connectTimeoutSeconds = 5;
    int ioTimeoutSeconds = 10;
};

TagLibrarySettings loadTagLibrarySettings(const std::filesystem::path& programFolder);
// The settings as typed in place of the stored ones (the settings window's test of the values on screen):
// a field left empty takes its default.
TagLibrarySettings tagLibrarySettingsFrom(const std::function<std::string(const settings::Setting&)>& value);
// Checks the settings (prefix, port, the server fields) and writes them in one write.
text::Status saveTagLibrarySettings(const std::filesystem::path& programFolder, const TagLibrarySettings& s);

// The server password of the tag library. `store` keeps it in the Secret Service when one answers, else in
// dat/tag-library.secret with mode 0600; an empty password removes it. `load` gives "" when none is stored.
text::Status storeTagLibraryPassword(const std::filesystem::path& programFolder, const TagLibrarySettings& s,
                                     const std::string& password);
std::string loadTagLibraryPassword(const std::filesystem::path& programFolder, const TagLibrarySettings& s);
std::filesystem::path tagLibraryPasswordFile(const std::filesystem::path& programFolder);

// Opens the library the settings name, when `connection` is not open: the local file (written from `entry`
// when missing) or the server, whose tag table is created when missing. A failure says what failed.
text::Status openTagLibrary(DbConnection& connection, const std::filesystem::path& programFolder,
                            const std::function<std::string()>& entry);

// A try of a server library's settings (the settings window's 测试连接): a sentence saying what happened
// when the library can be used (connected, and the tag table found or created), else why not (refused,
// wrong password, TLS required but not offered, ...). Nothing is stored.
text::Result<std::string> testTagLibraryServer(const TagLibrarySettings& s, const std::string& password);

// The connection string of a server library (password included; never shown or logged).
std::string serverConnectionString(const TagLibrarySettings& s, const std::string& password);

}  // namespace tavrin::customtags
