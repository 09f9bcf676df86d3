#pragma once
// Checks a template for what DedeCMS would do differently from what is written: errors where it stops
// reading or drops a tag, warnings where it silently does something else.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "dedecms/source_text.h"
#include "dedecms/tag_knowledge.h"
#include "dedecms/template_reader.h"

namespace tavrin::dedecms {

enum class Severity { Error, Warning };

struct Finding {
    std::string rule;  // stable id, e.g. "no-end"
    Severity severity = Severity::Warning;
    std::size_t offset = 0;  // byte offset into the checked bytes
    Place place;             // line and column in characters, 1-based
    std::string message;     // UTF-8
    // A second place that matters (where an unclosed tag really ends); npos when there is none.
    std::size_t relatedOffset = std::string_view::npos;
    Place relatedPlace;
    std::string relatedMessage;
};

struct CheckOptions {
    DedeVersion version = kDefaultDedeVersion;  // the build the site runs
};

// Findings ordered by place.
std::vector<Finding> checkTemplate(std::string_view bytes, Encoding enc, const CheckOptions& options = {});
// The same, handing over what it read at the top level (readTags(bytes)), so a caller need not read it again.
std::vector<Finding> checkTemplate(std::string_view bytes, Encoding enc, const CheckOptions& options,
                                   ReadResult& top);

// The functions a function='...' expression calls, nested calls included, each with its byte offset in
// `code`: names followed by "(", outside quoted text, that are no method, constructor or language word.
std::vector<std::pair<std::string_view, std::size_t>> calledFunctions(std::string_view code);

const char* severityName(Severity s);

struct Tally {
    std::size_t errors = 0, warnings = 0;
};
Tally tally(const std::vector<Finding>& findings);

}  // namespace tavrin::dedecms
