#include "RowBox.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

RowBox::RowBox(QWidget *parent) : QWidget(parent)
{
    // The box paints its own background, so a rolling tick repaints the box
    // alone and not the screen behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void RowBox::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_lines = text.split(QLatin1Char('\n'));
    for (QString &line : m_lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    update();
}

void RowBox::setLinePitch(int pixels)
{
    m_pitch = std::max(1, pixels);
    update();
}

void RowBox::setTextColor(const QColor &color)
{
    m_color = color;
    update();
}

int RowBox::columnWidth() const
{
    return QFontMetrics(font()).horizontalAdvance(QLatin1Char('0'));
}

void RowBox::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    painter.setFont(font());
    painter.setPen(m_color);
    const QFontMetrics metrics(font());
    const int pitch = m_pitch > 0 ? m_pitch : metrics.height();
    // The glyphs sit in the middle of their line's pitch.
    const int baseline = (pitch - metrics.height()) / 2 + metrics.ascent();
    const int first = std::max(0, event->rect().top() / pitch);
    const int last = std::min<int>(static_cast<int>(m_lines.size()) - 1, event->rect().bottom() / pitch);
    for (int i = first; i <= last; ++i)
        painter.drawText(0, i * pitch + baseline, m_lines.at(i));
}
