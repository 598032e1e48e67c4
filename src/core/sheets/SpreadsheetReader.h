#pragma once

#include "SheetTable.h"

#include <QString>

// Reads an operator's spreadsheet by its kind: .xlsx, .xls, .csv, and text
// saved as "Unicode 文本" (tab-separated UTF-16 with a BOM).
class SpreadsheetReader
{
public:
    // True for a file this reader takes; a .txt only when it starts with a UTF-16 BOM
    // (other .txt files hold the "姓名=身份证号=所属社区" lines of a text import).
    static bool isSpreadsheet(const QString &path);
    // .xlsx and .xls: files of cells, with no encoding to choose.
    static bool isWorkbook(const QString &path);
    // The sheet at sheetIndex; -1: the first sheet with a header row, else the first that holds
    // a row (a note sheet before the list is passed over). A workbook is read by the child
    // process (SheetReaderProcess): the spreadsheet libraries never run in the program.
    static SheetTable read(const QString &path, int sheetIndex = -1);
    // The same, here: for the child process itself.
    static SheetTable readInThisProcess(const QString &path, int sheetIndex = -1);
    // "*.xlsx *.xls *.csv *.txt" and the like, for the file-open dialog.
    static QString fileDialogFilter();
};
