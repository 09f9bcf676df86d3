// Database dumps of a site (mysqldump's and DedeCMS's backup forms): any bytes are read without harm; the
// result does not depend on how the file is cut into reads; and a dump converted without a remark passes
// the check that the converted site is later put through.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "site/dump_convert.h"

using namespace tavrin::site;
namespace fs = std::filesystem;

namespace {

fs::path scratchFolder() {
    static const fs::path folder = [] {
        std::error_code ec;
        const fs::path base =
            fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path f = base / ("tavrin-fuzz-dump-" + std::to_string(::getpid()));
        fs::create_directories(f, ec);
        return f;
    }();
    return folder;
}

std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

struct Run {
    std::string out;  // the converted files, one after the other
    DumpResult last;
    std::vector<std::string> notes;  // of every file
    bool ok = true;
};

// Converts the files in order, sharing what their CREATE TABLE statements say, as a backup's files are.
Run convertAll(const fs::path* files, std::size_t count, const DumpOptions& options) {
    Run run;
    TableMap tables;
    for (std::size_t i = 0; i < count && run.ok; ++i) {
        const fs::path out = scratchFolder() / ("out" + std::to_string(i) + ".sql");
        std::error_code ec;
        fs::remove(out, ec);
        tavrin::text::AtomicFile sink(out);
        run.last = convertDump(files[i], options.verify ? nullptr : &sink, options, tables);
        run.ok = run.last.ok();
        run.notes.insert(run.notes.end(), run.last.notes.begin(), run.last.notes.end());
        if (run.ok && !options.verify) {
            FUZZ_CHECK(sink.commit().empty());
            run.out += fileText(out);
            run.out += '\0';
        }
    }
    return run;
}

// A dump refused is refused for the same reason; how far it was read before does not matter.
bool sameResult(const DumpResult& a, const DumpResult& b) {
    if (!a.ok() || !b.ok()) return a.error == b.error;
    return a.connection == b.connection && a.bytesIn == b.bytesIn && a.bytesOut == b.bytesOut &&
           a.statements == b.statements && a.createTables == b.createTables && a.inserts == b.inserts &&
           a.values == b.values && a.serializedRecounted == b.serializedRecounted && a.notes == b.notes &&
           a.problems == b.problems;
}

}  // namespace

// A flag byte (encoding, DedeCMS backup, check only, two files), a read size, then the dump; with two
// files the first ends at the first NUL byte.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tavrin::fuzz::Input in(data, size);
    const unsigned flags = in.byte();
    const std::size_t readSize = 1 + in.byte() % 64;
    DumpOptions options;
    options.site = (flags & 1) ? SiteEncoding::Big5 : SiteEncoding::Gbk;
    options.dedeBackup = (flags & 2) != 0;
    options.verify = (flags & 4) != 0;
    const bool twoFiles = (flags & 8) != 0;
    options.readSize = size + 1;  // each file in one read

    const fs::path folder = scratchFolder();
    const fs::path files[2] = {folder / "in0.sql", folder / "in1.sql"};
    const std::size_t count = twoFiles ? 2 : 1;
    if (twoFiles) std::ofstream(files[0], std::ios::binary | std::ios::trunc) << in.piece();
    std::ofstream(files[count - 1], std::ios::binary | std::ios::trunc) << in.rest();
    (void)looksLikeDedeBackup(files[0]);

    const Run whole = convertAll(files, count, options);
    DumpOptions small = options;
    small.readSize = readSize;
    const Run cut = convertAll(files, count, small);
    FUZZ_CHECK(whole.ok == cut.ok && sameResult(whole.last, cut.last) && whole.notes == cut.notes &&
               whole.out == cut.out);
    if (options.verify || !whole.ok || !whole.notes.empty()) return 0;

    // The converted dump, checked as the converted site is.
    if (twoFiles) {
        const std::size_t end = whole.out.find('\0');
        std::ofstream(files[0], std::ios::binary | std::ios::trunc) << whole.out.substr(0, end);
        std::ofstream(files[1], std::ios::binary | std::ios::trunc)
            << whole.out.substr(end + 1, whole.out.size() - end - 2);
    } else {
        std::ofstream(files[0], std::ios::binary | std::ios::trunc)
            << whole.out.substr(0, whole.out.size() - 1);
    }
    DumpOptions check = options;
    check.verify = true;
    const Run checked = convertAll(files, count, check);
    FUZZ_CHECK(checked.ok && checked.notes.empty());
    return 0;
}
