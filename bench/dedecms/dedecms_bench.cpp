// Checking a whole site's templates: the test templates repeated to about 2 MB, as separate files.
// Reference in the same run: one pass over the same bytes that only counts the '{' (the least any reader
// must do), so the ratio says how far the checker is from touching each byte once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

#include "dedecms/template_checker.h"
#include "dedecms/template_files.h"
#include "dedecms/template_reader.h"

namespace {

using namespace tavrin::dedecms;

const std::vector<std::string>& site() {
    static const std::vector<std::string> files = [] {
        std::vector<std::string> base;
        for (const char* name :
             {"index.htm", "head.htm", "footer.htm", "list_article.htm", "article_article.htm"}) {
            std::string bytes;
            readBytes(std::string(TAVRIN_TEST_DATA "/dedecms/templates/") + name, bytes);
            base.push_back(bytes);
        }
        // Real templates are longer than these: each file is one template repeated ten times.
        std::vector<std::string> out;
        std::size_t total = 0;
        for (std::size_t i = 0; total < 2 * 1024 * 1024; ++i) {
            std::string f;
            for (int k = 0; k < 10; ++k) f += base[i % base.size()];
            total += f.size();
            out.push_back(std::move(f));
        }
        return out;
    }();
    return files;
}

std::int64_t siteBytes() {
    std::int64_t n = 0;
    for (const auto& f : site()) n += static_cast<std::int64_t>(f.size());
    return n;
}

void BM_CheckSite(benchmark::State& state) {
    for (auto _ : state)
        for (const auto& f : site()) benchmark::DoNotOptimize(checkTemplate(f, Encoding::Utf8));
    state.SetBytesProcessed(state.iterations() * siteBytes());
}
BENCHMARK(BM_CheckSite)->Unit(benchmark::kMillisecond);

void BM_ReadTopLevelTags(benchmark::State& state) {
    for (auto _ : state)
        for (const auto& f : site()) benchmark::DoNotOptimize(readTags(f));
    state.SetBytesProcessed(state.iterations() * siteBytes());
}
BENCHMARK(BM_ReadTopLevelTags)->Unit(benchmark::kMillisecond);

void BM_ReferenceCountBraces(benchmark::State& state) {
    for (auto _ : state)
        for (const auto& f : site()) benchmark::DoNotOptimize(std::count(f.begin(), f.end(), '{'));
    state.SetBytesProcessed(state.iterations() * siteBytes());
}
BENCHMARK(BM_ReferenceCountBraces)->Unit(benchmark::kMillisecond);

}  // namespace
