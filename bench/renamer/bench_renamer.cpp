// New names for 100,000 rows per rule, and a rename run of 10,000 files against a bare renameat2 loop.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "renamer/rename_run.h"

namespace {

using namespace tavrin::renamer;
namespace fs = std::filesystem;

// Every fourth name, starting at i = 0, gets the non-Latin prefix and an upper-case extension, so
// the rules meet both kinds of input: i = 0 gives "照片_0.JPG" and i = 1 gives "Photo_1.jpg".
std::vector<std::string> sampleNames(std::size_t n) {
    std::vector<std::string> names;
    names.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        names.push_back(i % 4 == 0 ? "照片_" + std::to_string(i) + ".JPG"
                                   : "Photo_" + std::to_string(i) + ".jpg");
    return names;
}

// The argument is cast straight to Rule, and every rule's section is filled in, so whichever of
// the benchmark's args 0 to 3 picks the rule, that rule has settings to work with.
RuleSettings ruleFor(int which) {
    RuleSettings s;
    s.rule = static_cast<Rule>(which);
    s.general.namePrefix = "img_";
    s.general.nameDigits = "6";
    s.replace.find = "photo";
    s.replace.replacement = "图片";
    s.insert.nameText = "x";
    s.insert.namePosition = "3";
    s.letterCase.ext = LetterCase::AllLower;
    return s;
}

void BM_NewNames(benchmark::State& state) {
    const auto names = sampleNames(100000);
    const RuleSettings s = ruleFor(static_cast<int>(state.range(0)));
    // Only computeNewNames is timed, since the names and settings are built before the loop; items
    // processed is iterations times 100,000.
    for (auto _ : state) benchmark::DoNotOptimize(computeNewNames(s, names, names.size()));
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(names.size()));
}
BENCHMARK(BM_NewNames)->DenseRange(0, 3)->ArgName("rule")->Unit(benchmark::kMillisecond);

constexpr int kFiles = 10000;

// Makes a temporary folder with a random suffix, holding kFiles files "file<i>.dat", each
// containing its own index. It also keeps an O_PATH directory descriptor so that renames can name
// the files relative to the folder.
struct Folder {
    fs::path path;
    int fd = -1;
    Folder() {
        path = fs::temp_directory_path() / ("tavrin_bench_" + std::to_string(std::random_device{}()));
        fs::create_directories(path);
        for (int i = 0; i < kFiles; ++i) std::ofstream(path / ("file" + std::to_string(i) + ".dat")) << i;
        fd = ::open(path.c_str(), O_PATH | O_DIRECTORY);
    }
    ~Folder() {
        ::close(fd);
        fs::remove_all(path);
    }
    // Puts every file back under its first name, outside the timed part.
    void restore() {
        // Moves "<i>.dat" back to "file<i>.dat", the names the floor loop produces and later
        // undoes; the results of renameat are not checked.
        for (int i = 0; i < kFiles; ++i)
            ::renameat(fd, (std::to_string(i) + ".dat").c_str(), fd,
                       ("file" + std::to_string(i) + ".dat").c_str());
    }
};

void BM_RenameRun(benchmark::State& state) {
    Folder folder;
    std::vector<FileRow> rows(kFiles);
    // Rows are refilled with the first names before each run, and the result check and restore
    // happen after it, all with timing paused, so only runRename is measured.
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kFiles; ++i)
            rows[static_cast<std::size_t>(i)] = {folder.path, "file" + std::to_string(i) + ".dat", {}, {}};
        state.ResumeTiming();
        const RunCount c = runRename(rows, RuleSettings{});
        state.PauseTiming();
        if (!c.allSucceeded()) state.SkipWithError("rename failed");
        folder.restore();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
// UseRealTime reports wall time per iteration instead of CPU time.
BENCHMARK(BM_RenameRun)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same renames with the names already at hand.
void BM_RenameFloor(benchmark::State& state) {
    Folder folder;
    std::vector<std::string> from, to;
    for (int i = 0; i < kFiles; ++i) {
        from.push_back("file" + std::to_string(i) + ".dat");
        to.push_back(std::to_string(i) + ".dat");
    }
    for (auto _ : state) {
        // RENAME_NOREPLACE makes renameat2 fail rather than overwrite an existing target; the loop
        // carries on after a failure and marks the run as skipped.
        for (int i = 0; i < kFiles; ++i)
            if (::renameat2(folder.fd, from[static_cast<std::size_t>(i)].c_str(), folder.fd,
                            to[static_cast<std::size_t>(i)].c_str(), RENAME_NOREPLACE) != 0)
                state.SkipWithError("rename failed");
        state.PauseTiming();
        folder.restore();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_RenameFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
