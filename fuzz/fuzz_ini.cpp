// Settings files: any bytes read without harm, a value the writer accepts reads back as written, and a
// value it refuses leaves the file as it was.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_input.h"
#include "text/ini_file.h"

using tavrin::text::IniFile;
namespace fs = std::filesystem;

namespace {

// A folder in memory where there is one: the writer flushes every file to disk.
fs::path scratchFolder() {
    static const fs::path folder = [] {
        std::error_code ec;
        const fs::path base =
            fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path f = base / ("tavrin-fuzz-ini-" + std::to_string(::getpid()));
        fs::create_directories(f, ec);
        return f;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tavrin::fuzz::Input in(data, size);
    const unsigned mode = in.byte();
    if (mode % 2 == 0) {
        const IniFile ini = IniFile::parse(in.rest());
        (void)ini.value("更新", "更新信息地址");
        (void)ini.intValue("预览选项", "预览数量", 25);
        return 0;
    }
    const std::string section(in.piece()), key(in.piece()), value(in.piece());
    const std::string before(in.rest());
    const fs::path file = scratchFolder() / "config.ini";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << before;
    if (IniFile::writeValue(file, section, key, value)) {
        const auto read = IniFile::load(file).value(section, key);
        // Quotes around a value and blanks at the ends of a name or value are how the format reads, not a
        // loss.
        const auto plain = [](std::string_view s) {
            return !s.empty() && s.find_first_of("\"' \t\v\f") == std::string_view::npos;
        };
        if (plain(section) && plain(key) && plain(value)) FUZZ_CHECK(read == value);
    } else {
        std::ifstream check(file, std::ios::binary);
        const std::string now((std::istreambuf_iterator<char>(check)), {});
        FUZZ_CHECK(now == before);  // a refused write leaves the file as it was
    }
    return 0;
}
