#include "CheckReportPreview.h"

#include "BackgroundWork.h"
#include "ResultReport.h"

#include <QPrintPreviewDialog>
#include <QPrinter>

QPrintPreviewDialog *CheckReportPreview::create(QWidget *parent, const CheckReport::Content &content,
                                                const CheckReport::Rows &rows,
                                                const std::function<void(QWidget *, const QString &)> &failed)
{
    auto *printer = new QPrinter(QPrinter::HighResolution);
    printer->setPageLayout(ResultReport::a4Portrait());
    auto *preview = new QPrintPreviewDialog(printer, parent);
    preview->setObjectName(QStringLiteral("CheckReportPreview"));
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setWindowTitle(content.titleText());
    QObject::connect(preview, &QObject::destroyed, [printer] { delete printer; });
    QObject::connect(preview, &QPrintPreviewDialog::paintRequested, preview, [preview, content, rows, failed](QPrinter *device) {
        QString error;
        bool printed = false;
        BackgroundWork::run(preview, QStringLiteral("正在排版名单检查报告…"), [&](BackgroundWork::Progress &progress) {
            printed = CheckReport::print(content, device, &error, rows,
                                         [&progress](qsizetype page, qsizetype pages) { progress.report(page, pages); });
        });
        if (!printed && failed)
            failed(preview, error);
    });
    preview->setWindowState(preview->windowState() | Qt::WindowMaximized);
    return preview;
}
