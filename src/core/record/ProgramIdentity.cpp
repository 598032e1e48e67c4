#include "ProgramIdentity.h"

#include "ListFingerprint.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <mutex>

namespace {

QString hashOf(const QString &path)
{
    QString error;
    return QFileInfo::exists(path) ? ListFingerprint::ofFile(path, &error) : QString();
}

} // namespace

namespace ProgramIdentity {

QString version()
{
    return QStringLiteral(LOTTERY_VERSION);
}

QString executableHash()
{
    static std::once_flag once;
    static QString hash;
    // The file the process runs from, whatever name it was started by.
    std::call_once(once, [] { hash = hashOf(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()); });
    return hash;
}

QString verifierHash()
{
    static std::once_flag once;
    static QString hash;
    std::call_once(once, [] {
        const QString dir = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
        hash = hashOf(QDir(dir).filePath(QStringLiteral("lottery-verify")));
    });
    return hash;
}

QString shortForm(const QString &hash)
{
    return ListFingerprint::shortForm(hash);
}

} // namespace ProgramIdentity
