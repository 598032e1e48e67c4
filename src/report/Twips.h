#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

// Lengths of the designs are in twips: 1/1440 inch, 15 twips to a pixel at 96 dpi.
namespace Twips {

constexpr int kPerPixel = 15;

inline int toPixels(int twips)
{
    return (twips >= 0 ? twips + kPerPixel / 2 : twips - kPerPixel / 2) / kPerPixel;
}
inline int fromPixels(int pixels)
{
    return pixels * kPerPixel;
}

// The families standing in for the system's fonts: 宋体, 黑体, and the fixed
// font whose Chinese characters are exactly twice as wide as digits.
QString serifFamily();
QString sansFamily();
QString monoFamily();

// A font of the given point size at 96 dpi, sized in pixels so it looks the
// same whatever dpi the screen reports.
QFont font(const QString &family, double points, bool bold = false, double scale = 1.0);

// Maps a design made for a 1024 x 768 screen (15360 x 11520 twips) uniformly
// onto a real screen, centred, so a projector shows the same picture, larger.
class Scale
{
public:
    explicit Scale(QSize screen = QSize(1024, 768));

    double factor() const { return m_factor; }
    int x(int twips) const;
    int y(int twips) const;
    int length(int twips) const;
    QRect rect(int left, int top, int width, int height) const;
    QFont font(const QString &family, double points, bool bold = false) const;
    // Twips of the design for a length in real pixels.
    int toTwips(int pixels) const;

private:
    double m_factor = 1.0;
    int m_offsetX = 0;
    int m_offsetY = 0;
};

} // namespace Twips
