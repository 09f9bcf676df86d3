#pragma once
// Whole-library operations of the command line: a tag by name, every tag to and from a JSON file.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "customtags/db_connection.h"
#include "text/result.h"

namespace tavrin::customtags {

// The content of the tag called `name`, compared as the duplicate check does (spaces at either end do not
// count); nothing when there is no such tag. Fails when the tags cannot be read.
text::Result<std::optional<std::string>> tagContentByName(DbConnection& connection, const std::string& name);

// The name of tag `id`; empty when there is none.
std::string tagNameById(DbConnection& connection, const std::string& id);

// Writes every tag, in ascending id, to `file` as UTF-8 JSON [{"name": ..., "content": ...}] (replaced
// atomically). Returns the number of tags written.
text::Result<std::size_t> exportTagsToFile(DbConnection& connection, const std::string& file);

struct ImportReport {
    int added = 0, skipped = 0, failed = 0;
    std::vector<std::string> notes;  // one line for each tag skipped or failed, in the file's order
};

// Adds the tags of a file written by exportTagsToFile; a name that exists already is skipped. Fails, adding
// nothing, when the file cannot be read or has the wrong form.
text::Result<ImportReport> importTagsFromFile(DbConnection& connection, const std::string& file);

}  // namespace tavrin::customtags
