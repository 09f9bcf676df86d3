#pragma once
// Fixed texts of the updates: the bottom link's first text, the built-in announcements and the updater
// window's caption.

namespace tavrin::update {

inline constexpr const char* kLinkText = "欢迎使用 Tavrin —— DedeCMS 模板标签生成工具";
// Items "文字=…网址=…颜色=…;" separated by "|", shown when the update server gives none.
inline constexpr const char* kBuiltInAnnouncements =
    "文字=欢迎使用 Tavrin —— DedeCMS 模板标签生成工具网址=https://www.tavrin.app/颜色=0;|"
    "文字=点击标签即复制到剪贴板,直接粘贴到模板中即可使用网址=https://www.tavrin.app/help颜色=8388608;|"
    "文字=使用中遇到问题?欢迎反馈给我们网址=https://www.tavrin.app/feedback颜色=32768;";
inline constexpr const char* kUpdaterCaption = "Tavrin软件更新系统 v2.1.2015.0118 (https://www.tavrin.app/)";

inline constexpr const char* kOfflineText =
    "无法获取更新信息和更新内容:\r\n\r\n1.网络连接过慢请稍后再试;\r\n2.网络连接失败请检查连接是否正常;\r\n"
    "3.服务器升级维护中或数据正在更新中;\r\n4.其他未知问题请联系作者反馈!";
inline constexpr const char* kClosingRefusedText =
    "Tavrin软件正在更新中...\r\n\r\n升级过程中不建议关闭Tavrin升级程序!";
inline constexpr const char* kNewVersionText =
    "当前软件发现有最新版本,请确定后进行更新操作!\r\n\r\n你的版本:";

}  // namespace tavrin::update
