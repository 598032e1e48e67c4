#pragma once

#include "AppFolder.h"
#include "RecordReplayer.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <map>

// The history of an application folder's lists, winners files and table, put
// together from the import record (stores and clearings) and the replayed draw
// records: each import record line is placed after the draw record lines it
// counted, the draw records' lines among themselves by their times. Walking it tells what each
// draw screen was entitled to find when it opened: the lists of the last
// import store of each file, changed only by the saves and discards in between;
// and which saves the winners files and 中签结果表 still hold: those after the
// last clearing.
class FolderTimeline
{
public:
    struct Result
    {
        bool ok = false;
        QString divergence;
        QStringList report;
        // The saves and discards since the last clearing, in the order they happened.
        QList<RecordReplayer::StoredBatch> sinceClearing;
        // Each list file (relative to the application folder) and its fingerprint as the history leaves it.
        std::map<QString, QString> lists;
    };

    // replays: the folder's records, each run successfully.
    static Result walk(const AppFolder &app, const QList<RecordReplayer::Result> &replays);
    // The clearing lines of the import record.
    static QList<QJsonObject> clearings(const AppFolder &app);
    // Whether a draw record's line (by the record's file name, its 1-based number and its time)
    // was written before a line of the import record: by the draw records' line counts that
    // line names, or by the times where it names none.
    static bool writtenBefore(const QString &record, qint64 line, const QString &time, const QJsonObject &importLine);
    // The list files now in 数据库/摇号数据 that the history does not account for, or whose
    // fingerprint differs from it; empty when the folder is as the history leaves it.
    static QString checkListsNow(const AppFolder &app, const std::map<QString, QString> &lists);
};
