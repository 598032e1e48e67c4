#pragma once

#include "AppFolder.h"
#include "RecordReplayer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <map>

// The history of an application folder's lists, winners files and table, put
// together from the import record (stores and clearings) and the replayed draw
// records, in the order of their lines' times. Walking it tells what each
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
    // The times of the clearings in the import record (the times of its lines, as recorded).
    static QStringList clearings(const AppFolder &app);
    // The list files now in 数据库/摇号数据 that the history does not account for, or whose
    // fingerprint differs from it; empty when the folder is as the history leaves it.
    static QString checkListsNow(const AppFolder &app, const std::map<QString, QString> &lists);
};
