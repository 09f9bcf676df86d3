#pragma once
// A verb of tavrin-cli: gets its arguments after the verb; returns the exit status.

#include <filesystem>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tavrin {

// Thrown when a verb reads the program folder although its row says it does not use one, so it was not
// looked for: a programming error, told as one instead of reading files relative to the working folder.
class NoProgramFolder : public std::logic_error {
public:
    NoProgramFolder() : std::logic_error("no program folder") {}
};

struct CliContext {
    CliContext(std::istream& input, std::ostream& output, std::ostream& errors,
               std::filesystem::path folder = {})
        : in(input), out(output), err(errors), m_programFolder(std::move(folder)) {}

    std::istream& in;
    std::ostream& out;
    std::ostream& err;

    // The folder of the program's files; throws NoProgramFolder when none was given.
    const std::filesystem::path& programFolder() const {
        if (m_programFolder.empty()) throw NoProgramFolder();
        return m_programFolder;
    }
    bool hasProgramFolder() const { return !m_programFolder.empty(); }

private:
    std::filesystem::path m_programFolder;
};

using CliArgs = std::vector<std::string>;

}  // namespace tavrin
