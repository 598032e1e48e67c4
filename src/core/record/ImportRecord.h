#pragma once

#include "AppFolder.h"
#include "StoredListFile.h"

#include <QString>
#include <QStringList>

class SaveIntent;

// The record of what happened to the list files outside the draws, in
// 数据库/摇号记录/导入记录.jsonl (chained lines, as a draw record): each import
// store (file, fingerprint, line count, with a read-only copy of the stored
// file named by its fingerprint), and each clearing of the database, so a
// check of the whole folder knows which lists a draw was entitled to open and
// when the winners files and 中签结果表 were emptied on purpose.
class ImportRecord
{
public:
    // The events of the record.
    static const QString ListStored, Cleared;

    static QString fileName() { return QStringLiteral("导入记录.jsonl"); }
    static QString path(const AppFolder &app);

    // Adds to a store's intent what the store must not exist without: a copy of each stored list
    // (unless one is kept already) and the record with one line a list, so the lists, their
    // copies and their lines are put in place together or not at all, also across a kill.
    // *fingerprints: the lists' fingerprints, in order.
    [[nodiscard]] static bool addStore(const AppFolder &app, SaveIntent &intent, const QString &groupName,
                                       const QList<StoredListFile> &written, QStringList *fingerprints, QString *error);
    // Records list files that are in place already, as addStore does for a store's (their
    // copies and lines in one change); returns their fingerprints in the same order, or an empty
    // list with error set when a file could not be read or the change failed.
    static QStringList recordStore(const AppFolder &app, const QString &groupName, const QStringList &files,
                                   const QList<qsizetype> &lineCounts, QString *error);
    // Records that the database is about to be cleared: written before anything is deleted,
    // so no clearing happens unrecorded.
    [[nodiscard]] static bool recordClearing(const AppFolder &app, QString *error);
};
