#include "ImportRecord.h"

#include "DrawRecord.h"
#include "ListFingerprint.h"

#include <QDir>
#include <QJsonObject>

QString ImportRecord::path(const AppFolder &app)
{
    return DrawRecord::folder(app) + QLatin1Char('/') + fileName();
}

QStringList ImportRecord::recordStore(const AppFolder &app, const QString &groupName, const QStringList &files,
                                      const QList<qsizetype> &lineCounts, QString *error)
{
    if (!DrawRecord::ensureFolder(app, error))
        return {};
    DrawRecord record = DrawRecord::openForAppend(path(app), error);
    if (!record.isValid())
        return {};
    QStringList fingerprints;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString fingerprint = ListFingerprint::ofFile(files.at(i), error);
        if (fingerprint.isEmpty())
            return {};
        if (!record.append(QStringLiteral("listStored"),
                           {{QStringLiteral("group"), groupName},
                            {QStringLiteral("file"), QDir(app.root()).relativeFilePath(files.at(i))},
                            {QStringLiteral("fingerprint"), fingerprint},
                            {QStringLiteral("lines"), qint64(lineCounts.value(i))}},
                           error))
            return {};
        fingerprints.append(fingerprint);
    }
    return fingerprints;
}
