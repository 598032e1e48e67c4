// Exports opened by a real spreadsheet program: LibreOffice Calc, headless, reads the .csv as a
// double-click does (UTF-8, comma, standard column types) and saves it as .xlsx, which is read
// back here. Slow (a LibreOffice start), so in the tier the sanitizer build leaves out.
#include "ChineseIdNumber.h"
#include "ResultExport.h"
#include "TempAppFolder.h"
#include "WinnerRows.h"
#include "XlsxReader.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// 36 winners with real check characters, those ending in X among them.
WinnerRows::Group winners()
{
    WinnerRows::Group group;
    group.groupName = QStringLiteral("一居室");
    for (int i = 0; i < 36; ++i) {
        const QString first17 = QStringLiteral("31010419%1%2%3")
                                    .arg(50 + i % 40)
                                    .arg(QStringLiteral("%1").arg(1 + i % 12, 2, 10, QLatin1Char('0')) +
                                         QStringLiteral("%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')))
                                    .arg(300 + i * 7);
        WinnerRows::Winner winner;
        winner.number = QString::number(i + 1);
        winner.name = i == 5 ? QStringLiteral("=HYPERLINK(\"x\")") : QStringLiteral("申请人%1").arg(i + 1);
        winner.idNumber = first17 + ChineseIdNumber::checkCharacter(first17);
        winner.community = QStringLiteral("东门社区");
        winner.house = i % 2 ? QStringLiteral("0%1").arg(101 + i) : QStringLiteral("12栋2单元%1").arg(1501 + i);
        winner.batch = QString::number(1 + i / 10);
        group.winners.append(winner);
    }
    return group;
}

// The .csv opened and saved as .xlsx by LibreOffice Calc; empty when it could not run.
QString throughCalc(const QString &csv, const QString &outFolder)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        return QString();
    QProcess calc;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), outFolder); // its profile, apart from the user's
    calc.setProcessEnvironment(environment);
    calc.start(soffice, {QStringLiteral("--headless"), QStringLiteral("--norestore"),
                         QStringLiteral("--infilter=CSV:44,34,76,1"), QStringLiteral("--convert-to"),
                         QStringLiteral("xlsx"), QStringLiteral("--outdir"), outFolder, csv});
    if (!calc.waitForFinished(120000) || calc.exitCode() != 0)
        return QString();
    return QDir(outFolder).filePath(QFileInfo(csv).completeBaseName() + QStringLiteral(".xlsx"));
}

TEST(OfficeExport, CsvWithFullIdsOpensInCalcWithEveryIdAsText)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice Calc (soffice) is not installed";
    TempAppFolder app(false);
    const WinnerRows::Group group = winners();
    QString error;
    const QString csv = app.path(QStringLiteral("export.csv"));
    ASSERT_TRUE(ResultExport::writeCsv(csv, {group}, ResultExport::Ids::Full, &error)) << error.toStdString();
    const QString xlsx = throughCalc(csv, app.path(QStringLiteral("calc")));
    ASSERT_FALSE(xlsx.isEmpty());
    const SheetTable table = XlsxReader::read(xlsx);
    ASSERT_TRUE(table.ok()) << table.error.toStdString();
    ASSERT_EQ(table.rows.size(), group.winners.size() + 1);
    for (qsizetype c = 0; c < ResultExport::columnNames().size(); ++c)
        EXPECT_EQ(table.rows[0].cell(c).text, ResultExport::columnNames()[c]);
    for (qsizetype i = 0; i < group.winners.size(); ++i) {
        SCOPED_TRACE(i);
        const SheetRow &row = table.rows[i + 1];
        const WinnerRows::Winner &winner = group.winners[i];
        EXPECT_EQ(row.cell(2).text, winner.idNumber);
        EXPECT_FALSE(row.cell(2).numeric);
        EXPECT_EQ(row.cell(4).text, winner.house);
        EXPECT_FALSE(row.cell(4).numeric);
        // The guarded name shows as written, apostrophe and all, never as a formula's result.
        EXPECT_EQ(row.cell(1).text, i == 5 ? u'\'' + winner.name : winner.name);
        EXPECT_EQ(row.cell(3).text, winner.community);
        EXPECT_EQ(row.cell(5).text, group.groupName);
        EXPECT_EQ(row.cell(6).text, winner.batch);
    }
}

} // namespace
