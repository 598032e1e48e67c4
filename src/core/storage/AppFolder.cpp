#include "AppFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

AppFolder::AppFolder(QString root) : m_root(std::move(root)) {}

AppFolder AppFolder::ofExecutable()
{
    return AppFolder(QCoreApplication::applicationDirPath());
}

QString AppFolder::path(const QString &relative) const
{
    return QDir(m_root).filePath(relative);
}

QString AppFolder::settingsFile() const
{
    return findEntry(m_root, QStringLiteral("Parameter.ini"));
}

QString AppFolder::pictureFolder() const
{
    return findEntry(m_root, QStringLiteral("LOOG"));
}

QString AppFolder::picturePath(int number) const
{
    return findEntry(pictureFolder(), QString::number(number) + QStringLiteral(".jpg"));
}

QString AppFolder::dataFolder() const
{
    return findEntry(m_root, QStringLiteral("数据库"));
}

QString AppFolder::drawDataFolder() const
{
    return findEntry(dataFolder(), QStringLiteral("摇号数据"));
}

QString AppFolder::winnersFolder() const
{
    return findEntry(dataFolder(), QStringLiteral("中签数据"));
}

QString AppFolder::databaseFile() const
{
    return findEntry(m_root, QStringLiteral("data.db"));
}

QString AppFolder::findEntry(const QString &folder, const QString &name)
{
    const QString exact = QDir(folder).filePath(name);
    if (QFileInfo::exists(exact))
        return exact;
    const QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return exact;
}
