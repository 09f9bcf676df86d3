#pragma once
// A small HTTP server on 127.0.0.1 for the tests: it records every request exactly as the bytes
// arrived and answers from a handler. One connection at a time; every answer closes the connection.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tavrin::testsupport {

// A complete response with Content-Length and "Connection: close". `headers`: lines each ending in CR LF.
inline std::string httpResponse(int status, const std::string& headers, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\n" + headers +
           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

struct ReceivedRequest {
    std::string head;  // request line and header lines, up to and including the blank line
    std::string body;

    std::string requestLine() const { return head.substr(0, head.find("\r\n")); }
    // Header lines in the order they came, without the request line.
    std::vector<std::string> headerLines() const {
        std::vector<std::string> lines;
        std::size_t pos = head.find("\r\n") + 2;
        for (std::size_t end; (end = head.find("\r\n", pos)) != std::string::npos && end > pos;
             pos = end + 2) {
            lines.push_back(head.substr(pos, end - pos));
        }
        return lines;
    }
    // Value of the first header of that name (any letter case), or nullopt.
    std::optional<std::string> header(const std::string& name) const {
        for (const std::string& line : headerLines()) {
            const auto colon = line.find(':');
            if (colon == std::string::npos || colon != name.size()) continue;
            if (!std::equal(name.begin(), name.end(), line.begin(),
                            [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
                continue;
            }
            std::size_t v = colon + 1;
            while (v < line.size() && line[v] == ' ') ++v;
            return line.substr(v);
        }
        return std::nullopt;
    }
};

class LocalServer {
public:
    // Returns the raw response to send, or nullopt to keep the connection open and never answer.
    using Handler = std::function<std::optional<std::string>(const ReceivedRequest&)>;

    explicit LocalServer(Handler handler) : m_handler(std::move(handler)) {
        m_listen = listenOnLoopback(16, &m_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~LocalServer() {
        m_stop = true;
        m_thread.join();
        for (int fd : m_silent) ::close(fd);
        ::close(m_listen);
    }
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    int port() const { return m_port; }
    std::string url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    std::vector<ReceivedRequest> requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

    // A socket listening on 127.0.0.1 at a port the system picks (returned in *port), for servers of tests.
    static int listenOnLoopback(int backlog, int* port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd, backlog);
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        *port = ntohs(addr.sin_port);
        return fd;
    }

    // A port on 127.0.0.1 where nothing listens.
    static int closedPort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        ::close(fd);
        return ntohs(addr.sin_port);
    }

private:
    bool waitReadable(int fd, int ms) const {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    }

    std::optional<ReceivedRequest> readRequest(int fd) {
        std::string data;
        char buf[4096];
        std::size_t headEnd = std::string::npos;
        std::size_t need = 0;
        for (int idle = 0; idle < 100 && !m_stop;) {
            if (headEnd != std::string::npos && data.size() >= need) break;
            if (!waitReadable(fd, 50)) {
                ++idle;
                continue;
            }
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return std::nullopt;
            data.append(buf, static_cast<std::size_t>(n));
            if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
                ReceivedRequest probe{data.substr(0, headEnd + 4), {}};
                const auto length = probe.header("Content-Length");
                need = headEnd + 4 + (length ? std::stoul(*length) : 0);
            }
        }
        if (headEnd == std::string::npos || data.size() < need) return std::nullopt;
        return ReceivedRequest{data.substr(0, headEnd + 4), data.substr(headEnd + 4, need - headEnd - 4)};
    }

    void serve() {
        while (!m_stop) {
            if (!waitReadable(m_listen, 50)) continue;
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0) continue;
            auto request = readRequest(fd);
            if (!request) {
                ::close(fd);
                continue;
            }
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(*request);
            }
            const auto answer = m_handler(*request);
            if (!answer) {
                m_silent.push_back(fd);
                continue;
            }
            for (std::size_t sent = 0; sent < answer->size();) {
                const ssize_t n = ::send(fd, answer->data() + sent, answer->size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
            ::shutdown(fd, SHUT_WR);
            ::close(fd);
        }
    }

    Handler m_handler;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<ReceivedRequest> m_requests;
    std::vector<int> m_silent;
};

}  // namespace tavrin::testsupport
