/*
 * Paints the findings of a list check onto numbered pages with a title, summary, time and
 * signature line, or puts the same pages into a PDF file. paint measures its fonts on the target
 * device, derives from them how many findings fit on a page, and then slices the list accordingly.
 * writePdf runs paint on a writer over a memory buffer and passes the bytes on only after painting
 * succeeded.
 */
#include "CheckReport.h"

#include "CheckedFile.h"
#include "ResultReport.h"
#include "Twips.h"

#include <QDir>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QBuffer>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMarginInch = 0.8;

} // namespace

QString CheckReport::Content::titleText() const
{
    return groupName + QStringLiteral("名单检查报告");
}

bool CheckReport::paint(const Content &content, QPagedPaintDevice *device, QString *error)
{
    QPainter painter;
    if (!device || !painter.begin(device)) {
        if (error)
            *error = QStringLiteral("无法开始打印名单检查报告：打印设备不可用。");
        return false;
    }
    const double dpi = device->logicalDpiY();
    const QRectF page = device->pageLayout().paintRectPixels(int(std::lround(dpi)));
    const double margin = kMarginInch * dpi;
    // The painter's origin is the corner of the paintable area, so the margin is added inside it.
    // The lower bound keeps the size positive on a tiny page.
    const QRectF area(margin, margin, std::max(1.0, page.width() - 2 * margin),
                      std::max(1.0, page.height() - 2 * margin));

    const QFont title = Twips::font(Twips::serifFamily(), 18, true, dpi / 96.0);
    const QFont body = Twips::font(Twips::serifFamily(), 10.5, false, dpi / 96.0);
    // Measured against the device, so the heights are in its pixels and not in those of the
    // screen.
    const double titleHeight = QFontMetricsF(title, device).height() * 1.6;
    const double lineHeight = QFontMetricsF(body, device).height() * 1.3;
    // Header: title, summary and time; footer: the signature line and the page number.
    const double headerHeight = titleHeight + 4 * lineHeight;
    const double footerHeight = 3 * lineHeight;
    // At least one line a page: this is the divisor below, and zero would also mean that no
    // finding is ever reached.
    const int perPage = std::max(1, int(std::floor((area.height() - headerHeight - footerHeight) / lineHeight)));

    const QStringList lines = content.report.lines();
    // Rounds up: 41 lines at 20 a page give (41 + 19) / 20 = 3 pages. No lines give 0, raised to
    // 1, so an empty report still has its heading and signature line.
    const int pages = std::max<int>(1, int((lines.size() + perPage - 1) / perPage));
    for (int p = 0; p < pages; ++p) {
        // begin() has already opened the first page.
        if (p > 0 && !device->newPage()) {
            if (error)
                *error = QStringLiteral("打印名单检查报告时无法开始新的一页。");
            painter.end();
            return false;
        }
        double y = area.top();
        painter.setFont(title);
        painter.drawText(QRectF(area.left(), y, area.width(), titleHeight), Qt::AlignHCenter | Qt::AlignVCenter,
                         content.titleText());
        y += titleHeight;
        painter.setFont(body);
        // The summary may take two lines on a narrow page.
        painter.drawText(QRectF(area.left(), y, area.width(), 2 * lineHeight),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, content.report.summary());
        y += 2 * lineHeight;
        painter.drawText(QRectF(area.left(), y, area.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("检查时间:") + ResultReport::generalDateTime(content.time));
        // Leaves a blank line under the time; with the summary's two lines this makes the four
        // counted in headerHeight.
        y += 2 * lineHeight;
        for (qsizetype i = qsizetype(p) * perPage; i < std::min<qsizetype>(lines.size(), qsizetype(p + 1) * perPage);
             ++i) {
            painter.drawText(QRectF(area.left(), y, area.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             lines.at(i));
            y += lineHeight;
        }
        // Measured from the bottom, so the signature line keeps its place on a partly filled last
        // page.
        const double footer = area.bottom() - footerHeight;
        painter.drawLine(QPointF(area.left(), footer), QPointF(area.right(), footer));
        painter.drawText(QRectF(area.left(), footer + lineHeight * 0.3, area.width(), lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("公证人员签字："));
        painter.drawText(QRectF(area.left(), footer + lineHeight * 1.6, area.width(), lineHeight),
                         Qt::AlignHCenter | Qt::AlignVCenter, ResultReport::Sheet::pageText(p + 1, pages));
    }
    if (!painter.end()) {
        if (error)
            *error = QStringLiteral("打印名单检查报告失败。");
        return false;
    }
    return true;
}

bool CheckReport::writePdf(const Content &content, const QString &path, QString *error)
{
    // Painted into memory, then put on disk through the checked write path.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageLayout(ResultReport::a4Portrait());
        writer.setTitle(content.titleText());
        QString paintError;
        // The error goes to a local string first, so the path can be put in front of it and a null
        // error pointer does no harm.
        if (!paint(content, &writer, &paintError)) {
            if (error)
                *error = QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), paintError);
            return false;
        }
    }
    return CheckedFile::replace(path, buffer.data(), error);
}
