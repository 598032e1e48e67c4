/*
 * Turns design measures into real pixels: lengths in twips and font sizes in points. A Scale fixes
 * one factor and two offsets when built; positions add an offset, while lengths and fonts use the
 * factor alone.
 */
#include "Twips.h"

#include <QStringList>

#include <cmath>

namespace Twips {

QString serifFamily()
{
    return QStringLiteral("Noto Serif CJK SC");
}

QString sansFamily()
{
    return QStringLiteral("Noto Sans CJK SC");
}

QString monoFamily()
{
    return QStringLiteral("Noto Sans Mono CJK SC");
}

QFont font(const QString &family, double points, bool bold, double scale)
{
    QFont result(family);
    result.setFamilies(QStringList{family, QStringLiteral("SimSun"), QStringLiteral("SimHei")});
    // At scale 1, 12 points become 16 pixels.
    int pixels = static_cast<int>(std::lround(points * 96.0 / 72.0 * scale));
    // Even pixel sizes give the fixed font exact 1:2 advances for Latin and Chinese.
    if (family == monoFamily() && pixels % 2 != 0)
        ++pixels;
    // Qt takes only pixel sizes above zero, and a tiny scale can round to 0.
    result.setPixelSize(std::max(1, pixels));
    result.setBold(bold);
    result.setHintingPreference(QFont::PreferFullHinting);
    return result;
}

Scale::Scale(QSize screen)
{
    const double fx = screen.width() / 1024.0;
    const double fy = screen.height() / 768.0;
    // The smaller ratio lets the whole design fit. On 1920 x 1080 the factor is 1.40625, so the
    // picture is 1440 wide, with offsets 240 and 0.
    m_factor = std::min(fx, fy);
    m_offsetX = static_cast<int>(std::lround((screen.width() - 1024.0 * m_factor) / 2.0));
    m_offsetY = static_cast<int>(std::lround((screen.height() - 768.0 * m_factor) / 2.0));
}

int Scale::x(int twips) const
{
    return m_offsetX + length(twips);
}

int Scale::y(int twips) const
{
    return m_offsetY + length(twips);
}

int Scale::length(int twips) const
{
    return static_cast<int>(std::lround(twips / double(kPerPixel) * m_factor));
}

QRect Scale::rect(int left, int top, int width, int height) const
{
    return QRect(x(left), y(top), length(width), length(height));
}

QFont Scale::font(const QString &family, double points, bool bold) const
{
    return Twips::font(family, points, bold, m_factor);
}

// Offsets are not taken off, so this suits lengths, not positions.
int Scale::toTwips(int pixels) const
{
    return static_cast<int>(std::lround(pixels * kPerPixel / m_factor));
}

} // namespace Twips
