#include "SyncedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

bool syncData(QFile &file)
{
    if (!file.flush())
        return false;
#ifdef Q_OS_UNIX
    return ::fdatasync(file.handle()) == 0;
#else
    return true;
#endif
}

QString failure(const QString &path, const QString &reason)
{
    return QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), reason);
}

} // namespace

bool SyncedFile::syncFolder(const QString &folder)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
#else
    Q_UNUSED(folder);
    return true;
#endif
}

bool SyncedFile::append(const QString &path, const QByteArray &bytes, QString *error)
{
    const bool isNew = !QFileInfo::exists(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        *error = failure(path, file.errorString());
        return false;
    }
    const qint64 oldSize = file.size();
    if (file.write(bytes) != bytes.size() || !syncData(file)) {
        *error = failure(path, file.errorString());
        // A torn line would break every later line: what was not fully written goes.
        if (!file.isSequential())
            file.resize(oldSize);
        return false;
    }
    file.close();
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
    QFile file(draft);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = failure(path, file.errorString());
        return false;
    }
    if (file.write(bytes) != bytes.size() || !syncData(file)) {
        *error = failure(path, file.errorString());
        file.close();
        file.remove();
        return false;
    }
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (!QFile::rename(draft, path)) {
        *error = failure(path, QStringLiteral("无法改名"));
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
