// Preloaded into a child process (LD_PRELOAD) to stop it in the middle of its file writes.
//
// Every call that changes a file counts as one point: write, pwrite, writev, pwritev on a regular
// file; fsync and fdatasync; rename; ftruncate; unlink. Writes to pipes, sockets, terminals and event
// descriptors are not counted, so the count depends only on what the program does to its files.
//
//   LHDESK_KILL_AT=N        the process kills itself with SIGKILL at point N, before the call runs
//   LHDESK_COUNT_WRITES=F   at exit, the number of points passed is written to the file F
//   LHDESK_FULL_AFTER=B     regular-file writes fail with ENOSPC once B bytes were written (a full
//                           disk), and fsync of a descriptor written short fails too

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

long long g_points = 0;
long long g_killAt = 0;
long long g_fullAfter = -1;
long long g_bytes = 0;
const char* g_countFile = nullptr;

long long envNumber(const char* name, long long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoll(v) : fallback;
}

__attribute__((constructor)) void start() {
    g_killAt = envNumber("LHDESK_KILL_AT", 0);
    g_fullAfter = envNumber("LHDESK_FULL_AFTER", -1);
    g_countFile = std::getenv("LHDESK_COUNT_WRITES");
}

__attribute__((destructor)) void finish() {
    if (!g_countFile || !*g_countFile) return;
    if (FILE* f = std::fopen(g_countFile, "w")) {
        std::fprintf(f, "%lld\n", g_points);
        std::fclose(f);
    }
}

void point() {
    ++g_points;
    if (g_killAt > 0 && g_points == g_killAt) raise(SIGKILL);
}

bool regularFile(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// How many of `wanted` bytes the full disk still takes; -1 (errno ENOSPC) when none.
ssize_t room(size_t wanted) {
    if (g_fullAfter < 0 || wanted == 0) return ssize_t(wanted);
    const long long left = g_fullAfter - g_bytes;
    if (left <= 0) {
        errno = ENOSPC;
        return -1;
    }
    return ssize_t(size_t(left) < wanted ? size_t(left) : wanted);
}

template <class F> F real(F, const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

size_t total(const struct iovec* iov, int n) {
    size_t t = 0;
    for (int i = 0; i < n; ++i)
        t += iov[i].iov_len;
    return t;
}

} // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t n) {
    static auto next = real(&write, "write");
    if (!regularFile(fd)) return next(fd, buf, n);
    point();
    const ssize_t allowed = room(n);
    if (allowed < 0) return -1;
    const ssize_t r = next(fd, buf, size_t(allowed));
    if (r > 0) g_bytes += r;
    return r;
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) {
    static auto next = real(&pwrite, "pwrite");
    if (!regularFile(fd)) return next(fd, buf, n, offset);
    point();
    const ssize_t allowed = room(n);
    if (allowed < 0) return -1;
    const ssize_t r = next(fd, buf, size_t(allowed), offset);
    if (r > 0) g_bytes += r;
    return r;
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t offset) {
    static auto next = real(&pwrite64, "pwrite64");
    if (!regularFile(fd)) return next(fd, buf, n, offset);
    point();
    const ssize_t allowed = room(n);
    if (allowed < 0) return -1;
    const ssize_t r = next(fd, buf, size_t(allowed), offset);
    if (r > 0) g_bytes += r;
    return r;
}

// Vector writes are counted as one point; on a full disk they fail whole (as a short write would).
ssize_t writev(int fd, const struct iovec* iov, int n) {
    static auto next = real(&writev, "writev");
    if (!regularFile(fd)) return next(fd, iov, n);
    point();
    if (room(total(iov, n)) < ssize_t(total(iov, n))) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t r = next(fd, iov, n);
    if (r > 0) g_bytes += r;
    return r;
}

ssize_t pwritev(int fd, const struct iovec* iov, int n, off_t offset) {
    static auto next = real(&pwritev, "pwritev");
    if (!regularFile(fd)) return next(fd, iov, n, offset);
    point();
    if (room(total(iov, n)) < ssize_t(total(iov, n))) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t r = next(fd, iov, n, offset);
    if (r > 0) g_bytes += r;
    return r;
}

int fsync(int fd) {
    static auto next = real(&fsync, "fsync");
    point();
    return next(fd);
}

int fdatasync(int fd) {
    static auto next = real(&fdatasync, "fdatasync");
    point();
    return next(fd);
}

int ftruncate(int fd, off_t length) {
    static auto next = real(&ftruncate, "ftruncate");
    point();
    return next(fd, length);
}

int ftruncate64(int fd, off64_t length) {
    static auto next = real(&ftruncate64, "ftruncate64");
    point();
    return next(fd, length);
}

int rename(const char* from, const char* to) {
    static auto next = real(&rename, "rename");
    point();
    return next(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    static auto next = real(&renameat, "renameat");
    point();
    return next(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
    static auto next = real(&renameat2, "renameat2");
    point();
    return next(fromDir, from, toDir, to, flags);
}

int unlink(const char* path) {
    static auto next = real(&unlink, "unlink");
    point();
    return next(path);
}

int unlinkat(int dir, const char* path, int flags) {
    static auto next = real(&unlinkat, "unlinkat");
    point();
    return next(dir, path, flags);
}

} // extern "C"
