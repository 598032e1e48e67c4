#pragma once

#include "AppFolder.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// Every opening of a draw screen in a folder, and the import record, as one
// chain: the "opened" line of each record (since format 2) carries its opening
// number and pins what the folder held when it was written, the previous
// record's lines up to its last one and the import record's lines, by their
// hashes. Deleting or rewriting any record but the newest therefore breaks the
// opening after it; the newest is pinned only by what the notary took away
// (the commitment, the sheet hashes), which the verifier compares.
class FolderChain
{
public:
    // Since this format a record is chained to the folder, fixes its notary's numbers in one
    // spelling and reads one pick stream for the whole opening.
    static constexpr int Format = 2;

    // The record files of an application folder, in the order they were opened.
    static QStringList recordFiles(const AppFolder &app);
    // A record's format: 1 for a record of an earlier version (no "format" in its opening line).
    static int formatOf(const QJsonObject &opened);

    // The fields a new opening line carries: "opening", "previousRecord" (null in a folder without
    // records) and "importRecord".
    static QJsonObject linksForNewOpening(const AppFolder &app);

    struct Opening
    {
        QString file; // the record's file name
        qint64 number = 0;
        QString commitment;
        QString openedAt;
        QString group;
    };
    struct Result
    {
        bool ok = false;
        QString divergence;
        QStringList report;
        QList<Opening> openings; // in the order of the chain
    };
    // The chain of the folder's records: every link holds, no opening is missing or doubled, and
    // every record the import record names is there with at least the lines it counted.
    static Result check(const AppFolder &app);
};
