#include "shell/settings_window.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "customtags/tag_library.h"
#include "program/settings.h"

namespace tavrin::shell {

using namespace program;

namespace {

QString qs(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

SettingsWindow::SettingsWindow(ui::Platform& platform, std::filesystem::path programFolder,
                               std::function<void(const std::filesystem::path&)> applySkin, QWidget* parent)
    : QDialog(parent),
      m_platform(platform),
      m_programFolder(std::move(programFolder)),
      m_applySkin(std::move(applySkin)) {
    setObjectName(QStringLiteral("设置"));
    setWindowTitle(QStringLiteral("设置"));
    auto* form = new QFormLayout;
    QList<QLineEdit*> secrets;
    for (const char* name : kWindowSettings) {
        const SettingDef* def = findSetting(name);
        const std::string shown = readSetting(m_programFolder, *def);
        m_shown.emplace(name, shown);
        auto* edit = new QLineEdit(qs(shown), this);
        edit->setObjectName(QString::fromUtf8(name));
        edit->setAccessibleName(QString::fromUtf8(def->label));
        edit->setMinimumWidth(360);
        if (def->check == SettingCheck::Hex32 || def->check == SettingCheck::Hex64)
            edit->setPlaceholderText(def->check == SettingCheck::Hex32 ? QStringLiteral("32 位十六进制数字")
                                                                       : QStringLiteral("64 位十六进制数字"));
        if (def->check == SettingCheck::HttpAddress) edit->setPlaceholderText(QStringLiteral("https://..."));
        if (def->check == SettingCheck::LibraryPlace)
            edit->setPlaceholderText(QStringLiteral("本地文件 或 服务器"));
        if (def->check == SettingCheck::YesNo) edit->setPlaceholderText(QStringLiteral("是 或 否"));
        if (def->secret) {
            edit->setEchoMode(QLineEdit::Password);
            secrets << edit;
        }
        auto* label = new QLabel(QString::fromUtf8(def->label) + QStringLiteral(":"), this);
        label->setBuddy(edit);
        if (def->check == SettingCheck::Picture) {
            auto* row = new QHBoxLayout;
            row->addWidget(edit);
            auto* browse = new QPushButton(QStringLiteral("浏览..."), this);
            browse->setObjectName(QStringLiteral("浏览皮肤"));
            connect(browse, &QPushButton::clicked, this, [this, edit] {
                const auto files = m_platform.openFilesDialog("选择皮肤图片", {},
                                                              {{"图片", "*.jpg;*.jpeg;*.png;*.gif;*.bmp"}});
                if (!files.empty()) edit->setText(qs(files.front().string()));
            });
            row->addWidget(browse);
            form->addRow(label, row);
        } else {
            form->addRow(label, edit);
        }
    }
    auto* password = new QLineEdit(this);
    password->setObjectName(QString::fromUtf8(kTagLibraryPasswordField));
    password->setAccessibleName(QString::fromUtf8(kTagLibraryPasswordField));
    password->setEchoMode(QLineEdit::Password);
    password->setPlaceholderText(QStringLiteral("留空则不修改"));
    auto* passwordLabel = new QLabel(QString::fromUtf8(kTagLibraryPasswordField) + QStringLiteral(":"), this);
    passwordLabel->setBuddy(password);
    form->addRow(passwordLabel, password);

    auto* showKeys = new QCheckBox(QStringLiteral("显示密钥"), this);
    showKeys->setObjectName(QStringLiteral("显示密钥"));
    connect(showKeys, &QCheckBox::toggled, this, [secrets](bool on) {
        for (QLineEdit* e : secrets) e->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
    });
    form->addRow(QString(), showKeys);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { save(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(
        new QLabel(QStringLiteral("空白表示不设置。保存到程序文件夹的 dat/config.ini。"), this));
    layout->addWidget(buttons);
}

QLineEdit* SettingsWindow::field(const char* name) const {
    return findChild<QLineEdit*>(QString::fromUtf8(name));
}

bool SettingsWindow::save() {
    for (const char* name : kWindowSettings) {
        const std::string value = field(name)->text().trimmed().toStdString();
        if (std::string error = checkSetting(*findSetting(name), value); !error.empty()) {
            m_platform.showMessage("", error, 255, false);
            field(name)->setFocus();
            return false;
        }
    }
    // Only what the user changed here is written, into the file as it is on disk now: a key another program
    // wrote while the window was open keeps that program's value unless the user changed it too.
    std::vector<std::pair<const SettingDef*, std::string>> changed;
    for (const char* name : kWindowSettings) {
        const std::string value = field(name)->text().trimmed().toStdString();
        if (value != m_shown.at(name)) changed.emplace_back(findSetting(name), value);
    }
    if (std::string error = writeSettings(m_programFolder, changed); !error.empty()) {
        m_platform.showMessage("", error, 255, false);
        return false;
    }
    for (const auto& [def, value] : changed) {
        m_shown[def->name] = value;
        if (def->check == SettingCheck::Picture && !value.empty() && m_applySkin) m_applySkin(value);
    }
    // Stored for the server just saved, so the secret store's entry names the right server and user.
    QLineEdit* password = field(kTagLibraryPasswordField);
    if (!password->text().isEmpty()) {
        const std::string error = customtags::storeTagLibraryPassword(
            m_programFolder, customtags::loadTagLibrarySettings(m_programFolder),
            password->text().toStdString());
        if (!error.empty()) {
            m_platform.showMessage("", error, 255, false);
            return false;
        }
        password->clear();
    }
    accept();
    return true;
}

}  // namespace tavrin::shell
