#pragma once

#include "AppFolder.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// The draw record (摇号记录) of one opening of a draw screen: a file of JSON
// lines (UTF-8) in 数据库/摇号记录 that only grows. Every line carries its
// number ("seq", from 0), the SHA-256 of the line before it ("prev"; 64 zeros
// on the first line), the event name and the local time, so no line can be
// changed, removed or put in between unseen. append() returns only when the
// line is on the disk. Beside the record: the list files as loaded, named by
// their fingerprints, read-only. The session secret is kept apart, in the
// saves' private folder (数据库/.lottery-intent), readable by the owner only,
// until the closing line reveals it: until then it is the only copy that can
// resume a batch after a crash.
class DrawRecord
{
public:
    static constexpr int HashHexSize = 64;

    // 数据库/摇号记录
    static QString folder(const AppFolder &app);
    // The folder is created when missing (it is the program's own).
    [[nodiscard]] static bool ensureFolder(const AppFolder &app, QString *error);

    // A new, empty record named after the group and the time; the name is made unique.
    static DrawRecord createNew(const AppFolder &app, const QString &currentGroupName, QString *error);
    // An existing record (or a path for one not yet written) to append to. A last line
    // left without its line end by a crash is cut off: it was never reported as written.
    static DrawRecord openForAppend(const QString &path, QString *error);

    bool isValid() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    qint64 lineCount() const { return m_lines; }
    // The SHA-256 of the last line written, or 64 zeros when there is none.
    QString lastLineHash() const { return m_lastHash; }

    // Adds one line: fields plus seq, prev, event and time. Synced before it returns.
    [[nodiscard]] bool append(const QString &event, QJsonObject fields, QString *error);
    // The next line as append would write it (with its line end), counted as written: for a
    // change that puts the record in place with other files (a store's intent).
    QByteArray composeLine(const QString &event, QJsonObject fields);

    // The session secret (hex) in 数据库/.lottery-intent/<record name>.secret, owner-only,
    // written and synced before its commitment is shown.
    [[nodiscard]] bool storeSecret(const QByteArray &secret, QString *error) const;
    static QString secretPath(const QString &recordPath);
    // Where earlier versions kept it: beside the record, readable by all.
    static QString earlierSecretPath(const QString &recordPath);
    // The kept secret, from the private folder or, for a record of an earlier version, beside it.
    static QByteArray readSecret(const QString &recordPath);
    // Once the closing line holds S the private copy goes (an earlier version's file is left).
    static void removeSecret(const QString &recordPath);

    // Keeps bytes (a list file as loaded) in the record folder as <fingerprint>.txt,
    // read-only; an existing copy is left as it is. Returns the fingerprint, empty on failure.
    static QString keepListCopy(const AppFolder &app, const QByteArray &bytes, QString *error);
    // The same with the fingerprint of bytes already worked out; false with *error set.
    static bool keepListCopy(const AppFolder &app, const QByteArray &bytes, const QString &fingerprint, QString *error);
    static QString listCopyPath(const AppFolder &app, const QString &fingerprint);
    static QString listCopyPathIn(const QString &recordFolder, const QString &fingerprint);

    // A record read back with its chain checked.
    struct Reading
    {
        QList<QJsonObject> lines;  // the lines up to the first broken one
        QList<QString> lineHashes; // SHA-256 of each line read
        QString problem;           // empty when the whole file is intact
        qint64 problemLine = 0;    // 1-based line of the problem
        bool ok() const { return problem.isEmpty(); }
    };
    static Reading read(const QString &path);
    static QString hashOfLine(const QByteArray &line);
    static QString noPreviousLine() { return QString(HashHexSize, QLatin1Char('0')); }

private:
    QString m_path;
    qint64 m_lines = 0;
    QString m_lastHash;
};
