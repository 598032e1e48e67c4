#include "ImportRecord.h"

#include "CheckedFile.h"
#include "DrawRecord.h"
#include "SaveIntent.h"
#include "Sha256.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

bool ImportRecord::addStore(const AppFolder &app, SaveIntent &intent, const QString &groupName,
                            const QList<StoredListFile> &written, QStringList *fingerprints, QString *error)
{
    DrawRecord record = openRecord(app, error);
    if (!record.isValid())
        return false;
    // The record as it stands (a line torn by a crash already cut off), followed by the new lines.
    QByteArray content;
    QFile old(record.path());
    if (old.exists()) {
        if (!old.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("无法读取文件“%1”").arg(QDir::toNativeSeparators(record.path()));
            return false;
        }
        content = old.readAll();
    }
    const QJsonObject lines = recordLines(app);
    QStringList kept;
    for (const StoredListFile &list : written) {
        const QString fingerprint = QString::fromLatin1(list.checksum.toHex());
        // The copy lets an auditor see what a later change outside the program altered; the name is
        // the content, so a copy already there (the same list stored before) serves.
        const QString copyPath = DrawRecord::listCopyPath(app, fingerprint);
        if (!QFileInfo::exists(copyPath) && !kept.contains(fingerprint)) {
            CheckedFile *copy = intent.addTarget(copyPath, error);
            if (!copy)
                return false;
            copy->makeReadOnly();
            if (!list.writeAgain(*copy, error))
                return false;
            kept.append(fingerprint);
        }
        content +=
            record.composeLine(ListStored, {{QStringLiteral("group"), groupName},
                                            {QStringLiteral("file"), QDir(app.root()).relativeFilePath(list.path)},
                                            {QStringLiteral("fingerprint"), fingerprint},
                                            {QStringLiteral("lines"), qint64(list.lines)},
                                            {QStringLiteral("records"), lines}});
        fingerprints->append(fingerprint);
    }
    CheckedFile *target = intent.addTarget(record.path(), error);
    return target && target->write(content, error);
}

QStringList ImportRecord::recordStore(const AppFolder &app, const QString &groupName, const QStringList &files,
                                      const QList<qsizetype> &lineCounts, QString *error)
{
    QList<StoredListFile> written;
    for (qsizetype i = 0; i < files.size(); ++i) {
        QFile file(files.at(i));
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("无法读取文件“%1”").arg(QDir::toNativeSeparators(files.at(i)));
            return {};
        }
        const QByteArray bytes = file.readAll();
        written.append({files.at(i), Sha256::hash(bytes), lineCounts.value(i),
                        [bytes](CheckedFile &copy, QString *copyError) { return copy.write(bytes, copyError); }});
    }
    SaveIntent intent(app, QStringLiteral("记录“%1”的名单").arg(groupName), false);
    QStringList fingerprints;
    if (!addStore(app, intent, groupName, written, &fingerprints, error) || !intent.commitFiles(error))
        return {};
    return fingerprints;
}

bool ImportRecord::recordClearing(const AppFolder &app, QString *error)
{
    DrawRecord record = openRecord(app, error);
    return record.isValid() && record.append(Cleared, {{QStringLiteral("records"), recordLines(app)}}, error);
}
