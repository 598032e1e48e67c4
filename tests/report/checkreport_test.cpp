/*
 * Writes a check report for a list with many findings to a PDF and reads it back through
 * pdftotext. The page texts are normalised and stripped of spaces, so the expected lines go
 * through the same two steps before they are compared.
 */
#include "CheckReport.h"
#include "TempAppFolder.h"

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
