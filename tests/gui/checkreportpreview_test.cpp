#include "CheckReportPreview.h"
#include "TempAppFolder.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>

#include <gtest/gtest.h>

// The list check report opens as a preview of all its pages, like the result sheet; printing it
// to a PDF file from there gives the pages with a text layer of the characters painted.
TEST(CheckReportPreview, ShowsEveryPageThenPrintsWhereTheOperatorChose)
{
    QStringList lines;
    for (int i = 0; i < 150; ++i)
        lines.append(QStringLiteral("𫖮一门%1=110105199001011232=一门社区").arg(i));
    const CheckReport::Content content{QStringLiteral("一居室"), ListCheck::check(lines, {}, {}, QDate(2026, 12, 13)),
                                       QDateTime(QDate(2026, 12, 13), QTime(9, 30))};
    const CheckReport::Rows rows(content.report);
    QStringList failures;
    QPointer<QPrintPreviewDialog> preview = CheckReportPreview::create(
        nullptr, content, rows, [&](QWidget *, const QString &text) { failures.append(text); });
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("一居室名单检查报告"));
    preview->show();
    auto *pages = preview->findChild<QPrintPreviewWidget *>();
    ASSERT_TRUE(pages);
    EXPECT_GT(pages->pageCount(), 2) << "every page of the report is in the preview";
    EXPECT_EQ(preview->printer()->pageLayout().pageSize().id(), QPageSize::A4);

    TempAppFolder app(false);
    const QString pdf = app.path(QStringLiteral("名单检查.pdf"));
    preview->printer()->setOutputFormat(QPrinter::PdfFormat);
    preview->printer()->setOutputFileName(pdf);
    pages->print();
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_EQ(printed.count(u'\f'), pages->pageCount()) << "the file has the pages the preview showed";
    EXPECT_TRUE(printed.contains(QStringLiteral("一居室名单检查报告")));
    EXPECT_TRUE(printed.contains(QStringLiteral("𫖮一门149")));
    preview->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(preview) << "closed, the preview and its printer are gone";
}
