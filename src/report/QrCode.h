#pragma once

#include <QRectF>
#include <QString>

class QPainter;

// A QR code (libqrencode) painted as black squares into a square box, so
// printers and PDFs carry it sharp at any resolution.
class QrCode
{
public:
    // False when the text cannot be encoded; nothing is painted then.
    static bool paint(QPainter &painter, const QRectF &box, const QString &text);
};
