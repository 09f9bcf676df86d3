// A library for LD_PRELOAD that makes one call of a program's file writing fail, for tests of what the
// program does when a disk breaks or fills up. It is inert unless the environment arms it:
//
//   TAVRIN_FAULT_CALLS  the calls that count, joined by commas: write, writev, pwrite64, sendfile, fwrite,
//                       fflush, fclose, fsync, fdatasync, rename, renameat, renameat2 (or "all")
//   TAVRIN_FAULT_AT     N: the N-th counted call fails (1 is the first)
//   TAVRIN_FAULT_ERRNO  EIO (the default) or ENOSPC
//   TAVRIN_FAULT_UNDER  only calls on files below this folder count (a descriptor's file as the kernel
//                       names it, a rename's new name); others, such as the terminal, pass untouched
//   TAVRIN_FAULT_LOG    a file that gets one line "CALL PATH" when the fault is made
//
// A test that runs in the process itself arms it with tavrin_fault_arm (found with dlsym) instead; the
// environment is then not read.
//
// A failed write writes nothing; a failed fclose still closes the stream, as the C library's does; a
// failed rename renames nothing. Every other call goes on to the C library.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

static long g_at = -1;  // -1: not read yet; 0: disarmed
static long g_count = 0;
static int g_fired = 0;
static int g_errno = EIO;
static const char* g_calls = "";
static const char* g_under = "";
static const char* g_log = NULL;
static char g_callsBuffer[256], g_underBuffer[PATH_MAX];

// Arms the fault for the calls of this process (at 0: disarms it) and starts counting afresh.
void tavrin_fault_arm(const char* calls, long at, int err, const char* under) {
    snprintf(g_callsBuffer, sizeof g_callsBuffer, "%s", calls ? calls : "");
    snprintf(g_underBuffer, sizeof g_underBuffer, "%s", under ? under : "");
    g_calls = g_callsBuffer;
    g_under = g_underBuffer;
    g_errno = err;
    g_log = getenv("TAVRIN_FAULT_LOG");
    __atomic_store_n(&g_count, 0, __ATOMIC_SEQ_CST);
    __atomic_store_n(&g_fired, 0, __ATOMIC_SEQ_CST);
    __atomic_store_n(&g_at, at, __ATOMIC_SEQ_CST);
}

// Whether the armed fault was made since tavrin_fault_arm.
int tavrin_fault_fired(void) {
    return __atomic_load_n(&g_fired, __ATOMIC_SEQ_CST);
}

static void readSettings(void) {
    if (g_at >= 0) return;
    const char* at = getenv("TAVRIN_FAULT_AT");
    g_at = at ? atol(at) : 0;
    const char* calls = getenv("TAVRIN_FAULT_CALLS");
    g_calls = calls ? calls : "";
    const char* under = getenv("TAVRIN_FAULT_UNDER");
    g_under = under ? under : "";
    g_log = getenv("TAVRIN_FAULT_LOG");
    const char* err = getenv("TAVRIN_FAULT_ERRNO");
    g_errno = err && strcmp(err, "ENOSPC") == 0 ? ENOSPC : EIO;
}

static int listed(const char* call) {
    if (strcmp(g_calls, "all") == 0) return 1;
    const size_t n = strlen(call);
    for (const char* p = g_calls; (p = strstr(p, call)) != NULL; p += n)
        if ((p == g_calls || p[-1] == ',') && (p[n] == ',' || p[n] == '\0')) return 1;
    return 0;
}

static int below(const char* path) {
    const size_t n = strlen(g_under);
    return n > 0 && strncmp(path, g_under, n) == 0 && (path[n] == '/' || path[n] == '\0');
}

static void note(const char* call, const char* path) {
    if (!g_log) return;
    const int fd = (int)syscall(SYS_openat, AT_FDCWD, g_log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    char line[PATH_MAX + 64];
    const int len = snprintf(line, sizeof line, "%s %s\n", call, path);
    if (len > 0) syscall(SYS_write, fd, line, (size_t)len < sizeof line ? (size_t)len : sizeof line - 1);
    syscall(SYS_close, fd);
}

// Whether this call is the one to fail; sets errno when it is.
static int failNow(const char* call, const char* path) {
    readSettings();
    if (g_at <= 0 || !listed(call) || !below(path)) return 0;
    if (__atomic_add_fetch(&g_count, 1, __ATOMIC_SEQ_CST) != g_at) return 0;
    __atomic_store_n(&g_fired, 1, __ATOMIC_SEQ_CST);
    note(call, path);
    errno = g_errno;
    return 1;
}

static int failFd(const char* call, int fd) {
    readSettings();
    if (g_at <= 0 || fd < 0 || !listed(call)) return 0;
    char link[64], path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = (ssize_t)syscall(SYS_readlinkat, AT_FDCWD, link, path, sizeof path - 1);
    if (n <= 0) return 0;
    path[n] = '\0';
    return failNow(call, path);
}

static int failDirFd(const char* call, int dirFd, const char* name) {
    if (!name) return 0;
    if (name[0] == '/' || dirFd == AT_FDCWD) {
        char path[PATH_MAX];
        if (name[0] == '/' || !getcwd(path, sizeof path)) return failNow(call, name);
        const size_t used = strlen(path);
        snprintf(path + used, sizeof path - used, "/%s", name);
        return failNow(call, path);
    }
    readSettings();
    if (g_at <= 0 || !listed(call)) return 0;
    char link[64], path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", dirFd);
    const ssize_t n = (ssize_t)syscall(SYS_readlinkat, AT_FDCWD, link, path, sizeof path - 1);
    if (n <= 0) return 0;
    path[n] = '\0';
    const size_t used = (size_t)n;
    snprintf(path + used, sizeof path - used, "/%s", name);
    return failNow(call, path);
}

#define REAL(name, type) ((type)dlsym(RTLD_NEXT, name))

ssize_t write(int fd, const void* buf, size_t count) {
    if (failFd("write", fd)) return -1;
    return REAL("write", ssize_t(*)(int, const void*, size_t))(fd, buf, count);
}

ssize_t writev(int fd, const struct iovec* iov, int iovcnt) {
    if (failFd("writev", fd)) return -1;
    return REAL("writev", ssize_t(*)(int, const struct iovec*, int))(fd, iov, iovcnt);
}

ssize_t pwrite64(int fd, const void* buf, size_t count, off_t offset) {
    if (failFd("pwrite64", fd)) return -1;
    return REAL("pwrite64", ssize_t(*)(int, const void*, size_t, off_t))(fd, buf, count, offset);
}

ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
    if (failFd("pwrite64", fd)) return -1;
    return REAL("pwrite", ssize_t(*)(int, const void*, size_t, off_t))(fd, buf, count, offset);
}

ssize_t sendfile(int outFd, int inFd, off_t* offset, size_t count) {
    if (failFd("sendfile", outFd)) return -1;
    return REAL("sendfile", ssize_t(*)(int, int, off_t*, size_t))(outFd, inFd, offset, count);
}

ssize_t sendfile64(int outFd, int inFd, off_t* offset, size_t count) {
    if (failFd("sendfile", outFd)) return -1;
    return REAL("sendfile64", ssize_t(*)(int, int, off_t*, size_t))(outFd, inFd, offset, count);
}

size_t fwrite(const void* ptr, size_t size, size_t n, FILE* stream) {
    if (failFd("fwrite", fileno(stream))) return 0;
    return REAL("fwrite", size_t(*)(const void*, size_t, size_t, FILE*))(ptr, size, n, stream);
}

int fflush(FILE* stream) {
    if (stream && failFd("fflush", fileno(stream))) return EOF;
    return REAL("fflush", int (*)(FILE*))(stream);
}

int fclose(FILE* stream) {
    if (failFd("fclose", fileno(stream))) {
        const int saved = errno;
        REAL("fclose", int (*)(FILE*))(stream);
        errno = saved;
        return EOF;
    }
    return REAL("fclose", int (*)(FILE*))(stream);
}

int fsync(int fd) {
    if (failFd("fsync", fd)) return -1;
    return REAL("fsync", int (*)(int))(fd);
}

int fdatasync(int fd) {
    if (failFd("fdatasync", fd)) return -1;
    return REAL("fdatasync", int (*)(int))(fd);
}

int rename(const char* from, const char* to) {
    if (failDirFd("rename", AT_FDCWD, to)) return -1;
    return REAL("rename", int (*)(const char*, const char*))(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    if (failDirFd("renameat", toDir, to)) return -1;
    return REAL("renameat", int (*)(int, const char*, int, const char*))(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    if (failDirFd("renameat2", toDir, to)) return -1;
    return REAL("renameat2", int (*)(int, const char*, int, const char*, unsigned))(fromDir, from, toDir, to,
                                                                                    flags);
}
