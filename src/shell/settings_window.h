#pragma once
// The settings window (menu "菜单" > "设置"), built from the settings' declarations: each setting the
// window shows gets the control of its kind (a choice a drop-down, yes/no a check box, a whole number a
// number field, a secret a masked field), grouped by its section, and is checked and saved as
// `tavrin-cli config` checks and saves it. The tag library's group can try the server with the values on
// screen before anything is saved.

#include <QDialog>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "settings/setting.h"
#include "ui/platform.h"

class QLabel;
class QLineEdit;

namespace tavrin::shell {

class SettingsWindow : public QDialog {
    Q_OBJECT
public:
    // `applySkin` shows a newly chosen skin picture at once.
    SettingsWindow(ui::Platform& platform, std::filesystem::path programFolder,
                   std::function<void(const std::filesystem::path&)> applySkin, QWidget* parent = nullptr);

    // A setting's control by tavrin-cli's key: QLineEdit, QSpinBox, QCheckBox or QComboBox.
    QWidget* control(const char* name) const;
    // A text field (text, address, secret, the password); nullptr for another kind of control.
    QLineEdit* field(const char* name) const;
    // What the control shows, as it would be stored (a yes/no in the key's own spelling).
    std::string value(const settings::Setting& s) const;

    // Checks every field; the first refused one is named in a message and gets the focus, nothing is saved.
    // Otherwise saves the values the user changed (in one write per file) and closes. Returns whether it
    // saved.
    bool save();
    // Connects to the tag library server with the values on screen (the password typed, else the one kept
    // for that server and user) and says beside the button what happened. Saves nothing. Returns whether
    // the library could be used.
    bool testConnection();

private:
    ui::Platform& m_platform;
    std::filesystem::path m_programFolder;
    std::function<void(const std::filesystem::path&)> m_applySkin;
    std::vector<const settings::Setting*> m_settings;  // the ones shown, in order
    std::map<std::string, std::string> m_shown;        // each one's value as shown when the window opened
    QLabel* m_testResult = nullptr;
};

// The tag library server's password: never in an INI file; kept in the secret store (or a 0600 file) on save.
inline constexpr const char kTagLibraryPasswordField[] = "标签库密码";
inline constexpr const char kTestConnectionButton[] = "测试连接";
inline constexpr const char kTestResultLabel[] = "测试连接结果";

}  // namespace tavrin::shell
