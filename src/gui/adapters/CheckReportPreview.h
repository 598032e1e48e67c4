#pragma once

#include "CheckReport.h"

#include <functional>

class QPrintPreviewDialog;
class QWidget;

// The list check report's print preview, as the result sheet has one: the operator sees the pages,
// then chooses the printer (or a PDF file) in the print dialog it opens. A long report is painted
// page by page from the rows on a worker, for the preview and for the printer alike.
namespace CheckReportPreview {

// A preview owning its printer (A4 portrait, high resolution); deleted on close.
// failed is told when painting fails.
QPrintPreviewDialog *create(QWidget *parent, const CheckReport::Content &content, const CheckReport::Rows &rows,
                            const std::function<void(QWidget *, const QString &)> &failed);

} // namespace CheckReportPreview
