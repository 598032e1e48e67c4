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
    };

    struct Group
    {
        QString groupName; // CurrentGroupName of the draw: 一居室 or 一居室候补
        QList<Winner> winners;
    };

    // The pieces of a winners file row. In the house form the community is one
    // word and the house number the rest of the row; in the applicant form the
    // community is the rest of the row.
    static Winner parseRow(const QString &row, bool houseForm);

    // The draws of groupNames that have a winners file, each normal draw before
    // its alternate draw. error names a file that could not be read.
    static QList<Group> read(const AppFolder &folder, const QStringList &groupNames, bool houseForm, QString *error);
};
