// placeholder
#include "tags/other_texts.h"
namespace tavrin::tags {
std::string_view tipText(int) { return {}; }
std::string_view groupText(int) { return {}; }
std::string_view sqlResetColumnIds() { return {}; }
}  // namespace tavrin::tags
