#include "ResultReport.h"
#include "TempAppFolder.h"
#include "ToolOutput.h"
#include "TextLayout.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

// Every page of a result sheet carries what pins the draw: the fingerprints and
// the commitment in full, and the record's last-line hash as text and as a QR code.
namespace {

TEST(SheetVerification, EveryPageCarriesTheFingerprintsTheCommitmentAndTheRecordHashWithItsQrCode)
{
    TempAppFolder app;
    ResultReport::Sheet sheet;
    sheet.kind = ResultReport::Kind::DataReport2;
    sheet.drawTitle = QStringLiteral("经济适用住房");
    sheet.currentGroupName = QStringLiteral("一居室");
    sheet.printTime = QDateTime(QDate(2024, 5, 1), QTime(9, 30, 0));
    for (int i = 1; i <= 40; ++i)
        sheet.rows.append(
            {TextLayout::NumberText(i),
             TextLayout::ResultLine(QStringLiteral("李明%1=110101199000000%2=东湖社区").arg(i).arg(100 + i)),
             sheet.currentGroupName, QStringLiteral("3-%1").arg(200 + i)});
    const QString fingerprint = QStringLiteral("579dd16ae4ff2ae62e25c6c63958e7ace069e61df913ed59a81c75a22bee828a");
    const QString commitment = QStringLiteral("d7d5a4175b64f68a4f2cdc34a1d4ca5294e1f1340a80356dbbee90e1075422bb");
    const QString hash = QStringLiteral("46135461fa4067faab2e326592b3c8da78ad75441000d9e3b5bf81b432f5ad6b");
    sheet.verification = {QStringLiteral("申购名单指纹 ") + fingerprint, QStringLiteral("承诺值       ") + commitment};
    sheet.recordHash = hash;

    QString error;
    const QString pdf = app.path(QStringLiteral("sheet.pdf"));
    ASSERT_TRUE(ResultReport::writePdf(sheet, pdf, &error)) << error.toStdString();
    const QStringList pages =
        toolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
            .split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 2);
    for (const QString &page : pages) {
        if (page.trimmed().isEmpty())
            continue;
        EXPECT_TRUE(page.contains(fingerprint)) << page.toStdString();
        EXPECT_TRUE(page.contains(commitment));
        EXPECT_TRUE(page.contains(hash));
        EXPECT_TRUE(page.contains(QStringLiteral("其他人员签字")));
    }

    // The QR code reads back as the hash, from the printed picture of each page.
    const QString scanner = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    ASSERT_FALSE(scanner.isEmpty()) << "zbarimg is needed (scripts/install-deps.sh installs zbar-tools)";
    const QString prefix = app.path(QStringLiteral("page"));
    ASSERT_TRUE(QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("200"),
                                                               QStringLiteral("-png"), pdf, prefix}) == 0);
    const QStringList images =
        QDir(app.path(QString())).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
    ASSERT_EQ(images.size(), pages.size());
    for (const QString &image : images) {
        const QString decoded =
            toolOutput(scanner, {QStringLiteral("--raw"), QStringLiteral("-q"), app.path(image)}).trimmed();
        EXPECT_EQ(decoded, hash) << image.toStdString();
    }
}

TEST(SheetVerification, ASheetWithoutARecordPrintsNoVerificationBlock)
{
    TempAppFolder app;
    ResultReport::Sheet sheet;
    sheet.drawTitle = QStringLiteral("经济适用住房");
    sheet.currentGroupName = QStringLiteral("一居室");
    QString error;
    const QString pdf = app.path(QStringLiteral("sheet.pdf"));
    ASSERT_TRUE(ResultReport::writePdf(sheet, pdf, &error)) << error.toStdString();
    const QString text = toolOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_FALSE(text.contains(QStringLiteral("承诺值")));
    EXPECT_FALSE(text.contains(QStringLiteral("记录哈希")));
}

} // namespace
