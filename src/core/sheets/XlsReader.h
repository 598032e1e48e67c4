#pragma once

#include "SheetTable.h"

#include <QString>

// The first worksheet of an .xls workbook (Excel 97-2003), read with libfreexl.
// Text cells are text; integers and decimals are marked as numbers, written
// with at most 15 significant digits as the spreadsheet program shows them.
class XlsReader
{
public:
    static SheetTable read(const QString &path);
    static QString numberText(double value);
};
