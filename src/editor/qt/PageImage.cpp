#include "editor/qt/PageImage.h"

#include "model/_DB.h"
#include "model/_Obj.h"
#include "platform/qt/QtCanvas.h"

#include <algorithm>

QImage RenderPageImage(TWObj& painter, TWPage& geometry, TPg* const* pageVar, QSize size, const TPreparePaint& prepare)
{
    TImageCanvas buffer(size.width(), size.height());
    geometry.SetSize(size.width(), size.height(), buffer.Canvas());
    geometry.MaxRow = 0;

    ICanvas* const oldCanvas = painter.Canvas;
    T_PObj* const oldObj = painter.Obj;
    T_PObj obj(pageVar);
    painter.Canvas = &buffer.Canvas();
    painter.Obj = &obj;
    struct TRestore {
        TWObj& P;
        ICanvas* C;
        T_PObj* O;
        ~TRestore()
        {
            P.Canvas = C;
            P.Obj = O;
        }
    } restore{painter, oldCanvas, oldObj};

    if (*pageVar && (*pageVar)->Algorithm.Size() > 0) {
        obj.Read();
        do {
            if (prepare) {
                prepare(painter, obj);
            } else {
                painter.Color = (obj.Flags() & ofDisabled) ? geometry.DisabledColor : geometry.AlgorithmColor;
                painter.MarkerStyle = 0;
            }
            painter.DrawObject();
            geometry.MaxRow = std::max(geometry.MaxRow, obj.MaxRow);
        } while (obj.Next());
    }
    return buffer.Image().copy();
}
