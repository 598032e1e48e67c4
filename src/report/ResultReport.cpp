#include "ResultReport.h"

#include "CheckedFile.h"
#include "PdfTextLayer.h"
#include "PrintTarget.h"

#include "AppFolder.h"
#include "QrCode.h"
#include "Twips.h"

#include <QDir>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QBuffer>
#include <QPdfWriter>
#include <QBuffer>

#include <algorithm>
#include <cmath>

namespace {

// What a control of the sheet shows.
enum class Source {
    Fixed,      // its own caption
    Signature,  // its own caption, a signature line: left out of a public notice
    Title,      // DrawTitle + "公开摇号"
    GroupTitle, // CurrentGroupName + "中签结果"
    PrintTime,  // "打印时间:" + the time of building
    Number,     // field 序号
    Content,    // field 内容
    House,      // field 房屋
    Batch,      // the batch number and its number of winners
    PageNumber, // "第 1 页 共 3 页"
    Rule        // a horizontal line
};

// 宋体 for everything, except the columns of 内容 and their heads, which need
// the fixed font so the name, ID number and community stand under their heads.
enum class Face { Serif, Mono };

// One element of a section. Its position counts from the section's top left, so the detail section
// can be painted again for every row at a new height.
struct Control
{
    Source source;
    int left, top, width, height; // twips within the section
    double points = 0;
    bool bold = false;
    Qt::Alignment align = Qt::AlignLeft;
    Face face = Face::Serif;
    QString caption;
};

struct Section
{
    int height;
    QList<Control> controls;
};

// Header and footer appear once a page, detail once for each row. The footer hangs from the bottom
// of the page, and what lies between is left to the rows.
struct Design
{
    int width; // the report's printed width in twips
    Section pageHeader;
    Section detail;
    Section pageFooter;
};

constexpr double kBody = 14.25;

// For controls whose text comes from the sheet or the row; the caption can then stay empty.
Control text(Source source, int left, int top, int width, int height, double points, bool bold, Qt::Alignment align,
             Face face = Face::Serif, QString caption = QString())
{
    return Control{source, left, top, width, height, points, bold, align, face, std::move(caption)};
}

Control caption(int left, int top, int width, int height, bool bold, Qt::Alignment align, Face face, QString text)
{
    return Control{Source::Fixed, left, top, width, height, kBody, bold, align, face, std::move(text)};
}

// The height is zero because the line runs along the top of the control.
Control rule(int left, int top, int width)
{
    return Control{Source::Rule, left, top, width, 0, 0, false, Qt::AlignLeft, Face::Serif, QString()};
}

// Differs from caption in its source alone, by which paintSection recognises what to leave out of
// a public notice.
Control signature(int left, int top, int width, int height, bool bold, Qt::Alignment align, Face face, QString text)
{
    Control control = caption(left, top, width, height, bold, align, face, std::move(text));
    control.source = Source::Signature;
    return control;
}

// Both designs end with these lines. The positions count from the top of the page footer.
QList<Control> signatureCaptions()
{
    return {
        signature(0, 105, 2325, 330, true, Qt::AlignLeft, Face::Serif, QStringLiteral("公证人员签字：")),
        signature(5385, 45, 2055, 330, true, Qt::AlignLeft, Face::Serif, QStringLiteral("监察人员签字：")),
        signature(15, 675, 2325, 330, true, Qt::AlignLeft, Face::Serif, QStringLiteral("其他人员签字：")),
    };
}

const Design &dataReport1()
{
    // Built on the first call and kept until the program ends, so the reference a SheetPainter
    // holds stays valid.
    static const Design design = [] {
        // The width, then the heights of header, detail and footer; the control lists are filled
        // in below.
        Design d{9270, {1770, {}}, {555, {}}, {1005, {}}};
        // Batch, time and page number share one line without overlapping: 30 to 3180, 3240 to 5970
        // and 6030 to 9240.
        d.pageHeader.controls = {
            text(Source::Title, 0, 15, 9255, 540, 26.25, true, Qt::AlignHCenter),
            text(Source::GroupTitle, 0, 555, 9240, 465, 21.75, true, Qt::AlignHCenter),
            text(Source::PrintTime, 3240, 1065, 2730, 255, 9, false, Qt::AlignHCenter),
            text(Source::Batch, 30, 1065, 3150, 255, 9, false, Qt::AlignLeft),
            text(Source::PageNumber, 6030, 1065, 3210, 255, 9, false, Qt::AlignRight),
            caption(30, 1410, 1005, 330, true, Qt::AlignHCenter, Face::Serif, QStringLiteral("排序号")),
            caption(1065, 1395, 8175, 375, true, Qt::AlignLeft, Face::Mono,
                    QStringLiteral("姓 名     身份证号        所属街道社区")),
            rule(60, 1755, 9210),
        };
        // The content starts at 1065, the same left edge as its head above; moving one without the
        // other would break the column.
        d.detail.controls = {
            text(Source::Number, 0, 100, 1050, 450, kBody, false, Qt::AlignHCenter),
            text(Source::Content, 1065, 105, 8160, 450, kBody, false, Qt::AlignLeft, Face::Mono),
        };
        d.pageFooter.controls = {rule(0, 0, 9270)};
        d.pageFooter.controls += signatureCaptions();
        return d;
    }();
    return design;
}

// The wider design with the house column. Its section heights equal those of dataReport1, so both
// hold the same number of rows on a given page.
const Design &dataReport2()
{
    static const Design design = [] {
        Design d{9915, {1770, {}}, {555, {}}, {1005, {}}};
        d.pageHeader.controls = {
            text(Source::Title, 0, 15, 9840, 540, 26.25, true, Qt::AlignHCenter),
            text(Source::GroupTitle, 0, 555, 9840, 465, 21.75, true, Qt::AlignHCenter),
            text(Source::PrintTime, 3525, 1050, 2730, 255, 9, false, Qt::AlignHCenter),
            text(Source::Batch, 30, 1050, 3435, 255, 9, false, Qt::AlignLeft),
            text(Source::PageNumber, 6315, 1050, 3525, 255, 9, false, Qt::AlignRight),
            caption(30, 1410, 855, 330, true, Qt::AlignHCenter, Face::Serif, QStringLiteral("序号")),
            caption(900, 1395, 6480, 375, true, Qt::AlignLeft, Face::Mono,
                    QStringLiteral("姓 名     身份证号       所属街道社区")),
            caption(7395, 1440, 2445, 300, true, Qt::AlignLeft, Face::Serif, QStringLiteral("房屋编号")),
            rule(60, 1755, 9810),
        };
        // The content ends at 885 + 6495 = 7380, just before the house column at 7410.
        d.detail.controls = {
            text(Source::Number, 0, 100, 840, 450, kBody, false, Qt::AlignHCenter),
            text(Source::Content, 885, 105, 6495, 450, kBody, false, Qt::AlignLeft, Face::Mono),
            text(Source::House, 7410, 135, 2445, 420, kBody, false, Qt::AlignLeft),
        };
        d.pageFooter.controls = {rule(0, 0, 9915)};
        d.pageFooter.controls += signatureCaptions();
        return d;
    }();
    return design;
}

// Any kind other than DataReport2 gets the design without the house column.
const Design &designOf(ResultReport::Kind kind)
{
    return kind == ResultReport::Kind::DataReport2 ? dataReport2() : dataReport1();
}

// The sheet's own margins above the page header and below the page footer.
constexpr int kTopMargin = 1134; // 2 cm
constexpr int kBottomMargin = 1134;
// 1 twip = 1/20 point.
constexpr double kTwipsPerPoint = 20.0;
// The verification block in the bottom margin: below the footer, clear of the paper's edge.
constexpr int kVerificationGap = 60;
constexpr int kVerificationBottom = 300;
constexpr double kVerificationPoints = 6.5;
// A rule as thin as one pixel of the 96-dpi design.
constexpr int kRuleWidth = 15;

struct PageGeometry
{
    double pageWidth;  // twips
    double pageHeight; // twips
    int rowsPerPage;
};

// Works from the full paper size and not the paintable area, so a printer's own margins do not
// change the number of rows.
PageGeometry geometryOf(const QPageLayout &layout, const Design &design)
{
    const QRectF full = layout.fullRect(QPageLayout::Point);
    PageGeometry geometry{full.width() * kTwipsPerPoint, full.height() * kTwipsPerPoint, 1};
    // A4 is about 16840 twips high: less two margins of 1134, a header of 1770 and a footer of
    // 1005, 11797 remain.
    const double body =
        geometry.pageHeight - kTopMargin - kBottomMargin - design.pageHeader.height - design.pageFooter.height;
    // 11797 / 555 gives 21 whole rows on A4. The minimum of 1 keeps the page count from dividing
    // by zero on very low paper.
    geometry.rowsPerPage = std::max(1, static_cast<int>(std::floor(body / design.detail.height)));
    return geometry;
}

// Paints in twips of the page: one object per page being painted.
class SheetPainter
{
public:
    // painted, when given, receives every text drawn, in drawing order.
    SheetPainter(QPainter &painter, QPagedPaintDevice &device, const ResultReport::Sheet &sheet, QStringList *painted)
        : m_painter(painter), m_sheet(sheet), m_design(designOf(sheet.kind)), m_painted(painted)
    {
        m_dpiX = device.logicalDpiX();
        m_dpiY = device.logicalDpiY();
        const QPageLayout layout = device.pageLayout();
        m_geometry = geometryOf(layout, m_design);
        // The painter's origin is the top left of the page's paintable area.
        const QRectF paint = layout.paintRect(QPageLayout::Point);
        m_originX = paint.left() * kTwipsPerPoint;
        m_originY = paint.top() * kTwipsPerPoint;
        m_reportLeft = std::max(0.0, (m_geometry.pageWidth - m_design.width) / 2.0);
    }

    int rowsPerPage() const { return m_geometry.rowsPerPage; }

    void paintPage(qsizetype firstRow, qsizetype rowCount, int page, int pages)
    {
        m_page = page;
        m_pages = pages;
        double top = kTopMargin;
        paintSection(m_design.pageHeader, top, nullptr);
        top += m_design.pageHeader.height;
        for (qsizetype i = 0; i < rowCount; ++i) {
            paintSection(m_design.detail, top, &m_sheet.rows.at(firstRow + i));
            top += m_design.detail.height;
        }
        paintSection(m_design.pageFooter, m_geometry.pageHeight - kBottomMargin - m_design.pageFooter.height, nullptr);
        paintVerification();
        if (m_sheet.unsaved)
            paintUnsavedMark();
    }

private:
    // In the bottom margin, under the signatures: the lines at the left, the QR code at the right.
    void paintVerification()
    {
        if (m_sheet.verification.isEmpty() && m_sheet.recordHash.isEmpty())
            return;
        const double top = m_geometry.pageHeight - kBottomMargin + kVerificationGap;
        const double qrSide = kBottomMargin - kVerificationGap - kVerificationBottom;
        QFont font = Twips::font(Twips::monoFamily(), kVerificationPoints, false, m_dpiY / 96.0);
        font.setStyleStrategy(QFont::PreferNoShaping);
        m_painter.setFont(font);
        m_painter.setPen(Qt::black);
        QStringList lines = m_sheet.verification;
        if (!m_sheet.recordHash.isEmpty())
            lines.append(QStringLiteral("记录哈希     ") + m_sheet.recordHash);
        const double lineHeight = qrSide / std::max<qsizetype>(4, lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QRectF box(QPointF(x(0), y(top + i * lineHeight)),
                             QPointF(x(m_design.width - qrSide), y(top + (i + 1) * lineHeight)));
            drawText(box, int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine, lines.at(i));
        }
        if (!m_sheet.recordHash.isEmpty())
            QrCode::paint(
                m_painter,
                QRectF(QPointF(x(m_design.width - qrSide), y(top)), QPointF(x(m_design.width), y(top + qrSide))),
                m_sheet.recordHash);
    }

    // A red stamp at the right of the page header, level with the group title.
    void paintUnsavedMark()
    {
        const QRectF box(QPointF(x(m_design.width - 2100), y(kTopMargin + 585)),
                         QPointF(x(m_design.width - 60), y(kTopMargin + 1040)));
        QFont font = Twips::font(Twips::serifFamily(), 21.75, true, m_dpiY / 96.0);
        font.setStyleStrategy(QFont::PreferNoShaping);
        QPen pen(QColor(200, 0, 0));
        pen.setWidthF(3 * kRuleWidth * m_dpiY / 1440.0);
        m_painter.save();
        m_painter.setPen(pen);
        m_painter.setFont(font);
        m_painter.drawRect(box);
        drawText(box, Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("未保存"));
        m_painter.restore();
    }

    // From twips within the report to device pixels, at 1440 twips an inch. On A4 without device
    // margins, 1065 in dataReport1 becomes (1315 + 1065) * 1200 / 1440, about 1983, at 1200 dpi.
    double x(double twips) const { return (m_reportLeft + twips - m_originX) * m_dpiX / 1440.0; }
    // Takes twips from the top of the paper, so callers add the top of the section themselves.
    double y(double twips) const { return (twips - m_originY) * m_dpiY / 1440.0; }

    // Row fields give an empty string when there is no row, and paintSection then skips the
    // control.
    QString textOf(const Control &control, const ResultRow *row) const
    {
        switch (control.source) {
        case Source::Fixed:
        case Source::Signature:
            return control.caption;
        case Source::Title:
            return m_sheet.titleText();
        case Source::GroupTitle:
            return m_sheet.groupTitleText();
        case Source::PrintTime:
            return m_sheet.printTimeText();
        case Source::Number:
            return row ? row->number : QString();
        case Source::Content:
            return row ? row->content : QString();
        case Source::House:
            return row ? row->house : QString();
        case Source::Batch:
            return m_sheet.batchText();
        case Source::PageNumber:
            return ResultReport::Sheet::pageText(m_page, m_pages);
        case Source::Rule:
            break;
        }
        return QString();
    }

    void paintSection(const Section &section, double sectionTop, const ResultRow *row)
    {
        for (const Control &control : section.controls) {
            // A public notice is not signed.
            if (m_sheet.publicNotice && control.source == Source::Signature)
                continue;
            const double top = sectionTop + control.top;
            if (control.source == Source::Rule) {
                QPen pen(Qt::black);
                pen.setWidthF(kRuleWidth * m_dpiY / 1440.0);
                m_painter.setPen(pen);
                m_painter.drawLine(QPointF(x(control.left), y(top)), QPointF(x(control.left + control.width), y(top)));
                continue;
            }
            const QString text = textOf(control, row);
            if (text.isEmpty())
                continue;
            const QString family = control.face == Face::Mono ? Twips::monoFamily() : Twips::serifFamily();
            QFont font = Twips::font(family, control.points, control.bold, m_dpiY / 96.0);
            // Unshaped Latin text keeps the font's own digit glyphs, so a PDF's text
            // layer still holds the digits of the print time.
            font.setStyleStrategy(QFont::PreferNoShaping);
            m_painter.setFont(font);
            m_painter.setPen(Qt::black);
            const QRectF box(QPointF(x(control.left), y(top)),
                             QPointF(x(control.left + control.width), y(top + control.height)));
            const bool field = control.source == Source::Number || control.source == Source::Content ||
                               control.source == Source::House;
            // A field keeps to its column like a report text box; the line height of the
            // fonts is taller than some design boxes, so nothing is cut off vertically.
            m_painter.save();
            if (field)
                m_painter.setClipRect(QRectF(box.left(), box.top() - box.height(), box.width(), box.height() * 3));
            drawText(box, int(control.align | Qt::AlignVCenter) | Qt::TextDontClip | Qt::TextSingleLine, text);
            m_painter.restore();
        }
    }

    // Every text of the sheet is drawn here, so the record of what was painted is complete.
    void drawText(const QRectF &box, int flags, const QString &text)
    {
        m_painter.drawText(box, flags, text);
        if (m_painted)
            m_painted->append(text);
    }

    QPainter &m_painter;
    const ResultReport::Sheet &m_sheet;
    const Design &m_design;
    PageGeometry m_geometry{};
    double m_dpiX = 1440;
    double m_dpiY = 1440;
    double m_originX = 0;
    double m_originY = 0;
    double m_reportLeft = 0;
    int m_page = 1;
    int m_pages = 1;
    QStringList *m_painted = nullptr;
};

// Turns "HH:mm:ss t" into "HH:mm:ss".
QString withoutTimeZone(const QString &format)
{
    // 't' outside quotes is the time zone, which the general date format does not show.
    QString result;
    bool quoted = false;
    for (QChar c : format) {
        // The quote itself is kept, since the result is used as a format again and quoted letters
        // must stay literal.
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        result += c;
    }
    // Removes the space that a dropped zone leaves at either end.
    return result.simplified();
}

} // namespace

QString ResultReport::Sheet::titleText() const
{
    return drawTitle + QStringLiteral("公开摇号");
}

QString ResultReport::Sheet::groupTitleText() const
{
    // A public notice carries its extra word after the usual group title.
    return currentGroupName + QStringLiteral("中签结果") + (publicNotice ? QStringLiteral("公示") : QString());
}

QString ResultReport::Sheet::batchText() const
{
    // Without a batch number the count stands alone: 12 rows give 共12人, while batch 2 gives 第2批
    // 本批中签12人. Both count the rows of this sheet.
    if (batchNumber <= 0)
        return QStringLiteral("共%1人").arg(rows.size());
    return QStringLiteral("第%1批  本批中签%2人").arg(batchNumber).arg(rows.size());
}

// Takes the page as counted from 1. It needs no sheet, so other reports can use the same wording.
QString ResultReport::Sheet::pageText(int page, int pages)
{
    return QStringLiteral("第 %1 页 共 %2 页").arg(page).arg(pages);
}

QString ResultReport::Sheet::printTimeText() const
{
    return QStringLiteral("打印时间:") + generalDateTime(printTime);
}

QString ResultReport::generalDateTime(const QDateTime &time)
{
    // The default locale: the program sets it to Chinese, whatever the machine is set to.
    const QLocale locale;
    // Date and time are formatted apart, which allows a short date beside a time with seconds
    // taken from the long format.
    return locale.toString(time.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(time.time(), withoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
}

bool ResultReport::load(Kind kind, const AppFolder &folder, const QString &drawTitle, const QString &currentGroupName,
                        const QDateTime &printTime, Sheet *sheet, QString *error)
{
    // Built aside, so *sheet keeps its old value when the rows cannot be read. On success it is
    // replaced whole, including fields not set here, which return to their defaults.
    Sheet built;
    built.kind = kind;
    built.drawTitle = drawTitle;
    built.currentGroupName = currentGroupName;
    built.printTime = printTime;
    const ResultDatabase database(folder.databaseFile());
    if (!database.readRows(ResultDatabase::Table::Printed, &built.rows, error))
        return false;
    *sheet = std::move(built);
    return true;
}

// No page margins, because the sheet brings its own; the painter's origin is then the corner of
// the paper.
QPageLayout ResultReport::a4Portrait()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

// Uses the same geometry and rounding as paint, and the two must stay in step. With 21 rows a
// page, 21 rows give 1 page and 22 give (22 + 20) / 21 = 2.
int ResultReport::pageCount(const Sheet &sheet, const QPageLayout &layout)
{
    const int perPage = geometryOf(layout, designOf(sheet.kind)).rowsPerPage;
    // An empty table still gives one page with the header and the signature lines.
    return std::max<qsizetype>(1, (sheet.rows.size() + perPage - 1) / perPage);
}

bool ResultReport::paint(const Sheet &sheet, QPagedPaintDevice *device, QString *error)
{
    return paint(QList<Sheet>{sheet}, device, error);
}

bool ResultReport::paint(const QList<Sheet> &sheets, QPagedPaintDevice *device, QString *error)
{
    return paintRecording(sheets, device, error, nullptr);
}

bool ResultReport::paintRecording(const QList<Sheet> &sheets, QPagedPaintDevice *device, QString *error,
                                  QStringList *painted)
{
    QPainter painter;
    if (!device || !painter.begin(device)) {
        if (error)
            *error = QStringLiteral("无法开始打印中签结果：打印设备不可用。");
        return false;
    }
    painter.setRenderHint(QPainter::TextAntialiasing);
    bool firstPage = true;
    for (const Sheet &sheet : sheets) {
        SheetPainter sheetPainter(painter, *device, sheet, painted);
        const qsizetype perPage = sheetPainter.rowsPerPage();
        const qsizetype total = sheet.rows.size();
        const int pages = int(std::max<qsizetype>(1, (total + perPage - 1) / perPage));
        int page = 1;
        qsizetype first = 0;
        do {
            if (!firstPage && !device->newPage()) {
                if (error)
                    *error = QStringLiteral("打印中签结果时无法开始新的一页。");
                painter.end();
                return false;
            }
            firstPage = false;
            const qsizetype count = std::min(perPage, total - first);
            sheetPainter.paintPage(first, count, page++, pages);
            first += count;
        } while (first < total);
    }
    if (!painter.end()) {
        if (error)
            *error = QStringLiteral("打印中签结果失败。");
        return false;
    }
    return true;
}

bool ResultReport::print(const Sheet &sheet, QPrinter *printer, QString *error)
{
    if (printer && PrintTarget::isPdfFile(*printer))
        return writePdf(sheet, printer->outputFileName(), error);
    return paint(sheet, printer, error);
}

bool ResultReport::writePdf(const Sheet &sheet, const QString &path, QString *error)
{
    return writePdf(QList<Sheet>{sheet}, path, error);
}

bool ResultReport::writePdf(const QList<Sheet> &sheets, const QString &path, QString *error)
{
    const QString title =
        sheets.isEmpty() ? QString() : sheets.first().titleText() + QLatin1Char(' ') + sheets.first().groupTitleText();
    return PdfTextLayer::writeFile(
        path, title, a4Portrait(),
        [&](QPagedPaintDevice *device, QString *paintError, QStringList *texts) {
            return paintRecording(sheets, device, paintError, texts);
        },
        error);
}
