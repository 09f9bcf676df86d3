#pragma once
// Where the custom tags live: the local file dat/tavrin.dat (the default) or a table on a MySQL/MariaDB
// server that a team shares. The choice is kept in dat/config.ini, section [标签库]; the server password
// never is: it goes to the desktop's secret store when one answers, else to a file only the user can read.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "customtags/db_connection.h"

namespace tavrin::customtags {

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
// Checks the settings (prefix, port, the server fields) and writes them; the error text, empty on success.
std::string saveTagLibrarySettings(const std::filesystem::path& programFolder, const TagLibrarySettings& s);

// The server password of the tag library. `store` keeps it in the Secret Service when one answers, else in
// dat/tag-library.secret with mode 0600; an empty password removes it. Both return the error text or "".
std::string storeTagLibraryPassword(const std::filesystem::path& programFolder, const TagLibrarySettings& s,
                                    const std::string& password);
std::string loadTagLibraryPassword(const std::filesystem::path& programFolder, const TagLibrarySettings& s);
std::filesystem::path tagLibraryPasswordFile(const std::filesystem::path& programFolder);

// Opens the library the settings name, when `connection` is not open: the local file (written from `entry`
// when missing) or the server, whose tag table is created when missing. Returns what failed, "" when open.
std::string openTagLibrary(DbConnection& connection, const std::filesystem::path& programFolder,
                           const std::function<std::string()>& entry);

// The connection string of a server library (password included; never shown or logged).
std::string serverConnectionString(const TagLibrarySettings& s, const std::string& password);

}  // namespace tavrin::customtags
