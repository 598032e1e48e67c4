/*
 * Splits the caption at its first run of spaces and paints the two parts m_gap pixels apart,
 * leaving text() intact. Size hint, gap position and painting all measure with the label's own
 * font, so a number placed at gapLeft() lands in the painted blank.
 */
#include "CaptionLabel.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
// The caption before the first run of spaces, and after it.
qsizetype gapStart(const QString &text)
{
    const qsizetype at = text.indexOf(QLatin1Char(' '));
    return at < 0 ? text.size() : at;
}

qsizetype gapEnd(const QString &text)
{
    // For "ab   cd" the gap runs from 2 to 5; without a space both ends equal size() and after()
    // is empty.
    qsizetype end = gapStart(text);
    while (end < text.size() && text.at(end) == QLatin1Char(' '))
        ++end;
    return end;
}
} // namespace

CaptionLabel::CaptionLabel(const QString &text, QWidget *parent) : QLabel(text, parent) {}

void CaptionLabel::setGapWidth(int pixels)
{
    m_gap = pixels;
    updateGeometry();
    update();
}

QString CaptionLabel::before() const
{
    return text().left(gapStart(text()));
}

QString CaptionLabel::after() const
{
    return text().mid(gapEnd(text()));
}

int CaptionLabel::gapLeft() const
{
    return QFontMetrics(font()).horizontalAdvance(before());
}

QSize CaptionLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(before()) + m_gap + metrics.horizontalAdvance(after()), metrics.height());
}

void CaptionLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics(font());
    // Centres the line vertically: height 30, font height 20 and ascent 16 give baseline 21.
    const int baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    painter.drawText(0, baseline, before());
    painter.drawText(gapLeft() + m_gap, baseline, after());
}
