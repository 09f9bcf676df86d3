#pragma once
// Template files on disk: which files a list of paths stands for, and checking one of them.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dedecms/site_check.h"
#include "dedecms/template_checker.h"

namespace tavrin::dedecms {

// .htm and .html, any letter case.
bool isTemplateFile(const std::filesystem::path& p);

// Files as given, and for each folder every template file below it, sorted; a path that does not exist
// is added to `missing`.
std::vector<std::filesystem::path> templateFiles(const std::vector<std::filesystem::path>& paths,
                                                 std::vector<std::filesystem::path>& missing);

bool readBytes(const std::filesystem::path& file, std::string& out);

struct FileReport {
    std::filesystem::path file;
    Encoding encoding = Encoding::Utf8;
    std::vector<Finding> findings;
    bool readable = true;
};

// `forced` empty: detect the encoding.
FileReport checkFile(const std::filesystem::path& file, std::optional<Encoding> forced,
                     const CheckOptions& options = {});
// The same inside its site (checkInSite).
FileReport checkFile(const std::filesystem::path& file, std::optional<Encoding> forced,
                     const SiteContext& site);

}  // namespace tavrin::dedecms
