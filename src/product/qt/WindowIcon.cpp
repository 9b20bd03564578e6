#include "product/qt/WindowIcon.h"

#include <QPainter>
#include <QPixmap>

QIcon WindowIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(QRectF(8, 2, 16, 8));
    p.drawLine(QPointF(16, 10), QPointF(16, 13));
    p.drawRect(QRectF(6, 13, 20, 7));
    p.drawLine(QPointF(16, 20), QPointF(16, 22));
    p.setBrush(QColor(30, 90, 190));
    p.drawPolygon(QPolygonF{{16, 22}, {26, 26}, {16, 30}, {6, 26}});
    return QIcon(pixmap);
}
