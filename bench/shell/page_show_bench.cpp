// The first show of each page of a window started home page first: the time from asking for the page to its
// first complete paint. "Idle": the pages were built while the loop was idle, as after a start a user waits
// out (a few hundred milliseconds); "Asked": the page is asked for before its turn came, so it is built then
// (pages before it already built); the window is shown but not yet exposed, so this one times the building
// and the switch, without the paint. A fresh window per measurement. Reports min/median/max per page.
// Run under a display, e.g. xvfb-run -a build/bench/shell/bench_page_show (or QT_QPA_PLATFORM=offscreen).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "shell/main_window.h"
#include "ui/recording_platform.h"

namespace {

using tavrin::shell::MainWindow;

constexpr const char* kPageButtons[] = {"首页标签", "系统标签", "列表标签",
                                        "内容标签", "其他标签", "辅助工具"};

struct Fixture {
    QTemporaryDir folder;
    tavrin::ui::RecordingPlatform platform;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Ask for the page and paint the window at once, as the loop would do next.
double showPage(MainWindow& window, int page) {
    QElapsedTimer clock;
    clock.start();
    window.selectPage(kPageButtons[page]);
    window.repaint();
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

void BM_FirstShowAfterIdleBuild(benchmark::State& state) {
    const int page = static_cast<int>(state.range(0));
    for (auto _ : state) {
        MainWindow window(fixture().platform, fixture().folder.path().toStdString(), nullptr,
                          MainWindow::Start::HomePageFirst);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) state.SkipWithError("window not shown");
        // The last of the idle builds makes the tool pages.
        QTRY_VERIFY_WITH_TIMEOUT(window.form().has("随机密码强度"), 20000);
        state.SetIterationTime(showPage(window, page));
    }
}

void BM_FirstShowAskedBeforeBuilt(benchmark::State& state) {
    const int page = static_cast<int>(state.range(0));
    for (auto _ : state) {
        MainWindow window(fixture().platform, fixture().folder.path().toStdString(), nullptr,
                          MainWindow::Start::HomePageFirst);
        window.show();
        // No turn of the loop yet: nothing was built at idle. The pages before this one are built untimed.
        if (page > 1) window.selectPage(kPageButtons[page - 1]);
        state.SetIterationTime(showPage(window, page));
    }
}

void pages(benchmark::internal::Benchmark* b) {
    for (int page = 1; page <= 5; ++page) b->Arg(page);
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15);
    b->ComputeStatistics("min",
                         [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
    b->ComputeStatistics("max",
                         [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
    b->ReportAggregatesOnly(true);
}
BENCHMARK(BM_FirstShowAfterIdleBuild)->Apply(pages);
BENCHMARK(BM_FirstShowAskedBeforeBuilt)->Apply(pages);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
