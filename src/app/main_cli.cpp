#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "program/settings.h"

namespace {

// The folder of this executable, as the window finds its own.
std::filesystem::path executableFolder(const char* argv0) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return self.parent_path();
    return std::filesystem::absolute(argv0, ec).parent_path();
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);  // only the streams are used; large texts pass through faster
    // Checking templates and the text tools read no settings: scripts run them on many files, and they
    // neither need nor create the data folder.
    const std::string verb = argc > 1 ? argv[1] : "";
    std::filesystem::path folder;
    if (verb != "lint" && verb != "convert" && verb != "transcode") {
        folder = tavrin::program::chooseProgramFolder(executableFolder(argv[0]));
        tavrin::program::ensureSettingsFiles(folder);
    }
    tavrin::CliContext ctx{std::cin, std::cout, std::cerr, folder};
    return tavrin::cli::runCli({argv + 1, argv + argc}, ctx);
}
