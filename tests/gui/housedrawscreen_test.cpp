#include "DrawScreenFixture.h"

#include "HouseDrawScreen.h"
#include "ResultDatabase.h"
#include "TextFile.h"
#include "TextLayout.h"

#include <QPrintPreviewDialog>

using namespace drawtest;

namespace {

using Fixture = ScreenFixture<HouseDrawScreen>;

// Builds house numbers that are all different and hold no spaces. Counting starts at 1, so i = 1
// gives "1-101", i = 99 gives "1-199" and i = 100 rolls over to "2-100". A count of 0 gives an
// empty list.
QStringList houseNumbers(int count)
{
    QStringList houses;
    for (int i = 1; i <= count; ++i)
        houses.append(QStringLiteral("%1-%2").arg(1 + i / 100).arg(100 + i % 100));
    return houses;
}

// Opens the database file afresh, so the rows come from disk and not from the screen. A failed
// read marks the test as failed but still returns, because the ASSERT macros cannot be used in a
// function with a return value. Callers therefore assert the row count before they index the list.
QList<ResultRow> rowsOf(const TempAppFolder &app, ResultDatabase::Table table)
{
    QList<ResultRow> rows;
    QString error;
    EXPECT_TRUE(ResultDatabase(app.folder().databaseFile()).readRows(table, &rows, &error)) << error.toStdString();
    return rows;
}

TEST(HouseDrawScreen, ShowsTheHouseCountAndColumn)
{
    Fixture f;
    f.writeApplicants(QStringLiteral("二居室"), applicantLines(120));
    f.writeHouses(QStringLiteral("二居室"), houseNumbers(100));
    DrawScreen &screen = f.open(3);
    ASSERT_TRUE(f.loaded);
    EXPECT_EQ(screen.objectName(), QStringLiteral("Frmyhfy"));
    EXPECT_TRUE(screen.houses());
    EXPECT_EQ(f.labelText(QStringLiteral("Label3")), QStringLiteral("120"));
    EXPECT_EQ(f.labelText(QStringLiteral("Label5")), QStringLiteral("100"));
    EXPECT_EQ(f.labelText(QStringLiteral("Label4")), QStringLiteral("18"));
    EXPECT_EQ(f.labelText(QStringLiteral("Label2_6")), QStringLiteral("本组房源      套"));
    EXPECT_EQ(f.child<RowBox>(QStringLiteral("Text1"))->text(),
              QStringLiteral("序号 姓 名          身 份 证 号     所属社区  房屋编号"));
    EXPECT_EQ(f.labelText(QStringLiteral("Label1")), QStringLiteral("Velmora经济适用住房二居室第1组摇号"));
    // The three counters stand left to right on the top band, each number in its caption's blank.
    const QLabel *pool = f.child<QLabel>(QStringLiteral("Label2_0"));
    const QLabel *houses = f.child<QLabel>(QStringLiteral("Label2_6"));
    const QLabel *drawn = f.child<QLabel>(QStringLiteral("Label2_2"));
    EXPECT_LT(pool->geometry().right(), houses->x());
    EXPECT_LT(houses->geometry().right(), drawn->x());
    for (const char *pair : {"Label2_0:Label3", "Label2_6:Label5", "Label2_2:Label4"}) {
        const QStringList names = QString::fromLatin1(pair).split(QLatin1Char(':'));
        const QRect caption = f.child<QLabel>(names[0])->geometry();
        const QRect number = f.child<QLabel>(names[1])->geometry();
        EXPECT_GT(number.left(), caption.left()) << pair;
        EXPECT_LT(number.right(), caption.right()) << pair;
    }
}

TEST(HouseDrawScreen, BatchPairsEveryWinnerWithADifferentHouse)
{
    Fixture f;
    f.writeApplicants(QStringLiteral("二居室"), applicantLines(120));
    const QStringList houses = houseNumbers(100);
    f.writeHouses(QStringLiteral("二居室"), houses);
    f.open(3);
    f.key(Qt::Key_CapsLock);
    // Rolling rows carry a house column.
    f.screen->rollTick();
    const QStringList rolling = f.resultBox()->lines();
    ASSERT_EQ(rolling.size(), 14);
    for (const QString &row : rolling)
        EXPECT_TRUE(houses.contains(row.section(QLatin1Char(' '), -1))) << row.toStdString();
    f.key(Qt::Key_Space);

    const QList<DrawSession::Winner> winners = f.session().winners();
    ASSERT_EQ(winners.size(), 18);
    QSet<QString> paired;
    const QStringList rows = f.resultBox()->lines();
    ASSERT_EQ(rows.size(), 18);
    for (int i = 0; i < 18; ++i) {
        ASSERT_TRUE(winners[i].hasHouse);
        paired.insert(winners[i].house);
        EXPECT_EQ(rows[i], f.shown(TextLayout::HouseDrawRow(i + 1, winners[i].recordLine, winners[i].house)));
    }
    EXPECT_EQ(paired.size(), 18);
    EXPECT_EQ(f.session().pool().size(), 102);
    EXPECT_EQ(f.session().housePool().size(), 82);
    for (const QString &house : houses)
        EXPECT_NE(paired.contains(house), f.session().housePool().contains(house)) << house.toStdString();
    // The counts on screen change with the next batch only.
    EXPECT_EQ(f.labelText(QStringLiteral("Label5")), QStringLiteral("100"));
    f.dialogs.questionAnswers = {false};
    f.click(8);
    EXPECT_EQ(f.labelText(QStringLiteral("Label5")), QStringLiteral("82"));
    EXPECT_EQ(f.labelText(QStringLiteral("Label3")), QStringLiteral("102"));
    EXPECT_EQ(f.session().rollingHousePool().toStringList(), f.session().housePool());
}

TEST(HouseDrawScreen, RefusesABatchTheHousesOrApplicantsCannotCover)
{
    // One opening of the screen and the answer to CapsLock. The batch size stays at 18, so a count
    // passes from 18 upwards.
    struct Case
    {
        int choice;
        int applicants;
        int houses;
        QString message; // empty: the batch is drawn
    };
    // In a normal draw both lists must cover the batch: 10 houses or 10 applicants are too few for
    // 18, while exactly 18 applicants are enough. The alternate draw looks at applicants alone, so
    // 40 applicants with 0 houses roll, and its message names no house count.
    const Case cases[] = {
        {1, 120, 10, QStringLiteral("本组参与摇号数为120，参选的房源为10，摇出数量设置错误，请重新设置！")},
        {1, 10, 100, QStringLiteral("本组参与摇号数为10，参选的房源为100，摇出数量设置错误，请重新设置！")},
        {1, 18, 30, QString()},
        {2, 10, 100, QStringLiteral("本组参与候补摇号数为10，摇出数量设置错误，请重新设置！")},
        {2, 40, 0, QString()},
    };
    for (const Case &c : cases) {
        // A new fixture per case keeps files, dialogs and session state of one case out of the
        // next.
        Fixture f;
        f.writeApplicants(QStringLiteral("一居室"), applicantLines(c.applicants));
        f.writeHouses(QStringLiteral("一居室"), houseNumbers(c.houses));
        f.open(c.choice);
        f.key(Qt::Key_CapsLock);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(f.dialogs.shown.isEmpty()) << f.dialogs.lastText().toStdString();
            EXPECT_EQ(f.session().drawState(), DrawSession::Rolling);
        } else {
            ASSERT_EQ(f.dialogs.shown.size(), 1) << c.applicants;
            EXPECT_EQ(f.dialogs.shown[0].text, c.message);
            EXPECT_EQ(f.dialogs.shown[0].icon, Dialogs::Icon::Information);
            // A refusal leaves the session ready and the pool whole, so the operator can correct
            // the number and try again.
            EXPECT_EQ(f.session().drawState(), DrawSession::Ready);
            EXPECT_EQ(f.session().pool().size(), c.applicants);
            EXPECT_EQ(enabledButtons(f.screen.get()), (QSet<int>{7, 9}));
        }
    }
}

// The alternate draw reads no house list, pairs no house and leaves the house file alone.
TEST(HouseDrawScreen, AlternateDrawHasNoHouses)
{
    Fixture f;
    f.writeApplicants(QStringLiteral("一居室"), applicantLines(40));
    f.writeHouses(QStringLiteral("一居室"), houseNumbers(50));
    const QByteArray houseBytes = f.app.readBytes(houseFile(QStringLiteral("一居室")));
    f.open(2);
    EXPECT_EQ(f.labelText(QStringLiteral("Label1")), QStringLiteral("Velmora经济适用住房一居室候补第1组摇号"));
    EXPECT_EQ(f.labelText(QStringLiteral("Label5")), QStringLiteral("0"));
    f.drawBatch();
    const QStringList items = f.session().resultItems();
    ASSERT_EQ(items.size(), 18);
    for (const QString &item : items)
        EXPECT_TRUE(item.endsWith(QLatin1Char('='))) << item.toStdString();
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(f.resultBox()->lines().at(i),
                  f.shown(TextLayout::WinnerRowWithoutHouse(i + 1, f.session().winners()[i].recordLine)));

    f.click(0);
    EXPECT_EQ(f.session().saveState(), DrawSession::NothingUnsaved);
    EXPECT_EQ(f.app.readBytes(houseFile(QStringLiteral("一居室"))), houseBytes);
    EXPECT_EQ(f.app.readText(winnersFile(QStringLiteral("一居室候补"))),
              f.session().resultText() + QStringLiteral("\r\n"));

    f.click(1);
    const QList<ResultRow> printed = rowsOf(f.app, ResultDatabase::Table::Printed);
    ASSERT_EQ(printed.size(), 18);
    for (const ResultRow &row : printed) {
        EXPECT_EQ(row.house, QString());
        EXPECT_EQ(row.category, QStringLiteral("一居室候补"));
    }
    if (f.screen->preview())
        f.screen->preview()->close();
}

// Save rewrites both lists from the pools; print stores each winner's house.
// Two batches of two pair all four houses, so the unusual house numbers are
// surely among them.
TEST(HouseDrawScreen, SaveAndPrintCarryTheHouses)
{
    Fixture f;
    // Six applicants for four houses: two batches of two use up the houses while two applicants
    // remain.
    f.writeApplicants(QStringLiteral("一居室"), applicantLines(6));
    // A house number keeps its inner spaces and any "=" it holds.
    const QStringList houses = {QStringLiteral("3-201"), QStringLiteral("A 101"), QStringLiteral("1=2"),
                                QStringLiteral("3-204")};
    f.writeHouses(QStringLiteral("一居室"), houses);
    f.open(1);
    // The third value is the number of winners per batch, here 2.
    f.applyPanel(QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("2"));
    QStringList printedHouses;
    QString winnersText;
    // Each round draws, saves, prints and moves on. Round 1 leaves 2 houses, round 2 leaves 0,
    // which is what 4 - 2 * batch works out to.
    for (int batch = 1; batch <= 2; ++batch) {
        f.drawBatch();
        f.click(0);
        EXPECT_TRUE(f.dialogs.shown.isEmpty()) << f.dialogs.lastText().toStdString();
        // The house list holds what is left, each line with CR LF, then one more CR LF.
        EXPECT_EQ(f.session().housePool().size(), 4 - 2 * batch);
        EXPECT_EQ(f.app.readBytes(houseFile(QStringLiteral("一居室"))),
                  TextFile::encode(crlfList(f.session().housePool())));
        EXPECT_EQ(f.app.readBytes(applicantFile(QStringLiteral("一居室"))),
                  TextFile::encode(crlfList(f.session().pool())));
        // The winners file is appended to and not rewritten, so the expected text grows with each
        // batch, and one CR LF closes each batch.
        winnersText += f.session().resultText() + QStringLiteral("\r\n");
        EXPECT_EQ(f.app.readText(winnersFile(QStringLiteral("一居室"))), winnersText);
        const QList<ResultRow> saved = rowsOf(f.app, ResultDatabase::Table::Results);
        // The two tables behave differently: the results table collects all saved batches, 2 and
        // then 4 rows, while the printed table holds just the batch printed last, 2 rows both
        // times.
        ASSERT_EQ(saved.size(), 2 * batch);
        for (const ResultRow &row : saved)
            EXPECT_EQ(row.house, QString()) << "中签结果表 holds no house";

        f.click(1);
        const QList<ResultRow> printed = rowsOf(f.app, ResultDatabase::Table::Printed);
        ASSERT_EQ(printed.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const DrawSession::Winner &winner = f.session().winners().at(i);
            // Numbering runs on across batches: batch 1 gives 1 and 2, batch 2 gives 3 and 4.
            EXPECT_EQ(printed[i].number, TextLayout::NumberText(2 * batch - 1 + i));
            EXPECT_EQ(printed[i].content, TextLayout::ResultLine(winner.recordLine));
            EXPECT_EQ(printed[i].house, winner.house);
            EXPECT_EQ(printed[i].category, QStringLiteral("一居室"));
            // Compared with endsWith and not by splitting at spaces, because "A 101" has a space
            // inside.
            EXPECT_TRUE(f.resultBox()->lines().at(i).endsWith(winner.house)) << winner.house.toStdString();
            printedHouses.append(printed[i].house);
        }
        ASSERT_TRUE(f.screen->preview());
        EXPECT_EQ(f.screen->preview()->objectName(), QStringLiteral("DataReport2"));
        f.screen->preview()->close();
        f.click(8);
    }
    // The draw order is random, so both lists are sorted before comparing. A house printed twice
    // or left out would still show.
    printedHouses.sort();
    QStringList expected = houses;
    expected.sort();
    EXPECT_EQ(printedHouses, expected);
    // An empty list is stored as a single CR LF and not as a file of no bytes.
    EXPECT_EQ(f.app.readBytes(houseFile(QStringLiteral("一居室"))), QByteArray("\r\n"));
}

TEST(HouseDrawScreen, ABatchThatTakesEveryHouseLeavesAnEmptyHouseList)
{
    Fixture f;
    f.writeApplicants(QStringLiteral("一居室"), applicantLines(10));
    f.writeHouses(QStringLiteral("一居室"), houseNumbers(3));
    f.open(1);
    // Batches of 3 match the 3 houses, so one batch empties the house list.
    f.applyPanel(QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("3"));
    f.drawBatch();
    f.click(0);
    EXPECT_EQ(f.app.readBytes(houseFile(QStringLiteral("一居室"))), QByteArray("\r\n"));
    f.click(8);
    EXPECT_EQ(f.labelText(QStringLiteral("Label5")), QStringLiteral("0"));
    // Seven applicants would cover a batch of 3, so it is the lack of houses that refuses this
    // one.
    f.key(Qt::Key_CapsLock);
    EXPECT_EQ(f.dialogs.lastText(), QStringLiteral("本组参与摇号数为7，参选的房源为0，摇出数量设置错误，请重新设置！"));
}

// A discarded batch's winners and houses are gone from the next save's files
// too; the winners file holds only the saved batch.
TEST(HouseDrawScreen, DiscardedBatchIsMissingFromTheNextSave)
{
    Fixture f;
    f.writeApplicants(QStringLiteral("一居室"), applicantLines(30));
    f.writeHouses(QStringLiteral("一居室"), houseNumbers(30));
    f.open(1);
    f.applyPanel(QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("4"));
    f.drawBatch();
    // Copied now, as the session's winners are those of the current batch and the next draw
    // replaces them.
    const QList<DrawSession::Winner> discarded = f.session().winners();
    f.dialogs.questionAnswers = {false};
    f.click(8);
    f.drawBatch();
    const QString secondRows = f.session().resultText();
    f.click(0);
    const QString houseText = f.app.readText(houseFile(QStringLiteral("一居室")));
    const QString applicantText = f.app.readText(applicantFile(QStringLiteral("一居室")));
    for (const DrawSession::Winner &w : discarded) {
        // Split into lines so that whole house numbers are compared and not parts of longer ones.
        EXPECT_FALSE(houseText.split(QStringLiteral("\r\n")).contains(w.house)) << w.house.toStdString();
        EXPECT_FALSE(applicantText.contains(w.recordLine));
    }
    // Two batches of 4 left the pool, though one of them was never saved: 30 - 4 - 4 = 22.
    EXPECT_EQ(f.session().housePool().size(), 22);
    EXPECT_EQ(f.app.readText(winnersFile(QStringLiteral("一居室"))), secondRows + QStringLiteral("\r\n"));
    // The discarded batch used up numbers 1 to 4, and they are not given out again.
    EXPECT_TRUE(secondRows.startsWith(QStringLiteral("5 "))) << "the second batch is numbered on";
}

// The menu opens a normal house draw when only one of the two lists exists:
// the screen says which list is missing and opens fully set up with it empty.
TEST(HouseDrawScreen, OpensWithOneListMissing)
{
    // Says which of the two lists is written; the file name of the other must appear in the
    // message.
    struct Case
    {
        bool applicants;
        QString missing;
    };
    const Case cases[] = {{true, QStringLiteral("一居室房源编号.txt")}, {false, QStringLiteral("一居室申购名单.txt")}};
    for (const Case &c : cases) {
        Fixture f;
        if (c.applicants)
            f.writeApplicants(QStringLiteral("一居室"), applicantLines(5));
        else
            f.writeHouses(QStringLiteral("一居室"), houseNumbers(5));
        f.open(1);
        ASSERT_TRUE(f.loaded) << c.missing.toStdString();
        ASSERT_EQ(f.dialogs.shown.size(), 1);
        EXPECT_TRUE(f.dialogs.lastText().contains(c.missing)) << f.dialogs.lastText().toStdString();
        EXPECT_EQ(f.labelText(QStringLiteral("Label3")), c.applicants ? QStringLiteral("5") : QStringLiteral("0"));
        EXPECT_EQ(f.labelText(QStringLiteral("Label5")), c.applicants ? QStringLiteral("0") : QStringLiteral("5"));
        EXPECT_EQ(enabledButtons(f.screen.get()), (QSet<int>{7, 9}));
        f.key(Qt::Key_CapsLock);
        // One count is 5 and the other 0, so neither covers a batch of 18 and the roll is refused.
        EXPECT_EQ(f.session().drawState(), DrawSession::Ready);
        EXPECT_TRUE(f.dialogs.lastText().startsWith(QStringLiteral("本组参与摇号数为")));
    }
}

TEST(HouseDrawScreen, HeadingStandsOverTheHouseRows)
{
    Fixture f;
    f.writeApplicants(QStringLiteral("一居室"), applicantLines(3));
    f.writeHouses(QStringLiteral("一居室"), houseNumbers(3));
    f.open(1, QSize(1920, 1080));
    const RowBox *heading = f.child<RowBox>(QStringLiteral("Text1"));
    const RowBox *rows = f.resultBox();
    const QFontMetrics metrics(rows->font());
    const QString headingText = heading->text();
    const QString row = f.shown(
        TextLayout::HouseDrawRow(12, QStringLiteral("甲乙丙=123456789012345=西城社区"), QStringLiteral("A栋101")));
    auto headingX = [&](const QString &word) {
        return heading->x() + metrics.horizontalAdvance(headingText.left(headingText.indexOf(word)));
    };
    auto rowX = [&](const QString &field) {
        return rows->x() + metrics.horizontalAdvance(row.left(row.indexOf(field)));
    };
    EXPECT_EQ(headingX(QStringLiteral("姓")), rowX(QStringLiteral("甲")));
    EXPECT_EQ(headingX(QStringLiteral("所属社区")), rowX(QStringLiteral("西城社区")));
    EXPECT_EQ(headingX(QStringLiteral("房屋编号")), rowX(QStringLiteral("A栋101")));
    EXPECT_LE(headingX(QStringLiteral("序号")), rowX(QStringLiteral("12")));
    EXPECT_LE(rowX(QStringLiteral("1234********2345")), headingX(QStringLiteral("身")));
    // The whole house row fits in the box on the projector.
    EXPECT_LE(metrics.horizontalAdvance(row), rows->width());
}

} // namespace
