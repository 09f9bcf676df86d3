/*
 * Lays out the password page and makes a new password whenever the strength or the length changes.
 * generatePasswordOnPage reads the leading number of the length field and replaces an oversized
 * value with the cap. It then writes the entropy line, shows the password and copies it to the
 * clipboard. The handlers hold the form and platform by reference, so both must outlive the page.
 */
#include "texttools/qt/password_page.h"

#include <QFont>
#include <QFontDatabase>
#include <algorithm>
#include <string>

#include "text/numbers.h"
#include "texttools/password.h"
#include "ui/qt/look_style.h"

namespace tavrin::texttools {

using ui::Kind;

ui::Layout passwordLayout() {
    const std::string page = ui::toolPageName(ui::ToolPage::Password);
    return {
        {Kind::Panel, "no23", page, 8, 6, 756, 332, "生成随机密码"},
        {Kind::Label, "密码强度标签", "no23", 16, 30, 100, 28, "密码强度选择："},
        {Kind::Combo, "随机密码强度", "no23", 116, 30, 250, 28, {}, passwordStrengthNames()},
        {Kind::Label, "密码长度标签", "no23", 392, 30, 72, 28, "密码长度："},
        {Kind::IntEdit, "随机密码长度", "no23", 464, 30, 80, 28, std::to_string(kDefaultPasswordLength)},
        {Kind::Label, "密码复制提示", "no23", 560, 30, 184, 28, "生成的密码会同时复制到剪贴板"},
        {Kind::ScrollBox, "随机密码显示", "no23", 16, 70, 724, 222},
        {Kind::Label, "密码强度评估", "no23", 16, 296, 724, 26},
    };
}

void generatePasswordOnPage(ui::WidgetForm& form, ui::Platform& platform) {
    const long long length = text::leadingNumber(form.text("随机密码长度"));
    if (length > kMaxPasswordLength) {
        // Typing into the field runs this again with the cap in place.
        form.setText("随机密码长度", std::to_string(kMaxPasswordLength));
        return;
    }
    const int strength = form.currentIndex("随机密码强度");
    // A negative length becomes 0 and gives an empty password. The length is already at most the
    // cap here, so the int cast fits.
    const int clamped = static_cast<int>(std::max(0LL, length));
    // The entropy line is written before the draw, so it is updated even when the random source
    // then fails.
    form.setText("密码强度评估", entropyText(strength, clamped));
    const auto password = generatePassword(strength, clamped);
    if (!password) {
        platform.showMessage("", "系统没有提供随机数，未能生成密码。");
        return;
    }
    form.setText("随机密码显示", *password);
    // The clipboard receives the text as the display box holds it after setText.
    platform.setClipboardText(form.text("随机密码显示"));
}

void setUpPasswordPage(ui::ToolPageContext& ctx) {
    ui::WidgetForm& form = ctx.form;
    ui::Platform& platform = ctx.platform;
    form.build(passwordLayout());
    ui::setTextColour(form.widget("密码强度评估"), ui::kAccentTextColour);
    ui::setTextColour(form.widget("密码复制提示"), ui::kGreyTextColour);
    form.setCurrentIndex("随机密码强度", kDefaultPasswordStrength);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(16);
    form.widget("随机密码显示")->setFont(mono);
    // The selected index passed in is not used; generatePasswordOnPage reads the current index
    // itself.
    form.onItemSelected("随机密码强度", [&form, &platform](int) { generatePasswordOnPage(form, platform); });
    form.onTextChanged("随机密码长度", [&form, &platform] { generatePasswordOnPage(form, platform); });
    // Any page change of `vipjj` puts the strength back to the default, whichever page is shown.
    form.onPageChanged("vipjj",
                       [&form](int) { form.setCurrentIndex("随机密码强度", kDefaultPasswordStrength); });
}

}  // namespace tavrin::texttools
