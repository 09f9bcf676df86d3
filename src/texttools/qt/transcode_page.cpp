/*
 * Runs two tools on one page. Files dropped on the panel go through transcodeDroppedFiles: a check
 * under a wait cursor, then a save dialog, then the transcode itself, with a message or error
 * shown for each file. The Simplified/Traditional radios convert the upper text box into the lower
 * one through convertOnPage. The words check box saves its state in the program folder's settings
 * and converts the text again in whichever direction is checked.
 */
#include "texttools/qt/transcode_page.h"

#include <string>

#include "settings/setting.h"
#include "texttools/st_phrases.h"
#include "texttools/st_tables.h"
#include "texttools/transcode.h"
#include "ui/qt/file_drop_filter.h"
#include "ui/qt/look_style.h"

namespace tavrin::texttools {

using ui::Kind;

namespace {

void convertOnPage(ui::WidgetForm& form, ui::Platform& platform, ScriptDirection direction) {
    // The mode is read on each call, so toggling the box changes the next conversion.
    const ConversionMode mode =
        form.checked("按词语转换") ? ConversionMode::Words : ConversionMode::Characters;
    const auto converted = convertText(form.text("转换前文本"), direction, mode);
    // When the text cannot be converted, the lower box keeps its old text and only the message
    // appears.
    if (!converted) {
        platform.showMessage("", "这段文本无法转换。");
        return;
    }
    form.setText("转换后文本", *converted);
}

}  // namespace

ui::Layout transcodeLayout() {
    const std::string page = ui::toolPageName(ui::ToolPage::Transcode);
    return {
        {Kind::Panel, "no22", page, 8, 6, 756, 332, "文件转码"},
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
    };
}

void transcodeDroppedFiles(ui::WidgetForm& form, ui::Platform& platform,
                           const std::vector<std::filesystem::path>& files) {
    // With neither direction checked, the drop is refused and no file is read.
    if (!form.checked("gbktoutf") && !form.checked("utftogbk")) {
        platform.showMessage("", "请选择转码类型后再操作");
        return;
    }
    const auto direction =
        form.checked("gbktoutf") ? TranscodeDirection::GbkToUtf8 : TranscodeDirection::Utf8ToGbk;
    for (const auto& file : files) {
        // Checked before the dialog, so nobody picks a place for a file that cannot be converted.
        platform.setWaitCursor(true);
        // When the check fails, no dialog opens and the check's own result decides the message
        // below.
        FileTranscodeResult result = checkTranscodable(file, direction);
        platform.setWaitCursor(false);
        if (result.ok()) {
            const std::filesystem::path target =
                platform.saveFileDialog("保存转码", file.filename(), {{"所有文件", "*"}});
            // Cancelling skips to the next file and shows no message for this one.
            if (target.empty()) continue;  // cancelled: nothing is written
            platform.setWaitCursor(true);
            result = transcodeFile(file, target, direction);
            platform.setWaitCursor(false);
        }
        // A bad byte or an already-UTF-8 file gets a message prefixed with the file's name. Any
        // other failure shows result.error as it is, and a file with none of these shows nothing.
        if (result.badOffset || result.alreadyUtf8)
            platform.showMessage("", file.filename().string() + "：" + result.message(direction));
        else if (!result.error.empty())
            platform.showMessage("", result.error);
    }
}

void setUpTranscodePage(ui::ToolPageContext& ctx) {
    ui::WidgetForm& form = ctx.form;
    ui::Platform& platform = ctx.platform;
    form.build(transcodeLayout());
    ui::setTextColour(form.widget("xx1"), ui::kAccentTextColour);
    // The word option is kept across starts; the text in the box is converted again the new way.
    form.setChecked("按词语转换", settings::readYesNo(ctx.programFolder, kWordsSetting));
    form.onClicked("按词语转换", [&form, &platform, folder = ctx.programFolder] {
        // A failed save only shows the error; the conversion below still runs with the new mode.
        if (const std::string error =
                settings::write(folder, kWordsSetting, form.checked("按词语转换") ? "1" : "0");
            !error.empty())
            platform.showMessage("", "未能保存设置：" + error);
        // If neither direction has been clicked yet, toggling the box only saves the setting.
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
    // The filter sits on the panel `no22`, so files dropped onto that panel reach
    // transcodeDroppedFiles. It captures the form and platform by reference.
    ui::FileDropFilter::install(form.widget("no22"),
                                [&form, &platform](const std::vector<std::filesystem::path>& files) {
                                    transcodeDroppedFiles(form, platform, files);
                                });
}

}  // namespace tavrin::texttools
