// Cost of one request through HttpClient against a server on 127.0.0.1 (each call sets up its own
// handle and connection), and of merging a large cookie jar.
#include <benchmark/benchmark.h>

#include "support/local_server.h"
#include "web/cookies.h"
#include "web/http_request.h"

namespace {

using namespace tavrin::web;

void BM_PostRoundTrip(benchmark::State& state) {
    tavrin::testsupport::LocalServer server([](const tavrin::testsupport::ReceivedRequest&) {
        return tavrin::testsupport::httpResponse(200, "Set-Cookie: s=1; path=/\r\n", std::string(2048, 'x'));
    });
    const HttpClient client = lookupClient();
    for (auto _ : state) {
        HttpExchange x;
        x.url = server.url("/ip/ip2addr");
        x.method = HttpMethod::Post;
        x.bodyText = "ip=1.2.3.4&dtype=&key=0123456789abcdef0123456789abcdef";
        benchmark::DoNotOptimize(client.request(x));
    }
}
BENCHMARK(BM_PostRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_MergeCookies(benchmark::State& state) {
    std::string old, fresh;
    for (int i = 0; i < state.range(0); ++i) {
        old += (i ? "; c" : "c") + std::to_string(i) + "=old";
        if (i % 2 == 0) fresh += (fresh.empty() ? "c" : "; c") + std::to_string(i) + "=new";
    }
    for (auto _ : state) {
        std::string cookies = old;
        std::string f = fresh;
        benchmark::DoNotOptimize(mergeCookies(cookies, f));
    }
}
BENCHMARK(BM_MergeCookies)->Arg(10)->Arg(100);

}  // namespace
