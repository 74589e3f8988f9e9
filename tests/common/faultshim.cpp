// Fails chosen system calls on chosen files, loaded with LD_PRELOAD into a
// test. It reads its orders from the environment at every call, so a test
// arms and disarms it with setenv():
//
//   LINTRA_FAULT_CALL   read, write, fsync, rename, open or close
//   LINTRA_FAULT_PATH   the call fails only on paths that contain this text
//                       (for read, write, fsync and close: the path the
//                       descriptor was opened with; for rename: either name)
//   LINTRA_FAULT_AFTER  read, write: bytes that pass on each descriptor
//                       before the fault; the others: matching calls that
//                       pass before the fault (0 when unset)
//   LINTRA_FAULT_ERRNO  the error number (EIO when unset); "kill" kills the
//                       process instead (SIGKILL), as a writer killed at
//                       that very byte
//   LINTRA_FAULT_GEN    a new value starts the call count again
//
// lintra_fault_hits() counts the failures injected so far.
// A read or write that crosses the limit transfers the bytes up to it, as a
// disk does before a bad sector; the next call fails.
#include <atomic>

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

extern "C" {

__attribute__((visibility("default"))) int lintra_fault_shim_loaded = 1;

#define MAX_FDS 4096
#define PATH_SIZE 512

static char fdPaths[MAX_FDS][PATH_SIZE];
// Bytes read and written through each descriptor, counted apart.
static long long fdBytes[2][MAX_FDS];
static std::atomic<long> callsSeen;
static std::atomic<int> hits;


static const char *armedFor(const char *call)
{
    static char lastGeneration[64];
    const char *generation = getenv("LINTRA_FAULT_GEN");
    if (generation && strncmp(generation, lastGeneration, sizeof lastGeneration - 1) != 0) {
        snprintf(lastGeneration, sizeof lastGeneration, "%s", generation);
        callsSeen.store(0);
    }
    const char *armed = getenv("LINTRA_FAULT_CALL");
    if (!armed || strcmp(armed, call) != 0)
        return NULL;
    const char *pattern = getenv("LINTRA_FAULT_PATH");
    return pattern ? pattern : "";
}

static long long limit(void)
{
    const char *after = getenv("LINTRA_FAULT_AFTER");
    return after ? atoll(after) : 0;
}

static int faultErrno(void)
{
    const char *e = getenv("LINTRA_FAULT_ERRNO");
    if (e && strcmp(e, "kill") == 0)
        raise(SIGKILL);
    return e ? atoi(e) : EIO;
}

static void countHit(void)
{
    hits.fetch_add(1);
}

__attribute__((visibility("default"))) int lintra_fault_hits(void)
{
    return hits.load();
}

static int matches(const char *pattern, const char *path)
{
    return pattern && path && strstr(path, pattern) != NULL;
}

// A call-counted fault: the first LINTRA_FAULT_AFTER matching calls pass.
static int callFails(const char *call, const char *path, const char *otherPath)
{
    const char *pattern = armedFor(call);
    if (!pattern || !(matches(pattern, path) || matches(pattern, otherPath)))
        return 0;
    if (callsSeen.fetch_add(1) < limit())
        return 0;
    countHit();
    errno = faultErrno();
    return 1;
}

static const char *pathOf(int fd)
{
    return fd >= 0 && fd < MAX_FDS && fdPaths[fd][0] ? fdPaths[fd] : NULL;
}

static void remember(int fd, const char *path)
{
    if (fd < 0 || fd >= MAX_FDS)
        return;
    fdBytes[0][fd] = fdBytes[1][fd] = 0;
    fdPaths[fd][0] = 0;
    if (!path)
        return;
    if (path[0] != '/') {
        char cwd[PATH_SIZE];
        if (getcwd(cwd, sizeof cwd))
            snprintf(fdPaths[fd], PATH_SIZE, "%.255s/%.255s", cwd, path);
        else
            snprintf(fdPaths[fd], PATH_SIZE, "%s", path);
    } else {
        snprintf(fdPaths[fd], PATH_SIZE, "%s", path);
    }
}

// How many of count bytes may pass on fd; -1 (errno set) when none may.
static ssize_t byteBudget(const char *call, int fd, size_t count)
{
    const char *pattern = armedFor(call);
    if (!pattern || !matches(pattern, pathOf(fd)))
        return (ssize_t)count;
    const long long left = limit() - fdBytes[strcmp(call, "write") == 0][fd];
    if (left <= 0 && count > 0) {
        countHit();
        errno = faultErrno();
        return -1;
    }
    return (ssize_t)((long long)count < left ? (long long)count : left);
}

static void spent(const char *call, int fd, ssize_t n)
{
    if (n > 0 && fd >= 0 && fd < MAX_FDS)
        fdBytes[strcmp(call, "write") == 0][fd] += n;
}

#define REAL(name, type)                                                                                               \
    using name##Fn = type;                                                                                             \
    static const name##Fn real_##name = reinterpret_cast<name##Fn>(dlsym(RTLD_NEXT, #name))

static int openCommon(const char *name, int dirfd, const char *path, int flags, mode_t mode, int at)
{
    typedef int (*OpenFn)(const char *, int, ...);
    typedef int (*OpenAtFn)(int, const char *, int, ...);
    if (callFails("open", path, NULL))
        return -1;
    int fd;
    if (at) {
        OpenAtFn real = reinterpret_cast<OpenAtFn>(dlsym(RTLD_NEXT, name));
        fd = real(dirfd, path, flags, mode);
    } else {
        OpenFn real = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, name));
        fd = real(path, flags, mode);
    }
    if (fd >= 0)
        remember(fd, (at && dirfd != AT_FDCWD && path && path[0] != '/') ? NULL : path);
    return fd;
}

#define MODE_ARG                                                                                                       \
    mode_t mode = 0;                                                                                                   \
    if (flags & (O_CREAT | __O_TMPFILE)) {                                                                             \
        va_list ap;                                                                                                    \
        va_start(ap, flags);                                                                                           \
        mode = va_arg(ap, mode_t);                                                                                     \
        va_end(ap);                                                                                                    \
    }

int open(const char *path, int flags, ...)
{
    MODE_ARG
    return openCommon("open", AT_FDCWD, path, flags, mode, 0);
}

int open64(const char *path, int flags, ...)
{
    MODE_ARG
    return openCommon("open64", AT_FDCWD, path, flags, mode, 0);
}

int openat(int dirfd, const char *path, int flags, ...)
{
    MODE_ARG
    return openCommon("openat", dirfd, path, flags, mode, 1);
}

int openat64(int dirfd, const char *path, int flags, ...)
{
    MODE_ARG
    return openCommon("openat64", dirfd, path, flags, mode, 1);
}

int __open_2(const char *path, int flags)
{
    return openCommon("open", AT_FDCWD, path, flags, 0, 0);
}

int __open64_2(const char *path, int flags)
{
    return openCommon("open64", AT_FDCWD, path, flags, 0, 0);
}

ssize_t read(int fd, void *buf, size_t count)
{
    REAL(read, ssize_t (*)(int, void *, size_t));
    const ssize_t budget = byteBudget("read", fd, count);
    if (budget < 0)
        return -1;
    const ssize_t n = real_read(fd, buf, (size_t)budget);
    spent("read", fd, n);
    return n;
}

ssize_t __read_chk(int fd, void *buf, size_t count, size_t size)
{
    (void)size;
    return read(fd, buf, count);
}

ssize_t pread64(int fd, void *buf, size_t count, off_t offset)
{
    REAL(pread64, ssize_t (*)(int, void *, size_t, off_t));
    const ssize_t budget = byteBudget("read", fd, count);
    if (budget < 0)
        return -1;
    const ssize_t n = real_pread64(fd, buf, (size_t)budget, offset);
    spent("read", fd, n);
    return n;
}

ssize_t pread(int fd, void *buf, size_t count, off_t offset)
{
    return pread64(fd, buf, count, offset);
}

ssize_t write(int fd, const void *buf, size_t count)
{
    REAL(write, ssize_t (*)(int, const void *, size_t));
    const ssize_t budget = byteBudget("write", fd, count);
    if (budget < 0)
        return -1;
    const ssize_t n = real_write(fd, buf, (size_t)budget);
    spent("write", fd, n);
    return n;
}

ssize_t pwrite64(int fd, const void *buf, size_t count, off_t offset)
{
    REAL(pwrite64, ssize_t (*)(int, const void *, size_t, off_t));
    const ssize_t budget = byteBudget("write", fd, count);
    if (budget < 0)
        return -1;
    const ssize_t n = real_pwrite64(fd, buf, (size_t)budget, offset);
    spent("write", fd, n);
    return n;
}

ssize_t pwrite(int fd, const void *buf, size_t count, off_t offset)
{
    return pwrite64(fd, buf, count, offset);
}

int fsync(int fd)
{
    REAL(fsync, int (*)(int));
    if (callFails("fsync", pathOf(fd), NULL))
        return -1;
    return real_fsync(fd);
}

int fdatasync(int fd)
{
    REAL(fdatasync, int (*)(int));
    if (callFails("fsync", pathOf(fd), NULL))
        return -1;
    return real_fdatasync(fd);
}

int close(int fd)
{
    REAL(close, int (*)(int));
    const int fails = callFails("close", pathOf(fd), NULL);
    const int saved = errno;
    // The descriptor is closed either way, as the kernel does on EIO.
    const int rc = real_close(fd);
    if (fd >= 0 && fd < MAX_FDS) {
        fdPaths[fd][0] = 0;
        fdBytes[0][fd] = fdBytes[1][fd] = 0;
    }
    if (fails) {
        errno = saved;
        return -1;
    }
    return rc;
}

int rename(const char *from, const char *to)
{
    REAL(rename, int (*)(const char *, const char *));
    if (callFails("rename", from, to))
        return -1;
    return real_rename(from, to);
}

int renameat(int fromDir, const char *from, int toDir, const char *to)
{
    REAL(renameat, int (*)(int, const char *, int, const char *));
    if (callFails("rename", from, to))
        return -1;
    return real_renameat(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags)
{
    REAL(renameat2, int (*)(int, const char *, int, const char *, unsigned int));
    if (callFails("rename", from, to))
        return -1;
    return real_renameat2(fromDir, from, toDir, to, flags);
}

} // extern "C"
