#include "InstalledAppFolder.h"

#include "AppFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace InstalledAppFolder {

namespace {

const QString settingsKey = QStringLiteral("AppFolder");

bool makeFolder(const QString &path, QString *error)
{
    if (QDir().mkpath(path) && QFileInfo(path).isDir())
        return true;
    *error = QStringLiteral("无法创建文件夹“%1”").arg(QDir::toNativeSeparators(path));
    return false;
}

// Copies the files of one folder of the program's into the same folder of the
// application folder, keeping every file that is already there.
bool copyMissing(const QString &from, const QString &to, QString *error)
{
    if (!QFileInfo(from).isDir())
        return true;
    if (!makeFolder(to, error))
        return false;
    const QDir source(from);
    for (const QString &name : source.entryList(QDir::Files)) {
        const QString target = QDir(to).filePath(name);
        if (QFileInfo::exists(AppFolder::findEntry(to, name)))
            continue;
        if (!QFile::copy(source.filePath(name), target)) {
            *error = QStringLiteral("无法把“%1”复制到“%2”")
                         .arg(QDir::toNativeSeparators(source.filePath(name)), QDir::toNativeSeparators(target));
            return false;
        }
        // The package's files are read-only; the operator's copy must not be.
        QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
    }
    return true;
}

} // namespace

bool needed(const QString &programFolder)
{
    const QFileInfo folder(programFolder);
    return QFileInfo::exists(QDir(programFolder).filePath(QString::fromLatin1(markerName))) || !folder.isWritable();
}

QString defaultSettingsPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("lottery/app-folder.ini"));
}

QString defaultFolder()
{
    return QDir(QDir::homePath()).filePath(QStringLiteral("公开摇号"));
}

QString remembered(const QString &settingsPath)
{
    const QSettings settings(settingsPath, QSettings::IniFormat);
    return settings.value(settingsKey).toString();
}

bool remember(const QString &settingsPath, const QString &folder, QString *error)
{
    QSettings settings(settingsPath, QSettings::IniFormat);
    settings.setValue(settingsKey, folder);
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return true;
    *error = QStringLiteral("无法在“%1”中记下程序文件夹").arg(QDir::toNativeSeparators(settingsPath));
    return false;
}

bool layOut(const QString &programFolder, const QString &folder, QString *error)
{
    const QDir program(programFolder);
    const AppFolder target(folder);
    if (!makeFolder(folder, error))
        return false;
    if (!QFileInfo(folder).isWritable()) {
        *error = QStringLiteral("文件夹“%1”不可写").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    const QString settings = program.filePath(QStringLiteral("Parameter.ini"));
    if (!QFileInfo::exists(target.settingsFile()) && QFileInfo::exists(settings)) {
        if (!QFile::copy(settings, target.path(QStringLiteral("Parameter.ini")))) {
            *error = QStringLiteral("无法把设置文件复制到“%1”").arg(QDir::toNativeSeparators(folder));
            return false;
        }
        QFile::setPermissions(target.settingsFile(), QFile::permissions(target.settingsFile()) | QFile::WriteOwner);
    }
    return copyMissing(program.filePath(QStringLiteral("LOOG")), target.pictureFolder(), error) &&
           copyMissing(program.filePath(QStringLiteral("assets")), target.path(QStringLiteral("assets")), error) &&
           makeFolder(target.drawDataFolder(), error) && makeFolder(target.winnersFolder(), error);
}

} // namespace InstalledAppFolder
