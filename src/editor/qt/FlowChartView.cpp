/*
 * Hosts the flow chart's paint box and scroll bars and passes their events to the attached input
 * handler. Attach binds an editor and its input, and Detach undoes this; until then events are
 * left to Qt. Input runs through Guarded, which reports exceptions and then calls EventDone.
 * Painting is deferred: RequestRepaint marks the picture stale, and the next paint event redraws
 * it through PaintNow before the box shows its buffer.
 */
#include "editor/qt/FlowChartView.h"

#include "editor/ViewInput.h"
#include "editor/_Editor.h"
#include "editor/_WPage.h"
#include "platform/SysUtils.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtKeys.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <exception>

namespace {

TMouseButton ButtonOf(const QMouseEvent& e)
{
    if (e.button() == Qt::RightButton)
        return TMouseButton::mbRight;
    return e.button() == Qt::MiddleButton ? TMouseButton::mbMiddle : TMouseButton::mbLeft;
}

} // namespace

// Repeated releases of a held key are dropped, while repeated presses go through. A press first
// goes to KeyDown; its character follows only if the key was not taken and neither Ctrl nor Alt is
// held.
void SendKeyEvent(const QKeyEvent& event, IViewInput& input)
{
    const TKey key = QtEventKey(event);
    const TShiftState shift = QtEventShift(event);
    if (event.type() == QEvent::KeyRelease) {
        if (!event.isAutoRepeat())
            input.KeyUp(key, shift);
        return;
    }
    const bool taken = key != 0 && input.KeyDown(key, shift);
    const int c = QtTextToChar(event.text());
    if (!taken && c >= 0 && !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        input.KeyPress(static_cast<char>(c));
}

TFlowChartView::TFlowChartView(QWidget* parent)
    : QWidget(parent), Box(new TPaintBox(this)), HBar(new QScrollBar(Qt::Horizontal, this)),
      VBar(new QScrollBar(Qt::Vertical, this)), CornerBox(new QWidget(this))
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(Box, 0, 0);
    grid->addWidget(VBar, 0, 1);
    grid->addWidget(HBar, 1, 0);
    grid->addWidget(CornerBox, 1, 1);
    HBar->setFocusPolicy(Qt::NoFocus);
    VBar->setFocusPolicy(Qt::NoFocus);
    Box->setFocusPolicy(Qt::StrongFocus);
    Box->setMouseTracking(true);
    Box->setAttribute(Qt::WA_InputMethodEnabled, false);
    // Giving the focus to this widget passes it to the box, whose key events the filter receives.
    setFocusProxy(Box);
    Box->installEventFilter(this);
    // The whole picture is painted at once: no repaint per drawing call.
    if (auto* canvas = dynamic_cast<TQtCanvas*>(&Box->Canvas()))
        canvas->OnChanged = nullptr;
    // The buffer is white (after a resize): the whole picture again.
    Box->OnPaint = [this](ICanvas&) {
        Stale = true;
        Guarded([this] {
            // The geometry has to match the box before the chart is painted with it.
            Resized();
            PaintNow();
        });
    };
    connect(HBar, &QScrollBar::valueChanged, this, [this](int v) { Guarded([&] { Input->HScroll(v); }); });
    connect(VBar, &QScrollBar::valueChanged, this, [this](int v) { Guarded([&] { Input->VScroll(v); }); });
    Blink.setInterval(500);
    connect(&Blink, &QTimer::timeout, this, [this] { Guarded([&] { Input->Blink(); }); });
}

// The editor holds a pointer to this view, which must be cleared before the view goes away.
TFlowChartView::~TFlowChartView() { Detach(); }

void TFlowChartView::Attach(TEditor& editor, IViewInput& input)
{
    Detach();
    Editor = &editor;
    Input = &input;
    Editor->SetView(this);
    // An invalid size differs from any real one, so the following Resized passes the geometry to
    // the new editor even if the box has not changed.
    PageSize = QSize();
    Resized();
    Blink.start();
    RequestRepaint();
}

void TFlowChartView::Detach()
{
    Blink.stop();
    if (Editor)
        Editor->SetView(nullptr);
    Editor = nullptr;
    Input = nullptr;
}

// An error raised after the editor was detached is dropped, as there is no longer a UI to show it
// on.
template <typename F>
void TFlowChartView::Reported(F work)
{
    try {
        work();
    } catch (const EAbort&) {
        // The user has been told already.
    } catch (const std::exception& e) {
        if (Editor)
            ShowErrorBox(Editor->UI(), e.what());
    }
}

// Does nothing while unattached. EventDone follows even when the work raised an exception, because
// Reported has already absorbed it.
template <typename F>
void TFlowChartView::Guarded(F work)
{
    if (!Editor || !Input)
        return;
    Reported(work);
    // The event may have ended the binding (the window closing).
    if (Editor && Input)
        Reported([this] { Input->EventDone(); });
}

void TFlowChartView::Resized()
{
    if (!Editor || Box->size() == PageSize)
        return;
    PageSize = Box->size();
    // The cell size and visible counts are updated first, so that the input handler finds them
    // current when it is told of the new size.
    Editor->Geometry().SetSize(PageSize.width(), PageSize.height(), Box->Canvas());
    Stale = true;
    if (Input)
        Input->Resized(PageSize.width(), PageSize.height());
}

void TFlowChartView::RequestRepaint()
{
    Stale = true;
    // Qt merges several updates into one paint event, so repeated requests cost a single repaint.
    Box->update();
}

void TFlowChartView::PaintNow()
{
    // While another picture is shown the flow chart stays stale, to be
    // painted when it is shown again.
    if (!Editor || !Input || !Stale || !Input->FlowChartShown())
        return;
    // Cleared before painting, so that a repaint requested during PaintView is kept for the next
    // round.
    Stale = false;
    Reported([&] { Editor->PaintView(Box->Canvas()); });
}

void TFlowChartView::SetScrollRanges(std::int32_t hMax, std::int32_t hPos, std::int32_t vMax, std::int32_t vPos)
{
    if (Input && !Input->FlowChartShown())
        return;
    // Without the blockers, setting the values would come back through valueChanged as if the user
    // had scrolled.
    const QSignalBlocker h(HBar), v(VBar);
    HBar->setRange(0, hMax);
    HBar->setValue(hPos);
    HBar->setPageStep(std::max(Editor ? Editor->Geometry().VisibleColumns : 1, 1));
    // The range is stretched to hold the current position, which the bar would otherwise clamp:
    // vMax 40 with vPos 55 gives 0 to 55.
    VBar->setRange(0, std::max(vMax, vPos));
    VBar->setValue(vPos);
    // A very small panel has 0 visible rows, so the page step is held at 1 or more.
    VBar->setPageStep(std::max(Editor ? Editor->Geometry().VisibleRows : 1, 1));
}

void TFlowChartView::SetCursorShape(TViewCursor shape) { Box->SetViewCursor(shape); }

void TFlowChartView::ShowHint(const std::string& text) { Box->ShowHint(text); }

bool TFlowChartView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != Box || !Editor || !Input)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Paint:
        // Called without Guarded, so a paint event does not trigger EventDone as input does.
        Resized();
        PaintNow();
        return false; // the paint box shows its buffer
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Tab too: taken on release, and no change of the focus.
        Guarded([&] { SendKeyEvent(*static_cast<QKeyEvent*>(event), *Input); });
        return true;
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        Box->setFocus();
        const TMouseButton b = ButtonOf(*e);
        const QPoint p = e->position().toPoint();
        Guarded([&] { Input->MouseDown(p.x(), p.y(), QtEventShift(*e), b); });
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint p = e->position().toPoint();
        Guarded([&] { Input->MouseMove(p.x(), p.y(), QtEventShift(*e)); });
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        const TMouseButton b = ButtonOf(*e);
        const QPoint p = e->position().toPoint();
        Guarded([&] { Input->MouseUp(p.x(), p.y(), QtEventShift(*e), b); });
        return true;
    }
    // Qt sends an ordinary press and release before this event, so the input handler has already
    // seen the first click.
    case QEvent::MouseButtonDblClick:
        Guarded([&] { Input->DoubleClick(); });
        return true;
    case QEvent::Wheel: {
        auto* e = static_cast<QWheelEvent*>(event);
        // Qt gives the angle in eighths of a degree, so a usual wheel notch is 120, positive when
        // turned away from the user.
        Guarded([&] { Input->Wheel(e->angleDelta().y(), QtShiftState(e->modifiers())); });
        return true;
    }
    case QEvent::FocusOut:
        // The repaint shows the chart in its unfocused state, and returning false lets the box
        // handle the focus change as well.
        Editor->EStr.Suspend();
        RequestRepaint();
        return false;
    case QEvent::FocusIn:
        Editor->EStr.Resume();
        RequestRepaint();
        return false;
    default:
        return QWidget::eventFilter(watched, event);
    }
}
