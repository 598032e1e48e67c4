#include "SyncedFile.h"

#include "CheckedFile.h"
#include "FileProblem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString failure(const QString &path, const QString &reason)
{
    return QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), reason);
}

// The system's reason in the operator's words ("磁盘已满"), never the C library's English.
QString failure(const QString &path, int errorNumber)
{
    return failure(path, FileProblem::reason(errorNumber));
}

// Writes all of bytes and syncs them; the error number of the call that failed, else 0.
int writeAndSync(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return EIO;
        data += written;
        left -= written;
    }
    return ::fdatasync(fd) == 0 ? 0 : errno;
}

// Fills a file just created at name (path is the name the operator is told) and closes it; on a
// failure the file goes again, so no half-written copy or secret is ever left to be trusted.
bool fillNew(int fd, const QByteArray &name, const QString &path, const QByteArray &bytes, QString *error)
{
    const int code = writeAndSync(fd, bytes);
    if (code != 0 || ::close(fd) != 0) {
        *error = failure(path, code != 0 ? code : errno);
        if (code != 0)
            ::close(fd);
        ::unlink(name.constData());
        return false;
    }
    return true;
}

} // namespace

bool SyncedFile::syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool SyncedFile::append(const QString &path, const QByteArray &bytes, QString *error)
{
    const bool isNew = !QFileInfo::exists(path);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = failure(path, errno);
        return false;
    }
    struct stat before = {};
    const off_t oldSize = ::fstat(fd, &before) == 0 ? before.st_size : -1;
    const int code = writeAndSync(fd, bytes);
    if (code != 0) {
        *error = failure(path, code);
        // A torn line would break every later line: what was not fully written goes.
        if (oldSize >= 0 && ::ftruncate(fd, oldSize) == 0)
            ::fdatasync(fd);
        ::close(fd);
        return false;
    }
    if (::close(fd) != 0) {
        *error = failure(path, errno);
        return false;
    }
    if (isNew && !syncFolder(QFileInfo(path).absolutePath())) {
        *error = failure(path, QStringLiteral("文件夹无法同步到磁盘"));
        return false;
    }
    return true;
}

bool SyncedFile::createReadOnly(const QString &path, const QByteArray &bytes, QString *error)
{
    if (QFileInfo::exists(path)) {
        *error = failure(path, QStringLiteral("文件已存在"));
        return false;
    }
    const QString draft = path + QStringLiteral(".part");
    QFile::remove(draft);
    const QByteArray draftName = QFile::encodeName(draft);
    const int fd = ::open(draftName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = failure(path, errno);
        return false;
    }
    if (!fillNew(fd, draftName, path, bytes, error))
        return false;
    QFile(draft).setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (::rename(draftName.constData(), QFile::encodeName(path).constData()) != 0) {
        *error = failure(path, errno);
        QFile(draft).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile::remove(draft);
        return false;
    }
    if (!syncFolder(QFileInfo(path).absolutePath())) {
        *error = failure(path, QStringLiteral("文件夹无法同步到磁盘"));
        return false;
    }
    return true;
}

bool SyncedFile::createPrivate(const QString &path, const QByteArray &bytes, QString *error)
{
    // O_EXCL: an existing file (or a link planted in its place) is never written through.
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        *error = errno == EEXIST ? failure(path, QStringLiteral("文件已存在")) : failure(path, errno);
        return false;
    }
    if (!fillNew(fd, name, path, bytes, error))
        return false;
    if (!syncFolder(QFileInfo(path).absolutePath())) {
        *error = failure(path, QStringLiteral("文件夹无法同步到磁盘"));
        return false;
    }
    return true;
}
