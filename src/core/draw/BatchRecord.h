#pragma once

#include "PoolLines.h"

#include <QList>
#include <QString>
#include <QStringList>

// One winner of a batch as the stores write it.
struct BatchWinner
{
    int number = 0;     // the row number: StartNumber + position in the batch + 1
    QString recordLine; // the applicant record line, trimmed
    QString house;      // the paired house number; empty in an applicant draw and an alternate draw
};

// Everything a save or a print of one batch writes, taken from the draw
// screen's session at that moment. The draw session builds it; the result
// store writes it; neither needs the other's inner workings.
struct BatchRecord
{
    QString currentGroupName;      // 一居室, or 一居室候补 in an alternate draw
    QString resultText;            // the batch's draw rows joined by CR LF, as shown on the screen
    PoolLines pool;                // applicants not drawn, in pool order
    bool rewriteHouseList = false; // true only in a normal house draw
    PoolLines housePool;           // houses not paired, in pool order (when rewriteHouseList)
    QList<BatchWinner> winners;    // positions 0 .. DrawCount-1 that hold a winner, in pick order

    // CurrentGroupName without a trailing "候补": the group whose list files are rewritten.
    QString baseGroupName() const
    {
        const QString suffix = QStringLiteral("候补");
        return currentGroupName.endsWith(suffix) ? currentGroupName.chopped(suffix.size()) : currentGroupName;
    }
};
