/*
 * Drives the Downloader against a local HTTP server and checks that the target file appears only
 * after a whole body within the byte limit has arrived. On every failure both the target and its
 * part file must be absent and the result must carry a message. The helper download() blocks on
 * the finish callback through a promise, then calls wait(), then checks the downloader's state.
 */
#include "update/downloader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "support/local_server.h"

namespace tavrin::update {
namespace {

namespace fs = std::filesystem;
using testsupport::httpResponse;
using testsupport::LocalServer;
using testsupport::ReceivedRequest;

struct Outcome {
    DownloadResult result;
    // The last total passed to the progress callback.
    std::uint64_t total = 0;
};

Outcome download(const std::string& url, const fs::path& target, std::uint64_t maxBytes) {
    Downloader d;
    std::promise<DownloadResult> finished;
    // Atomic because the progress callback writes it while this thread waits on the future.
    std::atomic<std::uint64_t> total{0};
    d.start(
        url, target, maxBytes, [&](std::uint64_t t) { total = t; },
        [&](const DownloadResult& r) { finished.set_value(r); });
    Outcome o;
    o.result = finished.get_future().get();
    // wait() comes after the result so the check that running() is false applies to a finished
    // worker.
    d.wait();
    o.total = total;
    EXPECT_FALSE(d.running());
    if (o.result.ok()) {
        EXPECT_EQ(d.done(), fs::file_size(target));
    }
    return o;
}

TEST(Downloader, MovesOnlyACompleteFileIntoPlace) {
    // The process id makes the folder name differ between runs of the test that happen at the same
    // time.
    const fs::path dir = fs::temp_directory_path() / ("tavrin-download-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string body(300000, 'b');
    LocalServer server([&](const ReceivedRequest& r) -> std::optional<std::string> {
        const std::string line = r.requestLine();
        if (line.find("/ok ") != std::string::npos) return httpResponse(200, "", body);
        if (line.find("/cut ") != std::string::npos)  // promises more than it sends
            return "HTTP/1.1 200 OK\r\nContent-Length: 400000\r\nConnection: close\r\n\r\n" + body;
        return httpResponse(404, "", "missing");
    });

    const fs::path target = dir / "file";
    const struct {
        const char* what;
        std::string path;
        std::uint64_t maxBytes;
        bool ok;
    } cases[] = {
        {"complete", "/ok", 300000, true},
        {"no limit", "/ok", 0, true},
        {"grows past the promised length", "/ok", 299999, false},
        {"connection cut early", "/cut", 0, false},
        {"not found", "/gone", 0, false},
    };
    for (const auto& c : cases) {
        // Removed before each case, so a file left by an earlier success cannot pass the exists
        // check.
        fs::remove(target);
        const Outcome o = download(server.url(c.path), target, c.maxBytes);
        EXPECT_EQ(o.result.ok(), c.ok) << c.what << ": " << o.result.message();
        EXPECT_EQ(fs::exists(target), c.ok) << c.what;
        EXPECT_FALSE(fs::exists(Downloader::partFile(target))) << c.what;
        if (c.ok) {
            EXPECT_EQ(o.total, body.size());
            EXPECT_EQ(fs::file_size(target), body.size());
        } else {
            EXPECT_FALSE(o.result.message().empty()) << c.what;
        }
    }
    // A connection to LocalServer::closedPort() must end with a result that is not ok.
    const Outcome down =
        download("http://127.0.0.1:" + std::to_string(LocalServer::closedPort()) + "/x", target, 0);
    EXPECT_FALSE(down.result.ok());
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tavrin::update
