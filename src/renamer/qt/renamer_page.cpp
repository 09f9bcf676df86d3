#include "renamer/qt/renamer_page.h"
namespace tavrin::renamer {
void setUpRenamerPage(ui::ToolPageContext&) {}
}  // namespace tavrin::renamer
