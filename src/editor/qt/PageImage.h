#pragma once
// A page drawn into an image by the object painter, every record in turn:
// for tests and for looking at a page without a window.

#include "editor/_WObj.h"
#include "editor/_WPage.h"

#include <QImage>
#include <QSize>

#include <functional>

class T_PObj;

// Sets the painter's colour and marker style for the record under the
// cursor; by default the Disabled colour for disabled records, else the
// Algorithm colour, and no marker style.
using TPreparePaint = std::function<void(TWObj& painter, const T_PObj& record)>;

// Draws the page that pageVar holds (from its view origin) on a white
// image of the given size, with the geometry set to that size. The
// painter's canvas and cursor are restored afterwards.
QImage RenderPageImage(TWObj& painter, TWPage& geometry, TPg* const* pageVar, QSize size,
    const TPreparePaint& prepare = {});
