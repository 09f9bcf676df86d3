#include "web/qt/lookup_page.h"
namespace tavrin::web {
void setUpLookupPage(ui::ToolPageContext&) {}
}  // namespace tavrin::web
