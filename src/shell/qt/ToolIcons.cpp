#include "shell/qt/ToolIcons.h"

#include <QPainter>
#include <QImage>
#include <QPainterPath>
#include <QPixmap>

namespace {

constexpr int Size = 24;

const QColor Ink(40, 40, 40);
const QColor Blue(30, 90, 190);
const QColor Green(30, 150, 60);
const QColor Red(200, 40, 40);
const QColor Paper(255, 255, 255);
const QColor Folder(230, 180, 60);

QPen PenOf(const QColor& c, double w = 1.6) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

void Floppy(QPainter& p, QRectF r)
{
    p.setPen(PenOf(Ink, 1.2));
    p.setBrush(Blue);
    p.drawRoundedRect(r, 1.5, 1.5);
    p.setBrush(Paper);
    p.drawRect(QRectF(r.left() + r.width() * 0.2, r.top() + 1.5, r.width() * 0.6, r.height() * 0.38));
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(r.left() + r.width() * 0.28, r.bottom() - r.height() * 0.34, r.width() * 0.44,
        r.height() * 0.34 - 1.5));
}

void Triangle(QPainter& p, QRectF r, const QColor& c)
{
    QPolygonF t{{r.left(), r.top()}, {r.right(), r.center().y()}, {r.left(), r.bottom()}};
    p.setPen(PenOf(c.darker(130), 1.2));
    p.setBrush(c);
    p.drawPolygon(t);
}

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& c)
{
    p.setPen(PenOf(c, 1.8));
    p.drawLine(from, to);
    const QPointF d = to - from;
    const double len = std::max(std::hypot(d.x(), d.y()), 1.0);
    const QPointF u(d.x() / len, d.y() / len), n(-u.y(), u.x());
    p.setBrush(c);
    p.drawPolygon(QPolygonF{to, to - u * 5 + n * 3.5, to - u * 5 - n * 3.5});
}

// A blue curved arrow: the cubic curve from `from` through the control
// points c1 and c2 to `to`, and its head, a filled triangle.
void CurvedArrow(QPainter& p, double width, QPointF from, QPointF c1, QPointF c2, QPointF to, const QPolygonF& head)
{
    QPainterPath path;
    path.moveTo(from);
    path.cubicTo(c1, c2, to);
    p.setPen(PenOf(Blue, width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setBrush(Blue);
    p.drawPolygon(head);
}

void Draw(QPainter& p, TCommand c)
{
    using C = TCommand;
    switch (c) {
    case C::OpenToolButton: {
        p.setPen(PenOf(Ink, 1.2));
        p.setBrush(Folder.darker(115));
        p.drawRect(QRectF(3, 6, 16, 13));
        p.setBrush(Folder);
        p.drawPolygon(QPolygonF{{3, 19}, {7, 10}, {22, 10}, {18, 19}});
        break;
    }
    case C::SaveToolButton: Floppy(p, QRectF(4, 4, 16, 16)); break;
    case C::SaveAllToolButton:
        Floppy(p, QRectF(2, 2, 13, 13));
        Floppy(p, QRectF(9, 9, 13, 13));
        break;
    case C::ToggleAlgorithmDataToolButton:
    case C::ToggleAlgorithmDataDebugToolButton: {
        p.setPen(PenOf(Ink, 1.2));
        p.setBrush(Paper);
        p.drawRect(QRectF(3, 4, 18, 16));
        p.setBrush(QColor(192, 192, 192));
        p.drawRect(QRectF(3, 4, 18, 4));
        p.drawLine(QPointF(10, 8), QPointF(10, 20));
        for (int y = 12; y < 20; y += 4)
            p.drawLine(QPointF(3, y), QPointF(21, y));
        break;
    }
    case C::UndoToolButton:
        CurvedArrow(p, 2.0, {19, 18}, {20, 8}, {12, 5}, {6, 10}, {{3, 7}, {9, 6}, {6, 13}});
        break;
    case C::TextObjToolButton:
        p.setPen(PenOf(Ink, 1.4));
        for (int y = 5; y <= 19; y += 4)
            p.drawLine(QPointF(4, y), QPointF(y == 19 ? 13 : 20, y));
        break;
    case C::VertexObjToolButton:
        p.setPen(PenOf(Ink, 1.4));
        p.setBrush(Paper);
        p.drawEllipse(QRectF(5, 3, 14, 8));
        p.drawLine(QPointF(12, 11), QPointF(12, 21));
        break;
    case C::FieldObjToolButton:
        p.setPen(PenOf(Ink, 1.4));
        p.drawLine(QPointF(12, 2), QPointF(12, 7));
        p.setBrush(Paper);
        p.drawRect(QRectF(4, 7, 16, 10));
        p.drawLine(QPointF(12, 17), QPointF(12, 22));
        break;
    case C::LabelObjToolButton:
        p.setPen(PenOf(Ink, 1.4));
        p.drawLine(QPointF(4, 12), QPointF(20, 12));
        p.setBrush(Ink);
        p.drawEllipse(QRectF(9, 9, 6, 6));
        p.drawLine(QPointF(12, 4), QPointF(12, 9));
        break;
    case C::ConditionObjToolButton:
        p.setPen(PenOf(Ink, 1.4));
        p.setBrush(Paper);
        p.drawPolygon(QPolygonF{{12, 3}, {21, 12}, {12, 21}, {3, 12}});
        Arrow(p, QPointF(21, 12), QPointF(23, 12), Ink);
        break;
    case C::JmpVectorObjToolButton:
        p.setPen(PenOf(Ink, 1.4));
        p.drawLine(QPointF(5, 3), QPointF(5, 17));
        Arrow(p, QPointF(5, 17), QPointF(20, 17), Ink);
        break;
    case C::SetterObjToolButton:
        p.setPen(PenOf(Ink, 1.2));
        p.setBrush(QColor(192, 192, 192));
        p.drawRect(QRectF(3, 5, 18, 14));
        p.setPen(PenOf(Red, 1.6));
        for (int x = 7; x <= 17; x += 5) {
            p.drawLine(QPointF(x, 8), QPointF(x, 16));
            p.drawLine(QPointF(x - 2, x == 12 ? 10 : 13), QPointF(x + 2, x == 12 ? 10 : 13));
        }
        break;
    case C::CompileToolButton:
        p.setPen(PenOf(Ink, 1.2));
        p.setBrush(Paper);
        p.drawRect(QRectF(3, 3, 12, 16));
        for (int y = 7; y <= 15; y += 4)
            p.drawLine(QPointF(5, y), QPointF(13, y));
        Arrow(p, QPointF(14, 14), QPointF(22, 14), Green);
        break;
    case C::RunWithSimulatorToolButton:
    case C::RunDebugToolButton: Triangle(p, QRectF(6, 4, 14, 16), Green); break;
    case C::RunWithChipToolButton:
    case C::RunWithMonitorChipToolButton: {
        p.setPen(PenOf(Ink, 1.2));
        p.setBrush(QColor(60, 60, 60));
        p.drawRect(QRectF(6, 4, 12, 16));
        for (int y = 6; y <= 18; y += 4) {
            p.drawLine(QPointF(3, y), QPointF(6, y));
            p.drawLine(QPointF(18, y), QPointF(21, y));
        }
        Triangle(p, QRectF(9, 8, 7, 8), Green);
        break;
    }
    case C::ResetDebugToolButton: {
        p.setPen(PenOf(Blue, 2.0));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(5, 5, 14, 14), 60 * 16, 280 * 16);
        p.setBrush(Blue);
        p.drawPolygon(QPolygonF{{14, 2}, {19, 6}, {13, 9}});
        break;
    }
    case C::StopDebugToolButton:
        p.setPen(PenOf(Red.darker(130), 1.2));
        p.setBrush(Red);
        p.drawRect(QRectF(6, 6, 12, 12));
        break;
    case C::TraceIntoDebugToolButton:
        p.setPen(PenOf(Ink, 1.4));
        for (int y = 4; y <= 20; y += 4)
            p.drawLine(QPointF(14, y), QPointF(21, y));
        Arrow(p, QPointF(3, 4), QPointF(12, 12), Blue);
        break;
    case C::TraceOverDebugToolButton:
        p.setPen(PenOf(Ink, 1.4));
        for (int y = 12; y <= 20; y += 4)
            p.drawLine(QPointF(14, y), QPointF(21, y));
        CurvedArrow(p, 1.8, {3, 14}, {4, 2}, {16, 2}, {17, 8}, {{13, 8}, {20, 6}, {18, 12}});
        break;
    case C::TraceOutDebugToolButton:
        p.setPen(PenOf(Ink, 1.4));
        for (int y = 4; y <= 20; y += 4)
            p.drawLine(QPointF(3, y), QPointF(10, y));
        Arrow(p, QPointF(12, 12), QPointF(21, 4), Blue);
        break;
    case C::CloseDebugToolButton:
        p.setPen(PenOf(Red, 2.4));
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    default: break;
    }
}

} // namespace

QIcon ToolIcon(TCommand command)
{
    QImage image(Size, Size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Draw(p, command);
    p.end();
    // The disabled picture: the same in light grey, faint.
    QImage disabled = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < disabled.height(); ++y)
        for (int x = 0; x < disabled.width(); ++x) {
            const QColor c = QColor::fromRgba(disabled.pixel(x, y));
            const int grey = 150 + qGray(c.rgb()) / 4;
            disabled.setPixel(x, y, qRgba(grey, grey, grey, c.alpha() * 2 / 5));
        }
    QIcon icon(QPixmap::fromImage(image));
    icon.addPixmap(QPixmap::fromImage(disabled), QIcon::Disabled);
    return icon;
}
