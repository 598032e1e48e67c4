#pragma once

#include "SheetColumns.h"
#include "SheetTable.h"

#include <QList>
#include <QString>
#include <QStringList>

// Turns the rows of a sheet into the record lines of a text import, so that
// everything after the import (display rows, checks, store, draw) is the same:
// "姓名=身份证号=所属社区" per applicant, the house number per house. A row
// whose chosen cells are all empty is skipped; the header row and the rows above it are skipped.
class SheetRecords
{
public:
    struct Result
    {
        QStringList lines;
        QList<qsizetype> rowNumbers; // the sheet row of each line
        QString error;               // names the file and the row; no line is taken then
        bool ok() const { return error.isEmpty(); }
    };
    static Result applicants(const SheetTable &table, const SheetColumns &columns, const QString &path);
    static Result houses(const SheetTable &table, const SheetColumns &columns, const QString &path);

    // An ID number that a spreadsheet program turned into a number: stored as a
    // number, or written in exponent form ("1.10105E+17") in a text file.
    static bool lostToNumber(const SheetCell &cell);
};
