// Fails the n-th file-system call of a kind the save path makes (write, writev,
// pwrite, fsync, fdatasync, rename, link, unlink) with a chosen errno, counting
// only calls on paths under a chosen folder. Linked into the fault tests ahead
// of the C library (or loaded with LD_PRELOAD), so every caller, the database
// engine included, goes through it.
#include "faultinject.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

static char scope[4096];
static size_t scopeLength;
// Atomic: a save makes calls from more than one thread (its database rows go in beside its files).
static std::atomic<long> counted;
static long failAt; // 0: never
static int failWith;
static int counting;
static int crashing; // the chosen call kills the process instead of failing
static thread_local int inside;

extern "C" void fault_scope(const char *prefix)
{
    snprintf(scope, sizeof scope, "%s", prefix);
    scopeLength = strlen(scope);
}

extern "C" void fault_start(long nth, int errorNumber)
{
    counted = 0;
    failAt = nth;
    failWith = errorNumber;
    counting = 1;
}

extern "C" void fault_crash_at(long nth)
{
    fault_start(nth, 0);
    crashing = 1;
}

extern "C" long fault_stop(void)
{
    counting = 0;
    failAt = 0;
    return counted;
}

static int inScope(const char *path)
{
    return path && scopeLength > 0 && strncmp(path, scope, scopeLength) == 0;
}

static int fdInScope(int fd)
{
    char link[64];
    char target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length <= 0)
        return 0;
    target[length] = '\0';
    return inScope(target);
}

// Whether this call is the one to fail; counts it when it is in scope.
static int shouldFail(int inScopeNow)
{
    if (!counting || inside || !inScopeNow)
        return 0;
    const long number = ++counted;
    const int chosen = failAt > 0 && number == failAt;
    if (chosen && crashing)
        raise(SIGKILL); // as if the power went or the program was killed just before this call
    return chosen;
}

// Whether this call on descriptor fd is the one to fail (then errno is set).
static int failsOn(int fd)
{
    if (!counting || inside)
        return 0;
    inside = 1;
    const int scoped = fdInScope(fd);
    inside = 0;
    if (!shouldFail(scoped))
        return 0;
    errno = failWith;
    return 1;
}

#define REAL(name, type) (reinterpret_cast<type>(dlsym(RTLD_NEXT, name)))

extern "C" {

ssize_t write(int fd, const void *buffer, size_t size)
{
    static ssize_t (*real)(int, const void *, size_t);
    if (!real)
        real = REAL("write", ssize_t(*)(int, const void *, size_t));
    if (failsOn(fd))
        return -1;
    return real(fd, buffer, size);
}

ssize_t writev(int fd, const struct iovec *vectors, int count)
{
    static ssize_t (*real)(int, const struct iovec *, int);
    if (!real)
        real = REAL("writev", ssize_t(*)(int, const struct iovec *, int));
    if (failsOn(fd))
        return -1;
    return real(fd, vectors, count);
}

ssize_t pwrite(int fd, const void *buffer, size_t size, off_t offset)
{
    static ssize_t (*real)(int, const void *, size_t, off_t);
    if (!real)
        real = REAL("pwrite", ssize_t(*)(int, const void *, size_t, off_t));
    if (failsOn(fd))
        return -1;
    return real(fd, buffer, size, offset);
}

ssize_t pwrite64(int fd, const void *buffer, size_t size, off_t offset)
{
    static ssize_t (*real)(int, const void *, size_t, off_t);
    if (!real)
        real = REAL("pwrite64", ssize_t(*)(int, const void *, size_t, off_t));
    if (failsOn(fd))
        return -1;
    return real(fd, buffer, size, offset);
}

// The kernel's copy of one file into another (a list's kept copy) writes as write does.
ssize_t copy_file_range(int in, off64_t *inOffset, int out, off64_t *outOffset, size_t size, unsigned int flags)
{
    static ssize_t (*real)(int, off64_t *, int, off64_t *, size_t, unsigned int);
    if (!real)
        real = REAL("copy_file_range", ssize_t(*)(int, off64_t *, int, off64_t *, size_t, unsigned int));
    if (failsOn(out))
        return -1;
    return real(in, inOffset, out, outOffset, size, flags);
}

static int syncCall(const char *name, int fd)
{
    auto real = REAL(name, int (*)(int));
    if (failsOn(fd))
        return -1;
    return real(fd);
}

int fsync(int fd)
{
    return syncCall("fsync", fd);
}

int fdatasync(int fd)
{
    return syncCall("fdatasync", fd);
}

int rename(const char *from, const char *to)
{
    static int (*real)(const char *, const char *);
    if (!real)
        real = REAL("rename", int (*)(const char *, const char *));
    if (shouldFail(inScope(from) || inScope(to))) {
        errno = failWith;
        return -1;
    }
    return real(from, to);
}

int link(const char *existing, const char *newName)
{
    static int (*real)(const char *, const char *);
    if (!real)
        real = REAL("link", int (*)(const char *, const char *));
    if (shouldFail(inScope(existing) || inScope(newName))) {
        errno = failWith;
        return -1;
    }
    return real(existing, newName);
}

int unlink(const char *path)
{
    static int (*real)(const char *);
    if (!real)
        real = REAL("unlink", int (*)(const char *));
    if (shouldFail(inScope(path))) {
        errno = failWith;
        return -1;
    }
    return real(path);
}

} // extern "C"
