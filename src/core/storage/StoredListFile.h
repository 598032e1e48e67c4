#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

class CheckedFile;

// A list file as a store has just written it, for what must change together with it (the
// import record's line and the list's copy): its checksum and its bytes again come from the
// store's own lines, never from reading the file back.
struct StoredListFile
{
    QString path;
    QByteArray checksum; // SHA-256 of the file's new bytes
    qsizetype lines = 0; // entries, as the import record counts them
    // Writes the file's new bytes again into another file (its copy).
    std::function<bool(CheckedFile &file, QString *error)> writeAgain;
};
