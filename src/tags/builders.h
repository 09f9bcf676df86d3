#pragma once
// Tag builders: pure functions from the state of a panel's controls to the tag text.
// Text fields are taken verbatim (UTF-8); list fields are the current item index (-1: no selection).

#include <optional>
#include <string>

namespace tavrin::tags {

// Home page, panel `no3`: arclist.
struct ArticleListFields {
    int style = 0;  // 0 默认样式, 1..4 选择样式一..四, -1 none selected
    std::string typeId, row, col, titleLen, infoLen, imgHeight, imgWidth, keyword, subDay;
    int channel = 0, flag = 0, order = 0, date = 0;  // 内容频道选择, 文章属性选择, 排列方式选择, 时间风格
    bool ascending = false, descending = false;  // 升序, 降序
    bool imagesOnly = false;                     // 文档筛选选择
    bool imageLink = false;                      // 缩略图
};
// nullopt when no style is selected (the box keeps its text). `buttonVariant`: flag written " flag ='x'".
std::optional<std::string> buildArticleList(const ArticleListFields& f, bool buttonVariant);

// Home page, panel `no2`: channel navigation.
struct NavigationFields {
    std::string row, reid, col, currentStyle;  // 栏目个数, 上级ID, 显示列数, 样式
    int type = 0;                              // 导航类型
};
std::string buildNavigation(const NavigationFields& f);

// System page, panel `no28`.
std::string buildChannelArtList(const std::string& typeId, const std::string& row);
std::optional<std::string> buildTypeLink(const std::string& typeId);  // nullopt: the ID is empty

// List page, panel `no7`.
struct ListFields {
    std::string row, titleLen, pageSize;  // 列表条数, 列表文章标题字数, 分页大小
};
std::string buildList(const ListFields& f);

// List page, panel `no8`.
struct PagingFields {
    bool first = false, previous = false, next = false, pageNumbers = false, last = false;
    bool info = false, jump = false;  // 显示有多少条, 下拉跳转框
    std::string listSize;             // 设置多少页码
};
std::string buildPaging(const PagingFields& f);

// Other page, panel `no16`.
struct SlideShowFields {
    std::string width, height, row;  // 幻灯片宽, 幻灯片高, 幻灯片条数
};
std::string buildSlideShow(const SlideShowFields& f);

// Other page, panel `no18`. nullopt for type 0 (the caller prompts) and any type outside 1..3.
// The two texts are escaped for a MySQL string literal.
std::optional<std::string> buildSqlReplace(int type, const std::string& find, const std::string& replacement);

}  // namespace tavrin::tags
