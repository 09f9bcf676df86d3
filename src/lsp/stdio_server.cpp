/*
 * Pumps one language server over two file descriptors. Raw bytes read from inFd go into a
 * MessageReader, and each complete message or framing fault goes to the Server. After every
 * message, whatever output the server queued is framed and written to outFd. Pending diagnostics
 * are published only when poll shows no input waiting, just before the read that may block.
 */
#include "lsp/stdio_server.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "lsp/framing.h"

namespace tavrin::lsp {

namespace {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool inputWaiting(int fd) {
    // A timeout of 0 makes poll only report readiness, so this check never blocks the loop.
    pollfd p{fd, POLLIN, 0};
    while (true) {
        const int r = ::poll(&p, 1, 0);
        if (r < 0 && errno == EINTR) continue;
        return r > 0;
    }
}

}  // namespace

int runStdioServer(Server& server, int inFd, int outFd) {
    MessageReader reader(kMaxMessageBytes);
    std::string buf(64 * 1024, '\0');
    bool writable = true;
    // Output is taken from the server even after a write has failed, so its queue keeps draining.
    // A failed write clears writable, which ends the main loop.
    const auto flush = [&] {
        std::string out;
        for (const auto& body : server.takeOutput()) out += frame(body);
        if (writable && !out.empty()) writable = writeAll(outFd, out);
    };
    while (!server.finished() && writable) {
        while (auto item = reader.next()) {
            if (item->fault)
                server.framingFault(item->text);
            else
                server.handle(item->text);
            flush();
            if (server.finished()) break;
        }
        if (server.finished()) break;
        // Diagnostics are published here only when no more input is waiting; otherwise the next
        // read and its messages come first.
        if (server.hasPending() && !inputWaiting(inFd)) {
            server.publishPending();
            flush();
        }
        const ssize_t n = ::read(inFd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        // End of input (0) or a read error ends the loop, and the final flush below still runs.
        if (n <= 0) break;
        reader.feed(std::string_view(buf.data(), static_cast<std::size_t>(n)));
    }
    flush();
    return server.exitCode();
}

}  // namespace tavrin::lsp
