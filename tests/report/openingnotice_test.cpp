#include "OpeningNotice.h"
#include "TempAppFolder.h"
#include "ToolOutput.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

// The 摇号公示单 holds on one page what the hall must be able to check later: the group, the lists
// with their line counts and fingerprints, the opening and its time, the commitment, and a QR code
// of all of it with the hash of its record line.
namespace {

TEST(OpeningNotice, OnePageCarriesTheListsTheOpeningTheCommitmentAndAQrCodeOfThem)
{
    TempAppFolder app;
    OpeningNotice::Notice notice;
    notice.drawTitle = QStringLiteral("经济适用住房");
    notice.currentGroupName = QStringLiteral("一居室");
    notice.opening = 7;
    notice.openedAt = QStringLiteral("2024-05-01T09:30:00.123");
    notice.lists = {{QStringLiteral("申购名单"), QStringLiteral("数据库/摇号数据/一居室申购名单.txt"), 1200,
                     QStringLiteral("579dd16ae4ff2ae62e25c6c63958e7ace069e61df913ed59a81c75a22bee828a")},
                    {QStringLiteral("房源编号"), QStringLiteral("数据库/摇号数据/一居室房源编号.txt"), 300,
                     QStringLiteral("66983e8c949cd622b05baac8aab9fd7c5a0e2c2b586b8039b90b3c37579454b6")}};
    notice.commitment = QStringLiteral("d7d5a4175b64f68a4f2cdc34a1d4ca5294e1f1340a80356dbbee90e1075422bb");
    notice.recordHash = QStringLiteral("46135461fa4067faab2e326592b3c8da78ad75441000d9e3b5bf81b432f5ad6b");
    notice.printTime = QDateTime(QDate(2024, 5, 1), QTime(9, 31, 0));
    notice.programHash = QStringLiteral("976fe7042eb32b9c666a9f54a45b5661ccecc113795e1f95b46cc0cdc1c57b55");
    notice.version = QStringLiteral("1.0.0");

    QString error;
    const QString pdf = app.path(QStringLiteral("notice.pdf"));
    ASSERT_TRUE(OpeningNotice::writePdf(notice, pdf, &error)) << error.toStdString();
    const QString text = toolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_EQ(text.count(QLatin1Char('\f')), 1) << "one page";
    // The commitment stands in two lines of two groups, large: compared without the white space.
    const QString compact = QString(text).remove(QRegularExpression(QStringLiteral("\\s")));
    for (const QString &piece :
         {QStringLiteral("一居室摇号公示单"), QStringLiteral("第7次打开"), notice.openedAt,
          QStringLiteral("一居室申购名单.txt1200行"), QStringLiteral("一居室房源编号.txt300行"),
          notice.lists[0].fingerprint, notice.lists[1].fingerprint, notice.commitment, notice.recordHash,
          QStringLiteral("程序指纹976f e704 2eb3 2b9c版本1.0.0"), QStringLiteral("公证人员签字")})
        EXPECT_TRUE(compact.contains(QString(piece).remove(QLatin1Char(' ')))) << piece.toStdString() << "\n"
                                                                               << text.toStdString();

    const QString scanner = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    ASSERT_FALSE(scanner.isEmpty()) << "zbarimg is needed (scripts/install-deps.sh installs zbar-tools)";
    const QString prefix = app.path(QStringLiteral("page"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("pdftoppm"),
                                {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-png"), pdf, prefix}),
              0);
    const QStringList images = QDir(app.path(QString())).entryList({QStringLiteral("page*.png")}, QDir::Files);
    ASSERT_EQ(images.size(), 1);
    const QString decoded =
        toolOutput(scanner, {QStringLiteral("--raw"), QStringLiteral("-q"), app.path(images.first())});
    EXPECT_EQ(decoded.trimmed(), notice.facts().join(u'\n'));
    if (qEnvironmentVariableIsSet("LOTTERY_KEEP_NOTICE"))
        QFile::copy(pdf, qEnvironmentVariable("LOTTERY_KEEP_NOTICE"));
}

} // namespace
