#include "DrawRecord.h"
#include "Globals.h"
#include "ImportedDay.h"
#include "RecordedDraw.h"
#include "TempAppFolder.h"
#include "TextLayout.h"
#include "WinnerBatches.h"
#include "WinnerRows.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Each case goes from record line to printed row to parsed winner, and the parsed pieces must
// equal what RecordPieces takes from the record line itself. The table therefore holds only input,
// with no expected pieces to keep in step when a case is added.
TEST(WinnerRows, TakesThePiecesBackOutOfTheFixedColumns)
{
    const struct
    {
        const char *name;
        const char *recordLine;
        const char *house; // null: an applicant draw row; "": a house-form row without a house
    } cases[] = {
        {"one-word community", "李明=110105199001011232=东门社区", "3-203"},
        {"space in a short community", "李明=110105199001011232=东门 一期", "3-203"},
        {"spaces in community and house", "欧阳娜娜=42010619850315019X=南 山", "A栋 101"},
        {"community filling its column", "王芳=440304197912310016=幸福里社区", "12栋2单元1502"},
        {"community past its column", "王芳=440304197912310016=阳光花园社区二期", "1-1"},
        {"community starting with a digit", "赵六=320102199911110029=3区 东门", "B-2"},
        {"rare name character, 15-digit ID", "𠮷=110105900101123=西关社区", "3-201"},
        {"ID not of the usual form", "张三=12345=东门 一期", "3-201"},
        {"house form without a house", "李明=110105199001011232=东门 一期", ""},
        {"empty community", "李明=110105199001011232=", "3-201"},
        {"empty community, 15-digit ID", "李明=110105900101123=", "3 201"},
        {"applicant draw, spaced community", "李明=110105199001011232=东门  一期 二号院", nullptr},
        {"applicant draw, two-character name", "王五=42010619850315019x=南山", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString line = QString::fromUtf8(c.recordLine);
        // False for nullptr and for "" alike, as neither row carries a house to look for. The two
        // still take different paths below: nullptr builds a DrawRow, "" a WinnerRowWithoutHouse.
        const bool houseForm = c.house && *c.house;
        // Null for an applicant draw row and empty for a row without a house. QString's == treats
        // the two as equal, so the parser may return either.
        const QString house = c.house ? QString::fromUtf8(c.house) : QString();
        const QString row = !c.house    ? TextLayout::DrawRow(17, line)
                            : houseForm ? TextLayout::HouseDrawRow(17, line, house)
                                        : TextLayout::WinnerRowWithoutHouse(17, line);
        const WinnerRows::Winner winner = WinnerRows::parseRow(row, houseForm);
        const TextLayout::Pieces pieces = TextLayout::RecordPieces(line);
        EXPECT_EQ(winner.number, QStringLiteral("17"));
        EXPECT_EQ(winner.name, pieces.name);
        EXPECT_EQ(winner.idNumber, pieces.idNumber);
        EXPECT_EQ(winner.community, pieces.community) << row.toStdString();
        EXPECT_EQ(winner.house, house) << row.toStdString();
        EXPECT_EQ(winner.row, row);
    }
    // Typed in by hand, not in the columns: nothing after the ID number is lost.
    const WinnerRows::Winner typed = WinnerRows::parseRow(QStringLiteral("3 李明 12345 东门 3-201"), true);
    EXPECT_EQ(typed.idNumber, QStringLiteral("12345"));
    // Without columns the border between community and house is open, so only the two joined are
    // compared. If all of it lands in house, the sum starts with the added space, which trimmed()
    // takes off; an empty house leaves it at the end instead.
    EXPECT_TRUE((typed.community + u' ' + typed.house).trimmed() == QStringLiteral("东门 3-201"));
}

// A folder with twelve applicants and twelve houses, more than the five winners the longest test
// here draws, so neither list runs out.
struct HouseDraw
{
    TempAppFolder app;
    Globals settings;

    HouseDraw()
    {
        QStringList applicants;
        // For i = 7 the line is 申请人7=110101199000000007=阳光花园社区 7期. The same number stands in name,
        // ID and community, so a test can work out a winner's community from the name alone.
        for (int i = 0; i < 12; ++i)
            applicants.append(QStringLiteral("申请人%1=1101011990%2=阳光花园社区 %3期")
                                  .arg(i)
                                  .arg(i, 8, 10, QLatin1Char('0'))
                                  .arg(i));
        QStringList houses;
        // A house has a space inside it too, such as "7栋 208" for i = 7, so a split at the last
        // space would cut it in two.
        for (int i = 0; i < 12; ++i)
            houses.append(QStringLiteral("%1栋 %2").arg(i).arg(201 + i));
        app.writeText(QStringLiteral("数据库/摇号数据/一居室申购名单.txt"),
                      applicants.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n"));
        app.writeText(QStringLiteral("数据库/摇号数据/一居室房源编号.txt"),
                      houses.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n"));
        settings.MenuChoice = 1;
        // The same word begins the names of both list files above and is the group the tests later
        // ask WinnerRows::read for; the three have to agree.
        settings.GroupName1 = QStringLiteral("一居室");
        settings.DrawTitle = QStringLiteral("经济适用住房");
    }
};

// ASSERT_TRUE leaves only this helper, not the test that called it: a failed step is reported with
// its message and the following steps still run.
void ok(const DrawSession::Outcome &outcome)
{
    ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
}

void dropLastLine(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray content = file.readAll();
    // Takes off the final newline in the copy, so that lastIndexOf finds the one before the last
    // line. "a\nb\n" becomes "a\nb", the newline is at 1, and the file is cut to 2 bytes, "a\n".
    // With a single line lastIndexOf gives -1 and the file ends up empty.
    content.chop(1);
    file.resize(content.lastIndexOf('\n') + 1);
}

// A long community with a space is where the columns alone cannot tell the community from
// the house: the record can. A save whose record line was lost to a crash is recorded when
// the screen opens again, and its rows still get their batch.
TEST(WinnerBatches, RowsGetTheirBatchAndExactPiecesFromTheRecords)
{
    for (const bool crashAfterSecondSave : {false, true}) {
        SCOPED_TRACE(crashAfterSecondSave ? "crash between the second save and its record line" : "closed");
        HouseDraw day;
        QString record;
        {
            RecordedDraw draw(day.app.folder(), DrawSession::Form::ApplicantsAndHouses);
            ok(draw.open(day.settings));
            ImportedDay::fixNotaryNumbers(draw);
            record = draw.record().path();
            ok(draw.applyParameters({QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("3")}));
            ok(draw.startDraw());
            ok(draw.revealDraw());
            ok(draw.save());
            draw.session().prepareNextBatch();
            ok(draw.applyParameters({QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("2")}));
            ok(draw.startDraw());
            ok(draw.revealDraw());
            ok(draw.save());
            if (!crashAfterSecondSave)
                ok(draw.close());
        }
        if (crashAfterSecondSave) {
            dropLastLine(record);
            RecordedDraw again(day.app.folder(), DrawSession::Form::ApplicantsAndHouses);
            ok(again.open(day.settings));
            ImportedDay::fixNotaryNumbers(again);
            ok(again.close());
        }

        QString error;
        QList<WinnerRows::Group> groups = WinnerRows::read(day.app.folder(), {QStringLiteral("一居室")}, true, &error);
        ASSERT_EQ(groups.size(), 1);
        ASSERT_EQ(groups[0].winners.size(), 5);
        EXPECT_EQ(WinnerBatches::fill(day.app.folder(), &groups), 0);
        const QStringList batches{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2"),
                                  QStringLiteral("2")};
        for (qsizetype i = 0; i < 5; ++i) {
            const WinnerRows::Winner &w = groups[0].winners[i];
            EXPECT_EQ(w.batch, batches[i]) << i;
            EXPECT_EQ(w.number, QString::number(i + 1));
            // 申请人7 lives in 阳光花园社区 7期 and never in the house column.
            const int who = w.name.mid(3).toInt();
            EXPECT_EQ(w.community, QStringLiteral("阳光花园社区 %1期").arg(who)) << w.row.toStdString();
            EXPECT_TRUE(w.house.contains(QStringLiteral("栋 "))) << w.house.toStdString();
        }
    }
}

TEST(WinnerBatches, RowsNoRecordHoldsStayWithoutBatch)
{
    HouseDraw day;
    {
        RecordedDraw draw(day.app.folder(), DrawSession::Form::ApplicantsAndHouses);
        ok(draw.open(day.settings));
        ImportedDay::fixNotaryNumbers(draw);
        ok(draw.applyParameters({QStringLiteral("4"), QStringLiteral("0"), QStringLiteral("2")}));
        ok(draw.startDraw());
        ok(draw.revealDraw());
        ok(draw.save());
        ok(draw.close());
    }
    // A row typed into the file by hand, and the same row as a saved one repeated: neither was saved by a draw.
    const QString file = QStringLiteral("数据库/中签数据/一居室中签名单.txt");
    const QString saved = day.app.readText(file);
    const QString firstRow = saved.section(QStringLiteral("\r\n"), 0, 0);
    day.app.writeText(
        file, saved +
                  TextLayout::HouseDrawRow(9, QStringLiteral("手工=110105199001011232=东门"), QStringLiteral("9-9")) +
                  QStringLiteral("\r\n") + firstRow + QStringLiteral("\r\n"));
    QString error;
    QList<WinnerRows::Group> groups = WinnerRows::read(day.app.folder(), {QStringLiteral("一居室")}, true, &error);
    ASSERT_EQ(groups[0].winners.size(), 4);
    EXPECT_EQ(WinnerBatches::fill(day.app.folder(), &groups), 2);
    EXPECT_EQ(groups[0].winners[0].batch, QStringLiteral("4"));
    EXPECT_EQ(groups[0].winners[1].batch, QStringLiteral("4"));
    EXPECT_EQ(groups[0].winners[2].batch, QString());
    EXPECT_EQ(groups[0].winners[3].batch, QString());
}

} // namespace
