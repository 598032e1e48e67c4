#include "RecordVerifier.h"

#include "DrawRecord.h"
#include "FolderChain.h"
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
    return FolderChain::recordFiles(app);
}

QString RecordVerifier::normalizedHash(const QString &noted)
{
    QString hash = noted.toLower();
    hash.remove(QLatin1Char(' ')).remove(QLatin1Char('-'));
    if (hash.size() < 16 || hash.size() > DrawRecord::HashHexSize)
        return QString();
    for (const QChar c : hash) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return QString();
    }
    return hash;
}

RecordVerifier::Result RecordVerifier::verifyRecord(const QString &recordPath, const QStringList &sheetHashes)
{
    return verifyRecord(recordPath, Notes{{}, sheetHashes});
}

namespace {

// Where a noted sheet hash is a line of one of the records: "<record> 第N行", empty when nowhere.
QString lineOf(const QString &hash, const QStringList &records)
{
    for (const QString &path : records) {
        const QStringList lineHashes = DrawRecord::read(path).lineHashes;
        const auto found = std::find_if(lineHashes.begin(), lineHashes.end(),
                                        [&](const QString &line) { return line.startsWith(hash); });
        if (found != lineHashes.end())
            return QStringLiteral("%1 第%2行").arg(QFileInfo(path).fileName()).arg(found - lineHashes.begin() + 1);
    }
    return QString();
}

// Checks every note against the records; the first that has none is the divergence.
QString checkNotes(const RecordVerifier::Notes &notes, const QStringList &records, QStringList *report)
{
    for (const QString &given : notes.commitments) {
        const QString hash = RecordVerifier::normalizedHash(given);
        QString found;
        for (const QString &path : records) {
            const DrawRecord::Reading reading = DrawRecord::read(path);
            if (!hash.isEmpty() && !reading.lines.isEmpty() &&
                reading.lines.first().value(QLatin1String("commitment")).toString().startsWith(hash)) {
                const qint64 opening = reading.lines.first().value(QLatin1String("opening")).toInteger(0);
                found = QFileInfo(path).fileName() +
                        (opening > 0 ? QStringLiteral("（第%1次打开）").arg(opening) : QString());
            }
        }
        if (found.isEmpty())
            return QStringLiteral("记下的承诺值 %1 没有对应的摇号记录（该次打开的记录被删除或改写）").arg(given);
        report->append(QStringLiteral("记下的承诺值 %1 是 %2 的承诺值").arg(given, found));
    }
    for (const QString &given : notes.sheetHashes) {
        const QString hash = RecordVerifier::normalizedHash(given);
        const QString place = hash.isEmpty() ? QString() : lineOf(hash, records);
        if (place.isEmpty())
            return QStringLiteral("打印单上的哈希值 %1 不是记录中任何一行的哈希值（记录在打印后被改写或删除）")
                .arg(given);
        report->append(QStringLiteral("打印单上的哈希值 %1 对应 %2，此前各行与打印时一致").arg(given, place));
    }
    return QString();
}

} // namespace

RecordVerifier::Result RecordVerifier::verifyRecord(const QString &recordPath, const Notes &notes)
{
    Result result;
    const QString appRoot = appFolderOf(recordPath);
    RecordReplayer::Result replay =
        RecordReplayer(recordPath, appRoot.isEmpty() ? QFileInfo(recordPath).absolutePath() : appRoot).run();
    result.report = replay.report;
    if (!replay.ok)
        return finish(result, replay.divergence);
    const QString noted = checkNotes(notes, {recordPath}, &result.report);
    if (!noted.isEmpty())
        return finish(result, noted);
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

RecordVerifier::Result RecordVerifier::verifyFolder(const AppFolder &app, const Notes &notes)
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
    // No opening can go unseen: the records and the import record are one chain.
    const FolderChain::Result chain = FolderChain::check(app);
    result.report.append(chain.report);
    if (!chain.ok)
        return finish(result, chain.divergence);
    if (!chain.openings.isEmpty()) {
        const FolderChain::Opening &newest = chain.openings.last();
        result.report.append(QStringLiteral("最新一次打开：第%1次，%2（%3，打开于%4），承诺值 %5；请与摇号公示单核对")
                                 .arg(newest.number)
                                 .arg(newest.file, newest.group, newest.openedAt, newest.commitment));
    }
    QStringList withImports = records;
    if (QFileInfo::exists(ImportRecord::path(app)))
        withImports.append(ImportRecord::path(app));
    const QString noted = checkNotes(notes, withImports, &result.report);
    if (!noted.isEmpty())
        return finish(result, noted);
    const FolderTimeline::Result history = FolderTimeline::walk(app, replays);
    result.report.append(history.report);
    if (!history.ok)
        return finish(result, history.divergence);
    QString divergence;
    if (StoredRowsCheck::check(app, history.sinceClearing, true, &divergence))
        divergence = FolderTimeline::checkListsNow(app, history.lists);
    return finish(result, divergence);
}
