#include "CheckReport.h"

#include "CheckedFile.h"
#include "PdfTextLayer.h"
#include "PrintTarget.h"
#include "ResultReport.h"
#include "Twips.h"

#include <QDir>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QStringList>
#include <QBuffer>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMarginInch = 0.8;

// Whether prefix + text holds needle, without joining them for every row searched.
bool lineContains(QStringView prefix, const QString &text, const QString &needle)
{
    if (text.contains(needle, Qt::CaseInsensitive))
        return true;
    // A match that begins inside the prefix.
    for (qsizetype start = 0; start < prefix.size(); ++start) {
        const QStringView head = prefix.sliced(start);
        const qsizetype inPrefix = std::min(head.size(), needle.size());
        if (head.first(inPrefix).compare(QStringView(needle).first(inPrefix), Qt::CaseInsensitive) == 0 &&
            (inPrefix == needle.size() || text.startsWith(QStringView(needle).sliced(inPrefix), Qt::CaseInsensitive)))
            return true;
    }
    return false;
}

} // namespace

CheckReport::Rows::Rows(ListCheck::Report report)
    : m_report(std::make_shared<const ListCheck::Report>(std::move(report)))
{
    const QList<ListCheck::Finding> &findings = m_report->findings;
    auto order = std::make_shared<std::vector<qint32>>(size_t(findings.size()));
    auto counts = std::make_shared<std::vector<qsizetype>>(size_t(kKinds), 0);
    for (qsizetype i = 0; i < findings.size(); ++i) {
        (*order)[size_t(i)] = qint32(i);
        ++(*counts)[size_t(findings.at(i).kind)];
    }
    // Applicants first, each list in row order; findings of one row keep the check's order.
    std::stable_sort(order->begin(), order->end(), [&findings](qint32 a, qint32 b) {
        const ListCheck::Finding &x = findings.at(a);
        const ListCheck::Finding &y = findings.at(b);
        return std::pair(x.house, x.row) < std::pair(y.house, y.row);
    });
    m_order = std::move(order);
    m_counts = std::move(counts);
    m_summary = std::make_shared<const QString>(m_report->summary());
}

const ListCheck::Finding &CheckReport::Rows::finding(qsizetype row) const
{
    return m_report->findings.at(m_order->at(size_t(row)));
}

QString CheckReport::Rows::line(qsizetype row) const
{
    const ListCheck::Finding &f = finding(row);
    return (f.house ? QStringLiteral("房源") : QStringLiteral("名单")) + m_report->text(f);
}

CheckReport::Rows CheckReport::Rows::filtered(std::optional<ListCheck::Kind> kind, const QString &text,
                                              const std::function<bool()> &cancelled) const
{
    Rows kept = *this;
    if (!m_order)
        return kept;
    auto order = std::make_shared<std::vector<qint32>>();
    const QString needle = text.trimmed();
    qsizetype done = 0;
    for (const qint32 position : *m_order) {
        if (cancelled && (++done & 0xffff) == 0 && cancelled())
            return Rows();
        const ListCheck::Finding &f = m_report->findings.at(position);
        if (kind && f.kind != *kind)
            continue;
        if (!needle.isEmpty() && !lineContains(f.house ? u"房源" : u"名单", m_report->text(f), needle))
            continue;
        order->push_back(position);
    }
    kept.m_order = std::move(order);
    return kept;
}

QString CheckReport::Content::titleText() const
{
    return groupName + QStringLiteral("名单检查报告");
}

bool CheckReport::paint(const Content &content, QPagedPaintDevice *device, QString *error, const Rows &rows,
                        const Progress &progress)
{
    return paintRecording(content, device, error, rows, progress, nullptr);
}

bool CheckReport::paintRecording(const Content &content, QPagedPaintDevice *device, QString *error, const Rows &given,
                                 const Progress &progress, QStringList *painted)
{
    const Rows rows = given.total() > 0 ? given : Rows(content.report);
    QPainter painter;
    if (!device || !painter.begin(device)) {
        if (error)
            *error = QStringLiteral("无法开始打印名单检查报告：打印设备不可用。");
        return false;
    }
    const double dpi = device->logicalDpiY();
    // Every text of the report is drawn here, so the record of what was painted is complete.
    const auto drawText = [&](const QRectF &box, int flags, const QString &text) {
        painter.drawText(box, flags, text);
        if (painted)
            painted->append(text);
    };
    const QRectF page = device->pageLayout().paintRectPixels(int(std::lround(dpi)));
    const double margin = kMarginInch * dpi;
    const QRectF area(margin, margin, std::max(1.0, page.width() - 2 * margin),
                      std::max(1.0, page.height() - 2 * margin));

    const QFont title = Twips::font(Twips::serifFamily(), 18, true, dpi / 96.0);
    const QFont body = Twips::font(Twips::serifFamily(), 10.5, false, dpi / 96.0);
    const double titleHeight = QFontMetricsF(title, device).height() * 1.6;
    const double lineHeight = QFontMetricsF(body, device).height() * 1.3;
    // Header: title, summary and time; footer: the signature line and the page number.
    const double headerHeight = titleHeight + 4 * lineHeight;
    const double footerHeight = 3 * lineHeight;
    const int perPage = std::max(1, int(std::floor((area.height() - headerHeight - footerHeight) / lineHeight)));

    const qsizetype pages = std::max<qsizetype>(1, (rows.size() + perPage - 1) / perPage);
    for (qsizetype p = 0; p < pages; ++p) {
        if (progress)
            progress(p, pages);
        if (p > 0 && !device->newPage()) {
            if (error)
                *error = QStringLiteral("打印名单检查报告时无法开始新的一页。");
            painter.end();
            return false;
        }
        double y = area.top();
        painter.setFont(title);
        drawText(QRectF(area.left(), y, area.width(), titleHeight), Qt::AlignHCenter | Qt::AlignVCenter,
                 content.titleText());
        y += titleHeight;
        painter.setFont(body);
        // The summary may take two lines on a narrow page.
        drawText(QRectF(area.left(), y, area.width(), 2 * lineHeight), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                 rows.summary());
        y += 2 * lineHeight;
        drawText(QRectF(area.left(), y, area.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                 QStringLiteral("检查时间:") + ResultReport::generalDateTime(content.time));
        y += 2 * lineHeight;
        for (qsizetype i = p * perPage; i < std::min<qsizetype>(rows.size(), (p + 1) * perPage); ++i) {
            drawText(QRectF(area.left(), y, area.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, rows.line(i));
            y += lineHeight;
        }
        const double footer = area.bottom() - footerHeight;
        painter.drawLine(QPointF(area.left(), footer), QPointF(area.right(), footer));
        drawText(QRectF(area.left(), footer + lineHeight * 0.3, area.width(), lineHeight),
                 Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("公证人员签字："));
        drawText(QRectF(area.left(), footer + lineHeight * 1.6, area.width(), lineHeight),
                 Qt::AlignHCenter | Qt::AlignVCenter, ResultReport::Sheet::pageText(int(p + 1), int(pages)));
    }
    if (!painter.end()) {
        if (error)
            *error = QStringLiteral("打印名单检查报告失败。");
        return false;
    }
    return true;
}

bool CheckReport::writePdf(const Content &content, const QString &path, QString *error, const Rows &rows,
                           const Progress &progress)
{
    return PdfTextLayer::writeFile(
        path, content.titleText(), ResultReport::a4Portrait(),
        [&](QPagedPaintDevice *device, QString *paintError, QStringList *texts) {
            return paintRecording(content, device, paintError, rows, progress, texts);
        },
        error);
}

bool CheckReport::print(const Content &content, QPrinter *printer, QString *error, const Rows &rows,
                        const Progress &progress)
{
    if (printer && PrintTarget::isPdfFile(*printer))
        return writePdf(content, printer->outputFileName(), error, rows, progress);
    return paint(content, printer, error, rows, progress);
}
