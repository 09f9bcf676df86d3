#pragma once
// The tag pages without a window, for build and emit.

#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "cli/verb.h"
#include "tags/catalogue.h"
#include "text/cli_context.h"

namespace tavrin::cli {

// Builds tag page `page`, applies `steps` (see build -h) and prints its output box; prompts go to
// stderr and questions are answered by `verb`'s rule. Returns the exit status.
int runOnTagPage(tags::TagPage page, const std::vector<std::string>& steps, const VerbSpec& verb,
                 const ParsedArgs& given, CliContext& ctx);

}  // namespace tavrin::cli
