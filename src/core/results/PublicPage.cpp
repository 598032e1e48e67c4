#include "PublicPage.h"

#include "CheckedFile.h"
#include "ChineseIdNumber.h"
#include "DrawEvents.h"
#include "DrawRecord.h"
#include "RecordVerifier.h"
#include "WinnerBatches.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <map>

namespace {

const QString kTitleMark = QStringLiteral("<!--PAGE_TITLE-->");
const QByteArray kDataMark = QByteArrayLiteral("\"@PAGE_DATA@\"");

QString text(const QJsonObject &line, const char *key)
{
    return line.value(QLatin1String(key)).toString();
}

qint64 number(const QJsonObject &line, const char *key)
{
    return line.value(QLatin1String(key)).toInteger(-1);
}

QJsonObject publicRow(const WinnerRows::Winner &winner)
{
    // The full ID number never reaches the page: only its masked form.
    return {{QStringLiteral("number"), winner.number},
            {QStringLiteral("name"), winner.name},
            {QStringLiteral("id"), ChineseIdNumber::masked(winner.idNumber)},
            {QStringLiteral("community"), winner.community},
            {QStringLiteral("house"), winner.house}};
}

// A draw's published rows in the winners file's order, cut into the batches the records gave them.
QJsonArray publishedBatches(const WinnerRows::Group &group, const QList<WinnerBatches::Origin> &origins)
{
    QJsonArray batches;
    QJsonObject current;
    QJsonArray rows;
    auto flush = [&] {
        if (rows.isEmpty())
            return;
        current.insert(QStringLiteral("rows"), rows);
        batches.append(current);
        rows = {};
    };
    QString record;
    qint64 batch = -1;
    for (qsizetype i = 0; i < group.winners.size(); ++i) {
        const WinnerRows::Winner &winner = group.winners.at(i);
        const WinnerBatches::Origin &origin = origins.at(i);
        if (rows.isEmpty() || origin.record != record || origin.batch != batch) {
            flush();
            record = origin.record;
            batch = origin.batch;
            current = {{QStringLiteral("record"), record},
                       {QStringLiteral("batch"), record.isEmpty() ? 0 : batch},
                       {QStringLiteral("batchNumber"), winner.batch}};
        }
        rows.append(publicRow(winner));
    }
    flush();
    return batches;
}

} // namespace

QJsonObject PublicPage::recordFacts(const QString &recordPath)
{
    const DrawRecord::Reading reading = DrawRecord::read(recordPath);
    QJsonObject facts{
        {QStringLiteral("file"), QFileInfo(recordPath).fileName()},
        {QStringLiteral("lineCount"), reading.lines.size()},
        {QStringLiteral("lastHash"), reading.lineHashes.isEmpty() ? QString() : reading.lineHashes.last()},
        {QStringLiteral("closed"), false}};
    if (!reading.ok()) {
        facts.insert(QStringLiteral("problem"), reading.problem);
        facts.insert(QStringLiteral("problemLine"), reading.problemLine);
    }
    std::map<qint64, QJsonObject> batches;
    QJsonArray sheets;
    for (qsizetype i = 0; i < reading.lines.size(); ++i) {
        const QJsonObject &line = reading.lines.at(i);
        const QString event = text(line, "event");
        const qint64 k = number(line, "batch");
        if (event == DrawEvents::Opened) {
            for (const char *key : {"group", "currentGroupName", "form", "commitment"})
                facts.insert(QLatin1String(key), text(line, key));
            facts.insert(QStringLiteral("alternate"), line.value(QLatin1String("alternate")).toBool());
            facts.insert(QStringLiteral("openedAt"), text(line, "time"));
            // Format 2: the folder's opening number, which the hall saw with the commitment.
            if (line.contains(QLatin1String("opening")))
                facts.insert(QStringLiteral("opening"), number(line, "opening"));
            QJsonArray lists;
            for (const QJsonValue &value : line.value(QLatin1String("lists")).toArray()) {
                const QJsonObject list = value.toObject();
                lists.append(QJsonObject{{QStringLiteral("role"), text(list, "role")},
                                         {QStringLiteral("file"), text(list, "file")},
                                         {QStringLiteral("fingerprint"), text(list, "fingerprint")},
                                         {QStringLiteral("lines"), number(list, "lines")}});
            }
            facts.insert(QStringLiteral("lists"), lists);
        } else if (event == DrawEvents::NotaryNumbers) {
            facts.insert(QStringLiteral("notaryNumbers"), text(line, "numbers"));
        } else if (event == DrawEvents::BatchStarted) {
            if (!facts.contains(QStringLiteral("notaryNumbers")))
                facts.insert(QStringLiteral("notaryNumbers"), text(line, "notaryNumbers"));
            batches[k] = {{QStringLiteral("batch"), k},
                          {QStringLiteral("batchNumber"), number(line, "batchNumber")},
                          {QStringLiteral("startNumber"), number(line, "startNumber")},
                          {QStringLiteral("drawCount"), number(line, "drawCount")},
                          {QStringLiteral("status"), QStringLiteral("started")},
                          {QStringLiteral("line"), i + 1}};
        } else if (event == DrawEvents::BatchRevealed || event == DrawEvents::BatchSaved ||
                   event == DrawEvents::BatchDiscarded) {
            const auto found = batches.find(k);
            if (found == batches.end())
                continue;
            const QString status = event == DrawEvents::BatchRevealed ? QStringLiteral("revealed")
                                   : event == DrawEvents::BatchSaved  ? QStringLiteral("saved")
                                                                      : QStringLiteral("discarded");
            found->second.insert(QStringLiteral("status"), status);
            if (event == DrawEvents::BatchDiscarded)
                found->second.insert(QStringLiteral("discardedAt"), text(line, "discardedAt"));
        } else if (event == DrawEvents::BatchGivenUp) {
            const auto found = batches.find(k);
            if (found != batches.end())
                found->second.insert(QStringLiteral("status"), QStringLiteral("givenUp"));
        } else if (event == DrawEvents::SheetPrinted) {
            sheets.append(QJsonObject{{QStringLiteral("batch"), k},
                                      {QStringLiteral("line"), i + 1},
                                      {QStringLiteral("hash"), reading.lineHashes.at(i)}});
        } else if (event == DrawEvents::Closed) {
            // Only the closing line reveals S; the secret file beside the record is never read.
            facts.insert(QStringLiteral("closed"), true);
            facts.insert(QStringLiteral("closedAt"), text(line, "time"));
            facts.insert(QStringLiteral("secret"), text(line, "secret"));
        }
    }
    QJsonArray batchList;
    for (const auto &[k, batch] : batches)
        batchList.append(batch);
    facts.insert(QStringLiteral("batches"), batchList);
    facts.insert(QStringLiteral("sheets"), sheets);
    return facts;
}

QJsonObject PublicPage::gather(const AppFolder &folder, const QString &drawTitle,
                               const QList<WinnerRows::Group> &groups, const QDateTime &exportedAt)
{
    QList<WinnerRows::Group> withBatches = groups;
    QList<QList<WinnerBatches::Origin>> origins;
    WinnerBatches::fill(folder, &withBatches, &origins);
    QSet<QString> draws;
    QJsonArray drawList;
    QSet<QPair<QString, qint64>> published;
    for (qsizetype g = 0; g < withBatches.size(); ++g) {
        const WinnerRows::Group &group = withBatches.at(g);
        draws.insert(group.groupName);
        const QJsonArray batches = publishedBatches(group, origins.at(g));
        for (const QJsonValue &batch : batches)
            published.insert({text(batch.toObject(), "record"), number(batch.toObject(), "batch")});
        drawList.append(QJsonObject{{QStringLiteral("name"), group.groupName}, {QStringLiteral("batches"), batches}});
    }
    QJsonArray records;
    for (const QString &path : RecordVerifier::recordFiles(folder)) {
        QJsonObject facts = recordFacts(path);
        if (!draws.contains(text(facts, "currentGroupName")))
            continue;
        QJsonArray batches = facts.value(QStringLiteral("batches")).toArray();
        for (qsizetype i = 0; i < batches.size(); ++i) {
            QJsonObject batch = batches.at(i).toObject();
            batch.insert(QStringLiteral("published"),
                         published.contains({text(facts, "file"), number(batch, "batch")}));
            batches.replace(i, batch);
        }
        facts.insert(QStringLiteral("batches"), batches);
        records.append(facts);
    }
    return {{QStringLiteral("format"), 1},
            {QStringLiteral("title"), drawTitle},
            {QStringLiteral("exportedAt"), exportedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
            {QStringLiteral("draws"), drawList},
            {QStringLiteral("records"), records}};
}

QByteArray PublicPage::html(const QJsonObject &data)
{
    QFile file(QStringLiteral(":/results/public-page.html"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the public page's template is not built in");
    QByteArray page = file.readAll();
    // Inside a script block only "</script" or "<!--" could end or bend it: with every <, > and &
    // written as a JSON escape, the data is inert there whatever a name holds.
    QByteArray json = QJsonDocument(data).toJson(QJsonDocument::Compact);
    json.replace("<", "\\u003c").replace(">", "\\u003e").replace("&", "\\u0026");
    const QString title = text(data, "title") + QStringLiteral("公开摇号结果公示");
    page.replace(kTitleMark.toUtf8(), title.toHtmlEscaped().toUtf8());
    page.replace(kDataMark, json);
    return page;
}

bool PublicPage::write(const QString &path, const QJsonObject &data, QString *error)
{
    return CheckedFile::replace(path, html(data), error);
}

bool PublicPage::isPagePath(const QString &path)
{
    return path.endsWith(QStringLiteral(".html"), Qt::CaseInsensitive) ||
           path.endsWith(QStringLiteral(".htm"), Qt::CaseInsensitive);
}

QString PublicPage::withSuffix(const QString &path)
{
    return isPagePath(path) ? path : path + QStringLiteral(".html");
}
