#include "program/settings.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "customtags/tag_store.h"
#include "dedecms/tag_knowledge.h"
#include "text/ini_file.h"

namespace tavrin::program {

namespace {

constexpr const char* kDat = "dat/config.ini";
constexpr const char* kRenamer = "config.ini";

bool isHex(std::string_view s, std::size_t digits) {
    if (s.size() != digits) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

bool isHttpAddress(std::string_view s) {
    std::string_view rest;
    if (startsWithNoCase(s, "http://"))
        rest = s.substr(7);
    else if (startsWithNoCase(s, "https://"))
        rest = s.substr(8);
    else
        return false;
    if (rest.empty() || rest.front() == '/') return false;
    for (unsigned char c : rest)
        if (c <= ' ' || c == 0x7F) return false;
    return true;
}

}  // namespace

bool isSkinPicture(std::string_view path) {
    for (std::string_view end : {"jpg", "png", "gif", "bmp", "jpeg"})
        if (path.size() >= end.size() && path.substr(path.size() - end.size()) == end) return true;
    return false;
}

const std::vector<SettingDef>& settingDefs() {
    using C = SettingCheck;
    static const std::vector<SettingDef> defs = {
        {"skin.picture", kDat, "皮肤", "皮肤地址", "", C::Picture, false, "皮肤图片"},
        {"lookup.ip-host", kDat, "查询接口", "IP查询地址", "", C::HttpAddress, false, "IP查询地址"},
        {"lookup.weight-host", kDat, "查询接口", "权重查询地址", "", C::HttpAddress, false, "权重查询地址"},
        {"lookup.ip-key", kDat, "查询接口", "IP查询KEY", "", C::Hex32, true, "IP查询KEY"},
        {"lookup.weight-key", kDat, "查询接口", "权重查询KEY", "", C::Hex32, true, "权重查询KEY"},
        {"lookup.scan-key", kDat, "查询接口", "安全检测KEY", "", C::Hex32, true, "安全检测KEY"},
        {"update.address", kDat, "更新", "更新信息地址", "", C::HttpAddress, false, "更新信息地址"},
        {"update.public-key", kDat, "更新", "发布公钥", "", C::Hex64, false, "发布公钥"},
        {"update.envelope-secret", kDat, "更新", "信封密钥", "tavrin-release-envelope", C::Text, true,
         "信封密钥"},
        {"update.separator", kDat, "更新", "回复分隔符", "$#$", C::Text, false, "回复分隔符"},
        {"update.interval-marker", kDat, "更新", "间隔标记", "间隔=", C::Text, false, "间隔标记"},
        // The custom tag library: the local file, or a table on a MySQL/MariaDB server. Its password is kept
        // by `tavrin-cli tags library server ... --password-stdin`, never here.
        {"taglibrary.place", kDat, "标签库", "位置", "本地文件", C::LibraryPlace, false, "标签库位置"},
        {"taglibrary.host", kDat, "标签库", "服务器", "", C::ServerName, false, "标签库服务器"},
        {"taglibrary.port", kDat, "标签库", "端口", "3306", C::Port, false, "标签库端口"},
        {"taglibrary.socket", kDat, "标签库", "套接字", "", C::ServerName, false, "标签库套接字"},
        {"taglibrary.database", kDat, "标签库", "数据库", "", C::ServerName, false, "标签库数据库"},
        {"taglibrary.user", kDat, "标签库", "用户", "", C::ServerName, false, "标签库用户"},
        {"taglibrary.prefix", kDat, "标签库", "表前缀", "tavrin_", C::TablePrefix, false, "标签库表前缀"},
        {"taglibrary.require-tls", kDat, "标签库", "要求加密", "是", C::YesNo, false, "标签库要求加密"},
        {"taglibrary.connect-timeout", kDat, "标签库", "连接超时", "5", C::Number, false,
         "标签库连接超时（秒）"},
        {"taglibrary.timeout", kDat, "标签库", "读写超时", "10", C::Number, false, "标签库读写超时（秒）"},
        {"templatecheck.dedecms", kDat, "模板检查", "DedeCMS版本", "5.7.8x", C::DedeVersion, false,
         "模板检查的DedeCMS版本"},
        {"convert.phrases", kDat, "文本转换", "按词语转换", "0", C::YesNo, false, "按词语转换"},
        {"renamer.auto-preview", kRenamer, "预览选项", "自动预览", "关", C::YesNo, false, "自动预览"},
        {"renamer.preview-all", kRenamer, "预览选项", "全部预览", "关", C::YesNo, false, "全部预览"},
        {"renamer.preview-count", kRenamer, "预览选项", "预览数量", "10", C::Number, false, "预览数量"},
        {"renamer.background", kRenamer, "颜色", "背景颜色", "8429696", C::Number, false, "背景颜色"},
        {"renamer.text-colour", kRenamer, "颜色", "字体颜色", "8388608", C::Number, false, "字体颜色"},
        {"renamer.font-name", kRenamer, "字体", "字体名称", "宋体", C::Text, false, "字体名称"},
        {"renamer.font-size", kRenamer, "字体", "字体大小", "10", C::Number, false, "字体大小"},
        {"renamer.font-style", kRenamer, "字体", "字体样式", "常规", C::Text, false, "字体样式"},
    };
    return defs;
}

const SettingDef* findSetting(std::string_view name) {
    for (const SettingDef& d : settingDefs()) {
        if (name == d.name || name == std::string(d.section) + "/" + d.key) return &d;
    }
    return nullptr;
}

std::optional<std::string> yesNoSpelling(const SettingDef& def, std::string_view value) {
    std::string low(value);
    for (char& c : low)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    bool yes;
    if (low == "是" || low == "开" || low == "1" || low == "yes" || low == "true")
        yes = true;
    else if (low == "否" || low == "关" || low == "0" || low == "no" || low == "false")
        yes = false;
    else
        return std::nullopt;
    const std::string_view spelling = def.defaultValue;
    if (spelling == "开" || spelling == "关") return yes ? "开" : "关";
    if (spelling == "1" || spelling == "0") return yes ? "1" : "0";
    return yes ? "是" : "否";
}

std::string checkSetting(const SettingDef& def, std::string_view value) {
    const std::string field = std::string("“") + def.label + "”";
    if (value.find_first_of("\r\n") != std::string_view::npos) return field + "不能包含换行";
    if (value.empty()) return {};  // empty: not set, the default applies
    switch (def.check) {
        case SettingCheck::HttpAddress:
            if (!isHttpAddress(value)) return field + "必须是以 http:// 或 https:// 开头的网址";
            break;
        case SettingCheck::Hex32:
            if (!isHex(value, 32)) return field + "必须是 32 位十六进制数字";
            break;
        case SettingCheck::Hex64:
            if (!isHex(value, 64)) return field + "必须是 64 位十六进制数字";
            break;
        case SettingCheck::Picture: {
            std::error_code ec;
            if (!isSkinPicture(value)) return field + "必须是 jpg、jpeg、png、gif 或 bmp 图片";
            if (!std::filesystem::is_regular_file(std::filesystem::path(value), ec))
                return field + "不存在: " + std::string(value);
            break;
        }
        case SettingCheck::Number:
            for (char c : value)
                if (c < '0' || c > '9') return field + "必须是数字";
            break;
        case SettingCheck::Port: {
            const bool digits =
                value.size() <= 5 && value.find_first_not_of("0123456789") == std::string_view::npos;
            if (!digits || std::stoi(std::string(value)) < 1 || std::stoi(std::string(value)) > 65535)
                return field + "必须是 1 到 65535 之间的端口号";
            break;
        }
        case SettingCheck::YesNo:
            if (!yesNoSpelling(def, value)) {
                const std::string yes = *yesNoSpelling(def, "yes"), no = *yesNoSpelling(def, "no");
                return field + "必须是“" + yes + "”或“" + no +
                       "”（也可以写 是/否、开/关、1/0、yes/no、true/false）";
            }
            break;
        case SettingCheck::LibraryPlace:
            if (value != "本地文件" && value != "服务器") return field + "必须是“本地文件”或“服务器”";
            break;
        case SettingCheck::TablePrefix:
            if (!customtags::isTablePrefix(value)) return field + "只能由字母、数字和下划线组成";
            break;
        case SettingCheck::ServerName:
            if (value.find_first_of(";\"'{}") != std::string_view::npos) return field + "中不能有 ; \" ' { }";
            break;
        case SettingCheck::DedeVersion:
            if (!dedecms::parseDedeVersion(value)) return field + "必须是 5.7、5.7sp2 或 5.7.8x";
            break;
        case SettingCheck::Text:
            break;
    }
    return {};
}

std::string maskedValue(std::string_view value) {
    if (value.size() <= 4) return std::string(value.size(), '*');
    return std::string(value.size() - 4, '*') + std::string(value.substr(value.size() - 4));
}

std::string readSetting(const std::filesystem::path& programFolder, const SettingDef& def) {
    std::string v =
        text::IniFile::load(programFolder / def.file).value(def.section, def.key, def.defaultValue);
    return v.empty() ? def.defaultValue : v;
}

std::string writeSetting(const std::filesystem::path& programFolder, const SettingDef& def,
                         std::string_view value) {
    return writeSettings(programFolder, {{&def, std::string(value)}});
}

std::string writeSettings(const std::filesystem::path& programFolder,
                          const std::vector<std::pair<const SettingDef*, std::string>>& values) {
    for (const auto& [def, value] : values)
        if (std::string error = checkSetting(*def, value); !error.empty()) return error;
    std::vector<std::string_view> files;
    for (const auto& [def, value] : values)
        if (std::find(files.begin(), files.end(), def->file) == files.end()) files.push_back(def->file);
    for (std::string_view name : files) {
        std::vector<text::IniFile::Entry> entries;
        std::string labels;
        for (const auto& [def, value] : values) {
            if (def->file != name) continue;
            // A yes/no word is stored in the key's own spelling.
            const bool yesNo = def->check == SettingCheck::YesNo && !value.empty();
            entries.push_back({def->section, def->key, yesNo ? *yesNoSpelling(*def, value) : value});
            labels +=
                labels.empty() ? std::string("“") + def->label + "”" : std::string("、“") + def->label + "”";
        }
        const std::filesystem::path file = programFolder / name;
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        std::string error;
        if (!text::IniFile::writeValues(file, entries, &error)) return "无法保存" + labels + "：" + error;
    }
    return {};
}

std::string ensureSettingsFiles(const std::filesystem::path& programFolder) {
    std::error_code ec;
    std::filesystem::create_directories(programFolder / "dat", ec);
    std::string failures;
    // The table is grouped by file: one write per file, which adds only the keys missing at that moment.
    const std::vector<SettingDef>& defs = settingDefs();
    for (std::size_t i = 0; i < defs.size();) {
        const std::string_view file = defs[i].file;
        std::vector<text::IniFile::Entry> entries;
        for (; i < defs.size() && defs[i].file == file; ++i)
            entries.push_back({defs[i].section, defs[i].key, defs[i].defaultValue, true});
        // Only the reading first: a start that finds every key there writes nothing and takes no lock.
        const text::IniFile ini = text::IniFile::load(programFolder / file);
        bool complete = true;
        for (const auto& e : entries) complete = complete && ini.value(e.section, e.key).has_value();
        if (complete) continue;
        std::string error;
        if (!text::IniFile::writeValues(programFolder / file, entries, &error))
            failures += (failures.empty() ? "" : "\n") + error;
    }
    return failures;
}

std::filesystem::path chooseProgramFolder(const std::filesystem::path& exeFolder) {
    if (::access(exeFolder.c_str(), W_OK) == 0) return exeFolder;
    std::filesystem::path data;
    // A relative XDG_DATA_HOME is invalid and ignored, as the XDG rules say.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        data = xdg;
    else if (const char* home = std::getenv("HOME"); home && home[0])
        data = std::filesystem::path(home) / ".local" / "share";
    else
        data = std::filesystem::temp_directory_path();
    data /= "tavrin";
    std::error_code ec;
    std::filesystem::create_directories(data, ec);
    return data;
}

}  // namespace tavrin::program
