// tavrin-verb-files: run by the build to write tavrin-cli's bash and zsh completions and its man page, all
// made from the verb table, into the build tree.
// usage: tavrin-verb-files OUTPUT_FOLDER MAN_PAGE_TEMPLATE

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "cli/verb_files.h"

namespace {

// The line of the man page that the synopsis replaces.
constexpr std::string_view kSynopsisMarker = ".\\\" SYNOPSIS OF EVERY VERB\n";

bool write(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (out) return true;
    std::cerr << "tavrin-verb-files: 写入失败: " << file.string() << "\n";
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "用法: tavrin-verb-files 输出文件夹 手册页模板\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::ifstream in(argv[2], std::ios::binary);
    std::string man(std::istreambuf_iterator<char>(in), {});
    const std::size_t marker = man.find(kSynopsisMarker);
    if (!in || marker == std::string::npos) {
        std::cerr << "tavrin-verb-files: " << argv[2] << " 中没有概要的位置\n";
        return 1;
    }
    man.replace(marker, kSynopsisMarker.size(), tavrin::cli::manSynopsis());
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const bool ok = write(folder / "tavrin-cli.bash", tavrin::cli::bashCompletion()) &&
                    write(folder / "_tavrin-cli", tavrin::cli::zshCompletion()) &&
                    write(folder / "tavrin-cli.1", man);
    return ok ? 0 : 1;
}
