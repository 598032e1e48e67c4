#pragma once

#include <QList>

#include <algorithm>
#include <QString>

// What a spreadsheet reader hands on: the non-empty rows of the first sheet,
// each with the row number the operator sees in the spreadsheet program.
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
    QList<SheetRow> rows;
    QString error; // names the file and what is wrong; empty when it was read
    bool ok() const { return error.isEmpty(); }
    qsizetype columnCount() const
    {
        qsizetype count = 0;
        for (const SheetRow &row : rows)
            count = std::max(count, row.cells.size());
        return count;
    }
};
