// In-process throughput of the conversion table, transcoding and password generation.
#include <benchmark/benchmark.h>

#include <string>

#include "text/codec.h"
#include "texttools/password.h"
#include "texttools/st_tables.h"
#include "texttools/transcode.h"

namespace {

using namespace tavrin::texttools;

std::string sampleUtf8(std::size_t bytes) {
    // The block mixes Chinese text, a dede tag, ASCII and CRLF.
    const std::string block = "简体中文的网站模板，发展与体育 {dede:field.title/} GBK 编码。\r\n";
    std::string s;
    while (s.size() < bytes) s += block;
    return s;
}

void BM_ConvertText(benchmark::State& state) {
    const std::string text = sampleUtf8(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(convertText(text, ScriptDirection::SimplifiedToTraditional));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
// Args of 1 MiB and 16 MiB.
BENCHMARK(BM_ConvertText)->Arg(1 << 20)->Arg(16 << 20);

void BM_ConvertGbBytes(benchmark::State& state) {
    // The 16 MiB UTF-8 sample is converted to GB18030 once, outside the loop, so only
    // convertGbBytes is timed, and the bytes processed are those of the GB18030 text.
    const std::string gb = *tavrin::text::utf8ToGb18030(sampleUtf8(16 << 20));
    for (auto _ : state)
        benchmark::DoNotOptimize(convertGbBytes(gb, ScriptDirection::SimplifiedToTraditional));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(gb.size()));
}
BENCHMARK(BM_ConvertGbBytes);

void BM_TranscodeGbkToUtf8(benchmark::State& state) {
    const std::string gb = *tavrin::text::utf8ToGb18030(sampleUtf8(16 << 20));
    for (auto _ : state) benchmark::DoNotOptimize(transcode(gb, TranscodeDirection::GbkToUtf8));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(gb.size()));
}
BENCHMARK(BM_TranscodeGbkToUtf8);

void BM_Password(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(generatePassword(8, static_cast<int>(state.range(0))));
}
// The first argument stays 8 and the benchmark args 15 and 1024 go in as the second.
BENCHMARK(BM_Password)->Arg(15)->Arg(1024);

}  // namespace

// BENCHMARK_MAIN supplies main, since nothing here needs a QApplication.
BENCHMARK_MAIN();
