/* The least a converter that trusts its input does to a site, file by file, in place: for each file named
 * in LIST (one path a line), open, read, iconv(3) from FROM to UTF-8, write a new file beside it, rename it
 * over the old one. No check of what it reads, no declaration touched, no mode or time kept, no fsync.
 *
 * usage: blind_convert FROM LIST
 */
#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char* grow(char* buffer, size_t* size, size_t need) {
    if (need <= *size) return buffer;
    while (*size < need) *size *= 2;
    buffer = realloc(buffer, *size);
    if (!buffer) {
        perror("realloc");
        exit(1);
    }
    return buffer;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: blind_convert FROM LIST\n");
        return 2;
    }
    iconv_t cd = iconv_open("UTF-8", argv[1]);
    if (cd == (iconv_t)-1) {
        perror("iconv_open");
        return 1;
    }
    FILE* list = fopen(argv[2], "r");
    if (!list) {
        perror(argv[2]);
        return 1;
    }
    size_t inSize = 1 << 20, outSize = 1 << 20;
    char *in = malloc(inSize), *out = malloc(outSize);
    char path[4096], temp[4200];
    while (fgets(path, sizeof path, list)) {
        path[strcspn(path, "\n")] = 0;
        if (!path[0]) continue;
        int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            perror(path);
            return 1;
        }
        size_t used = 0;
        for (;;) {
            in = grow(in, &inSize, used + 1);
            size_t asked = inSize - used;
            ssize_t got = read(fd, in + used, asked);
            if (got < 0) {
                perror(path);
                return 1;
            }
            used += (size_t)got;
            if ((size_t)got < asked) break; /* short: the end */
        }
        close(fd);
        out = grow(out, &outSize, used * 2 + 16);
        char *from = in, *to = out;
        size_t left = used, room = outSize;
        iconv(cd, NULL, NULL, NULL, NULL);
        if (iconv(cd, &from, &left, &to, &room) == (size_t)-1) {
            fprintf(stderr, "%s: %s\n", path, strerror(errno));
            return 1;
        }
        snprintf(temp, sizeof temp, "%s.new", path);
        fd = open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || write(fd, out, (size_t)(to - out)) != to - out || close(fd) != 0 ||
            rename(temp, path) != 0) {
            perror(temp);
            return 1;
        }
    }
    return 0;
}
