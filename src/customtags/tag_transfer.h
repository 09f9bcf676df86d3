#pragma once
// Whole-library operations of the command line: a tag by name, every tag to and from a JSON file.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "customtags/db_connection.h"

namespace tavrin::customtags {

// The content of the tag called `name`, compared as the duplicate check does (spaces at either end do not
// count). Nothing, with `error` set, when the tags cannot be read; nothing alone when there is no such tag.
std::optional<std::string> tagContentByName(DbConnection& connection, const std::string& name,
                                            std::string& error);

// The name of tag `id`; empty when there is none.
std::string tagNameById(DbConnection& connection, const std::string& id);

// Writes every tag, in ascending id, to `file` as UTF-8 JSON [{"name": ..., "content": ...}] (replaced
// atomically). Returns what failed, empty on success; *count receives the number of tags written.
std::string exportTagsToFile(DbConnection& connection, const std::string& file, std::size_t& count);

struct ImportReport {
    std::string error;  // the file could not be read or has the wrong form; nothing was added
    int added = 0, skipped = 0, failed = 0;
    std::vector<std::string> notes;  // one line for each tag skipped or failed, in the file's order
};

// Adds the tags of a file written by exportTagsToFile; a name that exists already is skipped.
ImportReport importTagsFromFile(DbConnection& connection, const std::string& file);

}  // namespace tavrin::customtags
