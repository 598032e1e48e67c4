#include "FolderTimeline.h"

#include "DrawRecord.h"
#include "ImportRecord.h"
#include "ListFingerprint.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <vector>

namespace {

QString str(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString();
}

// One line of the history: an import store, a clearing, a draw screen opened, a batch saved or discarded.
struct Event
{
    enum class Kind { ListStored, Cleared, Opened, Batch };
    Kind kind;
    QString time;
    qint64 line = 0;    // in its record (1-based)
    QJsonObject fields; // of an import record line
    const RecordReplayer::Result *replay = nullptr;
    const RecordReplayer::StoredBatch *batch = nullptr;
};

// The import record's lines in their order, each after the draw record lines written before it;
// the draw records' lines among themselves by time, each record kept in its own order (one
// resumed after a crash continues later, between the lines of other records).
std::vector<Event> merge(const std::vector<Event> &imports, const std::vector<std::vector<Event>> &draws)
{
    std::vector<Event> merged;
    std::vector<std::size_t> next(draws.size(), 0);
    const auto drawsUpTo = [&](const Event *bound) {
        for (;;) {
            std::size_t best = draws.size();
            for (std::size_t s = 0; s < draws.size(); ++s) {
                if (next[s] == draws[s].size())
                    continue;
                const Event &head = draws[s][next[s]];
                if (bound &&
                    !FolderTimeline::writtenBefore(head.replay->recordName, head.line, head.time, bound->fields))
                    continue;
                if (best == draws.size() || head.time < draws[best][next[best]].time)
                    best = s;
            }
            if (best == draws.size())
                return;
            merged.push_back(draws[best][next[best]++]);
        }
    };
    for (const Event &event : imports) {
        drawsUpTo(&event);
        merged.push_back(event);
    }
    drawsUpTo(nullptr);
    return merged;
}

} // namespace

QList<QJsonObject> FolderTimeline::clearings(const AppFolder &app)
{
    QList<QJsonObject> lines;
    for (const QJsonObject &line : DrawRecord::read(ImportRecord::path(app)).lines) {
        if (str(line, "event") == ImportRecord::Cleared)
            lines.append(line);
    }
    return lines;
}

bool FolderTimeline::writtenBefore(const QString &record, qint64 line, const QString &time,
                                   const QJsonObject &importLine)
{
    const QJsonValue counts = importLine.value(QLatin1String("records"));
    if (!counts.isObject())
        return time <= str(importLine, "time");
    return line <= counts.toObject().value(record).toInteger(0);
}

FolderTimeline::Result FolderTimeline::walk(const AppFolder &app, const QList<RecordReplayer::Result> &replays)
{
    Result result;
    const QString importName = ImportRecord::fileName();
    std::vector<Event> imports;
    std::vector<std::vector<Event>> draws;
    if (QFileInfo::exists(ImportRecord::path(app))) {
        const DrawRecord::Reading reading = DrawRecord::read(ImportRecord::path(app));
        if (!reading.ok()) {
            result.divergence =
                QStringLiteral("%1 第%2行：%3").arg(importName).arg(reading.problemLine).arg(reading.problem);
            return result;
        }
        for (qsizetype i = 0; i < reading.lines.size(); ++i) {
            const QJsonObject &line = reading.lines.at(i);
            const QString event = str(line, "event");
            if (event == ImportRecord::ListStored || event == ImportRecord::Cleared)
                imports.push_back({event == ImportRecord::Cleared ? Event::Kind::Cleared : Event::Kind::ListStored,
                                   str(line, "time"), i + 1, line});
        }
    } else {
        result.report.append(QStringLiteral("没有导入记录（%1）").arg(importName));
    }
    for (const RecordReplayer::Result &replay : replays) {
        std::vector<Event> events{{Event::Kind::Opened, replay.openedAt, 1, {}, &replay}};
        for (const RecordReplayer::StoredBatch &batch : replay.stored)
            events.push_back({Event::Kind::Batch, batch.time, batch.line, {}, &replay, &batch});
        draws.push_back(std::move(events));
    }

    const QString listFolder = QDir(app.root()).relativeFilePath(app.drawDataFolder()) + QLatin1Char('/');
    const auto fail = [&](const QString &divergence) {
        result.divergence = divergence;
        return result;
    };
    for (const Event &event : merge(imports, draws)) {
        switch (event.kind) {
        case Event::Kind::ListStored: {
            const QString file = str(event.fields, "file");
            const QString fingerprint = str(event.fields, "fingerprint");
            QString error;
            if (ListFingerprint::ofFile(DrawRecord::listCopyPath(app, fingerprint), &error) != fingerprint)
                return fail(QStringLiteral("%1 第%2行：导入的名单“%3”的副本 %4.txt 缺失或已被改动")
                                .arg(importName)
                                .arg(event.line)
                                .arg(file, fingerprint));
            result.lists[file] = fingerprint;
            break;
        }
        case Event::Kind::Cleared:
            result.report.append(QStringLiteral("%1 第%2行：%3 清空数据库；此前保存的%4批不再与中签名单和数据库核对")
                                     .arg(importName)
                                     .arg(event.line)
                                     .arg(event.time)
                                     .arg(std::count_if(result.sinceClearing.begin(), result.sinceClearing.end(),
                                                        [](const auto &b) { return !b.discarded; })));
            result.sinceClearing.clear();
            result.lists.clear();
            break;
        case Event::Kind::Opened:
            for (const QJsonValue &value : event.replay->openedLists) {
                const QString file = str(value.toObject(), "file");
                const QString fingerprint = str(value.toObject(), "fingerprint");
                const auto expected = result.lists.find(file);
                if (expected == result.lists.end())
                    return fail(QStringLiteral("%1 第1行：打开的名单“%2”没有导入记录（不是由本程序导入的，"
                                               "或在清空数据库后没有重新导入）")
                                    .arg(event.replay->recordName, file));
                if (expected->second != fingerprint)
                    return fail(QStringLiteral("%1 第1行：打开的名单“%2”的指纹 %3 与最后一次导入及其后的保存所得的 %4 "
                                               "不符（名单文件在程序之外被改动）")
                                    .arg(event.replay->recordName, file, fingerprint, expected->second));
            }
            break;
        case Event::Kind::Batch:
            for (const QJsonValue &value : event.batch->files) {
                const QString file = str(value.toObject(), "file");
                if (file.startsWith(listFolder))
                    result.lists[file] = str(value.toObject(), "fingerprint");
            }
            result.sinceClearing.append(*event.batch);
            break;
        }
    }
    result.ok = true;
    return result;
}

QString FolderTimeline::checkListsNow(const AppFolder &app, const std::map<QString, QString> &lists)
{
    for (const auto &[file, fingerprint] : lists) {
        QString error;
        const QString now = QFileInfo::exists(app.path(file)) ? ListFingerprint::ofFile(app.path(file), &error)
                                                              : QStringLiteral("（文件不存在）");
        if (now != fingerprint)
            return QStringLiteral("“%1”现在的指纹 %2 与最后一次导入或保存记录的 %3 不符（文件在此后被改动）")
                .arg(file, now.isEmpty() ? QStringLiteral("（无法读取）") : now, fingerprint);
    }
    const QDir folder(app.drawDataFolder());
    for (const QString &name : folder.entryList(QDir::Files, QDir::Name)) {
        const QString file = QDir(app.root()).relativeFilePath(folder.filePath(name));
        if (!lists.count(file))
            return QStringLiteral("“%1”没有导入记录（不是由本程序导入的，或在清空数据库后放入）").arg(file);
    }
    return QString();
}
