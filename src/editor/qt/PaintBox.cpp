#include "editor/qt/PaintBox.h"

#include "platform/CodePage.h"

#include <QCursor>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QToolTip>

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent), Buffer(std::max(width(), 1), std::max(height(), 1))
{
    // The whole surface is drawn from the buffer: nothing to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    Buffer.Canvas().OnChanged = [this](const TRect& r) { update(QRect(r.Left, r.Top, r.Width(), r.Height())); };
}

void TPaintBox::SetViewCursor(TViewCursor shape)
{
    setCursor(shape == TViewCursor::crSizeAll ? Qt::SizeAllCursor : Qt::ArrowCursor);
}

void TPaintBox::ShowHint(const std::string& text)
{
    if (text == HintText)
        return;
    HintText = text;
    if (text.empty())
        QToolTip::hideText();
    else
        QToolTip::showText(QCursor::pos(), QString::fromStdString(Cp1251ToUtf8(WithLineFeeds(text))), this);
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
