#include "DatabaseClearing.h"

#include "AppFolder.h"
#include "CheckedFile.h"
#include "ImportRecord.h"
#include "ResultDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Deletes every file of folder, leaving its sub-folders and the folder itself.
// Read-only files are not forced. Empty when all went; otherwise the first
// file that stayed and why.
QString deleteFiles(const QString &folder)
{
    const QString shown = QDir::toNativeSeparators(folder);
    const QDir dir(folder);
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("找不到文件夹“%1”").arg(shown);
    QString first;
    int failed = 0;
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : files) {
        const QString path = dir.filePath(name);
        QString problem;
        // The read-only mark is honoured even for an administrator.
        if (!(QFileInfo(path).permissions() & QFileDevice::WriteOwner)) {
            problem = QStringLiteral("文件“%1”是只读的").arg(QDir::toNativeSeparators(path));
        } else {
            (void)CheckedFile::remove(path, &problem);
        }
        if (!problem.isEmpty() && failed++ == 0)
            first = problem;
    }
    if (failed > 1)
        first += QStringLiteral("（文件夹“%1”中共有%2个文件未能删除）").arg(shown).arg(failed);
    return first;
}

} // namespace

namespace DatabaseClearing {

bool clearDatabase(const AppFolder &folder, QString *problem)
{
    // The records stay (they are not in the folders below); the clearing goes into them first,
    // so the verifier knows the winners files, the table and the lists were emptied on purpose.
    if (!ImportRecord::recordClearing(folder, problem)) {
        *problem = QStringLiteral("清空记录无法写入，数据库没有清空：") + *problem;
        return false;
    }
    for (const QString &dataFolder : {folder.drawDataFolder(), folder.winnersFolder()}) {
        // A folder without files is simply already clear.
        const QString failed = deleteFiles(dataFolder);
        if (!failed.isEmpty()) {
            *problem = failed;
            return false;
        }
    }

    const ResultDatabase database(folder.databaseFile());
    for (const ResultDatabase::Table table : {ResultDatabase::Table::Printed, ResultDatabase::Table::Results}) {
        if (!database.deleteAllRows(table, problem))
            return false;
    }
    return true;
}

} // namespace DatabaseClearing
