#pragma once
// Long texts of the other-tag page that are ours to write.
#include <string_view>

namespace tavrin::tags {
std::string_view tipText(int item);    // list 一些经验, items 1..20; empty outside
std::string_view groupText(int n);     // snippet group texts 1..8; empty outside
std::string_view sqlResetColumnIds();  // list 常用sql, item 11 "清空栏目ID编号"
}  // namespace tavrin::tags
