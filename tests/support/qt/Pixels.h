#pragma once
// Colours counted in pictures the widgets keep, for tests.

#include "platform/Canvas.h"

#include <QImage>

// A colour as Qt's RGB value, without alpha.
inline QRgb Rgb(TColor c) { return qRgb(RedOf(c), GreenOf(c), BlueOf(c)) & 0xFFFFFF; }

// How many pixels of a rectangle (right and bottom exclusive) have the colour.
inline int Count(const QImage& image, const TRect& r, TColor c)
{
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == Rgb(c) ? 1 : 0;
    return n;
}

// The rectangle of a table's display line of 18 pixels (no scrolling)
// between two x.
inline TRect LineRect(int line, int left, int right) { return {left, line * 18, right, line * 18 + 18}; }
