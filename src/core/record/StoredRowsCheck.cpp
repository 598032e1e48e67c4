#include "StoredRowsCheck.h"

#include "DrawDataFiles.h"
#include "ResultDatabase.h"
#include "ResultStore.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <map>

namespace {

// Where run occurs in haystack as one contiguous run from `from` on; -1 when it does not.
template <typename T> qsizetype findRun(const QList<T> &haystack, const QList<T> &run, qsizetype from)
{
    for (qsizetype at = from; at + run.size() <= haystack.size(); ++at) {
        if (std::equal(run.begin(), run.end(), haystack.begin() + at))
            return at;
    }
    return -1;
}

// One winners or discard file and how far the batches have been found in it.
struct FileRun
{
    QStringList lines;
    qsizetype found = 0;
};

} // namespace

namespace StoredRowsCheck {

bool check(const AppFolder &app, const QList<RecordReplayer::StoredBatch> &batches, bool exact, QString *divergence)
{
    const ResultStore store(app);
    QList<ResultRow> table;
    QString error;
    if (!store.database().readRows(ResultDatabase::Table::Results, &table, &error)) {
        *divergence = error;
        return false;
    }
    std::map<QString, FileRun> files;
    std::map<QString, qsizetype> tableFound;
    for (const RecordReplayer::StoredBatch &batch : batches) {
        const QString group = batch.currentGroupName;
        const QString place =
            QStringLiteral("%1 第%2行（第%3批）：").arg(batch.record).arg(batch.line).arg(batch.batch);
        const QString path = batch.discarded ? store.discardFile(group) : store.winnersFile(group);
        if (!files.count(path))
            files[path].lines = DrawDataFiles::readLines(path).lines;
        FileRun &run = files[path];
        const qsizetype at = findRun(run.lines, batch.rows, run.found);
        if (at < 0 || (exact && at != run.found)) {
            *divergence = place + (batch.discarded ? QStringLiteral("作废的中签行不在“%1”中（或顺序、内容被改动）")
                                                   : QStringLiteral("已保存的中签行不在“%1”中（或顺序、内容被改动）"))
                                      .arg(QFileInfo(path).fileName());
            return false;
        }
        run.found = at + batch.rows.size();
        if (batch.discarded)
            continue;
        QList<ResultRow> groupRows;
        for (const ResultRow &row : table) {
            if (row.category == group)
                groupRows.append(row);
        }
        const qsizetype tableAt = findRun(groupRows, batch.table, tableFound[group]);
        if (tableAt < 0 || (exact && tableAt != tableFound[group])) {
            *divergence = place + QStringLiteral("已保存的中签行不在数据库“中签结果表”中（或顺序、内容被改动）");
            return false;
        }
        tableFound[group] = tableAt + batch.table.size();
    }
    if (!exact)
        return true;
    // Nothing beyond the recorded batches: not in the files the batches name, nor in any other.
    const QDir winners(app.winnersFolder());
    for (const QString &name : winners.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        const QString path = winners.filePath(name);
        if (!files.count(path))
            files[path].lines = DrawDataFiles::readLines(path).lines;
    }
    for (const auto &[path, run] : files) {
        if (run.found != run.lines.size()) {
            *divergence = QStringLiteral("“%1”第%2行：摇号记录中没有这一行的保存或作废记录")
                              .arg(QFileInfo(path).fileName())
                              .arg(run.found + 1);
            return false;
        }
    }
    std::map<QString, qsizetype> counts;
    for (const ResultRow &row : table)
        ++counts[row.category];
    for (const auto &[group, count] : counts) {
        const qsizetype recorded = tableFound.count(group) ? tableFound[group] : 0;
        if (count != recorded) {
            *divergence = QStringLiteral("数据库“中签结果表”中类别“%1”有%2行，摇号记录中保存的只有%3行")
                              .arg(group)
                              .arg(count)
                              .arg(recorded);
            return false;
        }
    }
    return true;
}

} // namespace StoredRowsCheck
