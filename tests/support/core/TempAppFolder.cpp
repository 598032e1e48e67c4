/*
 * Builds a temporary application folder, with the default directories and settings if asked, and
 * reads and writes files by paths relative to it. Text goes through TextFile::encode on the way in
 * and is decoded as GB18030 on the way out.
 */
#include "TempAppFolder.h"

#include "ListCopyQueue.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

TempAppFolder::TempAppFolder(bool withLayout)
{
    if (!withLayout)
        return;
    QDir root(m_dir.path());
    root.mkpath(QStringLiteral("数据库/摇号数据"));
    root.mkpath(QStringLiteral("数据库/中签数据"));
    root.mkpath(QStringLiteral("LOOG"));
    writeText(QStringLiteral("Parameter.ini"), defaultSettingsText());
}

// The body runs before the members are destroyed, so queued copies finish while m_dir still
// exists.
TempAppFolder::~TempAppFolder()
{
    ListCopyQueue::waitAll();
}

QString TempAppFolder::defaultSettingsText()
{
    return QStringLiteral("滚动字幕=\r\n摇号形式=0\r\n分组类型=2\r\n第一组名称=一居室\r\n第二组名称=二居室\r\n"
                          "第三组名称=三居室\r\n摇号名称=经济适用住房\r\n");
}

// Creates missing parent directories and replaces an existing file whole.
void TempAppFolder::writeBytes(const QString &relative, const QByteArray &bytes) const
{
    const QString full = path(relative);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

void TempAppFolder::writeText(const QString &relative, const QString &text) const
{
    writeBytes(relative, TextFile::encode(text));
}

// An unreadable file and an empty one both give an empty array.
QByteArray TempAppFolder::readBytes(const QString &relative) const
{
    QFile file(path(relative));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QString TempAppFolder::readText(const QString &relative) const
{
    QStringDecoder decoder("GB18030");
    return decoder(readBytes(relative));
}
