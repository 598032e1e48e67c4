#pragma once

#include <QByteArray>
#include <QString>

// Writes that are on the disk when they return: the data is flushed with
// fdatasync (and a new file's folder entry with fsync of the folder), so a
// power cut after the call cannot lose what the call reported as written.
class SyncedFile
{
public:
    // Appends bytes to path (created when missing). On failure the file is cut back to its old size.
    [[nodiscard]] static bool append(const QString &path, const QByteArray &bytes, QString *error);
    // Creates path with bytes (through a temporary name) and makes it read-only. Fails when path exists.
    [[nodiscard]] static bool createReadOnly(const QString &path, const QByteArray &bytes, QString *error);
    // Creates path with bytes, readable and writable by the owner alone from its first byte on
    // (no other user ever sees it, not even empty), synced. Fails when path exists.
    [[nodiscard]] static bool createPrivate(const QString &path, const QByteArray &bytes, QString *error);
    // Makes a folder's entries (new or renamed files) durable.
    static bool syncFolder(const QString &folder);
};
