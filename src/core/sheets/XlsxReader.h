#pragma once

#include "SheetTable.h"

#include <QString>

// A worksheet (the first unless told) of an .xlsx workbook (Excel, WPS): the zip opened with
// libzip, the workbook, its relations, the shared strings and the sheet read
// with QXmlStreamReader. Shared, inline and formula strings are text; a
// number keeps its stored digits and is marked as a number.
class XlsxReader
{
public:
    static SheetTable read(const QString &path, int sheetIndex = 0);
};
