#include "OpeningNotice.h"

#include "CheckedFile.h"
#include "ListFingerprint.h"
#include "PdfTextLayer.h"
#include "QrCode.h"
#include "ResultReport.h"
#include "Twips.h"

#include <QBuffer>
#include <QDir>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

namespace {

constexpr double kTwipsPerPoint = 20.0;
constexpr int kMargin = 1134;               // 2 cm all round
constexpr int kWidth = 11906 - 2 * kMargin; // the text's width on A4
constexpr int kRuleWidth = 15;

class NoticePainter
{
public:
    NoticePainter(QPainter &painter, QPagedPaintDevice &device, QStringList *painted)
        : m_painter(painter), m_painted(painted)
    {
        m_dpiX = device.logicalDpiX();
        m_dpiY = device.logicalDpiY();
        const QRectF paint = device.pageLayout().paintRect(QPageLayout::Point);
        m_originX = paint.left() * kTwipsPerPoint;
        m_originY = paint.top() * kTwipsPerPoint;
    }

    // One line of text at top (twips from the page's top), height twips high; returns the next top.
    int line(int top, int height, const QString &family, double points, bool bold, Qt::Alignment align,
             const QString &text, int left = 0, int width = kWidth)
    {
        QFont font = Twips::font(family, points, bold, m_dpiY / 96.0);
        font.setStyleStrategy(QFont::PreferNoShaping);
        m_painter.setFont(font);
        m_painter.setPen(Qt::black);
        const QRectF box(QPointF(x(kMargin + left), y(top)), QPointF(x(kMargin + left + width), y(top + height)));
        m_painter.drawText(box, int(align | Qt::AlignVCenter) | Qt::TextSingleLine | Qt::TextDontClip, text);
        if (m_painted)
            m_painted->append(text);
        return top + height;
    }

    void rule(int top, int left = 0, int width = kWidth)
    {
        QPen pen(Qt::black);
        pen.setWidthF(kRuleWidth * m_dpiY / 1440.0);
        m_painter.setPen(pen);
        m_painter.drawLine(QPointF(x(kMargin + left), y(top)), QPointF(x(kMargin + left + width), y(top)));
    }

    void qr(int top, int side, const QString &text)
    {
        const double left = kMargin + (kWidth - side) / 2.0;
        QrCode::paint(m_painter, QRectF(QPointF(x(left), y(top)), QPointF(x(left + side), y(top + side))), text);
    }

private:
    double x(double twips) const { return (twips - m_originX) * m_dpiX / 1440.0; }
    double y(double twips) const { return (twips - m_originY) * m_dpiY / 1440.0; }

    QPainter &m_painter;
    QStringList *m_painted;
    double m_dpiX = 1440;
    double m_dpiY = 1440;
    double m_originX = 0;
    double m_originY = 0;
};

bool paintRecording(const OpeningNotice::Notice &notice, QPagedPaintDevice *device, QString *error,
                    QStringList *painted)
{
    QPainter painter;
    if (!device || !painter.begin(device)) {
        if (error)
            *error = QStringLiteral("无法开始打印摇号公示单：打印设备不可用。");
        return false;
    }
    painter.setRenderHint(QPainter::TextAntialiasing);
    NoticePainter p(painter, *device, painted);
    const QString serif = Twips::serifFamily();
    const QString mono = Twips::monoFamily();
    int top = kMargin;
    top = p.line(top, 600, serif, 24, true, Qt::AlignHCenter, notice.drawTitle + QStringLiteral("公开摇号"));
    top = p.line(top, 560, serif, 21.75, true, Qt::AlignHCenter, notice.currentGroupName + notice.titleText());
    top = p.line(top + 60, 300, serif, 10.5, false, Qt::AlignHCenter,
                 QStringLiteral("在录入公证随机数之前公示：本次摇号的名单和程序随机数的承诺值至此已经确定"));
    top += 200;
    p.rule(top);
    top += 160;
    const auto field = [&](const QString &caption, const QString &value, double points = 12) {
        p.line(top, 420, serif, 12, true, Qt::AlignLeft, caption, 0, 2000);
        top = p.line(top, 420, mono, points, false, Qt::AlignLeft, value, 2000, kWidth - 2000);
    };
    field(QStringLiteral("组别"), notice.currentGroupName);
    field(QStringLiteral("打开次序"), QStringLiteral("本文件夹第%1次打开摇号界面").arg(notice.opening));
    field(QStringLiteral("打开时间"), notice.openedAt);
    if (!notice.programHash.isEmpty())
        field(QStringLiteral("程序指纹"),
              QStringLiteral("%1  版本 %2").arg(ListFingerprint::shortForm(notice.programHash), notice.version));
    top += 120;
    for (const OpeningNotice::List &list : notice.lists) {
        field(list.role, QStringLiteral("%1  %2行").arg(list.file).arg(list.lines));
        field(QStringLiteral("  指纹"), OpeningNotice::grouped(list.fingerprint), 11);
        top += 80;
    }
    top += 120;
    p.rule(top);
    top += 200;
    // The line the hall compares with the screen and the notary copies: as large as the page allows.
    top = p.line(top, 420, serif, 14.25, true, Qt::AlignLeft, QStringLiteral("承诺值（程序随机数的SHA-256）"));
    top += 80;
    const QStringList groups = OpeningNotice::grouped(notice.commitment).split(u' ');
    top = p.line(top, 560, mono, 20, true, Qt::AlignHCenter, groups.mid(0, 2).join(QStringLiteral("  ")));
    top = p.line(top, 560, mono, 20, true, Qt::AlignHCenter, groups.mid(2, 2).join(QStringLiteral("  ")));
    top += 200;
    p.rule(top);
    top += 200;
    const int qrSide = 2600;
    p.qr(top, qrSide, notice.facts().join(u'\n'));
    top += qrSide + 120;
    top = p.line(top, 300, mono, 8, false, Qt::AlignHCenter,
                 QStringLiteral("记录哈希 ") + OpeningNotice::grouped(notice.recordHash));
    top = p.line(top, 300, serif, 9, false, Qt::AlignHCenter,
                 QStringLiteral("核对：lottery-verify <程序文件夹> --commitment <承诺值> --sheet-hash <记录哈希>"));
    top += 400;
    p.line(top, 420, serif, 14.25, true, Qt::AlignLeft, QStringLiteral("公证人员签字："), 0, 4800);
    p.line(top, 420, serif, 14.25, true, Qt::AlignLeft, QStringLiteral("监察人员签字："), 5000, 4000);
    top += 800;
    p.line(top, 300, serif, 9, false, Qt::AlignRight,
           QStringLiteral("打印时间:") + ResultReport::generalDateTime(notice.printTime));
    if (!painter.end()) {
        if (error)
            *error = QStringLiteral("打印摇号公示单失败。");
        return false;
    }
    return true;
}

} // namespace

QString OpeningNotice::Notice::titleText() const
{
    return QStringLiteral("摇号公示单");
}

QStringList OpeningNotice::Notice::facts() const
{
    QStringList lines{titleText(), QStringLiteral("组别 ") + currentGroupName,
                      QStringLiteral("第%1次打开 %2").arg(opening).arg(openedAt)};
    for (const List &list : lists)
        lines.append(QStringLiteral("%1 %2 %3行 %4").arg(list.role, list.file).arg(list.lines).arg(list.fingerprint));
    lines.append(QStringLiteral("承诺值 ") + commitment);
    lines.append(QStringLiteral("记录哈希 ") + recordHash);
    if (!programHash.isEmpty())
        lines.append(QStringLiteral("程序指纹 %1 版本 %2").arg(ListFingerprint::shortForm(programHash), version));
    return lines;
}

QString OpeningNotice::grouped(const QString &hex)
{
    QStringList groups;
    for (qsizetype i = 0; i < hex.size(); i += 16)
        groups.append(hex.mid(i, 16));
    return groups.join(u' ');
}

bool OpeningNotice::paint(const Notice &notice, QPagedPaintDevice *device, QString *error)
{
    return paintRecording(notice, device, error, nullptr);
}

bool OpeningNotice::writePdf(const Notice &notice, const QString &path, QString *error)
{
    return PdfTextLayer::writeFile(
        path, notice.currentGroupName + notice.titleText(), ResultReport::a4Portrait(),
        [&](QPagedPaintDevice *device, QString *paintError, QStringList *texts) {
            return paintRecording(notice, device, paintError, texts);
        },
        error);
}
