#include "customtags/qt/custom_tag_page.h"
namespace tavrin::customtags {
void setUpCustomTagPage(ui::ToolPageContext&) {}
}  // namespace tavrin::customtags
