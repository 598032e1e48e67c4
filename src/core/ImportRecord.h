#pragma once

#include "AppFolder.h"

#include <QString>
#include <QStringList>

// The line an import store leaves in 数据库/摇号记录/导入记录.jsonl: which list
// file was written, its fingerprint and its line count, so the notary's note
// taken at the import can be matched with the list a draw later opens.
class ImportRecord
{
public:
    static QString fileName() { return QStringLiteral("导入记录.jsonl"); }
    static QString path(const AppFolder &app);

    // Records the stored list files (each with its count of entries); returns their fingerprints
    // in the same order, or an empty list with error set when a file or the record failed.
    static QStringList recordStore(const AppFolder &app, const QString &groupName, const QStringList &files,
                                   const QList<qsizetype> &lineCounts, QString *error);
};
