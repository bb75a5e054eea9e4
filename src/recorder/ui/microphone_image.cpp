/*
 * Paints a microphone onto a transparent 48×48 pixmap: a rounded capsule, a U-shaped holder
 * beneath it, then a stem and a base line.
 */
#include "recorder/ui/microphone_image.h"

#include <QPainter>
#include <QPainterPath>

QPixmap MicrophoneImage()
{
    QPixmap image(48, 48);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 70), 2));
    p.setBrush(QColor(120, 130, 150));
    p.drawRoundedRect(QRectF(17, 4, 14, 24), 7, 7);
    p.setBrush(Qt::NoBrush);
    QPainterPath stand;
    stand.moveTo(11, 20);
    stand.cubicTo(11, 38, 37, 38, 37, 20);
    p.drawPath(stand);
    p.drawLine(QPointF(24, 34), QPointF(24, 42));
    p.drawLine(QPointF(16, 43), QPointF(32, 43));
    return image;
}
