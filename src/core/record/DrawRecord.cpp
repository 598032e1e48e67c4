#include "DrawRecord.h"

#include "FileProblem.h"
#include "ListFingerprint.h"
#include "SaveIntent.h"
#include "SyncedFile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

const QString kSeq = QStringLiteral("seq");
const QString kPrev = QStringLiteral("prev");
const QString kEvent = QStringLiteral("event");
const QString kTime = QStringLiteral("time");

} // namespace

QString DrawRecord::folder(const AppFolder &app)
{
    return app.path(QStringLiteral("数据库/摇号记录"));
}

bool DrawRecord::ensureFolder(const AppFolder &app, QString *error)
{
    const QString path = folder(app);
    if (QFileInfo(path).isDir())
        return true;
    if (!QDir().mkpath(path)) {
        *error = QStringLiteral("无法建立文件夹“%1”").arg(QDir::toNativeSeparators(path));
        return false;
    }
    SyncedFile::syncFolder(QFileInfo(path).absolutePath());
    return true;
}

QString DrawRecord::hashOfLine(const QByteArray &line)
{
    return QString::fromLatin1(QCryptographicHash::hash(line, QCryptographicHash::Sha256).toHex());
}

DrawRecord DrawRecord::createNew(const AppFolder &app, const QString &currentGroupName, QString *error)
{
    if (!ensureFolder(app, error))
        return {};
    const QString stem = folder(app) + QLatin1Char('/') + currentGroupName + QLatin1Char('_') +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    QString path = stem + QStringLiteral(".jsonl");
    for (int n = 2;
         QFileInfo::exists(path) || QFileInfo::exists(secretPath(path)) || QFileInfo::exists(earlierSecretPath(path));
         ++n)
        path = stem + QStringLiteral("_%1.jsonl").arg(n);
    DrawRecord record;
    record.m_path = path;
    record.m_lastHash = noPreviousLine();
    return record;
}

DrawRecord DrawRecord::openForAppend(const QString &path, QString *error)
{
    DrawRecord record;
    record.m_path = path;
    record.m_lastHash = noPreviousLine();
    QFile file(path);
    if (!file.exists())
        return record;
    if (!file.open(QIODevice::ReadWrite)) {
        *error = QStringLiteral("无法打开摇号记录“%1”：%2")
                     .arg(QDir::toNativeSeparators(path), FileProblem::openReason(path, true));
        return {};
    }
    QByteArray content = file.readAll();
    const qsizetype end = content.lastIndexOf('\n') + 1;
    if (end < content.size()) {
        file.resize(end);
        content.truncate(end);
    }
    file.close();
    const QList<QByteArray> lines = content.split('\n');
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        ++record.m_lines;
        record.m_lastHash = hashOfLine(line);
    }
    return record;
}

bool DrawRecord::append(const QString &event, QJsonObject fields, QString *error)
{
    const qint64 lines = m_lines;
    const QString lastHash = m_lastHash;
    const QByteArray line = composeLine(event, std::move(fields));
    if (!SyncedFile::append(m_path, line, error)) {
        m_lines = lines;
        m_lastHash = lastHash;
        return false;
    }
    return true;
}

QByteArray DrawRecord::composeLine(const QString &event, QJsonObject fields)
{
    fields.insert(kSeq, m_lines);
    fields.insert(kPrev, m_lastHash);
    fields.insert(kEvent, event);
    fields.insert(kTime, QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
    const QByteArray line = QJsonDocument(fields).toJson(QJsonDocument::Compact);
    ++m_lines;
    m_lastHash = hashOfLine(line);
    return line + '\n';
}

QString DrawRecord::earlierSecretPath(const QString &recordPath)
{
    QString stem = recordPath;
    if (stem.endsWith(QStringLiteral(".jsonl")))
        stem.chop(6);
    return stem + QStringLiteral(".secret");
}

QString DrawRecord::secretPath(const QString &recordPath)
{
    QDir data = QFileInfo(recordPath).absoluteDir();
    data.cdUp();
    return QDir(data.filePath(SaveIntent::folderName())).filePath(QFileInfo(earlierSecretPath(recordPath)).fileName());
}

bool DrawRecord::storeSecret(const QByteArray &secret, QString *error) const
{
    const QString path = secretPath(m_path);
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(folder)) {
            *error = QStringLiteral("无法建立文件夹“%1”").arg(QDir::toNativeSeparators(folder));
            return false;
        }
        SyncedFile::syncFolder(QFileInfo(folder).absolutePath());
    }
    // The program's own folder: nobody else needs to look into it.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return SyncedFile::createPrivate(path, secret.toHex(), error);
}

QByteArray DrawRecord::readSecret(const QString &recordPath)
{
    for (const QString &path : {secretPath(recordPath), earlierSecretPath(recordPath)}) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            return QByteArray::fromHex(file.readAll().trimmed());
    }
    return {};
}

void DrawRecord::removeSecret(const QString &recordPath)
{
    const QString path = secretPath(recordPath);
    if (QFile::remove(path))
        SyncedFile::syncFolder(QFileInfo(path).absolutePath());
}

QString DrawRecord::listCopyPathIn(const QString &recordFolder, const QString &fingerprint)
{
    return recordFolder + QLatin1Char('/') + fingerprint + QStringLiteral(".txt");
}

QString DrawRecord::listCopyPath(const AppFolder &app, const QString &fingerprint)
{
    return listCopyPathIn(folder(app), fingerprint);
}

QString DrawRecord::keepListCopy(const AppFolder &app, const QByteArray &bytes, QString *error)
{
    const QString fingerprint = ListFingerprint::ofBytes(bytes);
    return keepListCopy(app, bytes, fingerprint, error) ? fingerprint : QString();
}

bool DrawRecord::keepListCopy(const AppFolder &app, const QByteArray &bytes, const QString &fingerprint, QString *error)
{
    if (!ensureFolder(app, error))
        return false;
    const QString path = listCopyPath(app, fingerprint);
    // The name is the content: a copy already there (an earlier opening of the same list) serves.
    if (QFileInfo::exists(path))
        return true;
    return SyncedFile::createReadOnly(path, bytes, error);
}

DrawRecord::Reading DrawRecord::read(const QString &path)
{
    Reading reading;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reading.problem = QStringLiteral("无法读取摇号记录：%1").arg(FileProblem::openReason(path));
        reading.problemLine = 0;
        return reading;
    }
    const QByteArray content = file.readAll();
    QList<QByteArray> lines = content.split('\n');
    const bool complete = content.isEmpty() || content.endsWith('\n');
    if (lines.size() > 0 && lines.last().isEmpty())
        lines.removeLast();
    QString previous = noPreviousLine();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const qint64 number = i + 1;
        auto fail = [&](const QString &problem) {
            reading.problem = problem;
            reading.problemLine = number;
            return reading;
        };
        if (i == lines.size() - 1 && !complete)
            return fail(QStringLiteral("最后一行不完整（写入时中断）"));
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject())
            return fail(QStringLiteral("不是有效的记录行"));
        const QJsonObject object = document.object();
        if (object.value(kSeq).toInteger(-1) != i)
            return fail(QStringLiteral("行号不符：这是第%1行，记录写的是第%2行（前面缺了、多了或调换了记录行）")
                            .arg(number)
                            .arg(object.value(kSeq).toInteger(-2) + 1));
        if (object.value(kPrev).toString() != previous)
            return fail(QStringLiteral("与上一行的链接不符（上一行被改动、删除，或本行被移动、插入）"));
        reading.lines.append(object);
        previous = hashOfLine(line);
        reading.lineHashes.append(previous);
    }
    return reading;
}
