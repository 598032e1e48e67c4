#pragma once

#include "AppFolder.h"

#include <QList>
#include <QString>
#include <QStringList>

// The winners of one draw (a group's normal or alternate draw) read back from
// its winners file in 数据库/中签数据, for exports. The file holds the draw rows
// as the screen showed them (fixed columns); the pieces are taken back out.
class WinnerRows
{
public:
    struct Winner
    {
        QString number; // the row number as written ("19")
        QString name;
        QString idNumber;
        QString community;
        QString house; // empty in an applicant draw and in an alternate draw
        QString row;   // the row as the winners file holds it
        QString batch; // 批次 from the draw record; empty when no record has the row
    };

    struct Group
    {
        QString groupName; // CurrentGroupName of the draw: 一居室 or 一居室候补
        QList<Winner> winners;
    };

    // The pieces of a winners file row. The ID number is the token shaped like one;
    // in the house form the community fills its fixed column (or runs past it up to a
    // space) and the house number is the rest of the row; without houses the community
    // is the rest of the row.
    static Winner parseRow(const QString &row, bool houseForm);

    // The draws of groupNames that have a winners file, each normal draw before
    // its alternate draw. error names a file that could not be read.
    static QList<Group> read(const AppFolder &folder, const QStringList &groupNames, bool houseForm, QString *error);
};
