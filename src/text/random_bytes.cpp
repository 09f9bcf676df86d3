#include "text/random_bytes.h"

#include <sys/random.h>

#include <cerrno>

namespace tavrin::text {

bool systemRandom(unsigned char* buffer, std::size_t size) {
    while (size > 0) {
        // Large requests may come back short, and a signal may interrupt the wait for the first entropy.
        const ssize_t got = ::getrandom(buffer, size, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        buffer += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace tavrin::text
