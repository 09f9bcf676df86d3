// Custom tag figures on a database of 10,000 tags: filling the two lists of the page, reading the list
// alone, and adding one tag (duplicate check, insert, flush to disk).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QWidget>
#include <filesystem>
#include <fstream>

#include "customtags/qt/custom_tag_page.h"
#include "customtags/tag_store.h"
#include "ui/recording_platform.h"

using namespace tavrin;
using namespace tavrin::customtags;
namespace fs = std::filesystem;

namespace {

constexpr int kTags = 10000;

// A program folder whose dat/tavrin.dat holds kTags tags.
fs::path folderWithTags() {
    static const fs::path folder = [] {
        fs::path f = fs::temp_directory_path() / ("tavrin_tag_bench_" + std::to_string(::getpid()));
        fs::remove_all(f);
        DbConnection db;
        prepareTagDatabase(db, tagDatabasePath(f), emptyTagDatabaseBytes);
        db.beginTrans();
        for (int i = 0; i < kTags; ++i)
            db.execute("INSERT INTO tag (标签名字, 标签内容) VALUES ('标签" + std::to_string(i) +
                       "', '{dede:arclist row=''10''}<a "
                       "href=''[field:arcurl/]''>[field:title/]</a>{/dede:arclist}')");
        db.commitTrans();
        db.close();
        return f;
    }();
    return folder;
}

void refreshTagLists(benchmark::State& state) {
    ui::RecordingPlatform platform;
    QWidget root;
    root.setObjectName("root");
    ui::Form form(&root);
    form.build({{ui::Kind::Tabs, "vipjj", "", 4, 4, 778, 397},
                {ui::Kind::Page, ui::toolPageName(0), "vipjj", 0, 0, 0, 0, "自定义标签"}});
    std::vector<std::function<void()>> shown;
    ui::ToolPageContext ctx{form, platform, folderWithTags(),
                            [&](std::function<void()> s) { shown.push_back(std::move(s)); }};
    setUpCustomTagPage(ctx);
    for (auto _ : state)
        for (auto& step : shown) step();  // the connection stays open: this is the refresh
    if (form.count("调用自定义标签") != kTags) state.SkipWithError("lists not filled");
}
BENCHMARK(refreshTagLists)->Unit(benchmark::kMillisecond);

void readTagListOnly(benchmark::State& state) {
    DbConnection db;
    db.openAccess(tagDatabasePath(folderWithTags()).string());
    for (auto _ : state) benchmark::DoNotOptimize(readTagList(db));
}
BENCHMARK(readTagListOnly)->Unit(benchmark::kMillisecond);

void addOneTag(benchmark::State& state) {
    DbConnection db;
    db.openAccess(tagDatabasePath(folderWithTags()).string());
    int n = 0;
    for (auto _ : state) {
        const TagOutcome r = addTag(db, "新标签" + std::to_string(n++), "{dede:field.title/}");
        if (!r.stored) state.SkipWithError(r.message.c_str());
    }
    db.execute("DELETE FROM tag WHERE id > " + std::to_string(kTags));
}
BENCHMARK(addOneTag)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(folderWithTags());
    return 0;
}
