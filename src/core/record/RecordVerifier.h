#pragma once

#include "AppFolder.h"

#include <QList>
#include <QString>
#include <QStringList>

// Checks draw records offline, from the record, the list copies beside it and
// the application folder's files and table: the chain, the commitment against
// the revealed secret, every batch re-derived from the published inputs, every
// saved batch in the winners file and in 中签结果表, the list files after each
// save. Stops at the first divergence and names its record, line and batch.
class RecordVerifier
{
public:
    struct Result
    {
        bool ok = false;
        QStringList report; // readable lines in Chinese, the verdict last
    };

    // One record. app: the application folder whose files and table are checked
    // (the folder the record lies in when it is under 数据库/摇号记录), or none; batches
    // followed by a clearing of the database are not looked for there.
    // sheetHashes: record-line hashes printed on result sheets (in full or the short form);
    // each must be a line of the record, which pins every line up to it.
    static Result verifyRecord(const QString &recordPath, const QStringList &sheetHashes = {});
    // Every record of an application folder, then the folder's history with the import record:
    // each opened list is the one the last import stored, changed only by the saves and discards
    // since; the winners files, discard files and 中签结果表 hold exactly the saves and discards
    // since the last clearing; the list files are as the last import, save or discard left them.
    static Result verifyFolder(const AppFolder &app);

    // The application folder a record lies in, empty when it is not under 数据库/摇号记录.
    static QString appFolderOf(const QString &recordPath);
    // The record files of an application folder, oldest first.
    static QStringList recordFiles(const AppFolder &app);
};
