#include "ImportedDay.h"

#include "ImportRecord.h"

#include <gtest/gtest.h>

namespace ImportedDay {

// Padding i to eight digits completes an 18-digit ID number: applicant 7 is
// 申请人7=110101199000000007=东门社区.
QString applicantLine(int i)
{
    return QStringLiteral("申请人%1=1101011990%2=东门社区").arg(i).arg(i, 8, 10, QLatin1Char('0'));
}

void importLists(const TempAppFolder &app, int applicants, int houses)
{
    QStringList applicantLines;
    for (int i = 0; i < applicants; ++i)
        applicantLines.append(applicantLine(i));
    QStringList files{QStringLiteral("数据库/摇号数据/%1申购名单.txt").arg(group())};
    app.writeText(files.last(), applicantLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n"));
    // counts runs parallel to files, one entry per list, so both grow together when there are
    // houses.
    QList<qsizetype> counts{applicants};
    if (houses > 0) {
        QStringList houseLines;
        for (int i = 0; i < houses; ++i)
            houseLines.append(QStringLiteral("3-%1").arg(201 + i));
        files.append(QStringLiteral("数据库/摇号数据/%1房源编号.txt").arg(group()));
        app.writeText(files.last(), houseLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n"));
        counts.append(houses);
    }
    // Only now are the paths made absolute, because writeText takes them relative to the folder.
    for (QString &file : files)
        file = app.path(file);
    QString error;
    EXPECT_EQ(ImportRecord::recordStore(app.folder(), group(), files, counts, &error).size(), files.size())
        << error.toStdString();
}

Globals settings()
{
    Globals settings;
    settings.MenuChoice = 1;
    settings.GroupName1 = group();
    settings.DrawTitle = QStringLiteral("经济适用住房");
    return settings;
}

void fixNotaryNumbers(RecordedDraw &draw, const QString &numbers)
{
    if (draw.notaryNumbersFixed())
        return;
    const DrawSession::Outcome shown = draw.showCommitment();
    EXPECT_TRUE(shown.ok) << shown.message.toStdString();
    const DrawSession::Outcome entered = draw.setNotaryNumbers(numbers);
    EXPECT_TRUE(entered.ok) << entered.message.toStdString();
}

} // namespace ImportedDay
