#include "ImportRecord.h"

#include "DrawRecord.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>

const QString ImportRecord::ListStored = QStringLiteral("listStored");
const QString ImportRecord::Cleared = QStringLiteral("cleared");

namespace {

// How many lines each draw record has now. No draw screen is open while the lists are imported or
// cleared, so this places the line exactly among the draw records' lines, whatever the clock says.
QJsonObject recordLines(const AppFolder &app)
{
    QJsonObject counts;
    const QDir folder(DrawRecord::folder(app));
    for (const QString &name : folder.entryList({QStringLiteral("*.jsonl")}, QDir::Files, QDir::Name)) {
        if (name == ImportRecord::fileName())
            continue;
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            counts.insert(name, qint64(file.readAll().count('\n')));
    }
    return counts;
}

DrawRecord openRecord(const AppFolder &app, QString *error)
{
    if (!DrawRecord::ensureFolder(app, error))
        return {};
    return DrawRecord::openForAppend(ImportRecord::path(app), error);
}

} // namespace

QString ImportRecord::path(const AppFolder &app)
{
    return DrawRecord::folder(app) + QLatin1Char('/') + fileName();
}

QStringList ImportRecord::recordStore(const AppFolder &app, const QString &groupName, const QStringList &files,
                                      const QList<qsizetype> &lineCounts, QString *error)
{
    DrawRecord record = openRecord(app, error);
    if (!record.isValid())
        return {};
    QStringList fingerprints;
    for (qsizetype i = 0; i < files.size(); ++i) {
        QFile file(files.at(i));
        if (!file.open(QIODevice::ReadOnly)) {
            *error =
                QStringLiteral("无法读取文件“%1”：%2").arg(QDir::toNativeSeparators(files.at(i)), file.errorString());
            return {};
        }
        // The copy lets an auditor see what a later change outside the program altered.
        const QString fingerprint = DrawRecord::keepListCopy(app, file.readAll(), error);
        if (fingerprint.isEmpty())
            return {};
        if (!record.append(ListStored,
                           {{QStringLiteral("group"), groupName},
                            {QStringLiteral("file"), QDir(app.root()).relativeFilePath(files.at(i))},
                            {QStringLiteral("fingerprint"), fingerprint},
                            {QStringLiteral("lines"), qint64(lineCounts.value(i))},
                            {QStringLiteral("records"), recordLines(app)}},
                           error))
            return {};
        fingerprints.append(fingerprint);
    }
    return fingerprints;
}

bool ImportRecord::recordClearing(const AppFolder &app, QString *error)
{
    DrawRecord record = openRecord(app, error);
    return record.isValid() && record.append(Cleared, {{QStringLiteral("records"), recordLines(app)}}, error);
}
