#pragma once
// The tag pages without a window, for build and emit.

#include <string>
#include <string_view>
#include <vector>

#include "text/cli_context.h"

namespace tavrin::cli {

// Builds tag page `page` (0..4), applies `steps` (see build -h) and prints its output box; prompts go to
// stderr. Returns the exit status.
int runOnTagPage(int page, const std::vector<std::string>& steps, CliContext& ctx);

// Page (0..4) whose layout holds `control`; -1 when none does.
int tagPageOfControl(std::string_view control);

}  // namespace tavrin::cli
