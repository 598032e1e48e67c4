#include "RecordVerifier.h"

#include "DrawRecord.h"
#include "FolderTimeline.h"
#include "ImportRecord.h"
#include "RecordReplayer.h"
#include "StoredRowsCheck.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace {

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
        if (name == ImportRecord::fileName())
            continue;
        const QString path = folder.filePath(name);
        const DrawRecord::Reading reading = DrawRecord::read(path);
        const QString openedAt =
            reading.lines.isEmpty() ? QString() : reading.lines.first().value(QLatin1String("time")).toString();
        records.append({openedAt, path});
    }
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
    if (appRoot.isEmpty()) {
        result.report.append(QStringLiteral("记录不在程序文件夹的“数据库/摇号记录”中：中签名单和数据库未核对"));
        return finish(result, divergence);
    }
    // A clearing after a batch emptied its files and rows on purpose: only the later ones are looked for.
    const QList<QJsonObject> clearings = FolderTimeline::clearings(AppFolder(appRoot));
    QList<RecordReplayer::StoredBatch> kept;
    for (const RecordReplayer::StoredBatch &batch : replay.stored) {
        if (std::none_of(clearings.begin(), clearings.end(), [&](const QJsonObject &clearing) {
                return FolderTimeline::writtenBefore(batch.record, batch.line, batch.time, clearing);
            }))
            kept.append(batch);
    }
    if (kept.size() < replay.stored.size())
        result.report.append(QStringLiteral("其后数据库被清空：%1批的保存或作废不再与中签名单和数据库核对")
                                 .arg(replay.stored.size() - kept.size()));
    StoredRowsCheck::check(AppFolder(appRoot), kept, false, &divergence);
    return finish(result, divergence);
}

RecordVerifier::Result RecordVerifier::verifyFolder(const AppFolder &app)
{
    Result result;
    const QStringList records = recordFiles(app);
    result.report.append(
        QStringLiteral("程序文件夹：%1，摇号记录%2份").arg(QDir::toNativeSeparators(app.root())).arg(records.size()));
    QList<RecordReplayer::Result> replays;
    for (const QString &path : records) {
        RecordReplayer::Result replay = RecordReplayer(path, app.root()).run();
        result.report.append(replay.report);
        if (!replay.ok)
            return finish(result, replay.divergence);
        replays.append(std::move(replay));
    }
    const FolderTimeline::Result history = FolderTimeline::walk(app, replays);
    result.report.append(history.report);
    if (!history.ok)
        return finish(result, history.divergence);
    QString divergence;
    if (StoredRowsCheck::check(app, history.sinceClearing, true, &divergence))
        divergence = FolderTimeline::checkListsNow(app, history.lists);
    return finish(result, divergence);
}
