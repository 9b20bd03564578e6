#include "platform/qt/QtCanvas.h"

#include "platform/CodePage.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPolygon>
#include <QVector>

#include <algorithm>
#include <vector>

namespace {

QColor ToQColor(TColor c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

QString ToQString(std::string_view text) { return QString::fromStdString(Cp1251ToUtf8(text)); }

QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, std::max(r.Width(), 0), std::max(r.Height(), 0)); }

TRect FromQRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

QPolygon ToQPolygon(std::span<const TPoint> points)
{
    QPolygon p(static_cast<int>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i)
        p.setPoint(static_cast<int>(i), points[i].X, points[i].Y);
    return p;
}

} // namespace

TQtCanvas::TQtCanvas(QPainter& painter) : Painter(painter)
{
    SetFont(CurFont);
}

QFont TQtCanvas::MakeQFont(const TFont& font, std::int32_t pixelsPerInch)
{
    QFont f(QString::fromStdString(Cp1251ToUtf8(font.Name)));
    f.setPixelSize(std::max(PointsToPixels(font.Size, pixelsPerInch), 1));
    f.setBold((font.Style & fsBold) != 0);
    f.setItalic((font.Style & fsItalic) != 0);
    f.setUnderline((font.Style & fsUnderline) != 0);
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setStyleHint(QFont::TypeWriter);
    f.setKerning(false);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

void TQtCanvas::SetFont(const TFont& font)
{
    CurFont = font;
    QtFont = MakeQFont(font, PixelsPerInch().cx);
}

TSize TQtCanvas::PixelsPerInch() const
{
    const QPaintDevice* d = Painter.device();
    if (!d)
        return {TImageCanvas::ScreenPixelsPerInch, TImageCanvas::ScreenPixelsPerInch};
    return {d->logicalDpiX(), d->logicalDpiY()};
}

void TQtCanvas::UsePen()
{
    QPen pen(ToQColor(CurPen.Color));
    pen.setWidth(std::max(CurPen.Width, 1));
    if (CurPen.Style == TPenStyle::psDot) {
        // One pixel on, one off, as the platform's dotted pen draws.
        pen.setDashPattern({1.0, 1.0});
        pen.setCapStyle(Qt::FlatCap);
    } else {
        pen.setCapStyle(pen.width() > 1 ? Qt::RoundCap : Qt::SquareCap);
    }
    pen.setJoinStyle(Qt::RoundJoin);
    Painter.setPen(pen);
    Painter.setBrush(Qt::NoBrush);
    Painter.setCompositionMode(CurPen.Mode == TPenMode::pmXor ? QPainter::RasterOp_SourceXorDestination
                                                              : QPainter::CompositionMode_SourceOver);
}

void TQtCanvas::UseFill()
{
    Painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TQtCanvas::Changed(const TRect& r)
{
    if (OnChanged)
        OnChanged(r);
}

TRect TQtCanvas::Bounds(std::span<const TPoint> points) const
{
    if (points.empty())
        return {};
    TRect r{points[0].X, points[0].Y, points[0].X, points[0].Y};
    for (const TPoint& p : points) {
        r.Left = std::min(r.Left, p.X);
        r.Top = std::min(r.Top, p.Y);
        r.Right = std::max(r.Right, p.X);
        r.Bottom = std::max(r.Bottom, p.Y);
    }
    const std::int32_t w = std::max(CurPen.Width, 1);
    return {r.Left - w, r.Top - w, r.Right + w + 1, r.Bottom + w + 1};
}

void TQtCanvas::LineTo(std::int32_t x, std::int32_t y)
{
    UsePen();
    Painter.drawLine(Pos.X, Pos.Y, x, y);
    const TPoint ends[] = {Pos, {x, y}};
    Pos = {x, y};
    Changed(Bounds(ends));
}

void TQtCanvas::Polyline(std::span<const TPoint> points)
{
    if (points.size() < 2)
        return;
    UsePen();
    Painter.drawPolyline(ToQPolygon(points));
    Changed(Bounds(points));
}

void TQtCanvas::Polygon(std::span<const TPoint> points)
{
    if (points.size() < 2)
        return;
    UsePen();
    if (CurBrush.Style == TBrushStyle::bsSolid)
        Painter.setBrush(ToQColor(CurBrush.Color));
    Painter.drawPolygon(ToQPolygon(points));
    Changed(Bounds(points));
}

void TQtCanvas::Rectangle(const TRect& rect)
{
    if (rect.Width() <= 0 || rect.Height() <= 0)
        return;
    // The outline runs on the rectangle's edge pixels, right and bottom
    // exclusive.
    UsePen();
    if (CurBrush.Style == TBrushStyle::bsSolid)
        Painter.setBrush(ToQColor(CurBrush.Color));
    Painter.drawRect(QRect(rect.Left, rect.Top, rect.Width() - 1, rect.Height() - 1));
    Changed(rect);
}

void TQtCanvas::FillRect(const TRect& rect)
{
    if (CurBrush.Style == TBrushStyle::bsClear || rect.Width() <= 0 || rect.Height() <= 0)
        return;
    UseFill();
    Painter.fillRect(ToQRect(rect), ToQColor(CurBrush.Color));
    Changed(rect);
}

void TQtCanvas::DrawText(std::int32_t x, std::int32_t y, std::string_view text, const TRect* opaque)
{
    UseFill();
    const QFontMetrics m(QtFont);
    const QString s = ToQString(text);
    const TRect box{x, y, x + m.horizontalAdvance(s), y + m.height()};
    if (CurBrush.Style == TBrushStyle::bsSolid)
        Painter.fillRect(ToQRect(opaque ? *opaque : box), ToQColor(CurBrush.Color));
    Painter.setFont(QtFont);
    Painter.setPen(ToQColor(CurFont.Color));
    Painter.drawText(x, y + m.ascent(), s);
    Changed(opaque ? *opaque : box);
}

void TQtCanvas::TextOut(std::int32_t x, std::int32_t y, std::string_view text) { DrawText(x, y, text, nullptr); }

void TQtCanvas::TextRect(const TRect& rect, std::int32_t x, std::int32_t y, std::string_view text)
{
    // The whole rectangle takes the background, as the platform's clipped
    // opaque text output fills it.
    Painter.save();
    Painter.setClipRect(ToQRect(rect), Painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    DrawText(x, y, text, &rect);
    Painter.restore();
}

TSize TQtCanvas::TextExtent(std::string_view text) const
{
    const QFontMetrics m(QtFont);
    return {m.horizontalAdvance(ToQString(text)), m.height()};
}

TRect TQtCanvas::ClipRect() const
{
    const QPaintDevice* d = Painter.device();
    const QRect all = d ? QRect(0, 0, d->width(), d->height()) : QRect();
    if (!Painter.hasClipping())
        return FromQRect(all);
    return FromQRect(Painter.clipBoundingRect().toAlignedRect() & all);
}

void TQtCanvas::SetClipRect(const TRect& rect) { Painter.setClipRect(ToQRect(rect)); }

void TQtCanvas::ResetClipRect() { Painter.setClipping(false); }

void TQtCanvas::CopyRect(const TRect& dest, const TRect& source)
{
    QPaintDevice* d = Painter.device();
    if (!d || d->devType() != QInternal::Image)
        return;
    const QImage* image = static_cast<const QImage*>(d);
    const QImage part = image->copy(ToQRect(source));
    UseFill();
    Painter.setCompositionMode(QPainter::CompositionMode_Source);
    Painter.drawImage(QPoint(dest.Left, dest.Top), part);
    Painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    Changed(dest);
}

// ---------------------------------------------------------------- TImageCanvas

TImageCanvas::TImageCanvas(std::int32_t width, std::int32_t height) { Begin(width, height); }

TImageCanvas::~TImageCanvas()
{
    if (Painter.isActive())
        Painter.end();
}

void TImageCanvas::Begin(std::int32_t width, std::int32_t height)
{
    Img = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    // 96 pixels per inch: 3780 dots per metre.
    Img.setDotsPerMeterX(3780);
    Img.setDotsPerMeterY(3780);
    Img.fill(Qt::white);
    Painter.begin(&Img);
    Painter.setRenderHint(QPainter::Antialiasing, false);
    Painter.setRenderHint(QPainter::TextAntialiasing, false);
    Cnv.SetFont(Cnv.Font());
}

void TImageCanvas::Resize(std::int32_t width, std::int32_t height)
{
    if (Painter.isActive())
        Painter.end();
    Begin(width, height);
}

void TImageCanvas::Clear()
{
    Painter.save();
    Painter.setClipping(false);
    Painter.setCompositionMode(QPainter::CompositionMode_Source);
    Painter.fillRect(Img.rect(), Qt::white);
    Painter.restore();
    if (Cnv.OnChanged)
        Cnv.OnChanged({0, 0, Img.width(), Img.height()});
}
