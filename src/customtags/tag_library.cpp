/*
 * Keeps where the tag library lives and opens it. The place and server settings are read from and
 * written to the program's settings file. The server password goes to the desktop Secret Service
 * when one answers on the session bus, and otherwise to a file readable only by the owner. From
 * those settings and the password a MySQL ODBC connection string is built. openTagLibrary either
 * prepares the local database file, or connects to the server and makes sure the tag table is
 * usable. testTagLibraryServer runs the same connection steps on a connection of its own, so the
 * user can check settings before saving them.
 */
#include "customtags/tag_library.h"

#include <fcntl.h>
#include <libsecret/secret.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "customtags/db_connection_string.h"
#include "customtags/tag_store.h"
#include "text/shared_library.h"
#include "text/system_error.h"

namespace tavrin::customtags {

namespace fs = std::filesystem;

namespace {

// The schema's attribute list ends with a null name, and the object is static so the pointer
// handed to libsecret stays valid for every call.
const SecretSchema* passwordSchema() {
    static const SecretSchema schema = {"org.tavrin.TagLibrary",
                                        SECRET_SCHEMA_NONE,
                                        {{"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

// Identifies the server entry a password belongs to; the user is a separate attribute. Host "db",
// port 3306 and database "tags" give "db:3306/tags". When a socket is set, host and port are left
// out, so changing any of these looks up a different entry.
std::string serverKey(const TagLibrarySettings& s) {
    return s.socket.empty() ? s.host + ":" + std::to_string(s.port) + "/" + s.database
                            : s.socket + "/" + s.database;
}

// libsecret (with GLib and GIO behind it) is opened the first time a password is stored or looked up,
// not at every start. g_error_free comes from GLib, found through libsecret's own dependencies.
struct SecretCalls {
    // decltype gives each member the exact pointer type of the libsecret or GLib declaration, so
    // bind stores the symbol with the signature the calls below use.
    decltype(&secret_password_store_sync) store_sync;
    decltype(&secret_password_lookup_sync) lookup_sync;
    decltype(&secret_password_clear_sync) clear_sync;
    decltype(&secret_password_free) password_free;
    decltype(&g_error_free) error_free;
};

// Only ask the Secret Service on a session bus: without one, libsecret would start a bus of its own.
// Without the library the password stays in the file, as when no secret service answers.
const SecretCalls* secretService() {
    // An unset or empty bus address means no Secret Service is asked at all, and callers fall back
    // to the password file.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) return nullptr;
    const auto calls =
        text::loadCalls<SecretCalls>({"libsecret-1.so.0"}, [](text::SharedLibrary& lib, SecretCalls& c) {
            // The binder succeeds only when all five symbols are found, because && stops at the
            // first one missing.
            return lib.bind(c.store_sync, "secret_password_store_sync") &&
                   lib.bind(c.lookup_sync, "secret_password_lookup_sync") &&
                   lib.bind(c.clear_sync, "secret_password_clear_sync") &&
                   lib.bind(c.password_free, "secret_password_free") &&
                   lib.bind(c.error_free, "g_error_free");
        });
    return calls ? *calls : nullptr;
}

bool storeInSecretService(const TagLibrarySettings& s, const std::string& password) {
    const SecretCalls* secret = secretService();
    if (!secret) return false;
    GError* error = nullptr;
    const std::string key = serverKey(s);
    // An empty password clears the stored entry instead of storing an empty one. Success is judged
    // by the absence of an error, because clear_sync also returns false when there was nothing to
    // remove.
    const bool ok = password.empty() ? (secret->clear_sync(passwordSchema(), nullptr, &error, "server",
                                                           key.c_str(), "user", s.user.c_str(), nullptr),
                                        error == nullptr)
                                     : secret->store_sync(passwordSchema(), SECRET_COLLECTION_DEFAULT,
                                                          ("Tavrin 标签库 " + s.user + "@" + key).c_str(),
                                                          password.c_str(), nullptr, &error, "server",
                                                          key.c_str(), "user", s.user.c_str(), nullptr);
    // Freed on both paths, since either call may set `error`, and the store result is kept in
    // `ok`.
    if (error) secret->error_free(error);
    return ok;
}

std::optional<std::string> loadFromSecretService(const TagLibrarySettings& s) {
    const SecretCalls* secret = secretService();
    if (!secret) return std::nullopt;
    GError* error = nullptr;
    const std::string key = serverKey(s);
    gchar* found = secret->lookup_sync(passwordSchema(), nullptr, &error, "server", key.c_str(), "user",
                                       s.user.c_str(), nullptr);
    if (error) secret->error_free(error);
    // No entry and a lookup error both give nullopt, which sends loadTagLibraryPassword on to the
    // password file.
    if (!found) return std::nullopt;
    std::string password(found);
    // Released with libsecret's own call, which matches how libsecret allocated it, once the text
    // is copied out.
    secret->password_free(found);
    return password;
}

}  // namespace

std::string serverFieldRule(std::string_view value) {
    // An empty result means the value is accepted. It rejects the same characters that
    // saveTagLibrarySettings refuses for host, socket, database and user.
    return value.find_first_of(";\"'{}") == std::string_view::npos ? "" : "中不能有 ; \" ' { }";
}

std::string tablePrefixRule(std::string_view value) {
    return isTablePrefix(value) ? "" : "只能由字母、数字和下划线组成";
}

TagLibrarySettings tagLibrarySettingsFrom(const std::function<std::string(const settings::Setting&)>& value) {
    // Each value read as the stored one is: empty or out of range gives the default.
    const auto number = [&value](const settings::Setting& setting) {
        // atoi reads a numeric prefix, so "12abc" counts as 12. Text with no number gives 0, which
        // then has to pass the range like any other value.
        const std::string v = value(setting);
        const int n = std::atoi(v.c_str());
        // With a max of 65535, a stored "70000" or an empty value falls back to the setting's
        // default.
        return !v.empty() && n >= setting.min && n <= setting.max ? n : std::atoi(setting.defaultValue);
    };
    const auto text = [&value](const settings::Setting& setting) {
        std::string v = value(setting);
        return v.empty() ? std::string(setting.defaultValue) : v;
    };
    TagLibrarySettings s;
    s.onServer = text(kPlaceSetting) == "服务器";
    s.host = text(kHostSetting);
    s.port = number(kPortSetting);
    s.socket = text(kSocketSetting);
    s.database = text(kDatabaseSetting);
    s.user = text(kUserSetting);
    s.prefix = text(kPrefixSetting);
    // A word that yesNoWord cannot read falls back to the default's word, and to true if even that
    // cannot be read.
    s.requireTls = settings::yesNoWord(text(kRequireTlsSetting))
                       .value_or(settings::yesNoWord(kRequireTlsSetting.defaultValue).value_or(true));
    s.connectTimeoutSeconds = number(kConnectTimeoutSetting);
    s.ioTimeoutSeconds = number(kTimeoutSetting);
    return s;
}

TagLibrarySettings loadTagLibrarySettings(const fs::path& programFolder) {
    // All keys are read from the file named by kPlaceSetting.
    const auto values = settings::Values::load(programFolder, kPlaceSetting.file);
    return tagLibrarySettingsFrom(
        [&values](const settings::Setting& setting) { return values.text(setting); });
}

text::Status saveTagLibrarySettings(const fs::path& programFolder, const TagLibrarySettings& s) {
    // Checks run in order and the first failure is returned. The port and prefix are checked even
    // for a local library.
    if (!isTablePrefix(s.prefix)) return text::Failure{kMsgBadPrefix};
    if (s.port < 1 || s.port > 65535) return text::Failure{"端口号应在 1 到 65535 之间"};
    if (s.onServer && ((s.host.empty() && s.socket.empty()) || s.database.empty() || s.user.empty()))
        return text::Failure{"请填写服务器、数据库和用户"};
    for (const std::string* v : {&s.host, &s.socket, &s.database, &s.user})
        if (v->find_first_of(";\"'{}") != std::string::npos)
            return text::Failure{"服务器、数据库和用户中不能有 ; \" ' { }"};
    // One write: the keys are stored together or not at all.
    std::string failure =
        settings::write(programFolder, {
                                           {&kPlaceSetting, s.onServer ? "服务器" : "本地文件"},
                                           {&kHostSetting, s.host},
                                           {&kPortSetting, std::to_string(s.port)},
                                           {&kSocketSetting, s.socket},
                                           {&kDatabaseSetting, s.database},
                                           {&kUserSetting, s.user},
                                           {&kPrefixSetting, s.prefix},
                                           {&kRequireTlsSetting, s.requireTls ? "是" : "否"},
                                       });
    if (!failure.empty()) return text::Failure{std::move(failure)};
    return {};
}

// Kept under dat beside the program; only used when the Secret Service cannot hold the password.
fs::path tagLibraryPasswordFile(const fs::path& programFolder) {
    return programFolder / "dat" / "tag-library.secret";
}

text::Status storeTagLibraryPassword(const fs::path& programFolder, const TagLibrarySettings& s,
                                     const std::string& password) {
    const fs::path file = tagLibraryPasswordFile(programFolder);
    std::error_code ec;
    // Once the Secret Service holds the password, the file copy is removed, so a later run without
    // the service does not read an outdated password from it.
    if (storeInSecretService(s, password)) {
        fs::remove(file, ec);  // the secret store holds it now
        return {};
    }
    // With no Secret Service, an empty password just removes the file; nothing is written.
    if (password.empty()) {
        fs::remove(file, ec);
        return {};
    }
    fs::create_directories(file.parent_path(), ec);
    // mkstemp makes the file 0600 before a byte is in it; the rename puts it in place whole.
    std::string temp = (file.parent_path() / ".tag-library.secret.XXXXXX").string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return text::Failure{"无法写入密码文件：" + file.string() + "（" + text::systemErrorText(errno) +
                             "）"};
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    // write may store fewer bytes than asked, so the loop resumes at `done`. A return of zero or
    // less stops it with `ok` false.
    for (size_t done = 0; ok && done < password.size();) {
        const ssize_t n = ::write(fd, password.data() + done, password.size() - done);
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    // fsync runs even after a failed write, so the descriptor is still closed below. Its result is
    // combined with the write result.
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    ok = ok && ::rename(temp.c_str(), file.c_str()) == 0;
    // On any failure the temporary file is unlinked, and the existing password file is left as it
    // was.
    if (!ok) {
        ::unlink(temp.c_str());
        return text::Failure{"无法写入密码文件：" + file.string()};
    }
    return {};
}

std::string loadTagLibraryPassword(const fs::path& programFolder, const TagLibrarySettings& s) {
    if (auto found = loadFromSecretService(s)) return *found;
    // A missing file gives an empty stream and so an empty password. The bytes are returned as
    // written, with no trimming.
    std::ifstream in(tagLibraryPasswordFile(programFolder), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string serverConnectionString(const TagLibrarySettings& s, const std::string& password) {
    // Host "db", user "u", database "tags" and port 3306 give
    // "...SERVER=db;UID=u;PWD=…;DATABASE=tags;PORT=3306". The port is written even when a socket
    // is added after it.
    std::string text = "Driver=MySQL ODBC 8.0 Driver;SERVER=" + detail::connectionValue(s.host) +
                       ";UID=" + detail::connectionValue(s.user) +
                       ";PWD=" + detail::connectionValue(password) +
                       ";DATABASE=" + detail::connectionValue(s.database) + ";PORT=" + std::to_string(s.port);
    if (!s.socket.empty()) text += ";SOCKET=" + detail::connectionValue(s.socket);
    if (s.requireTls) text += ";SSLMODE=REQUIRED";
    // The read and write timeouts are in seconds. The connect timeout is set on the connection
    // itself, in milliseconds, by the callers.
    text += ";READTIMEOUT=" + std::to_string(s.ioTimeoutSeconds) +
            ";WRITETIMEOUT=" + std::to_string(s.ioTimeoutSeconds);
    return text;
}

text::Result<std::string> testTagLibraryServer(const TagLibrarySettings& s, const std::string& password) {
    // Checks the same required fields as saveTagLibrarySettings, but not the port range.
    if ((s.host.empty() && s.socket.empty()) || s.database.empty() || s.user.empty())
        return text::Failure{"请填写服务器、数据库和用户"};
    if (!isTablePrefix(s.prefix)) return text::Failure{kMsgBadPrefix};
    DbConnection connection;
    // Settings hold seconds and the connection takes milliseconds: 10 becomes 10000.
    connection.setConnectionTimeout(s.connectTimeoutSeconds * 1000);
    if (!connection.open(serverConnectionString(s, password)))
        return text::Failure{connection.lastErrorText()};
    const std::string where = s.socket.empty() ? s.host + ":" + std::to_string(s.port) : s.socket;
    const std::string table = "`" + s.prefix + "tag`";
    // A table that answers before ensureTagTable runs was there; otherwise ensureTagTable creates it.
    const bool found = connection.execute("SELECT 1 FROM " + table + " WHERE 1 = 0") != nullptr;
    if (const text::Status ready = ensureTagTable(connection, s.prefix); !ready)
        return text::Failure{"已连接 " + where + "，但标签表不能用：" + ready.message()};
    return "已连接 " + where + " 的数据库 " + s.database + "，" +
           (found ? "找到了标签表 " : "已创建标签表 ") + table + "。";
}

text::Status openTagLibrary(DbConnection& connection, const fs::path& programFolder,
                            const std::function<std::string()>& entry) {
    // Returns at once when a connection is already open, so the page can call this on every show.
    if (connection.isOpen()) return {};
    const TagLibrarySettings s = loadTagLibrarySettings(programFolder);
    // A local library goes straight to the database file; none of the server steps below apply.
    if (!s.onServer) return prepareTagDatabase(connection, tagDatabasePath(programFolder), entry);
    connection.setConnectionTimeout(s.connectTimeoutSeconds * 1000);
    if (!connection.open(serverConnectionString(s, loadTagLibraryPassword(programFolder, s))))
        return text::Failure{kMsgServerFailure + connection.lastErrorText()};
    if (const text::Status ready = ensureTagTable(connection, s.prefix); !ready) {
        // Closed when the table cannot be used, so isOpen is false and the next call tries the
        // whole connection again.
        connection.close();
        return text::Failure{kMsgServerFailure + ready.message()};
    }
    return {};
}

}  // namespace tavrin::customtags
