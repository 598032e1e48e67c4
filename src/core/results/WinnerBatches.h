#pragma once

#include "AppFolder.h"
#include "WinnerRows.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The batch (批次) of each winners file row. Neither the winners files nor the
// result tables hold it; the draw records do: every saved batch has its
// "batchStarted" line (the batch number) and its "batchRevealed" line (the rows
// and the winners as drawn). A row takes the batch whose rows it stands in.
class WinnerBatches
{
public:
    struct SavedBatch
    {
        QString batchNumber;
        QString record;                    // the record's file name
        qint64 batch = 0;                  // k, the batch's number in that record
        QStringList rows;                  // as the winners file holds them: trimmed, blank ones left out
        QList<WinnerRows::Winner> winners; // the pieces as drawn, one per row; empty when they do not pair up
    };

    // The saved batches of every draw (by CurrentGroupName) in the order they were saved,
    // from every record, each read up to its first broken line.
    static QHash<QString, QList<SavedBatch>> savedBatches(const AppFolder &folder);

    // Fills Winner::batch of every row a saved batch holds, and takes its pieces from the
    // record, which holds them exactly. A batch counts only where all its rows stand together
    // in the file; the latest batch wins, since an earlier one may be from before the database
    // was cleared. Returns how many rows no record holds (their 批次 stays empty).
    // origins, when given, gets for every row the record and the batch k it was found in (empty for none).
    struct Origin
    {
        QString record; // the record's file name
        qint64 batch = 0;
    };
    static qsizetype fill(const AppFolder &folder, QList<WinnerRows::Group> *groups,
                          QList<QList<Origin>> *origins = nullptr);
};
