#include "FolderCopy.h"

#include "CheckedFile.h"
#include "SaveIntent.h"
#include "TextFile.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr qint64 kChunk = 1 << 20;

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

struct Copier
{
    FolderCopy::Result result;
    const FolderCopy::Progress &progress;
    qint64 done = 0;
    qint64 total = 0;

    void fail(const QString &what)
    {
        ++result.failed;
        if (result.firstFailure.isEmpty())
            result.firstFailure = what;
    }

    bool makeFolder(const QString &path)
    {
        const QFileInfo info(path);
        if (info.isDir())
            return true;
        if (info.exists()) {
            fail(QStringLiteral("“%1”已存在且不是文件夹").arg(shown(path)));
            return false;
        }
        if (!QDir().mkpath(path)) {
            fail(QStringLiteral("无法创建文件夹“%1”").arg(shown(path)));
            return false;
        }
        return true;
    }

    void copyFile(const QString &from, const QString &to, qint64 size)
    {
        const qint64 doneBefore = done;
        auto skip = [&](const QString &what) {
            fail(what);
            done = doneBefore + size; // the bar moves on past a file that failed
        };
        const QString problem = TextFile::replaceProblem(to);
        if (!problem.isEmpty())
            return skip(QStringLiteral("无法写入“%1”：%2").arg(shown(to), problem));
        QFile in(from);
        if (!in.open(QIODevice::ReadOnly))
            return skip(QStringLiteral("无法读取“%1”").arg(shown(from)));
        CheckedFile out(to);
        QString error;
        if (!out.open(&error))
            return skip(error);
        QByteArray buffer;
        for (;;) {
            buffer = in.read(kChunk);
            if (buffer.isEmpty())
                break;
            if (!out.write(buffer, &error))
                return skip(error);
            done += buffer.size();
            if (progress)
                progress(done, total);
        }
        if (in.error() != QFileDevice::NoError) {
            out.cancel();
            return skip(QStringLiteral("读取“%1”失败。").arg(shown(from)));
        }
        if (!out.commit(&error))
            return skip(error);
        // The copy is read back: its size and checksum must be those of what was written.
        qint64 copiedSize = -1;
        const QByteArray copiedSum = CheckedFile::fileChecksum(to, &copiedSize);
        if (copiedSize != out.size() || copiedSum != out.checksum() || out.size() != in.size())
            return skip(QStringLiteral("“%1”的副本与原文件不符。").arg(shown(to)));
        // A backup keeps the time each file was last changed.
        QFile stamped(to);
        if (stamped.open(QIODevice::ReadWrite))
            stamped.setFileTime(QFileInfo(from).lastModified(), QFileDevice::FileModificationTime);
        done = doneBefore + size;
        ++result.copied;
    }
};

} // namespace

FolderCopy::Result FolderCopy::copy(const QString &source, const QString &target, const Progress &progress)
{
    Copier copier{{}, progress};
    if (target.isEmpty()) {
        copier.fail(QStringLiteral("目标路径为空"));
        return copier.result;
    }
    if (!QFileInfo(source).isDir()) {
        copier.fail(QStringLiteral("找不到要复制的文件夹“%1”").arg(shown(source)));
        return copier.result;
    }

    // The whole listing is taken first, so a target inside the source is not copied into itself again and again.
    const QDir from(source);
    QStringList folders;
    QList<QPair<QString, qint64>> files;
    QDirIterator it(source, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString relative = from.relativeFilePath(info.filePath());
        // The program's own unfinished-save folder is no operator data.
        if (relative == SaveIntent::folderName() || relative.startsWith(SaveIntent::folderName() + QLatin1Char('/')))
            continue;
        if (info.isDir())
            folders.append(relative);
        else {
            files.append({relative, info.size()});
            copier.total += info.size();
        }
    }
    if (progress)
        progress(0, copier.total);

    if (!copier.makeFolder(target))
        return copier.result;
    const QDir to(target);
    for (const QString &folder : std::as_const(folders))
        copier.makeFolder(to.filePath(folder));
    for (const auto &[relative, size] : std::as_const(files)) {
        copier.copyFile(from.filePath(relative), to.filePath(relative), size);
        if (progress)
            progress(copier.done, copier.total);
    }
    return copier.result;
}
