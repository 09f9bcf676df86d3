// Custom tag figures on a library of 10,000 tags, on the local SQLite file and on a MariaDB server over
// its Unix socket, in one run: filling the two lists of the page, reading the list alone, and adding one
// tag. Arg 0 is the local file, arg 1 the server. At the end the server/file ratio of each figure is
// printed as min/median/max over the repetitions.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>

#include "customtags/qt/custom_tag_page.h"
#include "customtags/tag_library.h"
#include "customtags/tag_store.h"
#include "support/mariadb_server.h"
#include "ui/recording_platform.h"

using namespace tavrin;
using namespace tavrin::customtags;
namespace fs = std::filesystem;

namespace {

constexpr int kTags = 10000;

testsupport::MariaDbServer* server() {
    static std::unique_ptr<testsupport::MariaDbServer> s = [] {
        std::string error;
        auto started = testsupport::MariaDbServer::start({}, &error);
        if (!started) std::cerr << error << "\n";
        return started;
    }();
    return s.get();
}

void fill(DbConnection& db) {
    db.beginTrans();
    for (int i = 0; i < kTags; ++i)
        db.execute(
            "INSERT INTO " + tagTable(db) + " (标签名字, 标签内容) VALUES (?, ?)",
            {Variant("标签" + std::to_string(i)),
             Variant("{dede:arclist row='10'}<a href='[field:arcurl/]'>[field:title/]</a>{/dede:arclist}")});
    db.commitTrans();
}

// A program folder whose library (arg 0: dat/tavrin.dat, arg 1: a server database) holds kTags tags.
fs::path folderWithTags(int onServer) {
    static std::map<int, fs::path> folders;
    if (auto it = folders.find(onServer); it != folders.end()) return it->second;
    fs::path f = fs::temp_directory_path() /
                 ("tavrin_tag_bench_" + std::to_string(::getpid()) + (onServer ? "_server" : "_file"));
    fs::remove_all(f);
    if (onServer) {
        std::string error;
        server()->createDatabase("bench", "utf8mb4", &error);
        TagLibrarySettings s;
        s.onServer = true;
        s.socket = server()->socketPath().string();
        s.database = "bench";
        s.user = testsupport::MariaDbServer::user();
        static_cast<void>(saveTagLibrarySettings(f, s));  // a failure shows when the library is opened
    }
    DbConnection db;
    static_cast<void>(openTagLibrary(db, f, emptyTagDatabaseBytes));  // and here when the tags are not there
    fill(db);
    db.close();
    return folders[onServer] = f;
}

void refreshTagLists(benchmark::State& state) {
    ui::RecordingPlatform platform;
    QWidget root;
    root.setObjectName("root");
    ui::WidgetForm form(&root);
    form.build(
        {{ui::Kind::Tabs, "vipjj", "", 4, 4, 778, 397},
         {ui::Kind::Page, ui::toolPageName(ui::ToolPage::CustomTags), "vipjj", 0, 0, 0, 0, "自定义标签"}});
    std::vector<std::function<void()>> shown;
    ui::ToolPageContext ctx{form, platform, folderWithTags(static_cast<int>(state.range(0))),
                            [&](std::function<void()> s) { shown.push_back(std::move(s)); }};
    setUpCustomTagPage(ctx);
    for (auto _ : state)
        for (auto& step : shown) step();  // the connection stays open: this is the refresh
    if (form.count("调用自定义标签") != kTags) state.SkipWithError("lists not filled");
}
BENCHMARK(refreshTagLists)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void readTagListOnly(benchmark::State& state) {
    DbConnection db;
    if (const text::Status opened =
            openTagLibrary(db, folderWithTags(static_cast<int>(state.range(0))), emptyTagDatabaseBytes);
        !opened)
        state.SkipWithError(opened.message().c_str());
    for (auto _ : state) benchmark::DoNotOptimize(readTagList(db));
}
BENCHMARK(readTagListOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void addOneTag(benchmark::State& state) {
    DbConnection db;
    if (const text::Status opened =
            openTagLibrary(db, folderWithTags(static_cast<int>(state.range(0))), emptyTagDatabaseBytes);
        !opened)
        state.SkipWithError(opened.message().c_str());
    int n = 0;
    for (auto _ : state) {
        const TagOutcome r = addTag(db, "新标签" + std::to_string(n++), "{dede:field.title/}");
        if (!r.stored) state.SkipWithError(r.message.c_str());
    }
    db.execute("DELETE FROM " + tagTable(db) + " WHERE id > ?", {Variant(kTags)});
}
BENCHMARK(addOneTag)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Keeps the time per iteration of every repetition, by benchmark name and arg.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                times[r.run_name.function_name][r.run_name.args].push_back(r.GetAdjustedRealTime());
    }
    std::map<std::string, std::map<std::string, std::vector<double>>> times;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Repetition k of the server against repetition k of the file.
    for (const auto& [name, byArg] : reporter.times) {
        auto file = byArg.find("0"), onServer = byArg.find("1");
        if (file == byArg.end() || onServer == byArg.end()) continue;
        std::vector<double> ratios;
        for (size_t k = 0; k < std::min(file->second.size(), onServer->second.size()); ++k)
            ratios.push_back(onServer->second[k] / file->second[k]);
        std::sort(ratios.begin(), ratios.end());
        if (ratios.empty()) continue;
        std::cout << name << " server/file: min " << ratios.front() << ", median "
                  << ratios[ratios.size() / 2] << ", max " << ratios.back() << " (" << ratios.size()
                  << " repetitions)\n";
    }
    for (int onServer : {0, 1}) fs::remove_all(folderWithTags(onServer));
    return 0;
}
