#include "FileProblem.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString FileProblem::reason(int errorNumber)
{
    switch (errorNumber) {
    case ENOSPC:
        return QStringLiteral("磁盘已满");
    case EDQUOT:
        return QStringLiteral("磁盘配额已用完");
    case EIO:
        return QStringLiteral("读写磁盘出错");
    case EROFS:
        return QStringLiteral("磁盘是只读的");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入权限");
    case ENOENT:
        return QStringLiteral("文件或文件夹不存在");
    case ENOTDIR:
        return QStringLiteral("路径中有一项不是文件夹");
    case EISDIR:
        return QStringLiteral("这是一个文件夹");
    case ENAMETOOLONG:
        return QStringLiteral("文件名太长");
    case EEXIST:
        return QStringLiteral("文件已存在");
    case EXDEV:
        return QStringLiteral("不在同一个磁盘上");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("文件正被其他程序使用");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("打开的文件太多");
    default:
        return QStringLiteral("系统错误（错误代码 %1）").arg(errorNumber);
    }
}

QString FileProblem::openReason(const QString &path, bool forWriting)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status
    {
    };
    if (::stat(name.constData(), &status) != 0)
        return reason(errno);
    if (S_ISDIR(status.st_mode))
        return reason(EISDIR);
    const int fd = ::open(name.constData(), (forWriting ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) {
        // Refused to read: the words for a missing right to read, not to write.
        return errno == EACCES || errno == EPERM ? (forWriting ? reason(errno) : QStringLiteral("没有读取权限"))
                                                 : reason(errno);
    }
    ::close(fd);
    // It opens now: whatever kept it shut a moment ago has gone.
    return QStringLiteral("文件暂时无法打开");
}

QString FileProblem::readReason()
{
    return reason(EIO);
}
