#include "CheckReport.h"
#include "ResultReport.h"
#include "TempAppFolder.h"

#include <QPrinter>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

QStringList pdfPages(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    // 页 comes out of the text layer as its radical form.
    QStringList pages = QString::fromUtf8(process.readAllStandardOutput())
                            .normalized(QString::NormalizationForm_KC)
                            .replace(QChar(0x2EDA), u'页')
                            .remove(u' ')
                            .split(u'\f');
    // pdftotext ends a page with a form feed, so the split leaves an empty piece after the last
    // page that would spoil the page count.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

TEST(CheckReport, EveryFindingOnceOverNumberedPagesEachWithTheSignatureLine)
{
    QStringList lines;
    // The names differ (甲0 to 甲89) but share one ID number, which gives 89 findings for 90 lines,
    // enough to need a second page.
    for (int i = 0; i < 90; ++i)
        lines.append(QStringLiteral("甲%1=110105199001011232=东湖").arg(i));
    const CheckReport::Content content{QStringLiteral("一居室"), ListCheck::check(lines, {}, {}, QDate(2026, 12, 13)),
                                       QDateTime(QDate(2026, 12, 13), QTime(9, 30))};
    ASSERT_EQ(content.report.findings.size(), 89);
    TempAppFolder app(false);
    const QString path = app.path(QStringLiteral("check.pdf"));
    QString error;
    ASSERT_TRUE(CheckReport::writePdf(content, path, &error)) << error.toStdString();
    const QStringList pages = pdfPages(path);
    ASSERT_GT(pages.size(), 1);
    QString all;
    for (int p = 0; p < pages.size(); ++p) {
        EXPECT_TRUE(pages[p].contains(QStringLiteral("一居室名单检查报告")));
        EXPECT_TRUE(pages[p].contains(QStringLiteral("公证人员签字")));
        EXPECT_TRUE(pages[p].contains(QStringLiteral("第%1页共%2页").arg(p + 1).arg(pages.size())));
        all += pages[p];
    }
    // Counting over the joined pages catches both a finding lost at a page break and one repeated
    // after it.
    for (const QString &line : content.report.lines())
        EXPECT_EQ(all.count(line.normalized(QString::NormalizationForm_KC).remove(u' ')), 1) << line.toStdString();
}

} // namespace

namespace {

// pdftotext's text, exactly as the PDF carries it.
QString rawText(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The report written to a file and printed to a file from the print dialog both carry the painted
// characters: 一 and 门 (shared with the radicals ⼀ and ⻔ in the CJK fonts) and 𫖮 beyond the BMP.
TEST(CheckReport, EveryPdfOfTheReportCarriesThePaintedCharacters)
{
    QStringList lines;
    for (int i = 0; i < 60; ++i)
        lines.append(QStringLiteral("𫖮一门%1=110105199001011232=一门社区").arg(i));
    const CheckReport::Content content{QStringLiteral("一居室"), ListCheck::check(lines, {}, {}, QDate(2026, 12, 13)),
                                       QDateTime(QDate(2026, 12, 13), QTime(9, 30))};
    TempAppFolder app(false);
    const QString written = app.path(QStringLiteral("written.pdf"));
    const QString printed = app.path(QStringLiteral("printed.pdf"));
    QString error;
    ASSERT_TRUE(CheckReport::writePdf(content, written, &error)) << error.toStdString();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(printed);
    printer.setPageLayout(ResultReport::a4Portrait());
    ASSERT_TRUE(CheckReport::print(content, &printer, &error)) << error.toStdString();
    for (const QString &pdf : {written, printed}) {
        SCOPED_TRACE(pdf.toStdString());
        const QString text = rawText(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("一居室名单检查报告"))) << text.left(400).toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("𫖮一门7")));
        EXPECT_TRUE(text.contains(QStringLiteral("公证人员签字")));
        EXPECT_TRUE(text.contains(QStringLiteral("第 1 页")) || text.contains(QStringLiteral("第1页")));
        for (const char32_t character : text.toUcs4())
            EXPECT_FALSE(character >= 0x2E80 && character <= 0x2FDF) << "radical U+" << std::hex << unsigned(character);
    }
}

} // namespace
