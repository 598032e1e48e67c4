#pragma once

#include "AppFolder.h"
#include "BatchRecord.h"
#include "ResultDatabase.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Where a batch's winners go when it is saved and printed: the group's
// winners file, the rewritten applicant (and house) list, 中签结果表, and for
// printing 中签结果付表.
class ResultStore
{
public:
    explicit ResultStore(AppFolder folder);

    // The SHA-256 of each file a save or discard wrote, by its path: made while it was
    // written, so a caller that records the files' fingerprints need not read them again.
    // Only a call that succeeds leaves it meaningful.
    using Written = QHash<QString, QByteArray>;

    // Saves the batch: appends ResultText to the winners file, rewrites the
    // applicant list from the pool (and, in a normal house draw, the house list
    // from the house pool) and appends the rows to 中签结果表. All or nothing:
    // on failure every file and the table are as they were, and error says
    // what failed and why, so the operator can simply save again. saveId: the id of the
    // save's mark in the database (SaveIntent::newId()), when the caller recorded it
    // beforehand to ask the database later whether this very save was stored.
    [[nodiscard]] bool save(const BatchRecord &batch, QString *error, const QString &saveId = QString(),
                            Written *written = nullptr) const;

    // Refills 中签结果付表 with the batch, 房屋 included, for the result sheet.
    // The old rows stay when this fails.
    [[nodiscard]] bool print(const BatchRecord &batch, QString *error) const;

    // <CurrentGroupName>中签名单.txt in 数据库/中签数据.
    QString winnersFile(const QString &currentGroupName) const;

    // Records a revealed batch the operator knowingly discards, before it
    // leaves the screen: its rows as shown, each with the date, the time and
    // "作废", are appended to the discard file beside the winners file, and
    // the applicant (and house) list is rewritten from the pools, which no
    // longer hold the batch. All or nothing: on failure every file is as it
    // was and error says why, so the batch must stay on the screen.
    [[nodiscard]] bool discard(const BatchRecord &batch, const QDateTime &when, QString *error,
                               Written *written = nullptr) const;
    // <CurrentGroupName>作废名单.txt in 数据库/中签数据.
    QString discardFile(const QString &currentGroupName) const;
    // One line of the discard file: the row as shown, the date, the time and "作废".
    static QString discardLine(const QString &row, const QDateTime &when);

    // The rows a batch adds to a result table: 序号 = NumberText, 内容 = ResultLine,
    // 类别 = CurrentGroupName, and 房屋 when withHouse.
    static QList<ResultRow> resultRows(const BatchRecord &batch, bool withHouse);
    static ResultRow resultRow(const BatchRecord &batch, qsizetype i, bool withHouse);

    // How long the database may be waited for when another program holds it.
    void setBusyTimeout(int milliseconds) { m_database.setBusyTimeout(milliseconds); }
    const ResultDatabase &database() const { return m_database; }

private:
    AppFolder m_folder;
    ResultDatabase m_database;
};
