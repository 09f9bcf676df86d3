#pragma once
// Names of the home page's own controls (the navigation and article-list builders and the output box), for
// the page code and its tests: a misspelt name fails to compile rather than at run time.

namespace tavrin::tags::home {

inline constexpr const char* kOutput = "显示结果";

// Navigation builder (panel no2).
inline constexpr const char* kNavRows = "栏目个数";
inline constexpr const char* kNavParentId = "上级ID";
inline constexpr const char* kNavType = "导航类型";
inline constexpr const char* kNavColumns = "显示列数";
inline constexpr const char* kNavCurrentStyle = "样式";
inline constexpr const char* kMakeNavigation = "生成导航";

// Article-list builder (panel no3).
inline constexpr const char* kStyleDefault = "默认样式";
inline constexpr const char* kStyleOne = "选择样式一";
inline constexpr const char* kStyleTwo = "选择样式二";
inline constexpr const char* kStyleThree = "选择样式三";
inline constexpr const char* kStyleFour = "选择样式四";
inline constexpr const char* kAscending = "升序";
inline constexpr const char* kDescending = "降序";
inline constexpr const char* kImagesOnly = "文档筛选选择";
inline constexpr const char* kImageLink = "缩略图";
inline constexpr const char* kListRows = "调用条数数量";
inline constexpr const char* kListTypeId = "栏目id";
inline constexpr const char* kChannel = "内容频道选择";
inline constexpr const char* kAttribute = "文章属性选择";
inline constexpr const char* kTitleLength = "标题字数数量";
inline constexpr const char* kSummaryLength = "摘要字数数量";
inline constexpr const char* kDays = "天数数量";
inline constexpr const char* kListColumns = "列数数量";
inline constexpr const char* kImageHeight = "图片高";
inline constexpr const char* kImageWidth = "图片宽";
inline constexpr const char* kOrder = "排列方式选择";
inline constexpr const char* kKeywords = "关键词文本";
inline constexpr const char* kTimeStyle = "时间风格";
inline constexpr const char* kMakeHomeList = "生成首页";
inline constexpr const char* kClear = "清空";

}  // namespace tavrin::tags::home
