#include "editor/qt/PaintBox.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent), Buffer(std::max(width(), 1), std::max(height(), 1))
{
    // The whole surface is drawn from the buffer: nothing to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    Buffer.Canvas().OnChanged = [this](const TRect& r) { update(QRect(r.Left, r.Top, r.Width(), r.Height())); };
}

void TPaintBox::Redraw()
{
    Buffer.Clear();
    if (OnPaint)
        OnPaint(Buffer.Canvas());
    update();
}

void TPaintBox::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.drawImage(event->rect(), Buffer.Image(), event->rect());
}

void TPaintBox::resizeEvent(QResizeEvent* event)
{
    Buffer.Resize(event->size().width(), event->size().height());
    if (OnPaint)
        OnPaint(Buffer.Canvas());
    QWidget::resizeEvent(event);
}
