#pragma once

#include "SheetTable.h"

#include <QString>

// A worksheet (the first unless told) of an .xls workbook (Excel 97-2003), read with libfreexl.
// Text cells are text; integers and decimals are marked as numbers, written
// with at most 15 significant digits as the spreadsheet program shows them.
class XlsReader
{
public:
    static SheetTable read(const QString &path, int sheetIndex = 0);
    static QString numberText(double value);
};
