#include "ChineseIdNumber.h"
#include "DelimitedTextReader.h"
#include "ResultExport.h"
#include "TempAppFolder.h"
#include "TextFile.h"
#include "TextLayout.h"
#include "WinnerRows.h"
#include "XlsxReader.h"

#include <gtest/gtest.h>

namespace {

// A winner as the draw had them: the record line and the house.
struct Drawn
{
    QString recordLine;
    QString house;
};

// Picked for their edge cases: an ID ending in X, one with 15 digits instead of 18, a house with a
// space in it, and a name whose single character takes two UTF-16 units.
const QList<Drawn> kNormal = {
    {QStringLiteral("李明=110105199001011232=东门社区"), QStringLiteral("3-203")},
    {QStringLiteral("欧阳娜娜=42010619850315019X=南山"), QStringLiteral("A栋 101")},
    {QStringLiteral("𠮷=110105900101123=西关社区"), QStringLiteral("3-201")},
};
const QList<Drawn> kAlternate = {{QStringLiteral("王芳=440304197912310016=东门社区"), QString()}};

// Writes a winners file the way the draw screens fill it: one draw row per winner.
void writeWinners(const TempAppFolder &app, const QString &draw, const QList<Drawn> &winners, bool houseForm)
{
    QStringList rows;
    for (qsizetype i = 0; i < winners.size(); ++i)
        rows.append(houseForm ? TextLayout::HouseDrawRow(int(i) + 1, winners[i].recordLine, winners[i].house)
                              : TextLayout::DrawRow(int(i) + 1, winners[i].recordLine));
    // join puts CR LF only between rows, so the last one is added by hand and every row ends the
    // same way.
    app.writeText(QStringLiteral("数据库/中签数据/") + draw + QStringLiteral("中签名单.txt"),
                  rows.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// The export's row for a winner, made from what was drawn, not from the file.
QStringList expectedRow(int number, const QString &group, const Drawn &drawn, bool houseForm, ResultExport::Ids ids)
{
    // Example with kNormal[0] in house form, number 1 and full IDs in 一居室: 1, 李明,
    // 110105199001011232, 东门社区, 3-203, 一居室 and an empty seventh cell.
    const QStringList pieces = drawn.recordLine.split(u'=');
    const QString id = ids == ResultExport::Ids::Masked ? ChineseIdNumber::masked(pieces[1]) : pieces[1];
    return {QString::number(number), pieces[0], id, pieces[2], houseForm ? drawn.house : QString(), group, QString()};
}

// Asks for a fixed number of cells, so empty ones at the end of a row are compared as well.
QStringList texts(const SheetRow &row, qsizetype columns)
{
    QStringList list;
    for (qsizetype c = 0; c < columns; ++c)
        list.append(row.cell(c).text);
    return list;
}

// A CSV cell as a spreadsheet program shows it: ="…" is the text inside.
QStringList shown(QStringList cells)
{
    for (QString &cell : cells)
        if (cell.startsWith(QStringLiteral("=\"")) && cell.endsWith(u'"'))
            cell = cell.mid(2, cell.size() - 3);
    return cells;
}

TEST(ResultExport, XlsxReadBackEqualsTheWinnersFilesWithIdsMaskedOrFull)
{
    for (const bool houseForm : {false, true})
        for (const ResultExport::Ids ids : {ResultExport::Ids::Masked, ResultExport::Ids::Full}) {
            SCOPED_TRACE(houseForm ? "house form" : "applicant form");
            SCOPED_TRACE(ids == ResultExport::Ids::Masked ? "masked" : "full");
            TempAppFolder app;
            writeWinners(app, QStringLiteral("一居室"), kNormal, houseForm);
            writeWinners(app, QStringLiteral("一居室候补"), kAlternate, houseForm);
            writeWinners(app, QStringLiteral("三居室"), kAlternate, houseForm);
            QString error;
            // 二居室 is asked for but has no winners file, and 一居室候补 has one but is not asked for.
            // The read is expected to pass over the first without an error and to find the second
            // itself, which gives three groups.
            const QList<WinnerRows::Group> groups = WinnerRows::read(
                app.folder(), {QStringLiteral("一居室"), QStringLiteral("二居室"), QStringLiteral("三居室")}, houseForm,
                &error);
            ASSERT_TRUE(error.isEmpty()) << error.toStdString();
            ASSERT_EQ(groups.size(), 3);

            const QString path = app.path(QStringLiteral("中签结果.xlsx"));
            ASSERT_TRUE(ResultExport::writeXlsx(path, groups, ids, &error)) << error.toStdString();
            const struct
            {
                QString group;
                QList<Drawn> winners;
            } sheets[] = {{QStringLiteral("一居室"), kNormal},
                          {QStringLiteral("一居室候补"), kAlternate},
                          {QStringLiteral("三居室"), kAlternate}};
            for (int s = 0; s < 3; ++s) {
                // Sheets are read by index from 0, in the order of the groups; each has a header
                // above its winners, hence the + 1 below.
                const SheetTable table = XlsxReader::read(path, s);
                ASSERT_TRUE(table.ok()) << table.error.toStdString();
                ASSERT_EQ(table.rows.size(), sheets[s].winners.size() + 1);
                EXPECT_EQ(texts(table.rows[0], 7), ResultExport::columnNames());
                for (qsizetype i = 0; i < sheets[s].winners.size(); ++i) {
                    const SheetRow &row = table.rows[i + 1];
                    EXPECT_EQ(texts(row, 7),
                              expectedRow(int(i) + 1, sheets[s].group, sheets[s].winners[i], houseForm, ids));
                    for (const SheetCell &cell : row.cells)
                        EXPECT_FALSE(cell.numeric); // an ID or house number never becomes a number
                }
            }
        }
}

TEST(ResultExport, CsvIsUtf8WithBomAndMasksByDefaultChoice)
{
    TempAppFolder app;
    writeWinners(app, QStringLiteral("二居室"), kNormal, true);
    QString error;
    const QList<WinnerRows::Group> groups = WinnerRows::read(app.folder(), {QStringLiteral("二居室")}, true, &error);
    for (const ResultExport::Ids ids : {ResultExport::Ids::Masked, ResultExport::Ids::Full}) {
        const QString path = app.path(QStringLiteral("中签结果.csv"));
        ASSERT_TRUE(ResultExport::writeCsv(path, groups, ids, &error)) << error.toStdString();
        const QByteArray bytes = app.readBytes(QStringLiteral("中签结果.csv"));
        ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
        const SheetTable table = DelimitedTextReader::parse(QString::fromUtf8(bytes.mid(3)));
        ASSERT_EQ(table.rows.size(), kNormal.size() + 1);
        for (qsizetype i = 0; i < kNormal.size(); ++i) {
            EXPECT_EQ(shown(texts(table.rows[i + 1], 7)),
                      expectedRow(int(i) + 1, QStringLiteral("二居室"), kNormal[i], true, ids));
            const QString fullId = kNormal[i].recordLine.split(u'=')[1];
            EXPECT_EQ(QString::fromUtf8(bytes).contains(fullId), ids == ResultExport::Ids::Full);
        }
    }
}

TEST(ResultExport, CsvCellsThatLookLikeFormulasStayText)
{
    const WinnerRows::Group group{QStringLiteral("一居室"),
                                  {{QStringLiteral("1"), QStringLiteral("=1+1"), QStringLiteral("110105199001011232"),
                                    QStringLiteral("东门,一期"), QString(), QString(), QStringLiteral("3")}}};
    const QStringList lines = ResultExport::csvText({group}, ResultExport::Ids::Full).split(QStringLiteral("\r\n"));
    // The ID is a text formula, so that no spreadsheet program makes it a number; the name's = is guarded.
    EXPECT_EQ(lines[1], QStringLiteral("1,'=1+1,\"=\"\"110105199001011232\"\"\",\"东门,一期\",,一居室,3"));
}

TEST(ResultExport, SheetNamesAreOnesExcelAccepts)
{
    EXPECT_EQ(ResultExport::sheetName(QStringLiteral("A/B[1]")), QStringLiteral("A_B_1_"));
    // Excel allows 31 characters in a sheet name, so 40 are cut to 31.
    EXPECT_EQ(ResultExport::sheetName(QString(40, u'房')).size(), 31);
}

} // namespace

namespace {

TEST(ResultExport, NoticeRowsAreAlwaysMasked)
{
    const WinnerRows::Group group{QStringLiteral("一居室"),
                                  {{QStringLiteral("7"), QStringLiteral("李明"), QStringLiteral("420106198503150570"),
                                    QStringLiteral("东门社区"), QStringLiteral("3-201"), QString(), QString()}}};
    // noticeRows takes no choice of Ids, so masking does not depend on the caller:
    // 420106198503150570 becomes 4201********0570.
    const QList<ResultRow> rows = ResultExport::noticeRows(group);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].content, TextLayout::ResultLine(QStringLiteral("李明=4201********0570=东门社区")));
    EXPECT_FALSE(rows[0].content.contains(QStringLiteral("198503150")));
    EXPECT_EQ(rows[0].house, QStringLiteral("3-201"));
}

} // namespace
