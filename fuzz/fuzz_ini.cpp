// Settings files: any bytes read without harm, a value the writer accepts reads back as written, and a
// value it refuses leaves the file as it was. Several keys in one write: each reads back as the writes in
// order would leave it (a default only where the key was missing), a key not written keeps its value, and
// one refused entry leaves the file as it was.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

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

// Quotes around a value and blanks at the ends of a name or value are how the format reads, not a loss.
bool plain(std::string_view s) {
    return !s.empty() && s.find_first_of("\"' \t\v\f") == std::string_view::npos;
}

// A name as lookups compare it: blanks at the ends dropped, ASCII letters in one case.
std::string folded(std::string_view s) {
    while (!s.empty() && std::string_view(" \t\r\v\f").find(s.front()) != std::string_view::npos)
        s.remove_prefix(1);
    while (!s.empty() && std::string_view(" \t\r\v\f").find(s.back()) != std::string_view::npos)
        s.remove_suffix(1);
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Up to eight entries, each section, key, value and a flag byte, then a key to look at that is not written,
// then the file as it was.
void writeSeveral(tavrin::fuzz::Input& in) {
    const unsigned count = in.byte() % 9;
    std::vector<IniFile::Entry> entries;
    for (unsigned i = 0; i < count; ++i) {
        IniFile::Entry e{std::string(in.piece()), std::string(in.piece()), std::string(in.piece()), false};
        e.onlyIfMissing = in.byte() % 2 == 1;
        entries.push_back(std::move(e));
    }
    const std::string probeSection(in.piece()), probeKey(in.piece());
    const std::string before(in.rest());
    const fs::path file = scratchFolder() / "config.ini";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << before;
    const IniFile old = IniFile::parse(before);
    if (!IniFile::writeValues(file, entries)) {
        FUZZ_CHECK(fileText(file) == before);
        return;
    }
    const IniFile now = IniFile::load(file);
    std::map<std::pair<std::string, std::string>, std::optional<std::string>> expected;
    bool probeWritten = false;
    for (const IniFile::Entry& e : entries) {
        const auto at = std::make_pair(folded(e.section), folded(e.key));
        if (!expected.count(at)) expected[at] = old.value(e.section, e.key);
        if (!e.onlyIfMissing || !expected[at]) expected[at] = e.value;
        probeWritten = probeWritten || at == std::make_pair(folded(probeSection), folded(probeKey));
    }
    for (const IniFile::Entry& e : entries) {
        const std::optional<std::string>& want = expected[std::make_pair(folded(e.section), folded(e.key))];
        if (plain(e.section) && plain(e.key) && plain(e.value) && plain(*want))
            FUZZ_CHECK(now.value(e.section, e.key) == want);
    }
    if (!probeWritten && plain(probeSection) && plain(probeKey))
        FUZZ_CHECK(now.value(probeSection, probeKey) == old.value(probeSection, probeKey));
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
    if (mode & 2) {
        writeSeveral(in);
        return 0;
    }
    const std::string section(in.piece()), key(in.piece()), value(in.piece());
    const std::string before(in.rest());
    const fs::path file = scratchFolder() / "config.ini";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << before;
    if (IniFile::writeValue(file, section, key, value)) {
        const auto read = IniFile::load(file).value(section, key);
        if (plain(section) && plain(key) && plain(value)) FUZZ_CHECK(read == value);
    } else {
        FUZZ_CHECK(fileText(file) == before);  // a refused write leaves the file as it was
    }
    return 0;
}
