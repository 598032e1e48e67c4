#include "DatabaseClearing.h"

#include "Dialogs.h"
#include "Frmqd.h"
#include "ResultDatabase.h"

#include <QCoreApplication>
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
            QFile file(path);
            if (!file.remove())
                problem = QStringLiteral("无法删除文件“%1”：%2").arg(QDir::toNativeSeparators(path), file.errorString());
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

bool run(Frmqd &main)
{
    const AppServices &services = main.services();
    auto fail = [&](const QString &what) {
        QString text = QStringLiteral("数据库没有清空完毕！\n") + what;
        if (!text.endsWith(u'。'))
            text += u'。';
        if (services.dialogs)
            services.dialogs->error(&main, text);
        return false;
    };

    main.StopPictureShow();

    for (const QString &folder : {services.folder.drawDataFolder(), services.folder.winnersFolder()}) {
        // A folder without files is simply already clear.
        const QString problem = deleteFiles(folder);
        if (!problem.isEmpty())
            return fail(problem);
    }

    const ResultDatabase database(services.folder.databaseFile());
    QString error;
    for (const ResultDatabase::Table table : {ResultDatabase::Table::Printed, ResultDatabase::Table::Results}) {
        if (!database.deleteAllRows(table, &error))
            return fail(error);
    }

    QCoreApplication::processEvents();
    if (services.dialogs)
        services.dialogs->inform(&main, QStringLiteral("数据库清空成功！"));
    return true;
}

} // namespace DatabaseClearing
