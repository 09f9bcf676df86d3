/*
 * Runs one HTTP(S) download on a worker thread with libcurl and writes into the part file. start
 * resets the atomic counters and launches run. The write callback adds to the done counter and
 * enforces the byte limit. The progress callback updates the speed and total and polls the cancel
 * flag. run then turns the outcome into a failure text or success for onFinished, and renames the
 * part file only after a complete, flushed and synced transfer. cancel sets the flag and joins the
 * thread, and the destructor calls cancel, so the thread never outlives the object.
 */
#include "update/downloader.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>

#include "text/system_error.h"
#include "web/curl_calls.h"

namespace tavrin::update {

namespace fs = std::filesystem;

namespace {

// The reasons a user meets, in the window's language; libcurl's own text for the rare rest.
std::string transferErrorText(const web::CurlCalls& curl, CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
            return "找不到服务器（域名无法解析）";
        case CURLE_COULDNT_CONNECT:
            return "无法连接到服务器";
        case CURLE_OPERATION_TIMEDOUT:
            return "连接超时";
        case CURLE_HTTP_RETURNED_ERROR:
            return "服务器返回了错误";
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
            // These four codes all describe a transfer that the network or server cut short, so
            // they share one message.
            return "连接中断";
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
            return "安全连接失败（证书无法验证）";
        case CURLE_TOO_MANY_REDIRECTS:
            return "重定向次数过多";
        case CURLE_UNSUPPORTED_PROTOCOL:
            return "不支持的地址协议";
        default:
            return curl.easy_strerror(code);
    }
}

// State shared between run and writeBody through CURLOPT_WRITEDATA. It lives on run's stack for
// the whole easy_perform call.
struct Transfer {
    std::FILE* file = nullptr;
    std::uint64_t maxBytes = 0;
    std::atomic<std::uint64_t>* done = nullptr;
    bool tooLong = false;
    int writeErrno = 0;  // why the file could not be written; 0 while it could
};

std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    // The limit is checked before writing, so a chunk that would cross it is never written. With
    // maxBytes 1000 and 900 done, a 200-byte chunk returns 0 and the part file keeps 900 bytes.
    // Any return other than `bytes` makes libcurl stop with a write error.
    if (t->maxBytes != 0 && t->done->load() + bytes > t->maxBytes) {
        t->tooLong = true;
        return 0;  // aborts the transfer
    }
    if (std::fwrite(data, 1, bytes, t->file) != bytes) {
        // fwrite need not set errno on every failure, so EIO is used instead and writeErrno is
        // never left at 0 after a failed write.
        t->writeErrno = errno != 0 ? errno : EIO;
        return 0;
    }
    // Only bytes that were actually written are counted, so done() matches the size of the part
    // file.
    t->done->fetch_add(bytes);
    return bytes;
}

}  // namespace

Downloader::~Downloader() {
    cancel();
}

fs::path Downloader::partFile(const fs::path& target) {
    return target.string() + ".part";
}

bool Downloader::start(std::string url, fs::path target, std::uint64_t maxBytes, TotalHandler onTotal,
                       FinishedHandler onFinished, std::string userAgent) {
    // A running download refuses the start. A finished one still leaves a joinable thread, and
    // that thread must be joined before m_thread is reassigned, because assigning to a joinable
    // std::thread calls std::terminate.
    if (m_running.load()) return false;
    if (m_thread.joinable()) m_thread.join();
    m_total = 0;
    m_done = 0;
    m_speed = 0;
    m_cancel = false;
    // Set before the thread starts, so running() is already true when start returns.
    m_running = true;
    m_thread = std::thread(&Downloader::run, this, std::move(url), std::move(target), maxBytes,
                           std::move(onTotal), std::move(onFinished), std::move(userAgent));
    return true;
}

void Downloader::cancel() {
    // Setting the flag first lets the progress callback return 1 at its next call, which aborts
    // easy_perform; wait then joins. With no download running, this only joins a thread that has
    // already ended.
    m_cancel = true;
    wait();
}

void Downloader::wait() {
    if (m_thread.joinable()) m_thread.join();
}

void Downloader::run(std::string url, fs::path target, std::uint64_t maxBytes, TotalHandler onTotal,
                     FinishedHandler onFinished, std::string userAgent) {
    const fs::path part = partFile(target);
    std::string failure;  // why the download failed; empty when the file is in place
    Transfer transfer;
    transfer.maxBytes = maxBytes;
    transfer.done = &m_done;
    transfer.file = std::fopen(part.c_str(), "wb");
    // errno is captured right after fopen, before later calls can overwrite it, for the failure
    // text if the part file could not be opened.
    const int openErrno = errno;

    struct Progress {
        Downloader* self;
        const TotalHandler* onTotal;
        std::chrono::steady_clock::time_point started;
        bool totalSeen = false;
    } progress{this, &onTotal, std::chrono::steady_clock::now()};

    const auto loaded = web::curlCalls();
    const web::CurlCalls* calls = loaded ? *loaded : nullptr;
    CURL* curl = calls ? calls->easy_init() : nullptr;
    // The checks run in this order so the reported reason is the first thing that went wrong: the
    // library, then the part file, then the curl handle.
    if (!calls) {
        failure = "下载失败:" + loaded.message();
    } else if (!transfer.file) {
        failure = text::writeFailureText(part, openErrno);
    } else if (!curl) {
        failure = "下载失败:无法初始化 libcurl";
    } else {
        const auto setopt = calls->easy_setopt;
        setopt(curl, CURLOPT_URL, url.c_str());
        setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        setopt(curl, CURLOPT_MAXREDIRS, 5L);
        // Only http and https are allowed, both for the first request and for every redirect.
        setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        // An HTTP status of 400 or above becomes CURLE_HTTP_RETURNED_ERROR, so an error page is
        // never saved as the file.
        setopt(curl, CURLOPT_FAILONERROR, 1L);
        // Stops libcurl from using signals for its timeouts, as it must when it runs on a thread
        // other than the main one.
        setopt(curl, CURLOPT_NOSIGNAL, 1L);
        // An empty proxy string turns off any proxy, including one named in the environment.
        setopt(curl, CURLOPT_PROXY, "");
        setopt(curl, CURLOPT_CONNECTTIMEOUT, 15L);
        // A stalled transfer (under 1 byte/s for 30 s) ends as a failure instead of hanging.
        setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        setopt(curl, CURLOPT_LOW_SPEED_TIME, 30L);
        if (!userAgent.empty()) setopt(curl, CURLOPT_USERAGENT, userAgent.c_str());
        setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
        setopt(curl, CURLOPT_WRITEDATA, &transfer);
        // Progress callbacks are off by default. Turning them on is what makes cancelling and the
        // speed and total readouts work.
        setopt(curl, CURLOPT_NOPROGRESS, 0L);
        setopt(
            curl, CURLOPT_XFERINFOFUNCTION,
            +[](void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) -> int {
                auto* p = static_cast<Progress*>(user);
                // Average speed since the start; the window reads it twice a second.
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - p->started)
                                    .count();
                // Example: 3,000,000 bytes after 1,500 ms gives 3,000,000 * 1000 / 1500 =
                // 2,000,000 bytes per second.
                if (ms > 0 && dlnow > 0) p->self->m_speed = static_cast<std::uint64_t>(dlnow) * 1000 / ms;
                // The size is announced once: the first call with a known total sets m_total and
                // calls onTotal, and later calls skip this step.
                if (dltotal > 0 && !p->totalSeen) {
                    p->totalSeen = true;
                    p->self->m_total = static_cast<std::uint64_t>(dltotal);
                    if (*p->onTotal) (*p->onTotal)(static_cast<std::uint64_t>(dltotal));
                }
                // A non-zero return makes libcurl abort the transfer with
                // CURLE_ABORTED_BY_CALLBACK.
                return p->self->m_cancel.load() ? 1 : 0;
            });
        setopt(curl, CURLOPT_XFERINFODATA, &progress);
        const CURLcode code = calls->easy_perform(curl);

        // The whole file reaches the disk before it takes the target's name.
        if (transfer.writeErrno == 0 && code == CURLE_OK &&
            (std::fflush(transfer.file) != 0 || ::fsync(::fileno(transfer.file)) != 0))
            transfer.writeErrno = errno;
        // fclose can report a delayed write error, which is kept only if nothing was recorded
        // before. The pointer is then cleared so the cleanup below does not close the file a
        // second time.
        if (std::fclose(transfer.file) != 0 && transfer.writeErrno == 0) transfer.writeErrno = errno;
        transfer.file = nullptr;
        long status = 0;
        calls->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        // Cancelling is checked first because an aborted transfer also yields a curl error code,
        // and the user should be told it was cancelled rather than shown a connection error.
        if (m_cancel.load()) {
            failure = "下载已取消。";
        } else if (transfer.tooLong) {
            failure = "下载的文件超过了发布信息中的长度,下载已停止。";
        } else if (transfer.writeErrno != 0) {
            // The error is reported against the target, the name the user knows, even though the
            // write that failed was to the part file.
            failure = text::writeFailureText(target, transfer.writeErrno);
        } else if (code != CURLE_OK) {
            failure = "下载失败:" + transferErrorText(*calls, code) +
                      (status > 0 ? " (HTTP " + std::to_string(status) + ")" : std::string());
        } else {
            // The rename is reached only after every check has passed, so a file with the target's
            // name is always complete.
            if (std::rename(part.c_str(), target.c_str()) != 0)
                failure = text::writeFailureText(target, errno);
        }
    }
    // The file can still be open here only when libcurl could not be used.
    if (transfer.file) std::fclose(transfer.file);
    if (curl) calls->easy_cleanup(curl);
    // Any failure, cancelling included, removes the part file. Errors from the removal are
    // absorbed by the error_code.
    if (!failure.empty()) {
        std::error_code ec;
        fs::remove(part, ec);
    }
    // Cleared before onFinished runs, so running() already reads false inside the handler.
    m_running = false;
    if (onFinished) onFinished(failure.empty() ? DownloadResult() : DownloadResult(text::Failure{failure}));
}

}  // namespace tavrin::update
