#pragma once

#include "DrawSession.h"
#include "ResultDatabase.h"
#include "SessionPickSource.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class RandomSource;

// Replays a draw record: sets up the session from the list copies and the
// secret, then redraws every batch from the stream and compares it with what
// the record says was shown and saved. The verifier checks records with it; a
// draw screen reopened after a crash restores its session from it.
class RecordReplayer
{
public:
    // One saved or discarded batch as the record and the replay agree on it.
    struct StoredBatch
    {
        QString record; // the record's file name
        qint64 line = 0;
        qint64 batch = 0;
        QString time; // of the record line
        QString currentGroupName;
        bool discarded = false;
        QStringList rows;       // the lines it added to the winners file (or, discarded, to the discard file)
        QList<ResultRow> table; // the 中签结果表 rows (none for a discard)
        QJsonArray files;       // the files and their fingerprints after the save or discard
    };

    struct Result
    {
        bool ok = false;
        QString divergence; // the first one, with the record, line and batch
        QStringList report;
        QString recordName; // the record's file name
        QString openedAt;
        QString commitment;
        qint64 opening = 0;        // the folder's number of the opening (0 before format 2)
        QJsonArray openedLists;    // the lists of the opened line
        QList<StoredBatch> stored; // in the record's order
    };

    // appRoot: the application folder the record's file names are relative to.
    // drawTitle: only for the titles of a session taken over by a screen.
    RecordReplayer(const QString &path, const QString &appRoot, RandomSource *rolling = nullptr,
                   const QString &drawTitle = QString());
    ~RecordReplayer();

    // A closed record, its secret taken from the closing line.
    Result run();
    // A record left open by a crash, with the secret kept beside it.
    Result resume(const QByteArray &secret);

    // After a successful run: the session as the record leaves it.
    std::unique_ptr<SessionPickSource> takeSource() { return std::move(m_source); }
    std::unique_ptr<DrawSession> takeSession() { return std::move(m_session); }
    qint64 batches() const { return m_batch; }
    // The last batch was started but not revealed / revealed but neither saved nor discarded.
    bool lastBatchUnrevealed() const { return m_unrevealed; }
    bool lastBatchOpen() const { return m_batchOpen; }
    bool notaryNumbersRecorded() const { return m_notaryRecorded; }
    // The ids of the saves of the open batch that were begun (recorded before the store ran).
    QStringList openBatchSaveIds() const { return m_saveIds; }

private:
    Result replay(bool closed, const QByteArray &givenSecret);
    QList<QJsonObject> m_lines; // the record's lines, for the lines a later one names
    Result fail(qint64 line, qint64 batch, const QString &what);
    bool setUp(const QJsonObject &opened, const QByteArray &secret, qint64 secretLine);
    bool step(const QJsonObject &line, qint64 number, bool isLast);
    bool started(const QJsonObject &line, qint64 number, qint64 batch);
    bool revealed(const QJsonObject &line, qint64 number);
    bool notary(const QJsonObject &line, qint64 number);
    bool resumedBatch(const QJsonObject &line, qint64 number);
    bool savedBatch(const QJsonObject &line, qint64 number);
    bool discardedBatch(const QJsonObject &line, qint64 number);
    bool givenUpBatch(const QJsonObject &line, qint64 number);
    StoredBatch storedBatch(const QJsonObject &line, qint64 number) const;
    // The list files a save or discard wrote are the pools left: their fingerprints re-derive.
    bool checkListFiles(const QJsonObject &line, qint64 number);

    QString m_path;
    QString m_appRoot;
    RandomSource *m_rolling = nullptr;
    QString m_drawTitle;
    Result m_result;
    std::unique_ptr<SessionPickSource> m_source;
    std::unique_ptr<DrawSession> m_session;
    qint64 m_batch = 0;
    QString m_missingCopy; // a list copy the record names that is not there
    bool m_unrevealed = false;
    bool m_batchOpen = false;
    bool m_notaryRecorded = false;
    bool m_commitmentShown = false;
    int m_format = 1;
    QStringList m_saveIds;
    QStringList m_savedList;
    QStringList m_discarded;
    QStringList m_givenUp;
};
