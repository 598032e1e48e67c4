#include "FolderChain.h"

#include "DrawEvents.h"
#include "DrawRecord.h"
#include "ImportRecord.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QPair>

#include <algorithm>
#include <map>

namespace {

QString str(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString();
}

qint64 num(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toInteger(-1);
}

struct ReadRecord
{
    QString path;
    QString name;
    DrawRecord::Reading reading;
    QJsonObject opened() const { return reading.lines.isEmpty() ? QJsonObject() : reading.lines.first(); }
};

QList<ReadRecord> readRecords(const AppFolder &app)
{
    QList<ReadRecord> records;
    const QDir folder(DrawRecord::folder(app));
    for (const QString &name : folder.entryList({QStringLiteral("*.jsonl")}, QDir::Files, QDir::Name)) {
        if (name == ImportRecord::fileName())
            continue;
        const QString path = folder.filePath(name);
        records.append({path, name, DrawRecord::read(path)});
    }
    std::stable_sort(records.begin(), records.end(), [](const ReadRecord &a, const ReadRecord &b) {
        return str(a.opened(), "time") < str(b.opened(), "time");
    });
    return records;
}

// A record's opening number: its own, or for one of an earlier version its place among the folder's
// records in the order they were opened (those all come before the first chained one).
qint64 openingNumber(const ReadRecord &record, qsizetype place)
{
    return FolderChain::formatOf(record.opened()) >= FolderChain::Format ? num(record.opened(), "opening")
                                                                         : qint64(place + 1);
}

QJsonObject importLink(const AppFolder &app)
{
    const DrawRecord::Reading imports = DrawRecord::read(ImportRecord::path(app));
    return {{QStringLiteral("lines"), qint64(imports.lines.size())},
            {QStringLiteral("lastLine"),
             imports.lineHashes.isEmpty() ? DrawRecord::noPreviousLine() : imports.lineHashes.last()}};
}

} // namespace

QStringList FolderChain::recordFiles(const AppFolder &app)
{
    QStringList paths;
    for (const ReadRecord &record : readRecords(app))
        paths.append(record.path);
    return paths;
}

int FolderChain::formatOf(const QJsonObject &opened)
{
    return int(opened.value(QLatin1String("format")).toInteger(1));
}

QJsonObject FolderChain::linksForNewOpening(const AppFolder &app)
{
    const QList<ReadRecord> records = readRecords(app);
    QJsonObject links{{QStringLiteral("importRecord"), importLink(app)}};
    if (records.isEmpty()) {
        links.insert(QStringLiteral("opening"), 1);
        links.insert(QStringLiteral("previousRecord"), QJsonValue::Null);
        return links;
    }
    // The newest opening: the highest number (the order of the times only breaks ties).
    qsizetype newest = 0;
    for (qsizetype i = 1; i < records.size(); ++i) {
        if (openingNumber(records.at(i), i) >= openingNumber(records.at(newest), newest))
            newest = i;
    }
    const ReadRecord &previous = records.at(newest);
    const qint64 number = openingNumber(previous, newest);
    links.insert(QStringLiteral("opening"), number + 1);
    links.insert(QStringLiteral("previousRecord"),
                 QJsonObject{{QStringLiteral("file"), previous.name},
                             {QStringLiteral("opening"), number},
                             {QStringLiteral("lines"), qint64(previous.reading.lines.size())},
                             {QStringLiteral("lastLine"), previous.reading.lineHashes.isEmpty()
                                                              ? DrawRecord::noPreviousLine()
                                                              : previous.reading.lineHashes.last()}});
    return links;
}

FolderChain::Result FolderChain::check(const AppFolder &app)
{
    Result result;
    const auto fail = [&](const QString &divergence) {
        result.divergence = divergence;
        return result;
    };
    const QList<ReadRecord> records = readRecords(app);
    std::map<QString, qsizetype> byName;
    for (qsizetype i = 0; i < records.size(); ++i)
        byName[records.at(i).name] = i;
    const DrawRecord::Reading imports = DrawRecord::read(ImportRecord::path(app));
    const QString importName = ImportRecord::fileName();
    if (!imports.ok() && QFileInfo::exists(ImportRecord::path(app)))
        return fail(QStringLiteral("%1 第%2行：%3").arg(importName).arg(imports.problemLine).arg(imports.problem));

    // Every record the import record counted is still there, with at least the lines it counted.
    for (qsizetype i = 0; i < imports.lines.size(); ++i) {
        const QJsonObject counts = imports.lines.at(i).value(QLatin1String("records")).toObject();
        for (auto it = counts.begin(); it != counts.end(); ++it) {
            const auto found = byName.find(it.key());
            if (found == byName.end())
                return fail(QStringLiteral("%1 第%2行：记下的摇号记录“%3”（%4行）不存在（记录被删除）")
                                .arg(importName)
                                .arg(i + 1)
                                .arg(it.key())
                                .arg(it.value().toInteger()));
            if (records.at(found->second).reading.lines.size() < it.value().toInteger())
                return fail(QStringLiteral("%1 第%2行：记下的摇号记录“%3”有%4行，现在只剩%5行（记录被截短）")
                                .arg(importName)
                                .arg(i + 1)
                                .arg(it.key())
                                .arg(it.value().toInteger())
                                .arg(records.at(found->second).reading.lines.size()));
        }
    }

    std::map<qint64, QString> numbers;   // opening number -> record
    std::map<QString, QString> linkedBy; // record -> the record whose opening links to it
    for (qsizetype i = 0; i < records.size(); ++i) {
        const ReadRecord &record = records.at(i);
        const QJsonObject opened = record.opened();
        if (str(opened, "event") != DrawEvents::Opened)
            continue; // the record's own check names it
        const qint64 number = openingNumber(record, i);
        result.openings.append(
            {record.name, number, str(opened, "commitment"), str(opened, "time"), str(opened, "currentGroupName")});
        const QString place = QStringLiteral("%1 第1行").arg(record.name);
        if (numbers.count(number))
            return fail(QStringLiteral("%1：第%2次打开已由“%3”记录（同一次打开有两份记录）")
                            .arg(place)
                            .arg(number)
                            .arg(numbers[number]));
        numbers[number] = record.name;
        if (formatOf(opened) < Format)
            continue;

        const QJsonValue previousValue = opened.value(QLatin1String("previousRecord"));
        if (previousValue.isNull()) {
            if (number != 1)
                return fail(QStringLiteral("%1：第%2次打开没有记下前一份摇号记录").arg(place).arg(number));
        } else {
            const QJsonObject previous = previousValue.toObject();
            const QString file = str(previous, "file");
            const qint64 lines = num(previous, "lines");
            const auto found = byName.find(file);
            if (found == byName.end())
                return fail(QStringLiteral("%1：前一份摇号记录“%2”（第%3次打开）不存在（记录被删除）")
                                .arg(place, file)
                                .arg(num(previous, "opening")));
            const ReadRecord &before = records.at(found->second);
            if (lines < 1 || before.reading.lineHashes.size() < lines ||
                before.reading.lineHashes.at(lines - 1) != str(previous, "lastLine"))
                return fail(QStringLiteral("%1：前一份摇号记录“%2”的第%3行与打开时记下的哈希值不符"
                                           "（该记录在此后被改动或截短）")
                                .arg(place, file)
                                .arg(lines));
            const qint64 beforeNumber = openingNumber(before, found->second);
            if (num(previous, "opening") != beforeNumber || number != beforeNumber + 1)
                return fail(QStringLiteral("%1：第%2次打开接在第%3次之后，但前一份记录是第%4次打开"
                                           "（中间的记录被删除或编号被改动）")
                                .arg(place)
                                .arg(number)
                                .arg(num(previous, "opening"))
                                .arg(beforeNumber));
            if (linkedBy.count(file))
                return fail(
                    QStringLiteral("%1：“%2”之后已接有“%3”（一次打开被另一次取代）").arg(place, file, linkedBy[file]));
            linkedBy[file] = record.name;
        }
        const QJsonObject importRecord = opened.value(QLatin1String("importRecord")).toObject();
        const qint64 importLines = num(importRecord, "lines");
        const QString importHash = str(importRecord, "lastLine");
        const bool importHolds = importLines == 0 ? importHash == DrawRecord::noPreviousLine()
                                                  : importLines > 0 && imports.lineHashes.size() >= importLines &&
                                                        imports.lineHashes.at(importLines - 1) == importHash;
        if (!importHolds)
            return fail(QStringLiteral("%1：%2的第%3行与打开时记下的哈希值不符（导入记录在此后被改动或截短）")
                            .arg(place, importName)
                            .arg(importLines));
    }
    // No number left out: an opening whose record went leaves a gap, unless it was the newest.
    qint64 expected = 1;
    for (const auto &[number, name] : numbers) {
        if (number != expected)
            return fail(QStringLiteral("第%1次打开的摇号记录缺失（下一份是“%2”，第%3次打开）")
                            .arg(expected)
                            .arg(name)
                            .arg(number));
        ++expected;
    }
    std::sort(result.openings.begin(), result.openings.end(),
              [](const Opening &a, const Opening &b) { return a.number < b.number; });
    if (!records.isEmpty())
        result.report.append(QStringLiteral("各次打开前后相接：共%1次打开，无缺失、无改动").arg(numbers.size()));
    result.ok = true;
    return result;
}
