#pragma once
#include <functional>
#include <string>

#include "ui/tool_page.h"

namespace tavrin::customtags {

// Page 0 of `vipjj`: the user's own tags. Showing the tools page prepares dat/tavrin.dat (written from
// `databaseEntry`, the image pack's empty database, when missing), opens the connection and refreshes
// the lists; closing the main window closes the connection.
void setUpCustomTagPage(ui::ToolPageContext& ctx, std::function<std::string()> databaseEntry);
// As above, with the empty database made by the program.
void setUpCustomTagPage(ui::ToolPageContext& ctx);

}  // namespace tavrin::customtags
