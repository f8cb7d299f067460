// Preloaded into a child process (LD_PRELOAD) to stop it in the middle of its file writes.
//
// Every call that changes a file counts as one point: write, pwrite, writev, pwritev on a regular
// file; fsync and fdatasync; rename; ftruncate; unlink. Writes to pipes, sockets, terminals and event
// descriptors are not counted, so the count depends only on what the program does to its files.
//
//   LHDESK_KILL_AT=N        the process kills itself with SIGKILL at point N, before the call runs
//   LHDESK_COUNT_WRITES=F   at exit, the number of points passed is written to the file F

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
const char* g_countFile = nullptr;

long long envNumber(const char* name, long long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoll(v) : fallback;
}

__attribute__((constructor)) void start() {
    g_killAt = envNumber("LHDESK_KILL_AT", 0);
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

template <class F> F real(F, const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t n) {
    static auto next = real(&write, "write");
    if (regularFile(fd)) point();
    return next(fd, buf, n);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) {
    static auto next = real(&pwrite, "pwrite");
    if (regularFile(fd)) point();
    return next(fd, buf, n, offset);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t offset) {
    static auto next = real(&pwrite64, "pwrite64");
    if (regularFile(fd)) point();
    return next(fd, buf, n, offset);
}

ssize_t writev(int fd, const struct iovec* iov, int n) {
    static auto next = real(&writev, "writev");
    if (regularFile(fd)) point();
    return next(fd, iov, n);
}

ssize_t pwritev(int fd, const struct iovec* iov, int n, off_t offset) {
    static auto next = real(&pwritev, "pwritev");
    if (regularFile(fd)) point();
    return next(fd, iov, n, offset);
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
