#include "customtags/tag_library.h"

#include <fcntl.h>
#include <libsecret/secret.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "customtags/db_connection_string.h"
#include "customtags/tag_store.h"
#include "text/ini_file.h"
#include "text/shared_library.h"

namespace tavrin::customtags {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "标签库";

fs::path configFile(const fs::path& programFolder) {
    return programFolder / "dat" / "config.ini";
}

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

std::string serverKey(const TagLibrarySettings& s) {
    return s.socket.empty() ? s.host + ":" + std::to_string(s.port) + "/" + s.database
                            : s.socket + "/" + s.database;
}

// libsecret (with GLib and GIO behind it) is opened the first time a password is stored or looked up,
// not at every start. g_error_free comes from GLib, found through libsecret's own dependencies.
struct SecretCalls {
    decltype(&secret_password_store_sync) store_sync;
    decltype(&secret_password_lookup_sync) lookup_sync;
    decltype(&secret_password_clear_sync) clear_sync;
    decltype(&secret_password_free) password_free;
    decltype(&g_error_free) error_free;
};

// Only ask the Secret Service on a session bus: without one, libsecret would start a bus of its own.
// Without the library the password stays in the file, as when no secret service answers.
const SecretCalls* secretService() {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) return nullptr;
    return text::loadCalls<SecretCalls>(
        {"libsecret-1.so.0"},
        [](text::SharedLibrary& lib, SecretCalls& c) {
            return lib.bind(c.store_sync, "secret_password_store_sync") &&
                   lib.bind(c.lookup_sync, "secret_password_lookup_sync") &&
                   lib.bind(c.clear_sync, "secret_password_clear_sync") &&
                   lib.bind(c.password_free, "secret_password_free") &&
                   lib.bind(c.error_free, "g_error_free");
        },
        nullptr);
}

bool storeInSecretService(const TagLibrarySettings& s, const std::string& password) {
    const SecretCalls* secret = secretService();
    if (!secret) return false;
    GError* error = nullptr;
    const std::string key = serverKey(s);
    const bool ok = password.empty() ? (secret->clear_sync(passwordSchema(), nullptr, &error, "server",
                                                           key.c_str(), "user", s.user.c_str(), nullptr),
                                        error == nullptr)
                                     : secret->store_sync(passwordSchema(), SECRET_COLLECTION_DEFAULT,
                                                          ("Tavrin 标签库 " + s.user + "@" + key).c_str(),
                                                          password.c_str(), nullptr, &error, "server",
                                                          key.c_str(), "user", s.user.c_str(), nullptr);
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
    if (!found) return std::nullopt;
    std::string password(found);
    secret->password_free(found);
    return password;
}

}  // namespace

TagLibrarySettings loadTagLibrarySettings(const fs::path& programFolder) {
    const text::IniFile ini = text::IniFile::load(configFile(programFolder));
    // An empty value means "not set": the default applies, as everywhere in the settings.
    auto value = [&ini](const char* key, const char* fallback) {
        std::string v = ini.value(kSection, key, "");
        return v.empty() ? std::string(fallback) : v;
    };
    TagLibrarySettings s;
    s.onServer = value("位置", "本地文件") == "服务器";
    s.host = value("服务器", "");
    s.port = std::atoi(value("端口", "3306").c_str());
    s.socket = value("套接字", "");
    s.database = value("数据库", "");
    s.user = value("用户", "");
    s.prefix = value("表前缀", "tavrin_");
    s.requireTls = value("要求加密", "是") != "否";
    const auto seconds = [&](const char* key, int fallback) {
        const int n = std::atoi(value(key, "").c_str());
        return n >= 1 && n <= 600 ? n : fallback;
    };
    s.connectTimeoutSeconds = seconds("连接超时", s.connectTimeoutSeconds);
    s.ioTimeoutSeconds = seconds("读写超时", s.ioTimeoutSeconds);
    return s;
}

std::string saveTagLibrarySettings(const fs::path& programFolder, const TagLibrarySettings& s) {
    if (!isTablePrefix(s.prefix)) return kMsgBadPrefix;
    if (s.port < 1 || s.port > 65535) return "端口号应在 1 到 65535 之间";
    if (s.onServer && ((s.host.empty() && s.socket.empty()) || s.database.empty() || s.user.empty()))
        return "请填写服务器、数据库和用户";
    for (const std::string* v : {&s.host, &s.socket, &s.database, &s.user})
        if (v->find_first_of(";\"'{}") != std::string::npos) return "服务器、数据库和用户中不能有 ; \" ' { }";
    const fs::path file = configFile(programFolder);
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    // One write: the keys are stored together or not at all.
    std::string error;
    if (!text::IniFile::writeValues(file,
                                    {
                                        {kSection, "位置", s.onServer ? "服务器" : "本地文件"},
                                        {kSection, "服务器", s.host},
                                        {kSection, "端口", std::to_string(s.port)},
                                        {kSection, "套接字", s.socket},
                                        {kSection, "数据库", s.database},
                                        {kSection, "用户", s.user},
                                        {kSection, "表前缀", s.prefix},
                                        {kSection, "要求加密", s.requireTls ? "是" : "否"},
                                    },
                                    &error))
        return error;
    return {};
}

fs::path tagLibraryPasswordFile(const fs::path& programFolder) {
    return programFolder / "dat" / "tag-library.secret";
}

std::string storeTagLibraryPassword(const fs::path& programFolder, const TagLibrarySettings& s,
                                    const std::string& password) {
    const fs::path file = tagLibraryPasswordFile(programFolder);
    std::error_code ec;
    if (storeInSecretService(s, password)) {
        fs::remove(file, ec);  // the secret store holds it now
        return {};
    }
    if (password.empty()) {
        fs::remove(file, ec);
        return {};
    }
    fs::create_directories(file.parent_path(), ec);
    // mkstemp makes the file 0600 before a byte is in it; the rename puts it in place whole.
    std::string temp = (file.parent_path() / ".tag-library.secret.XXXXXX").string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return "无法写入密码文件：" + file.string();
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    for (size_t done = 0; ok && done < password.size();) {
        const ssize_t n = ::write(fd, password.data() + done, password.size() - done);
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    ok = ok && ::rename(temp.c_str(), file.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return "无法写入密码文件：" + file.string();
    }
    return {};
}

std::string loadTagLibraryPassword(const fs::path& programFolder, const TagLibrarySettings& s) {
    if (auto found = loadFromSecretService(s)) return *found;
    std::ifstream in(tagLibraryPasswordFile(programFolder), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string serverConnectionString(const TagLibrarySettings& s, const std::string& password) {
    std::string text = "Driver=MySQL ODBC 8.0 Driver;SERVER=" + detail::connectionValue(s.host) +
                       ";UID=" + detail::connectionValue(s.user) +
                       ";PWD=" + detail::connectionValue(password) +
                       ";DATABASE=" + detail::connectionValue(s.database) + ";PORT=" + std::to_string(s.port);
    if (!s.socket.empty()) text += ";SOCKET=" + detail::connectionValue(s.socket);
    if (s.requireTls) text += ";SSLMODE=REQUIRED";
    text += ";READTIMEOUT=" + std::to_string(s.ioTimeoutSeconds) +
            ";WRITETIMEOUT=" + std::to_string(s.ioTimeoutSeconds);
    return text;
}

std::string openTagLibrary(DbConnection& connection, const fs::path& programFolder,
                           const std::function<std::string()>& entry) {
    if (connection.isOpen()) return {};
    const TagLibrarySettings s = loadTagLibrarySettings(programFolder);
    if (!s.onServer) return prepareTagDatabase(connection, tagDatabasePath(programFolder), entry);
    connection.setConnectionTimeout(s.connectTimeoutSeconds * 1000);
    if (!connection.open(serverConnectionString(s, loadTagLibraryPassword(programFolder, s))))
        return kMsgServerFailure + connection.lastErrorText();
    std::string error;
    if (!ensureTagTable(connection, s.prefix, error)) {
        connection.close();
        return kMsgServerFailure + error;
    }
    return {};
}

}  // namespace tavrin::customtags
