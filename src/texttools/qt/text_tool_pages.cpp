#include "texttools/qt/text_tool_pages.h"
namespace tavrin::texttools {
void setUpTextToolPages(ui::ToolPageContext&) {}
}  // namespace tavrin::texttools
