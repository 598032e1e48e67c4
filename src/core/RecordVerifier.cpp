#include "RecordVerifier.h"

#include "DrawDataFiles.h"
#include "DrawRecord.h"
#include "DrawSession.h"
#include "ImportRecord.h"
#include "ListFingerprint.h"
#include "PickStream.h"
#include "RecordReplayer.h"
#include "RecordedDraw.h"
#include "ResultDatabase.h"
#include "ResultStore.h"
#include "SessionPickSource.h"
#include "TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <map>

namespace {

// Where rows occur in a file or table, in order; -1 when not as one contiguous run from start on.
template <typename T> qsizetype findRun(const QList<T> &haystack, const QList<T> &run, qsizetype from)
{
    for (qsizetype at = from; at + run.size() <= haystack.size(); ++at) {
        if (std::equal(run.begin(), run.end(), haystack.begin() + at))
            return at;
    }
    return -1;
}

// The saved batches against the winners files and the table. exact: nothing else may be in them.
bool checkStores(const QString &appRoot, const QList<RecordReplayer::SavedBatch> &saved, bool exact,
                 QString *divergence, const QString &recordName)
{
    const AppFolder app(appRoot);
    const ResultStore store(app);
    QList<ResultRow> table;
    QString error;
    if (!store.database().readRows(ResultDatabase::Table::Results, &table, &error)) {
        *divergence = error;
        return false;
    }
    std::map<QString, qsizetype> filePos;
    std::map<QString, qsizetype> tablePos;
    std::map<QString, QStringList> fileLines;
    for (const RecordReplayer::SavedBatch &batch : saved) {
        const QString group = batch.currentGroupName;
        const QString place = QStringLiteral("%1 第%2行（第%3批）：").arg(recordName).arg(batch.line).arg(batch.batch);
        if (!fileLines.count(group)) {
            const TextFile::ReadResult lines = DrawDataFiles::readLines(store.winnersFile(group));
            fileLines[group] = lines.lines;
            filePos[group] = 0;
            tablePos[group] = 0;
        }
        const QString winnersName = QFileInfo(store.winnersFile(group)).fileName();
        const qsizetype at = findRun(fileLines[group], batch.rows, filePos[group]);
        if (at < 0 || (exact && at != filePos[group])) {
            *divergence = place + QStringLiteral("已保存的中签行不在“%1”中（或顺序、内容被改动）").arg(winnersName);
            return false;
        }
        filePos[group] = at + batch.rows.size();
        QList<ResultRow> groupRows;
        for (const ResultRow &row : table) {
            if (row.category == group)
                groupRows.append(row);
        }
        const qsizetype tableAt = findRun(groupRows, batch.table, tablePos[group]);
        if (tableAt < 0 || (exact && tableAt != tablePos[group])) {
            *divergence = place + QStringLiteral("已保存的中签行不在数据库“中签结果表”中（或顺序、内容被改动）");
            return false;
        }
        tablePos[group] = tableAt + batch.table.size();
    }
    if (exact) {
        for (const auto &[group, lines] : fileLines) {
            if (filePos[group] != lines.size()) {
                *divergence = QStringLiteral("“%1”第%2行：摇号记录中没有这一行的保存记录")
                                  .arg(QFileInfo(store.winnersFile(group)).fileName())
                                  .arg(filePos[group] + 1);
                return false;
            }
        }
        std::map<QString, qsizetype> counts;
        for (const ResultRow &row : table)
            ++counts[row.category];
        for (const auto &[group, count] : counts) {
            if (count != (tablePos.count(group) ? tablePos[group] : 0)) {
                *divergence = QStringLiteral("数据库“中签结果表”中类别“%1”有%2行，摇号记录中保存的只有%3行")
                                  .arg(group)
                                  .arg(count)
                                  .arg(tablePos.count(group) ? tablePos[group] : 0);
                return false;
            }
        }
    }
    return true;
}

// An empty divergence means the check passed. Result.ok starts as false and is set to true only
// here.
RecordVerifier::Result finish(RecordVerifier::Result result, const QString &divergence)
{
    if (divergence.isEmpty()) {
        result.ok = true;
        result.report.append(QStringLiteral("验证通过"));
    } else {
        result.ok = false;
        result.report.append(QStringLiteral("验证未通过：") + divergence);
    }
    return result;
}

} // namespace

QString RecordVerifier::appFolderOf(const QString &recordPath)
{
    // Climbs one level after each name matches: X/数据库/摇号记录/a.jsonl gives X. cdUp changes folder in
    // place, so the order of the conditions matters.
    QDir folder = QFileInfo(recordPath).absoluteDir();
    if (folder.dirName() != QStringLiteral("摇号记录") || !folder.cdUp() ||
        folder.dirName() != QStringLiteral("数据库") || !folder.cdUp())
        return QString();
    return folder.absolutePath();
}

QStringList RecordVerifier::recordFiles(const AppFolder &app)
{
    const QDir folder(DrawRecord::folder(app));
    QList<QPair<QString, QString>> records;
    for (const QString &name : folder.entryList({QStringLiteral("*.jsonl")}, QDir::Files, QDir::Name)) {
        // The import record can lie in the same folder but is no draw record.
        if (name == ImportRecord::fileName())
            continue;
        const QString path = folder.filePath(name);
        const DrawRecord::Reading reading = DrawRecord::read(path);
        // A record without readable lines gets an empty time and so sorts first.
        const QString openedAt =
            reading.lines.isEmpty() ? QString() : reading.lines.first().value(QLatin1String("time")).toString();
        records.append({openedAt, path});
    }
    // Times are compared as text; records with equal times keep their order by name.
    std::stable_sort(records.begin(), records.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList paths;
    for (const auto &record : records)
        paths.append(record.second);
    return paths;
}

RecordVerifier::Result RecordVerifier::verifyRecord(const QString &recordPath, const QStringList &sheetHashes)
{
    Result result;
    const QString appRoot = appFolderOf(recordPath);
    RecordReplayer::Result replay =
        RecordReplayer(recordPath, appRoot.isEmpty() ? QFileInfo(recordPath).absolutePath() : appRoot).run();
    result.report = replay.report;
    if (!replay.ok)
        return finish(result, replay.divergence);
    const QStringList lineHashes = DrawRecord::read(recordPath).lineHashes;
    for (const QString &given : sheetHashes) {
        // The short form is the first 16 hex digits, in groups.
        const QString hash = given.toLower().remove(QLatin1Char(' ')).remove(QLatin1Char('-'));
        const auto found = std::find_if(lineHashes.begin(), lineHashes.end(), [&](const QString &line) {
            return hash.size() >= 16 && line.startsWith(hash);
        });
        if (found == lineHashes.end())
            return finish(
                result,
                QStringLiteral("打印单上的哈希值 %1 不是记录中任何一行的哈希值（记录在打印后被改写）").arg(given));
        result.report.append(QStringLiteral("打印单上的哈希值 %1 对应记录第%2行，此前各行与打印时一致")
                                 .arg(given)
                                 .arg(found - lineHashes.begin() + 1));
    }
    QString divergence;
    if (appRoot.isEmpty())
        result.report.append(QStringLiteral("记录不在程序文件夹的“数据库/摇号记录”中：中签名单和数据库未核对"));
    else
        checkStores(appRoot, replay.saved, false, &divergence, QFileInfo(recordPath).fileName());
    return finish(result, divergence);
}

RecordVerifier::Result RecordVerifier::verifyFolder(const AppFolder &app)
{
    Result result;
    const QStringList records = recordFiles(app);
    result.report.append(
        QStringLiteral("程序文件夹：%1，摇号记录%2份").arg(QDir::toNativeSeparators(app.root())).arg(records.size()));
    QList<RecordReplayer::SavedBatch> saved;
    // The list files as the last save of each group left them.
    std::map<QString, QString> lastFingerprint;
    for (const QString &path : records) {
        RecordReplayer::Result replay = RecordReplayer(path, app.root()).run();
        result.report.append(replay.report);
        if (!replay.ok)
            return finish(result, replay.divergence);
        for (const QJsonArray &files : replay.fileStates) {
            for (const QJsonValue &value : files)
                lastFingerprint[value.toObject().value(QLatin1String("file")).toString()] =
                    value.toObject().value(QLatin1String("fingerprint")).toString();
        }
        saved.append(replay.saved);
    }
    QString divergence;
    if (!checkStores(app.root(), saved, true, &divergence, QStringLiteral("摇号记录")))
        return finish(result, divergence);
    for (const auto &[file, fingerprint] : lastFingerprint) {
        QString error;
        const QString now = ListFingerprint::ofFile(app.path(file), &error);
        if (now != fingerprint) {
            return finish(result, QStringLiteral("“%1”现在的指纹 %2 与最后一次保存记录的 %3 不符（文件在保存后被改动）")
                                      .arg(file, now.isEmpty() ? QStringLiteral("（无法读取）") : now, fingerprint));
        }
    }
    return finish(result, divergence);
}
