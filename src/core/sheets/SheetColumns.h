#pragma once

#include "SheetTable.h"

// Where the list is in a workbook: which sheet, which row is the header (it and
// the rows above it, a title, are skipped), and which column holds which piece of
// a record (0-based, -1 for none).
struct SheetColumns
{
    qsizetype name = -1;
    qsizetype idNumber = -1;
    qsizetype community = -1;
    qsizetype house = -1;
    qsizetype headerRow = -1; // an index into the table's rows; -1: no header, every row is data
    qsizetype sheet = 0;

    // The rows looked at for a header row: titles and notes above it are a few at most.
    static constexpr qsizetype kHeaderSearchRows = 10;

    // From a header row such as 姓名/身份证号码/所属社区/房屋编号 among the first
    // rows (a title above it is not taken for one: a header's cells are short);
    // otherwise name, ID number and community in the first three columns and the
    // house number in the first.
    static SheetColumns guess(const SheetTable &table);
    // The same columns read from the header row chosen (-1 for none).
    static SheetColumns guessWithHeader(const SheetTable &table, qsizetype headerRow);
};
