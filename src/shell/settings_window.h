#pragma once
// The settings window (menu "菜单" > "设置"): look-up hosts and keys, the update-information address, the
// release public key, the skin picture and where the tag library lives, saved to the same INI files that
// tavrin-cli config writes.

#include <QDialog>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "ui/platform.h"

class QLineEdit;

namespace tavrin::shell {

class SettingsWindow : public QDialog {
    Q_OBJECT
public:
    // `applySkin` shows a newly chosen skin picture at once.
    SettingsWindow(ui::Platform& platform, std::filesystem::path programFolder,
                   std::function<void(const std::filesystem::path&)> applySkin, QWidget* parent = nullptr);

    QLineEdit* field(const char* name) const;
    // Checks every field; the first refused one is named in a message and gets the focus, nothing is saved.
    // Otherwise saves the values the user changed (in one write per file) and closes. Returns whether it
    // saved.
    bool save();

private:
    ui::Platform& m_platform;
    std::filesystem::path m_programFolder;
    std::function<void(const std::filesystem::path&)> m_applySkin;
    std::map<std::string, std::string> m_shown;  // each field's value as read when the window opened
};

// The settings the window shows, in order (tavrin-cli's key names).
inline constexpr const char* kWindowSettings[] = {
    "lookup.ip-host",      "lookup.weight-host", "lookup.ip-key",     "lookup.weight-key",
    "lookup.scan-key",     "update.address",     "update.public-key", "skin.picture",
    "taglibrary.place",    "taglibrary.host",    "taglibrary.port",   "taglibrary.socket",
    "taglibrary.database", "taglibrary.user",    "taglibrary.prefix", "taglibrary.require-tls"};
// The tag library server's password: never in an INI file; kept in the secret store (or a 0600 file) on save.
inline constexpr const char kTagLibraryPasswordField[] = "标签库密码";

}  // namespace tavrin::shell
