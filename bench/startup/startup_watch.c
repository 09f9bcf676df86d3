// Starts a program and watches it from outside: the time from the start to the X server's MapNotify of
// its main window (a top-level window of the given size), the time to the line "first-paint" on its
// standard output, and its peak resident memory. Prints "mapped_ms paint_ms maxrss_kib".
// Usage: startup_watch WIDTH HEIGHT SETTLE_MS PROGRAM [ARG...]
// After the paint the program gets SETTLE_MS to finish its idle work, then SIGTERM if it still runs.
#define _GNU_SOURCE
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

// Records up to kMaxWindows windows, by id, with their last known size and whether they bypass the
// window manager.
enum { kMaxWindows = 256 };
struct Known {
    xcb_window_t id;
    int width, height, overrideRedirect;
};
static struct Known known[kMaxWindows];
static int knownCount;

static double nowMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

// Linear lookup that appends an entry for an unseen id; once 256 windows are known it returns NULL
// and later windows are ignored. A fresh slot of the static array starts zeroed, so a window first
// seen in a configure or map event has size 0 x 0.
static struct Known* find(xcb_window_t id) {
    for (int i = 0; i < knownCount; ++i)
        if (known[i].id == id) return &known[i];
    if (knownCount == kMaxWindows) return NULL;
    known[knownCount].id = id;
    return &known[knownCount++];
}

int main(int argc, char** argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: startup_watch WIDTH HEIGHT SETTLE_MS PROGRAM [ARG...]\n");
        return 2;
    }
    // atoi yields 0 for text that is not a number, so a bad size never matches any window.
    const int width = atoi(argv[1]), height = atoi(argv[2]), settleMs = atoi(argv[3]);
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "startup_watch: no X display\n");
        return 2;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // The checked request forces a round trip, so the SubstructureNotify mask on the root is in
    // place before the fork and the child's top-level windows cannot be created or mapped unseen.
    xcb_request_check(c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask));

    int out[2];
    if (pipe(out) != 0) return 2;
    // The clock starts before fork, so fork and exec time count toward both figures.
    const double start = nowMs();
    const pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        // The child writes its standard output into the pipe and closes both original ends, and
        // the parent closes the write end at 706, so a read returns 0 once the child has gone.
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execvp(argv[4], argv + 4);
        // If exec fails the child exits with 127, nothing is mapped or printed, and the program
        // ends with -1 for both times and status 1.
        _exit(127);
    }
    close(out[1]);

    double mapped = -1, painted = -1;
    char line[4096];
    size_t used = 0;
    int outputOpen = 1, exited = 0, status = 0;
    struct rusage usage;
    memset(&usage, 0, sizeof usage);
    // A hard limit of 30 seconds after the start, whether or not the paint and map were seen.
    const double deadline = start + 30000;
    while (!exited) {
        const double now = nowMs();
        // painted is counted from the start, as now is not.
        if (now > deadline || (painted >= 0 && mapped >= 0 && now - start > painted + settleMs)) {
            kill(child, SIGTERM);
            break;
        }
        struct pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0},
                                {outputOpen ? out[0] : -1, POLLIN, 0}};
        // The 5 ms timeout makes the deadline, the settle check and wait4 run at least that often
        // even without events. poll ignores a negative descriptor, which is why a closed output is
        // passed as -1.
        poll(fds, 2, 5);
        xcb_generic_event_t* e;
        while ((e = xcb_poll_for_event(c))) {
            const double t = nowMs();
            // Masking with 0x7f clears the X bit that marks an event sent by SendEvent, so those
            // events are handled like the real ones.
            switch (e->response_type & 0x7f) {
                case XCB_CREATE_NOTIFY: {
                    xcb_create_notify_event_t* ev = (xcb_create_notify_event_t*)e;
                    struct Known* k = find(ev->window);
                    if (k)
                        k->width = ev->width, k->height = ev->height,
                        k->overrideRedirect = ev->override_redirect;
                    break;
                }
                case XCB_CONFIGURE_NOTIFY: {
                    xcb_configure_notify_event_t* ev = (xcb_configure_notify_event_t*)e;
                    struct Known* k = find(ev->window);
                    if (k) k->width = ev->width, k->height = ev->height;
                    break;
                }
                case XCB_MAP_NOTIFY: {
                    xcb_map_notify_event_t* ev = (xcb_map_notify_event_t*)e;
                    struct Known* k = find(ev->window);
                    // Only the first map counts, and only for a window that does not bypass the
                    // window manager and whose last known size equals WIDTH x HEIGHT, so tooltips,
                    // popups and windows of other sizes are skipped.
                    if (mapped < 0 && k && !k->overrideRedirect && k->width == width && k->height == height)
                        mapped = t - start;
                    break;
                }
                default:
                    break;
            }
            free(e);
        }
        if (outputOpen && (fds[1].revents & (POLLIN | POLLHUP))) {
            // One byte is held back for the terminator written at 761.
            const ssize_t n = read(out[0], line + used, sizeof line - 1 - used);
            if (n <= 0) {
                outputOpen = 0;
            } else {
                used += (size_t)n;
                line[used] = 0;
                // The search covers the kept unfinished line plus the new bytes, so a marker split
                // across two reads is still found.
                if (painted < 0 && strstr(line, "first-paint")) painted = nowMs() - start;
                // Keep only the unfinished last line.
                char* last = strrchr(line, '\n');
                // For example, with "abc\nfirst-pa" in the buffer, used becomes 8 and "first-pa"
                // with its terminator moves to the front.
                if (last) {
                    used = strlen(last + 1);
                    memmove(line, last + 1, used + 1);
                }
                // A line that fills the whole buffer without a newline is dropped, so reading can
                // go on.
                if (used == sizeof line - 1) used = 0;
            }
        }
        if (wait4(child, &status, WNOHANG, &usage) == child) exited = 1;
    }
    // After a SIGTERM or the deadline, a blocking wait reaps the child and fills usage with its
    // peak memory.
    if (!exited) wait4(child, &status, 0, &usage);
    xcb_disconnect(c);
    // On Linux ru_maxrss is in KiB; a time that was not seen prints as -1.0.
    printf("%.1f %.1f %ld\n", mapped, painted, usage.ru_maxrss);
    return mapped >= 0 && painted >= 0 ? 0 : 1;
}
