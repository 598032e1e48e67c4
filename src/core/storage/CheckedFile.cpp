#include "CheckedFile.h"

#include "FileProblem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <system_error>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

QString failure(const QString &what, const QString &path, int errorNumber)
{
    return QStringLiteral("%1“%2”失败：%3。").arg(what, CheckedFile::shown(path), FileProblem::reason(errorNumber));
}

// Bytes written between two starts of writeback: the disk works on a list
// while the rest of it is still being made.
constexpr qint64 kWritebackStep = qint64(4) << 20;
// Bytes written between two syncs on the second thread: a large file's sync is done as it is
// written, so the one at the end waits only for its last part.
constexpr qint64 kSyncStep = qint64(8) << 20;

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Writes all of the ranges with writev, IOV_MAX at a time, going on after a partial
// write and an interruption.
int writeAllRanges(int fd, const std::vector<QByteArrayView> &ranges)
{
    constexpr size_t kMaxVectors = IOV_MAX;
    std::vector<iovec> vectors;
    vectors.reserve(std::min(ranges.size(), kMaxVectors));
    size_t next = 0;
    while (next < ranges.size()) {
        vectors.clear();
        for (; next < ranges.size() && vectors.size() < kMaxVectors; ++next) {
            if (!ranges[next].isEmpty()) // nothing to write, and a write of nothing would look like a failure
                vectors.push_back({const_cast<char *>(ranges[next].data()), size_t(ranges[next].size())});
        }
        iovec *pending = vectors.data();
        int left = int(vectors.size());
        while (left > 0) {
            const ssize_t written = ::writev(fd, pending, left);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            if (written == 0)
                return EIO;
            size_t done = size_t(written);
            while (left > 0 && done >= pending->iov_len) {
                done -= pending->iov_len;
                ++pending;
                --left;
            }
            if (left > 0) {
                pending->iov_base = static_cast<char *>(pending->iov_base) + done;
                pending->iov_len -= done;
            }
        }
    }
    return 0;
}

int writeAll(int fd, QByteArrayView bytes)
{
    return writeAllRanges(fd, {bytes});
}

} // namespace

QString CheckedFile::shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}


CheckedFile::CheckedFile(QString target, Mode mode) : m_target(std::move(target)), m_mode(mode) {}

CheckedFile::~CheckedFile()
{
    cancel();
}

bool CheckedFile::open(QString *error)
{
    cancel();
    m_size = 0;
    m_writebackStarted = 0;
    m_hash.reset();
    m_expectedChecksum = {};
    if (m_mode == Mode::CreateNew) {
        m_fd = ::open(encoded(m_target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (m_fd < 0) {
            setError(error, failure(QStringLiteral("创建文件"), m_target, errno));
            return false;
        }
        m_temporary = m_target;
        return true;
    }
    const QFileInfo info(m_target);
    // A hidden name of the program's own beside the target; mkstemp never opens an existing file.
    QByteArray pattern = encoded(info.absolutePath() + QLatin1Char('/') + QLatin1Char('.') + info.fileName() +
                                 QStringLiteral(".XXXXXX"));
    m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (m_fd < 0) {
        setError(error, failure(QStringLiteral("写入文件"), m_target, errno));
        return false;
    }
    m_temporary = QFile::decodeName(pattern);
    // The new file gets the permissions of the one it replaces (mkstemp gives 0600).
    struct stat old
    {
    };
    const mode_t mode = ::stat(encoded(m_target).constData(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    ::fchmod(m_fd, mode);
    return true;
}

void CheckedFile::makeReadOnly()
{
    if (m_fd >= 0)
        ::fchmod(m_fd, 0444);
}

bool CheckedFile::put(const std::function<int(int fd)> &write, QString *error)
{
    if (m_fd < 0) {
        setError(error, failure(QStringLiteral("写入文件"), m_target, EBADF));
        return false;
    }
    const int code = write(m_fd);
    if (code != 0) {
        setError(error, failure(QStringLiteral("写入文件"), m_target, code));
        cancel();
        return false;
    }
    return true;
}

void CheckedFile::added(qint64 bytes)
{
    m_size += bytes;
    if (m_size - m_writebackStarted >= kWritebackStep)
        startWriteback();
    // One sync at a time: the next starts once the one before is over.
    if (m_size - std::max<qint64>(m_syncStarted, 0) >= kSyncStep &&
        (!m_sync.valid() || m_sync.wait_for(std::chrono::seconds(0)) == std::future_status::ready))
        syncInBackground();
}

bool CheckedFile::write(QByteArrayView bytes, QString *error)
{
    if (!put([bytes](int fd) { return writeAll(fd, bytes); }, error))
        return false;
    if (!m_expectedChecksum)
        m_hash.addData(bytes);
    added(bytes.size());
    return true;
}

bool CheckedFile::writePiece(QByteArray *piece, QString *error)
{
    if (!put([piece](int fd) { return writeAll(fd, *piece); }, error))
        return false;
    added(piece->size());
    if (!m_expectedChecksum)
        m_hash.addPiece(piece);
    return true;
}

bool CheckedFile::writeRanges(const QByteArray &owner, std::vector<QByteArrayView> ranges, QString *error)
{
    if (!put([&ranges](int fd) { return writeAllRanges(fd, ranges); }, error))
        return false;
    qint64 bytes = 0;
    for (const QByteArrayView range : ranges)
        bytes += range.size();
    if (!m_expectedChecksum)
        m_hash.addRanges(owner, std::move(ranges));
    added(bytes);
    return true;
}

bool CheckedFile::becomeSecondNameOf(const CheckedFile &source)
{
    // The link is made under a name of its own and renamed over this file, so that a failure
    // leaves this file as it was, open and empty, for the copy to be written after all.
    const QByteArray link = encoded(m_temporary + QStringLiteral(".link"));
    ::unlink(link.constData()); // one left by a process killed here
    if (::link(encoded(source.m_temporary).constData(), link.constData()) != 0)
        return false;
    const int fd = ::open(link.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::rename(link.constData(), encoded(m_temporary).constData()) != 0) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(link.constData());
        return false;
    }
    ::close(m_fd);
    m_fd = fd; // synced and closed by commit() as any other (source's sync has left it clean)
    return true;
}

bool CheckedFile::copyFrom(CheckedFile &source, QString *error, Sharing sharing)
{
    Q_ASSERT(m_size == 0);
    // Read through a descriptor of its own: the source may have been opened for writing only.
    const int from = source.m_fd < 0 ? -1 : ::open(encoded(source.m_temporary).constData(), O_RDONLY | O_CLOEXEC);
    if (from < 0) {
        setError(error, failure(QStringLiteral("读取文件"), source.m_target, source.m_fd < 0 ? EBADF : errno));
        cancel();
        return false;
    }
    const QByteArray sum = source.checksum();
    const qint64 size = source.m_size;
    m_expectedChecksum = [sum] { return sum; };
    int code = 0;
    // A clone shares the blocks (copy-on-write: a later change of either leaves the other as it was).
    if (::ioctl(m_fd, FICLONE, from) == 0) {
        added(size);
    } else if (sharing == Sharing::SecondName && becomeSecondNameOf(source)) {
        m_size = size;
    } else {
        // Otherwise the kernel copies, a piece at a time so that writeback starts as for writes;
        // where it cannot, the bytes pass through a buffer.
        constexpr qint64 kPiece = 8 << 20;
        loff_t in = 0;
        bool kernelCopy = true;
        std::vector<char> buffer;
        while (in < size && code == 0) {
            const size_t want = size_t(std::min<qint64>(kPiece, size - in));
            ssize_t copied = 0;
            if (kernelCopy) {
                copied = ::copy_file_range(from, &in, m_fd, nullptr, want, 0);
                if (copied < 0 && in == 0 &&
                    (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                    kernelCopy = false;
                    continue;
                }
            } else {
                buffer.resize(want);
                copied = ::pread(from, buffer.data(), want, in);
                if (copied > 0) {
                    if (const int written = writeAll(m_fd, QByteArrayView(buffer.data(), copied)); written != 0) {
                        errno = written;
                        copied = -1;
                    } else {
                        in += copied;
                    }
                }
            }
            if (copied < 0 && errno == EINTR)
                continue;
            if (copied <= 0)
                code = copied == 0 ? EIO : errno; // 0: the source is shorter than it was written
            else
                added(copied);
        }
    }
    ::close(from);
    if (code != 0) {
        setError(error, failure(QStringLiteral("写入文件"), m_target, code));
        cancel();
        return false;
    }
    return true;
}

void CheckedFile::expectChecksum(std::function<QByteArray()> checksum)
{
    Q_ASSERT(m_size == 0);
    m_expectedChecksum = std::move(checksum);
}

void CheckedFile::startWriteback()
{
    if (m_fd < 0 || m_size == m_writebackStarted)
        return;
#ifdef Q_OS_LINUX
    // Only a hint to the kernel: what it reports is found again by the fsync of commit().
    (void)::sync_file_range(m_fd, m_writebackStarted, m_size - m_writebackStarted, SYNC_FILE_RANGE_WRITE);
#endif
    m_writebackStarted = m_size;
}

void CheckedFile::startSync()
{
    if (m_fd >= 0 && m_syncStarted != m_size)
        syncInBackground();
}

void CheckedFile::syncInBackground()
{
    startWriteback();
    const int fd = m_fd;
    const std::shared_future<int> before = m_sync;
    try {
        // After the sync before it, whose failure it passes on: commit() waits for the last one only.
        m_sync = std::async(std::launch::async, [fd, before] {
                     const int earlier = before.valid() ? before.get() : 0;
                     const int code = ::fsync(fd) == 0 ? 0 : errno;
                     return earlier != 0 ? earlier : code;
                 }).share();
        m_syncStarted = m_size;
    } catch (const std::system_error &) {
        // No thread to be had: the sync before stays the last one, and commit() syncs the rest itself.
    }
}

bool CheckedFile::syncAndClose(QString *error)
{
    if (m_fd < 0) {
        setError(error, failure(QStringLiteral("写入文件"), m_target, EBADF));
        return false;
    }
    int code = m_sync.valid() ? m_sync.get() : 0;
    // What was written after the last sync on the second thread (or everything) is synced here.
    if (code == 0 && m_syncStarted != m_size)
        code = ::fsync(m_fd) == 0 ? 0 : errno;
    if (code != 0) {
        setError(error, failure(QStringLiteral("写入文件"), m_target, code));
        cancel();
        return false;
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        setError(error, failure(QStringLiteral("写入文件"), m_target, errno));
        ::unlink(encoded(m_temporary).constData());
        m_temporary.clear();
        return false;
    }
    m_temporary.clear();
    return true;
}

bool CheckedFile::commitWithoutFolder(QString *error)
{
    if (m_mode != Mode::CreateNew) {
        setError(error, failure(QStringLiteral("写入文件"), m_target, EINVAL));
        cancel();
        return false;
    }
    return syncAndClose(error);
}

bool CheckedFile::commit(QString *error)
{
    const QString temporary = m_temporary;
    if (!syncAndClose(error))
        return false;
    const QString folder = QFileInfo(m_target).absolutePath();
    if (m_mode == Mode::CreateNew)
        return syncFolder(folder, error);
    const QByteArray from = encoded(temporary);
    const QByteArray to = encoded(m_target);
    // A second name of the old content (beside the temporary, so also the
    // program's own) lets a failure after the rename put it back.
    const QByteArray kept = from + '~';
    const bool existed = QFileInfo::exists(m_target);
    if (existed && ::link(to.constData(), kept.constData()) != 0) {
        setError(error, failure(QStringLiteral("写入文件"), m_target, errno));
        ::unlink(from.constData());
        return false;
    }
    if (::rename(from.constData(), to.constData()) != 0) {
        setError(error, failure(QStringLiteral("写入文件"), m_target, errno));
        ::unlink(from.constData());
        if (existed)
            ::unlink(kept.constData());
        return false;
    }
    // The rename itself is on disk only once the folder is synced, and the
    // old content is let go only after that.
    QString problem;
    bool ok = syncFolder(folder, &problem);
    if (ok && existed && ::unlink(kept.constData()) != 0) {
        problem = failure(QStringLiteral("写入文件"), m_target, errno);
        ok = false;
    }
    if (ok)
        return true;
    setError(error, problem);
    if (existed)
        ::rename(kept.constData(), to.constData());
    else
        ::unlink(to.constData());
    QString ignored;
    (void)syncFolder(folder, &ignored);
    return false;
}

void CheckedFile::cancel()
{
    // A sync under way still uses the descriptor.
    if (m_sync.valid())
        m_sync.wait();
    m_sync = {};
    m_syncStarted = -1;
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    // Only the file this object created is removed.
    if (!m_temporary.isEmpty()) {
        ::unlink(encoded(m_temporary).constData());
        m_temporary.clear();
    }
}

bool CheckedFile::replace(const QString &path, QByteArrayView bytes, QString *error)
{
    CheckedFile file(path);
    return file.open(error) && file.write(bytes, error) && file.commit(error);
}

bool CheckedFile::create(const QString &path, QByteArrayView bytes, QString *error)
{
    CheckedFile file(path, Mode::CreateNew);
    return file.open(error) && file.write(bytes, error) && file.commit(error);
}

bool CheckedFile::syncFolder(const QString &folder, QString *error)
{
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        setError(error, failure(QStringLiteral("同步文件夹"), folder, errno));
        return false;
    }
    const int result = ::fsync(fd);
    const int code = errno;
    ::close(fd);
    if (result != 0) {
        setError(error, failure(QStringLiteral("同步文件夹"), folder, code));
        return false;
    }
    return true;
}

bool CheckedFile::rename(const QString &from, const QString &to, QString *error)
{
    if (::rename(encoded(from).constData(), encoded(to).constData()) != 0) {
        setError(error, failure(QStringLiteral("写入文件"), to, errno));
        return false;
    }
    return true;
}

bool CheckedFile::link(const QString &existing, const QString &newName, QString *error, int *errorNumber)
{
    if (::link(encoded(existing).constData(), encoded(newName).constData()) != 0) {
        if (errorNumber)
            *errorNumber = errno;
        setError(error, failure(QStringLiteral("保留文件"), existing, errno));
        return false;
    }
    return true;
}

bool CheckedFile::remove(const QString &path, QString *error)
{
    if (::unlink(encoded(path).constData()) != 0 && errno != ENOENT) {
        setError(error, failure(QStringLiteral("删除文件"), path, errno));
        return false;
    }
    return true;
}

bool CheckedFile::makeFolder(const QString &path, QString *error)
{
    if (::mkdir(encoded(path).constData(), 0755) != 0 && errno != EEXIST) {
        setError(error, failure(QStringLiteral("创建文件夹"), path, errno));
        return false;
    }
    if (!QFileInfo(path).isDir()) {
        setError(error, failure(QStringLiteral("创建文件夹"), path, ENOTDIR));
        return false;
    }
    return true;
}

QByteArray CheckedFile::fileChecksum(const QString &path, qint64 *size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    Sha256 hash;
    if (!hash.addData(file) || file.error() != QFileDevice::NoError)
        return QByteArray();
    if (size)
        *size = file.size();
    return hash.result();
}
