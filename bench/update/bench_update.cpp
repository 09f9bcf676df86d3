// The update check's share of the start: decoding and reading a reply, and checking a downloaded release.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "update/envelope.h"
#include "update/release.h"
#include "update/update_info.h"

namespace {

using namespace tavrin::update;

std::string replyOfSize(std::size_t notesBytes) {
    // Fields are joined with "$#$", the notes field holds notesBytes copies of 'n', and ten more
    // fields are added at the end before the text is encoded with the default key.
    std::string plain = "tavrin$#$2.0$#$$#$$#$http://127.0.0.1/a.exe$#$" + std::string(notesBytes, 'n');
    for (int i = 0; i < 10; ++i) plain += "$#$field";
    return encodeEnvelope(plain, envelopeKey(kDefaultKeySecret));
}

void BM_ReadReply(benchmark::State& state) {
    const std::string reply = replyOfSize(static_cast<std::size_t>(state.range(0)));
    UpdateSettings settings;
    // The default key, separator and interval marker match what replyOfSize used to encode the
    // reply.
    settings.keySecret = kDefaultKeySecret;
    settings.separator = kDefaultSeparator;
    settings.intervalMarker = kDefaultIntervalMarker;
    for (auto _ : state) benchmark::DoNotOptimize(readReply(200, reply, settings, "1.0"));
    // Bytes processed are counted on the encoded reply, not on the notes size.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
}
BENCHMARK(BM_ReadReply)->Arg(1 << 10)->Arg(64 << 10);

void BM_CheckRelease(benchmark::State& state) {
    // The key pair, the release file and its signature are all made once before the loop, so only
    // checkRelease is timed.
    const auto key = *generateKeyPair();
    const auto file =
        std::filesystem::temp_directory_path() / ("tavrin-bench-release-" + std::to_string(::getpid()));
    // The temporary stream is flushed and closed at the end of this statement, before signRelease
    // reads the file.
    std::ofstream(file, std::ios::binary) << std::string(static_cast<std::size_t>(state.range(0)), 'r');
    const auto fields = *signRelease(key.privateKeyHex, file, "2.0");
    UpdateInfo info;
    info.latestVersion = "2.0";
    info.sha256 = fields.sha256;
    info.length = fields.length;
    info.signature = fields.signature;
    for (auto _ : state) benchmark::DoNotOptimize(checkRelease(info, file, key.publicKeyHex));
    // Bytes processed are the release file's size times the iterations.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * state.range(0)));
    std::filesystem::remove(file);
}
BENCHMARK(BM_CheckRelease)->Arg(1 << 20)->Arg(32 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
