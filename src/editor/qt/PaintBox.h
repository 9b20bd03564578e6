#pragma once
// The drawing surface of a view: a widget that shows a back-buffer image
// which the core's painters draw on through its canvas. The widget only
// shows the image; whoever owns the view draws into it (OnPaint after a
// resize, and its own drawing whenever its content changes), and every
// drawing operation schedules the repaint of the area it touched.

#include "editor/EditorShell.h"
#include "platform/qt/QtCanvas.h"

#include <QWidget>

#include <functional>
#include <string>

class TPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPaintBox(QWidget* parent = nullptr);

    // The canvas the painters draw on; the same object for the widget's
    // life, whatever its size.
    ICanvas& Canvas() { return Buffer.Canvas(); }
    const QImage& Image() const { return Buffer.Image(); }

    // The mouse cursor a view asks for over the surface.
    void SetViewCursor(TViewCursor shape);
    // Shows a view's hint (Windows-1251) at the mouse, or hides it when
    // empty; the same text again changes nothing.
    void ShowHint(const std::string& text);
    const std::string& Hint() const { return HintText; }

    // Fills the buffer white and calls OnPaint to draw it again.
    void Redraw();

    // Draws the whole picture; called with a white buffer of the new size
    // after every resize, and by Redraw.
    std::function<void(ICanvas&)> OnPaint;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TImageCanvas Buffer;
    std::string HintText;
};
