#pragma once
// What the top-level pass registered, as JSON lines: {"name","start","end","attrs","inner"} per tag, then
// {"stopped_at": BYTE} when DedeCMS reports an unended tag and stops.

#include <nlohmann/json.hpp>
#include <string_view>

#include "dedecms/source_text.h"
#include "dedecms/template_reader.h"

namespace tavrin::dedecms {

nlohmann::ordered_json tagToJson(const Tag& tag, std::string_view text, Encoding enc);

// One line per tag and the stop line; each line ends with "\n".
std::string tagsAsJsonLines(const ReadResult& result, std::string_view text, Encoding enc);

}  // namespace tavrin::dedecms
