// Start-up cost of the image packs: the main window built in full, and the pack part of it alone
// (load the main pack, decode every picture the window uses). Run with QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include "shell/main_window.h"
#include "shell/qt/packs.h"
#include "ui/qt/pictures.h"
#include "ui/recording_platform.h"

namespace {

void BM_MainWindowWithPacks(benchmark::State& state) {
    QTemporaryDir folder;
    tavrin::ui::RecordingPlatform platform;
    for (auto _ : state) {
        tavrin::shell::MainWindow window(platform, folder.path().toStdString());
        benchmark::DoNotOptimize(&window);
    }
}
BENCHMARK(BM_MainWindowWithPacks)->Unit(benchmark::kMillisecond);

void BM_PackPartOfStartup(benchmark::State& state) {
    for (auto _ : state) {
        const auto pack = tavrin::shell::loadMainPack();
        // The About pictures are decoded only when the card opens, not at start.
        for (const auto& entry : pack.entries())
            if (entry.name.rfind("about", 0) != 0 && entry.name != "tavrin")
                benchmark::DoNotOptimize(tavrin::ui::decodePicture(entry.data));
    }
}
BENCHMARK(BM_PackPartOfStartup)->Unit(benchmark::kMillisecond);

void BM_MainPackLoadOnly(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(tavrin::shell::loadMainPack().entries().size());
}
BENCHMARK(BM_MainPackLoadOnly)->Unit(benchmark::kMillisecond);

void BM_DialogPackLoad(benchmark::State& state) {
    for (auto _ : state) {
        tavrin::shell::DialogPack pack;
        benchmark::DoNotOptimize(pack.get().entries().size());
    }
}
BENCHMARK(BM_DialogPackLoad)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
