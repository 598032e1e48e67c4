#pragma once

#include "SheetTable.h"

// Which column of a sheet holds which piece of a record (0-based, -1 for
// none), and whether the first row is a header to be skipped.
struct SheetColumns
{
    qsizetype name = -1;
    qsizetype idNumber = -1;
    qsizetype community = -1;
    qsizetype house = -1;
    bool headerRow = false;

    // From a header row such as 姓名/身份证号码/所属社区/房屋编号 when the first
    // row has one; otherwise name, ID number and community in the first three
    // columns and the house number in the first.
    static SheetColumns guess(const SheetTable &table);
};
