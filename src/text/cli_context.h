#pragma once
// A verb of tavrin-cli: gets its arguments after the verb; returns the exit status.

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace tavrin {

struct CliContext {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    std::filesystem::path programFolder;
};

using CliArgs = std::vector<std::string>;

}  // namespace tavrin
