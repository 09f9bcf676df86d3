#pragma once
// One download on a thread of its own, through libcurl. The bytes go to "<target>.part" and are moved to
// the target only when the whole file has arrived, so a broken download never leaves a file that looks
// finished. Counters are safe to read from any thread while it runs.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "text/result.h"

namespace tavrin::update {

// How a download ended: the file is in place, or why not (for the user).
using DownloadResult = text::Status;

class Downloader {
public:
    // Called on the download thread: the size once the server names it; the result at the end.
    using TotalHandler = std::function<void(std::uint64_t)>;
    using FinishedHandler = std::function<void(const DownloadResult&)>;

    Downloader() = default;
    ~Downloader();
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    // Starts the download. `maxBytes` (0: no limit) stops a download that grows past it. A second start
    // while one runs is refused (returns false).
    bool start(std::string url, std::filesystem::path target, std::uint64_t maxBytes, TotalHandler onTotal,
               FinishedHandler onFinished, std::string userAgent = {});
    // Stops a running download and waits for its thread; the partial file is removed.
    void cancel();
    // Waits for the thread to end.
    void wait();

    std::uint64_t total() const { return m_total.load(); }
    std::uint64_t done() const { return m_done.load(); }
    // Average bytes per second since the start.
    std::uint64_t speed() const { return m_speed.load(); }
    bool running() const { return m_running.load(); }

    static std::filesystem::path partFile(const std::filesystem::path& target);

private:
    void run(std::string url, std::filesystem::path target, std::uint64_t maxBytes, TotalHandler onTotal,
             FinishedHandler onFinished, std::string userAgent);

    std::thread m_thread;
    std::atomic<std::uint64_t> m_total{0};
    std::atomic<std::uint64_t> m_done{0};
    std::atomic<std::uint64_t> m_speed{0};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_cancel{false};
};

}  // namespace tavrin::update
