#include "QrCode.h"

#include <QPainter>

#include <qrencode.h>

#include <memory>

bool QrCode::paint(QPainter &painter, const QRectF &box, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code)
        return false;
    const int width = code->width;
    // A quiet zone of two modules around the code, as scanners need.
    const double module = std::min(box.width(), box.height()) / (width + 4);
    const QPointF origin = box.topLeft() + QPointF(2 * module, 2 * module);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (int row = 0; row < width; ++row) {
        for (int column = 0; column < width; ++column) {
            // The lowest bit of each byte is the module's colour.
            if (code->data[row * width + column] & 1)
                painter.drawRect(QRectF(origin.x() + column * module, origin.y() + row * module, module, module));
        }
    }
    painter.restore();
    return true;
}
