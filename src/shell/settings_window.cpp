/*
 * Builds a dialog from program::allSettings, with one control for each setting marked for the
 * window, placed in a form for its section. The tag library's section goes in the right column and
 * every other section in the left. value reads any control back in its stored form, and the
 * constructor records that text for each setting in m_shown, so save writes only the settings that
 * changed since. save checks every value and then the library's server fields, writes the changes,
 * applies a new skin and stores a typed password. testConnection tries the server with the values
 * on screen and saves nothing.
 */
#include "shell/settings_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "customtags/tag_library.h"
#include "program/settings.h"
#include "ui/colour.h"
#include "ui/qt/widget_form.h"

namespace tavrin::shell {

using settings::Kind;
using settings::Setting;
using ui::qs;

namespace {

// Text fields are stored without surrounding white space, so a space typed at either end never
// reaches the file.
std::string trimmed(const QString& text) {
    return text.trimmed().toStdString();
}

// Within its group a field is named without the group's name: "端口" under "标签库", not "标签库端口".
QString shortLabel(const Setting& s) {
    std::string_view label = s.label;
    const std::string_view section = s.section;
    // The label must be strictly longer than the section, so a label equal to its section keeps
    // its whole text rather than becoming empty.
    if (label.size() > section.size() && label.substr(0, section.size()) == section)
        label.remove_prefix(section.size());
    return qs(label) + QStringLiteral("：");
}

// The groups in the order their first setting comes; the tag library's goes to a second column.
constexpr const char* kWideGroup = "标签库";

}  // namespace

SettingsWindow::SettingsWindow(ui::Platform& platform, std::filesystem::path programFolder,
                               std::function<void(const std::filesystem::path&)> applySkin, QWidget* parent)
    : QDialog(parent),
      m_platform(platform),
      m_programFolder(std::move(programFolder)),
      m_applySkin(std::move(applySkin)) {
    setObjectName(QStringLiteral("设置"));
    setWindowTitle(QStringLiteral("设置"));
    // Only settings flagged inSettingsWindow are kept, in allSettings' order, which fixes both the
    // order of the groups and the order of the rows within each group.
    for (const Setting* s : program::allSettings())
        if (s->inSettingsWindow) m_settings.push_back(s);

    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    std::map<std::string, QFormLayout*> groups;
    QList<QLineEdit*> secrets;
    for (const Setting* s : m_settings) {
        // Taking a reference into the map lets the first setting of a section create its group box
        // and form, and later settings of that section reuse them.
        QFormLayout*& form = groups[s->section];
        if (!form) {
            auto* box = new QGroupBox(qs(s->section), this);
            form = new QFormLayout(box);
            form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
            (std::string_view(s->section) == kWideGroup ? right : left)->addWidget(box);
        }
        // The text as it stands in the files on disk; every control is filled from it except the
        // whole number, which is read again through readNumber.
        const std::string current = settings::read(m_programFolder, *s);
        QWidget* control = nullptr;
        QLayout* row = nullptr;
        switch (s->kind) {
            case Kind::YesNo: {
                auto* box = new QCheckBox(this);
                // A word that yesNoWord takes as neither yes nor no leaves the box unchecked.
                box->setChecked(settings::yesNoWord(current).value_or(false));
                control = box;
                break;
            }
            case Kind::WholeNumber: {
                auto* spin = new QSpinBox(this);
                spin->setRange(s->min, s->max);
                spin->setValue(settings::readNumber(m_programFolder, *s));
                spin->setMinimumWidth(120);
                control = spin;
                break;
            }
            case Kind::Choice: {
                auto* combo = new QComboBox(this);
                // Null entries in choices add no item.
                for (const char* c : s->choices)
                    if (c) combo->addItem(qs(c));
                // A stored text that matches no item leaves the selection on the first item added.
                combo->setCurrentText(qs(current));
                control = combo;
                break;
            }
            case Kind::Text:
            case Kind::Address:
            case Kind::Secret: {
                auto* edit = new QLineEdit(qs(current), this);
                edit->setMinimumWidth(300);
                if (s->hint) edit->setPlaceholderText(qs(s->hint));
                if (s->kind == Kind::Secret) {
                    edit->setEchoMode(QLineEdit::Password);
                    // Collected so that the 显示密钥 box can unmask every secret field at once.
                    secrets << edit;
                }
                control = edit;
                // The skin setting is matched by address, so only that declaration gets a browse
                // button, and its row becomes a layout holding the edit and the button.
                if (s == &program::kSkinSetting) {
                    auto* line = new QHBoxLayout;
                    line->addWidget(edit, 1);
                    auto* browse = new QPushButton(QStringLiteral("浏览..."), this);
                    browse->setObjectName(QStringLiteral("浏览皮肤"));
                    connect(browse, &QPushButton::clicked, this, [this, edit] {
                        const auto files = m_platform.openFilesDialog(
                            "选择皮肤图片", {}, {{"图片", "*.jpg;*.jpeg;*.png;*.gif;*.bmp"}});
                        // Only the first chosen file is taken, and cancelling the dialog leaves
                        // the text as it was.
                        if (!files.empty()) edit->setText(qs(files.front().string()));
                    });
                    line->addWidget(browse);
                    row = line;
                }
                break;
            }
        }
        // The object name is the setting's key, which is how control, field and value find this
        // widget.
        control->setObjectName(QString::fromUtf8(s->name));
        control->setAccessibleName(qs(s->label));
        auto* label = new QLabel(shortLabel(*s), this);
        label->setBuddy(control);
        if (row)
            form->addRow(label, row);
        else
            form->addRow(label, control);
        // Recorded through value after the control is filled, so an untouched control compares
        // equal in save even where the file's text differs. For example, a stored 500 in a spin
        // box whose maximum is 100 shows and records 100, and nothing is written unless the user
        // changes it.
        m_shown.emplace(s->name, value(*s));
    }

    // The tag library's password and the connection test close its group.
    if (QFormLayout* library = groups[kWideGroup]) {
        auto* password = new QLineEdit(this);
        // The password has no Setting, so it is never in m_settings or m_shown and is not checked
        // or written with them; save stores it on its own.
        password->setObjectName(QString::fromUtf8(kTagLibraryPasswordField));
        password->setAccessibleName(QString::fromUtf8(kTagLibraryPasswordField));
        password->setEchoMode(QLineEdit::Password);
        password->setPlaceholderText(QStringLiteral("留空则不修改"));
        secrets << password;
        auto* passwordLabel = new QLabel(QStringLiteral("密码："), this);
        passwordLabel->setBuddy(password);
        library->addRow(passwordLabel, password);

        auto* test = new QPushButton(QString::fromUtf8(kTestConnectionButton), this);
        test->setObjectName(QString::fromUtf8(kTestConnectionButton));
        test->setToolTip(QStringLiteral("用上面填写的值连接服务器，不保存"));
        connect(test, &QPushButton::clicked, this, [this] { testConnection(); });
        auto* testRow = new QHBoxLayout;
        testRow->addWidget(test);
        testRow->addStretch(1);
        library->addRow(QString(), testRow);
        m_testResult = new QLabel(this);
        m_testResult->setObjectName(QString::fromUtf8(kTestResultLabel));
        m_testResult->setWordWrap(true);
        m_testResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_testResult->setMinimumWidth(300);
        library->addRow(QString(), m_testResult);
    }

    auto* showKeys = new QCheckBox(QStringLiteral("显示密钥"), this);
    showKeys->setObjectName(QStringLiteral("显示密钥"));
    // The list is captured by value, so the slot keeps it after the constructor's local is gone.
    connect(showKeys, &QCheckBox::toggled, this, [secrets](bool on) {
        for (QLineEdit* e : secrets) e->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
    });
    left->addWidget(showKeys);
    left->addStretch(1);
    right->addStretch(1);

    auto* note = new QLabel(QStringLiteral("空白表示用默认值。保存到程序文件夹的 %1。")
                                .arg(qs(settings::fileName(settings::File::Main))),
                            this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    // accepted goes to save rather than accept, so the dialog stays open when a check, a write or
    // the password store fails.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { save(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(note, 1);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
}

QWidget* SettingsWindow::control(const char* name) const {
    return findChild<QWidget*>(QString::fromUtf8(name));
}

QLineEdit* SettingsWindow::field(const char* name) const {
    return findChild<QLineEdit*>(QString::fromUtf8(name));
}

std::string SettingsWindow::value(const Setting& s) const {
    QWidget* w = control(s.name);
    if (auto* box = qobject_cast<QCheckBox*>(w))
        return *settings::yesNoSpelling(s, box->isChecked() ? "1" : "0");
    if (auto* spin = qobject_cast<QSpinBox*>(w)) return std::to_string(spin->value());
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText().toStdString();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return trimmed(edit->text());
    // A name with a control of none of these four kinds gives an empty text.
    return {};
}

bool SettingsWindow::save() {
    for (const Setting* s : m_settings) {
        // The settings are checked in shown order, so the message and the focus go to the first
        // refused field only.
        if (std::string error = settings::check(*s, value(*s)); !error.empty()) {
            m_platform.showMessage("", error, ui::kFailureRed.bgr());
            control(s->name)->setFocus();
            return false;
        }
    }
    // The library settings are assembled from the values on screen through value, not from the
    // file, so the server check below sees what the user typed.
    const auto library = customtags::tagLibrarySettingsFrom([this](const Setting& s) { return value(s); });
    // A host or a socket is enough for the address: with onServer set, an empty host and a filled
    // socket pass as long as the database and the user are filled.
    if (library.onServer && ((library.host.empty() && library.socket.empty()) || library.database.empty() ||
                             library.user.empty())) {
        m_platform.showMessage("", "标签库放在服务器上时，请填写服务器（或套接字）、数据库和用户",
                               ui::kFailureRed.bgr());
        // The focus goes to the first missing field, in the order address, database, user.
        control(library.host.empty() && library.socket.empty() ? customtags::kHostSetting.name
                : library.database.empty()                     ? customtags::kDatabaseSetting.name
                                                               : customtags::kUserSetting.name)
            ->setFocus();
        return false;
    }
    // Only what the user changed here is written, into the file as it is on disk now: a key another program
    // wrote while the window was open keeps that program's value unless the user changed it too.
    std::vector<settings::Change> changed;
    for (const Setting* s : m_settings)
        if (std::string v = value(*s); v != m_shown.at(s->name)) changed.emplace_back(s, std::move(v));
    // An empty error text means the changes were written; on failure m_shown is left as it was and
    // the dialog stays open.
    if (std::string error = settings::write(m_programFolder, changed); !error.empty()) {
        m_platform.showMessage("", error, ui::kFailureRed.bgr());
        return false;
    }
    for (const auto& [s, v] : changed) {
        // If storing the password below fails, the dialog stays open, and a second save then
        // writes only what changed after this one.
        m_shown[s->name] = v;
        // An emptied skin setting is saved but not applied.
        if (s == &program::kSkinSetting && !v.empty() && m_applySkin) m_applySkin(v);
    }
    // Stored for the server just saved, so the secret store's entry names the right server and user.
    QLineEdit* password = field(kTagLibraryPasswordField);
    if (password && !password->text().isEmpty()) {
        const text::Status stored = customtags::storeTagLibraryPassword(
            m_programFolder, customtags::loadTagLibrarySettings(m_programFolder),
            password->text().toStdString());
        if (!stored) {
            m_platform.showMessage("", stored.message(), ui::kFailureRed.bgr());
            return false;
        }
        // Cleared only after it is stored, so a failed store leaves the typed password in place
        // for another try.
        password->clear();
    }
    accept();
    return true;
}

bool SettingsWindow::testConnection() {
    // Only the tag library's settings are checked here, and an error shows beside the button
    // instead of in a message.
    for (const Setting* s : customtags::kTagLibrarySettings) {
        if (std::string error = settings::check(*s, value(*s)); !error.empty()) {
            m_testResult->setText(qs(error));
            return false;
        }
    }
    const auto library = customtags::tagLibrarySettingsFrom([this](const Setting& s) { return value(s); });
    const QString typed = field(kTagLibraryPasswordField)->text();
    const std::string password =
        typed.isEmpty() ? customtags::loadTagLibraryPassword(m_programFolder, library) : typed.toStdString();
    m_testResult->setText(QStringLiteral("正在连接……"));
    // repaint draws the label at once, because the test runs on the event thread and nothing
    // repaints until it returns.
    m_testResult->repaint();
    m_platform.setWaitCursor(true);
    const text::Result<std::string> result = customtags::testTagLibraryServer(library, password);
    m_platform.setWaitCursor(false);
    m_testResult->setText(qs(result ? *result : result.message()));
    QPalette palette = m_testResult->palette();
    palette.setColor(QPalette::WindowText, result ? QColor(0x26, 0x80, 0x26) : QColor(0xC0, 0x1C, 0x28));
    m_testResult->setPalette(palette);
    return result.ok();
}

}  // namespace tavrin::shell
