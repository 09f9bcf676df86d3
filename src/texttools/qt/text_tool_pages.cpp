#include "texttools/qt/text_tool_pages.h"

#include <QComboBox>
#include <QFont>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <algorithm>
#include <string>

#include "settings/setting.h"
#include "text/numbers.h"
#include "texttools/password.h"
#include "texttools/st_phrases.h"
#include "texttools/st_tables.h"
#include "texttools/transcode.h"
#include "ui/qt/file_drop_filter.h"
#include "ui/qt/look_style.h"

namespace tavrin::texttools {

using ui::Kind;

namespace {

constexpr const char* kCloneAddress = "https://www.tavrin.app/";

void convertOnPage(ui::WidgetForm& form, ui::Platform& platform, ScriptDirection direction) {
    const ConversionMode mode =
        form.checked("按词语转换") ? ConversionMode::Words : ConversionMode::Characters;
    const auto converted = convertText(form.text("转换前文本"), direction, mode);
    if (!converted) {
        platform.showMessage("", "这段文本无法转换。");
        return;
    }
    form.setText("转换后文本", *converted);
}

}  // namespace

ui::Layout textToolPagesLayout() {
    using ui::ToolPage;
    const std::string p1 = ui::toolPageName(ToolPage::SiteCloner), p2 = ui::toolPageName(ToolPage::Transcode),
                      p3 = ui::toolPageName(ToolPage::Password), p4 = ui::toolPageName(ToolPage::Rewriter);
    std::vector<std::string> strengths = passwordStrengthNames();
    return {
        // Site cloner (withdrawn): only its message is left.
        {Kind::ScrollBox, "克隆状态", p1, 8, 8, 756, 248},
        {Kind::Panel, "no21", p1, 8, 262, 756, 74, "网站地址"},
        {Kind::Edit, "克隆网址", "no21", 14, 30, 500, 28, kCloneAddress},
        {Kind::Button, "克隆", "no21", 524, 29, 72, 30, "克隆"},
        {Kind::Button, "停止克隆", "no21", 604, 29, 72, 30, "停止"},
        {Kind::Label, "克隆信息", "no21", 686, 30, 64, 28, "未开始"},

        // Transcoding by drop, and Simplified/Traditional conversion.
        {Kind::Panel, "no22", p2, 8, 6, 756, 332, "文件转码"},
        {Kind::Frame, "转码方向", "no22", 14, 24, 420, 26},
        {Kind::Radio, "gbktoutf", "转码方向", 0, 0, 140, 26, "GBK to UTF-8"},
        {Kind::Radio, "utftogbk", "转码方向", 150, 0, 140, 26, "UTF-8 to GBK", {}, true},
        {Kind::Label, "xx1", "no22", 14, 54, 728, 22,
         "拖动要转码的文件在此界面即可进行文件转码！下面的功能是简体和繁体文本之间的转换！"},
        {Kind::ScrollBox, "转换前文本", "no22", 14, 80, 728, 106, "这里输入要转换的文本"},
        {Kind::Frame, "简繁方向", "no22", 14, 192, 420, 26},
        {Kind::Radio, "简体到繁体", "简繁方向", 0, 0, 120, 26, "简体转繁体"},
        {Kind::Radio, "繁体到简体", "简繁方向", 130, 0, 120, 26, "繁体转简体"},
        {Kind::Check, "按词语转换", "no22", 284, 192, 150, 26, "按词语转换"},
        {Kind::ScrollBox, "转换后文本", "no22", 14, 222, 728, 100},

        // Passwords.
        {Kind::Panel, "no23", p3, 8, 6, 756, 332, "生成随机密码"},
        {Kind::Label, "密码强度标签", "no23", 16, 30, 100, 28, "密码强度选择："},
        {Kind::Combo, "随机密码强度", "no23", 116, 30, 250, 28, {}, strengths},
        {Kind::Label, "密码长度标签", "no23", 392, 30, 72, 28, "密码长度："},
        {Kind::IntEdit, "随机密码长度", "no23", 464, 30, 80, 28, std::to_string(kDefaultPasswordLength)},
        {Kind::Label, "密码复制提示", "no23", 560, 30, 184, 28, "生成的密码会同时复制到剪贴板"},
        {Kind::ScrollBox, "随机密码显示", "no23", 16, 70, 724, 222},
        {Kind::Label, "密码强度评估", "no23", 16, 296, 724, 26},

        // Article rewriter (withdrawn).
        {Kind::Panel, "no24", p4, 8, 6, 756, 332, "文章伪原创"},
        {Kind::ScrollBox, "原始文章", "no24", 14, 26, 360, 262},
        {Kind::ScrollBox, "伪原创文章", "no24", 382, 26, 360, 262},
        {Kind::Radio, "在线伪原创", "no24", 14, 294, 110, 28, "在线伪原创"},
        {Kind::Radio, "本地伪原创", "no24", 130, 294, 110, 28, "本地伪原创", {}, true},
        {Kind::Button, "生成伪原创", "no24", 562, 293, 84, 30, "生成"},
        {Kind::Button, "编辑词库", "no24", 656, 293, 86, 30, "编辑词库"},
    };
}

void transcodeDroppedFiles(ui::WidgetForm& form, ui::Platform& platform,
                           const std::vector<std::filesystem::path>& files) {
    if (!form.checked("gbktoutf") && !form.checked("utftogbk")) {
        platform.showMessage("", "请选择转码类型后再操作");
        return;
    }
    const auto direction =
        form.checked("gbktoutf") ? TranscodeDirection::GbkToUtf8 : TranscodeDirection::Utf8ToGbk;
    for (const auto& file : files) {
        // Checked before the dialog, so nobody picks a place for a file that cannot be converted.
        platform.setWaitCursor(true);
        FileTranscodeResult result = checkTranscodable(file, direction);
        platform.setWaitCursor(false);
        if (result.ok()) {
            const std::filesystem::path target =
                platform.saveFileDialog("保存转码", file.filename(), {{"所有文件", "*"}});
            if (target.empty()) continue;  // cancelled: nothing is written
            platform.setWaitCursor(true);
            result = transcodeFile(file, target, direction);
            platform.setWaitCursor(false);
        }
        if (result.badOffset || result.alreadyUtf8)
            platform.showMessage("", file.filename().string() + "：" + result.message(direction));
        else if (!result.error.empty())
            platform.showMessage("", result.error);
    }
}

void generatePasswordOnPage(ui::WidgetForm& form, ui::Platform& platform) {
    const long long length = text::leadingNumber(form.text("随机密码长度"));
    if (length > kMaxPasswordLength) {
        // Typing into the field runs this again with the cap in place.
        form.setText("随机密码长度", std::to_string(kMaxPasswordLength));
        return;
    }
    const int strength = form.currentIndex("随机密码强度");
    const int clamped = static_cast<int>(std::max(0LL, length));
    form.setText("密码强度评估", entropyText(strength, clamped));
    const auto password = generatePassword(strength, clamped);
    if (!password) {
        platform.showMessage("", "系统没有提供随机数，未能生成密码。");
        return;
    }
    form.setText("随机密码显示", *password);
    platform.setClipboardText(form.text("随机密码显示"));
}

void setUpTextToolPages(ui::ToolPageContext& ctx) {
    for (auto page :
         {ui::ToolPage::SiteCloner, ui::ToolPage::Transcode, ui::ToolPage::Password, ui::ToolPage::Rewriter})
        setUpTextToolPage(ctx, page);
}

void setUpTextToolPage(ui::ToolPageContext& ctx, ui::ToolPage page) {
    ui::WidgetForm& form = ctx.form;
    ui::Platform& platform = ctx.platform;
    const std::string pageName = ui::toolPageName(page);
    // The rows of this page: those whose parent is the page or one of its rows (parents come first).
    ui::Layout rows;
    std::vector<std::string> names{pageName};
    for (auto& row : textToolPagesLayout())
        if (std::find(names.begin(), names.end(), row.parent) != names.end()) {
            names.push_back(row.name);
            rows.push_back(std::move(row));
        }
    form.build(rows);
    // Captions in the accent colour and hints in grey, on the pages that have them.
    for (const char* name : {"xx1", "密码强度评估"})
        if (form.has(name)) ui::setTextColour(form.widget(name), ui::kAccentTextColour);
    for (const char* name : {"密码复制提示", "克隆信息"})
        if (form.has(name)) ui::setTextColour(form.widget(name), ui::kGreyTextColour);

    switch (page) {
        case ui::ToolPage::SiteCloner:
            form.as<QPlainTextEdit>("克隆状态")->setReadOnly(true);
            form.onClicked("克隆", [&platform] {
                platform.showMessage("", "一点都不好玩，没人赞助！要这个功能有何用？删掉吧！");
            });
            break;
        case ui::ToolPage::Rewriter:
            form.onClicked("生成伪原创",
                           [&platform] { platform.showMessage("", "无人问津，删除，以减小体积……"); });
            break;
        case ui::ToolPage::Transcode:
            // The word option is kept across starts; the text in the box is converted again the new way.
            form.setChecked("按词语转换", settings::readYesNo(ctx.programFolder, kWordsSetting));
            form.onClicked("按词语转换", [&form, &platform, folder = ctx.programFolder] {
                if (const std::string error =
                        settings::write(folder, kWordsSetting, form.checked("按词语转换") ? "1" : "0");
                    !error.empty())
                    platform.showMessage("", "未能保存设置：" + error);
                if (form.checked("简体到繁体"))
                    convertOnPage(form, platform, ScriptDirection::SimplifiedToTraditional);
                if (form.checked("繁体到简体"))
                    convertOnPage(form, platform, ScriptDirection::TraditionalToSimplified);
            });
            form.onClicked("简体到繁体", [&form, &platform] {
                convertOnPage(form, platform, ScriptDirection::SimplifiedToTraditional);
            });
            form.onClicked("繁体到简体", [&form, &platform] {
                convertOnPage(form, platform, ScriptDirection::TraditionalToSimplified);
            });
            ui::FileDropFilter::install(form.widget("no22"),
                                        [&form, &platform](const std::vector<std::filesystem::path>& files) {
                                            transcodeDroppedFiles(form, platform, files);
                                        });
            break;
        case ui::ToolPage::Password: {
            form.setCurrentIndex("随机密码强度", kDefaultPasswordStrength);
            QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            mono.setPixelSize(16);
            form.widget("随机密码显示")->setFont(mono);
            form.onItemSelected("随机密码强度",
                                [&form, &platform](int) { generatePasswordOnPage(form, platform); });
            form.onTextChanged("随机密码长度",
                               [&form, &platform] { generatePasswordOnPage(form, platform); });
            form.onPageChanged(
                "vipjj", [&form](int) { form.setCurrentIndex("随机密码强度", kDefaultPasswordStrength); });
            break;
        }
        default:
            break;
    }
}

}  // namespace tavrin::texttools
