// The first show of each page and of each tab of the tools in a window started home page first: the time from
// asking for it to its first complete paint. "OnDemand": nothing was built after the start (pages) or only
// the tools page on its first tab (tabs), so the page or tab is built then; "AfterIdle": the user moved on to
// the tools page and the loop was idle long enough to build the rest. A fresh window per measurement. Reports
// min/median/max. Run under a display, e.g. xvfb-run -a build/bench/shell/bench_page_show (or
// QT_QPA_PLATFORM=offscreen).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "shell/main_window.h"
#include "ui/recording_platform.h"
#include "ui/tool_page.h"

namespace {

using tavrin::shell::kPageButtons;
using tavrin::shell::MainPage;
using tavrin::shell::MainWindow;

struct Fixture {
    QTemporaryDir folder;
    tavrin::ui::RecordingPlatform platform;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Asks for the page (tab > 0: that tab of the tools) and paints the window at once, as the loop would do
// next.
double showPage(MainWindow& window, int page, int tab = 0) {
    QElapsedTimer clock;
    clock.start();
    if (tab > 0)
        window.form().setCurrentIndex("vipjj", tab);
    else
        window.selectPage(kPageButtons[page]);
    window.repaint();
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

std::unique_ptr<MainWindow> shownWindow(benchmark::State& state) {
    auto window = std::make_unique<MainWindow>(fixture().platform, fixture().folder.path().toStdString(),
                                               nullptr, MainWindow::Start::HomePageFirst);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) state.SkipWithError("window not shown");
    return window;
}

void BM_PageFirstShowOnDemand(benchmark::State& state) {
    const int page = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto window = shownWindow(state);
        QTest::qWait(20);
        state.SetIterationTime(showPage(*window, page));
    }
}

void BM_ToolTabFirstShowOnDemand(benchmark::State& state) {
    const int tab = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto window = shownWindow(state);
        // No turn of the loop after this: nothing else is built yet.
        window->selectPage(kPageButtons[static_cast<int>(MainPage::Tools)]);
        window->repaint();
        state.SetIterationTime(showPage(*window, 5, tab));
    }
}

void BM_ToolTabFirstShowAfterIdle(benchmark::State& state) {
    const int tab = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto window = shownWindow(state);
        window->selectPage(kPageButtons[static_cast<int>(MainPage::Tools)]);
        // The last of the idle builds makes the last tab.
        QTRY_VERIFY_WITH_TIMEOUT(window->form().has("选择模板文件"), 20000);
        state.SetIterationTime(showPage(*window, 5, tab));
    }
}

void statistics(benchmark::internal::Benchmark* b) {
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15);
    b->ComputeStatistics("min",
                         [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
    b->ComputeStatistics("max",
                         [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
    b->ReportAggregatesOnly(true);
}

void pages(benchmark::internal::Benchmark* b) {
    for (int page = 1; page <= 5; ++page) b->Arg(page);
    statistics(b);
}

void toolTabs(benchmark::internal::Benchmark* b) {
    for (int tab = 1; tab < tavrin::ui::kToolPageCount; ++tab) b->Arg(tab);
    statistics(b);
}
BENCHMARK(BM_PageFirstShowOnDemand)->Apply(pages);
BENCHMARK(BM_ToolTabFirstShowOnDemand)->Apply(toolTabs);
BENCHMARK(BM_ToolTabFirstShowAfterIdle)->Apply(toolTabs);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
