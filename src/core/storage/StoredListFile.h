#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

class CheckedFile;

// A list file as a store has just written it, for what must change together with it (the
// import record's line and the list's copy): its checksum comes from the store, and its bytes
// again from the store's own file or lines, never from reading the file back into the program.
struct StoredListFile
{
    QString path;
    QByteArray checksum; // SHA-256 of the file's new bytes
    qsizetype lines = 0; // entries, as the import record counts them
    // Writes the file's new bytes again into another file (its copy).
    std::function<bool(CheckedFile &file, QString *error)> writeAgain;
};
