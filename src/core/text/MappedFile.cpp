#include "MappedFile.h"

#include <QFile>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Linux 5.14 and later; glibc 2.36's headers do not name it yet. An older system refuses it.
constexpr int kPopulateRead = 22; // MADV_POPULATE_READ

// A read-only mapping of the file's first length bytes, its pages all in memory. They are brought
// in a few megabytes at a time: the system holds every other thread of the program that wants
// memory meanwhile (the screen's, painting) for as long as one call brings pages in. A page that
// cannot be read is left out (mincore finds it), never a fault when it is read.
void *populatedMapping(int fd, size_t length)
{
    void *const data = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED)
        return data;
    constexpr size_t kStep = size_t(4) << 20;
    for (size_t from = 0; from < length; from += kStep) {
        if (madvise(static_cast<char *>(data) + from, std::min(kStep, length - from), kPopulateRead) == 0)
            continue;
        if (errno != EINVAL)
            return data; // a page that cannot be read: found missing by the caller
        // A system without it: brought in at once, as the mapping is made again.
        munmap(data, length);
        return mmap(nullptr, length, PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
    }
    return data;
}

} // namespace

// The leases of all mapped files and the one thread that answers their breaks.
class MappedFileLeases
{
public:
    static MappedFileLeases &instance()
    {
        static MappedFileLeases leases;
        return leases;
    }

    // False where breaks cannot be heard (the signal is someone else's, no pipe or thread).
    bool ready() const { return m_ready; }
    int signal() const { return SIGRTMIN + 5; }
    std::mutex &mutex() { return m_mutex; }

    void add(MappedFile *file) { m_files.push_back(file); }
    void remove(MappedFile *file) { m_files.erase(std::remove(m_files.begin(), m_files.end(), file), m_files.end()); }

private:
    MappedFileLeases()
    {
        struct sigaction old = {};
        if (sigaction(signal(), nullptr, &old) != 0 || old.sa_handler != SIG_DFL)
            return;
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return;
        // The handler never blocks; a full pipe would mean thousands of breaks unanswered.
        fcntl(ends[1], F_SETFL, O_NONBLOCK);
        s_wakeFd = ends[1];
        struct sigaction action = {};
        action.sa_sigaction = &onBreak;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        if (sigaction(signal(), &action, nullptr) != 0)
            return;
        std::thread(&MappedFileLeases::answerBreaks, this, ends[0]).detach();
        m_ready = true;
        // A child made by fork (the tests fork a draw to kill it) has none of this process's
        // threads, so no one there would answer a break: it maps nothing and reads its files.
        // The lock is held across the fork, so the child never inherits it taken by a thread
        // it does not have (a mapping being let go of on another thread, say).
        s_self = this;
        pthread_atfork([] { s_self->m_mutex.lock(); }, [] { s_self->m_mutex.unlock(); },
                       [] {
                           s_self->m_ready = false;
                           s_self->m_mutex.unlock(); // taken by this very thread before the fork
                       });
    }

    // Only async-signal-safe calls: the file's descriptor goes to the answering thread.
    static void onBreak(int, siginfo_t *info, void *)
    {
        const int savedErrno = errno;
        const int fd = info->si_fd;
        (void)!::write(s_wakeFd, &fd, sizeof fd);
        errno = savedErrno;
    }

    void answerBreaks(int readFd)
    {
        for (;;) {
            int fd = -1;
            const ssize_t got = ::read(readFd, &fd, sizeof fd);
            if (got < 0 && errno == EINTR)
                continue;
            if (got != ssize_t(sizeof fd))
                return;
            std::lock_guard lock(m_mutex);
            // A descriptor no longer leased (its mapping gone) needs nothing.
            for (MappedFile *file : m_files) {
                if (file->m_leaseFd == fd) {
                    keepPrivateCopy(file);
                    break;
                }
            }
        }
    }

    // The same bytes at the same address, no longer the file's: then the writer may go on.
    static void keepPrivateCopy(MappedFile *file)
    {
        void *const copy = mmap(nullptr, file->m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (copy == MAP_FAILED) {
            // The lease stays: the writer waits for the system's lease-break time, not the bytes.
            qWarning("MappedFile: no memory to copy a leased file before it is written");
            return;
        }
        std::memcpy(copy, file->m_data, file->m_length);
        mprotect(copy, file->m_length, PROT_READ);
        void *const at = const_cast<char *>(file->m_data);
        if (mremap(copy, file->m_length, file->m_length, MREMAP_MAYMOVE | MREMAP_FIXED, at) == MAP_FAILED) {
            munmap(copy, file->m_length);
            qWarning("MappedFile: could not put a leased file's copy in place");
            return;
        }
        fcntl(file->m_leaseFd, F_SETLEASE, F_UNLCK);
        ::close(file->m_leaseFd);
        file->m_leaseFd = -1;
    }

    static inline int s_wakeFd = -1;
    static inline MappedFileLeases *s_self = nullptr;
    bool m_ready = false;
    std::mutex m_mutex;
    std::vector<MappedFile *> m_files;
};

std::shared_ptr<const MappedFile> MappedFile::map(const QString &path, const QString &onDiskOf)
{
    MappedFileLeases &leases = MappedFileLeases::instance();
    if (!leases.ready())
        return nullptr;
    struct stat disk = {};
    if (!onDiskOf.isEmpty() && ::stat(QFile::encodeName(onDiskOf).constData(), &disk) != 0)
        return nullptr;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // A break heard before the file is listed waits for this lock, then finds it.
    std::lock_guard lock(leases.mutex());
    struct stat status = {};
    // The size is taken under the lease: no one can change it from then on.
    if (fcntl(fd, F_SETSIG, leases.signal()) != 0 || fcntl(fd, F_SETLEASE, F_RDLCK) != 0 || fstat(fd, &status) != 0 ||
        !S_ISREG(status.st_mode) || status.st_size <= 0 || (!onDiskOf.isEmpty() && status.st_dev != disk.st_dev)) {
        ::close(fd);
        return nullptr;
    }
    // A break is told to the thread that took the lease unless the whole process is named;
    // a list is read on a worker that has often ended by then.
    const f_owner_ex process = {F_OWNER_PID, getpid()};
    if (fcntl(fd, F_SETOWN_EX, &process) != 0) {
        fcntl(fd, F_SETLEASE, F_UNLCK);
        ::close(fd);
        return nullptr;
    }
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t size = size_t(status.st_size);
    const size_t length = (size + page - 1) / page * page;
    void *const data = populatedMapping(fd, length);
    // Every page must be in memory now: one the disk failed to give would fault when read.
    std::vector<unsigned char> resident(length / page);
    const bool allRead =
        data != MAP_FAILED && mincore(data, length, resident.data()) == 0 &&
        std::all_of(resident.begin(), resident.end(), [](unsigned char pageState) { return pageState & 1; });
    if (!allRead) {
        if (data != MAP_FAILED)
            munmap(data, length);
        fcntl(fd, F_SETLEASE, F_UNLCK);
        ::close(fd);
        return nullptr;
    }
    std::shared_ptr<MappedFile> file(new MappedFile);
    file->m_data = static_cast<const char *>(data);
    file->m_size = size;
    file->m_length = length;
    file->m_leaseFd = fd;
    leases.add(file.get());
    return file;
}

MappedFile::~MappedFile()
{
    MappedFileLeases &leases = MappedFileLeases::instance();
    {
        std::lock_guard lock(leases.mutex());
        leases.remove(this);
        // At once: a writer must not wait for the unmapping below.
        if (m_leaseFd >= 0)
            fcntl(m_leaseFd, F_SETLEASE, F_UNLCK);
    }
    const auto release = [data = const_cast<char *>(m_data), length = m_length, fd = m_leaseFd] {
        munmap(data, length);
        if (fd >= 0)
            ::close(fd);
    };
    // Unmapping a million-line list and closing its file takes tens of milliseconds when a
    // save has replaced the file since: the last hold on it frees all its cached pages. A
    // closing screen does not wait for that.
    constexpr size_t kReleasedBeside = 8 * 1024 * 1024;
    if (m_length >= kReleasedBeside) {
        try {
            std::thread(release).detach();
            return;
        } catch (const std::system_error &) {
            // No thread to be had: released here.
        }
    }
    release();
}

QByteArray MappedFile::bytes() const
{
    return QByteArray::fromRawData(m_data, qsizetype(m_size));
}

bool MappedFile::followsFileCache() const
{
    std::lock_guard lock(MappedFileLeases::instance().mutex());
    return m_leaseFd >= 0;
}
