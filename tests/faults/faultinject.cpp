// Fails the n-th file-system call of a kind the save path makes (write, writev,
// pwrite, fsync, fdatasync, rename, link, unlink) with a chosen errno, counting
// only calls on paths under a chosen folder. Linked into the fault tests ahead
// of the C library (or loaded with LD_PRELOAD), so every caller, the database
// engine included, goes through it. It also plays a slow disk (every sync in the
// folder delayed) and counts the syncs and renames one watched thread makes there:
// the screen's thread must make none, however slow the disk.
#include "faultinject.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <time.h>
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

static std::atomic<int> syncDelay; // milliseconds
static std::atomic<int> watching;
// The watched thread is the one whose marker has this address.
static thread_local char threadMarker;
static std::atomic<const char *> watchedThread;
static std::atomic<long> watchedSyncs;
static std::atomic<long> watchedRenames;
static std::atomic<long> syncsSeen;
static std::atomic<int> syncsUnderWay;
static char watchedFirst[4200]; // written and read by the watched thread only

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

extern "C" void fault_delay_syncs(int milliseconds)
{
    syncDelay = milliseconds > 0 ? milliseconds : 0;
}

extern "C" void fault_watch_reset(void)
{
    watchedSyncs = 0;
    watchedRenames = 0;
    syncsSeen = 0;
    watchedFirst[0] = '\0';
}

extern "C" void fault_watch_thread(void)
{
    fault_watch_reset();
    watchedThread = &threadMarker;
    watching = 1;
}

extern "C" long fault_watched_syncs(void)
{
    return watchedSyncs;
}

extern "C" long fault_watched_renames(void)
{
    return watchedRenames;
}

extern "C" const char *fault_watched_first(void)
{
    return watchedFirst;
}

extern "C" long fault_syncs_seen(void)
{
    return syncsSeen;
}

extern "C" int fault_syncs_under_way(void)
{
    return syncsUnderWay;
}

static int inScope(const char *path)
{
    return path && scopeLength > 0 && strncmp(path, scope, scopeLength) == 0;
}

// The path descriptor fd is open on, in target (empty when it has none).
static void fdPath(int fd, char *target, size_t size)
{
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, target, size - 1);
    target[length > 0 ? length : 0] = '\0';
}

static int fdInScope(int fd)
{
    char target[4096];
    fdPath(fd, target, sizeof target);
    return inScope(target);
}

static int onWatchedThread(void)
{
    return watching && watchedThread.load() == &threadMarker;
}

static void noteWatched(const char *name, const char *path)
{
    if (watchedFirst[0] == '\0')
        snprintf(watchedFirst, sizeof watchedFirst, "%s %s", name, path);
}

// A sync in scope is counted (for the watched thread too) and delayed as the slow disk is;
// returns whether it was, so the caller says when it is over.
static int observeSync(const char *name, int fd)
{
    if (inside || (!watching && syncDelay == 0))
        return 0;
    char target[4096];
    inside = 1;
    fdPath(fd, target, sizeof target);
    inside = 0;
    if (!inScope(target))
        return 0;
    ++syncsUnderWay;
    if (watching) {
        ++syncsSeen;
        if (onWatchedThread()) {
            ++watchedSyncs;
            noteWatched(name, target);
        }
    }
    const int delay = syncDelay;
    if (delay > 0) {
        struct timespec pause = {delay / 1000, long(delay % 1000) * 1000000L};
        while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
        }
    }
    return 1;
}

static void observeRename(const char *from, const char *to)
{
    if (!inside && onWatchedThread() && (inScope(from) || inScope(to))) {
        ++watchedRenames;
        noteWatched("rename", inScope(to) ? to : from);
    }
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
    const int observed = observeSync(name, fd);
    const int result = real(fd);
    if (observed)
        --syncsUnderWay;
    return result;
}

int fsync(int fd)
{
    return syncCall("fsync", fd);
}

int fdatasync(int fd)
{
    return syncCall("fdatasync", fd);
}

// Only a hint to the kernel's writeback, but a wait on the disk all the same: delayed and
// counted like a sync, never failed (the save ignores what it reports).
int sync_file_range(int fd, off64_t offset, off64_t size, unsigned int flags)
{
    static int (*real)(int, off64_t, off64_t, unsigned int);
    if (!real)
        real = REAL("sync_file_range", int (*)(int, off64_t, off64_t, unsigned int));
    const int observed = observeSync("sync_file_range", fd);
    const int result = real(fd, offset, size, flags);
    if (observed)
        --syncsUnderWay;
    return result;
}

int rename(const char *from, const char *to)
{
    static int (*real)(const char *, const char *);
    if (!real)
        real = REAL("rename", int (*)(const char *, const char *));
    observeRename(from, to);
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
