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

    // What the notary took away from the day, to pin the records against a rewrite or a removal:
    // commitments (from the screen or the 摇号公示单) and record-line hashes printed on sheets,
    // each in full or as its first 16 hex digits (spaces and hyphens between groups are ignored).
    struct Notes
    {
        QStringList commitments;
        QStringList sheetHashes;
    };
    // A noted value as the records hold it (lower-case hex), empty when it is not one: fewer than
    // 16 or more than 64 hex digits, or anything but hex digits, spaces and hyphens.
    static QString normalizedHash(const QString &noted);

    // One record. app: the application folder whose files and table are checked
    // (the folder the record lies in when it is under 数据库/摇号记录), or none; batches
    // followed by a clearing of the database are not looked for there.
    // sheetHashes: record-line hashes printed on result sheets (in full or the short form);
    // each must be a line of the record, which pins every line up to it.
    static Result verifyRecord(const QString &recordPath, const QStringList &sheetHashes = {});
    // The same, with commitments too: each must be the record's own.
    static Result verifyRecord(const QString &recordPath, const Notes &notes);
    // Every record of an application folder, then the folder's history with the import record:
    // each opened list is the one the last import stored, changed only by the saves and discards
    // since; the winners files, discard files and 中签结果表 hold exactly the saves and discards
    // since the last clearing; the list files are as the last import, save or discard left them.
    // The records and the import record form one unbroken chain (FolderChain), and every noted
    // commitment and sheet hash belongs to a record of the folder. The newest opening's number
    // and commitment are reported for comparison with the printed 摇号公示单.
    static Result verifyFolder(const AppFolder &app, const Notes &notes = {});

    // The application folder a record lies in, empty when it is not under 数据库/摇号记录.
    static QString appFolderOf(const QString &recordPath);
    // The record files of an application folder, oldest first.
    static QStringList recordFiles(const AppFolder &app);
};
