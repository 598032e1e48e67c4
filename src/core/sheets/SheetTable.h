#pragma once

#include <QList>

#include <algorithm>
#include <QString>
#include <QStringList>

// What a spreadsheet reader hands on: the non-empty rows of one sheet, each
// with the row number the operator sees in the spreadsheet program, and the
// names of all the workbook's sheets.
struct SheetCell
{
    QString text;
    // The cell held a number, not text: a long ID number stored this way has
    // already lost digits (1.10105E+17), so it must never be taken as text.
    bool numeric = false;
};

struct SheetRow
{
    qsizetype number = 0; // 1-based
    QList<SheetCell> cells;

    SheetCell cell(qsizetype column) const
    {
        return column >= 0 && column < cells.size() ? cells.at(column) : SheetCell();
    }
};

struct SheetTable
{
    // Row numbers beyond the spreadsheet programs' last row (1,048,576) mark a broken file.
    static constexpr qsizetype kMaxRowNumber = qsizetype(1) << 20;

    QList<SheetRow> rows;
    QStringList sheetNames; // every sheet of the workbook, in order (one, unnamed, for a text file)
    qsizetype sheet = 0;    // the one read
    QString error;          // names the file and what is wrong; empty when it was read
    bool ok() const { return error.isEmpty(); }
    qsizetype columnCount() const
    {
        qsizetype count = 0;
        for (const SheetRow &row : rows)
            count = std::max(count, row.cells.size());
        return count;
    }
};
