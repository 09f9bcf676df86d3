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
    std::filesystem::path folder;
    if (argc > 1 && tavrin::cli::usesDataFolder(argv[1])) {
        folder = tavrin::program::chooseProgramFolder(executableFolder(argv[0]));
        // A settings file that cannot be written is said; the verb still runs on the defaults.
        if (const std::string failure = tavrin::program::ensureSettingsFiles(folder); !failure.empty())
            std::cerr << "tavrin-cli: " << failure << "\n";
    }
    tavrin::CliContext ctx{std::cin, std::cout, std::cerr, folder};
    return tavrin::cli::runCli({argv + 1, argv + argc}, ctx);
}
