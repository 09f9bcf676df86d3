#pragma once
// Tests that need something unwritable: root ignores file modes, and the tests run as root in CI.

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace tavrin::testing {

// Runs `body` in a child process as the unprivileged user nobody (when running as root) and gives back
// its exit status; -1 when it did not exit normally, 255 when the user could not be switched.
inline int asUnprivilegedUser(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(255);
        ::_exit(body());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace tavrin::testing
