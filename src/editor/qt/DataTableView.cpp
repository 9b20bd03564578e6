/*
 * Connects a data table to Qt: events are translated into the table's own key, shift and button
 * types and passed on, and painting lends the table this widget's canvas. Calls into the table go
 * through Run, which turns exceptions into error boxes. The blink timer runs only between gaining
 * and losing the focus.
 */
#include "editor/qt/DataTableView.h"

#include "editor/_WPage.h"
#include "editor/_DataTable.h"
#include "platform/SysUtils.h"
#include "platform/UserServices.h"
#include "platform/qt/QtKeys.h"

#include <QKeyEvent>
#include <QMouseEvent>

TDataTableView::TDataTableView(TDataTable& table, TWPage& wpage, IUserServices& ui, QWidget* parent)
    : TPaintBox(parent), Table(table), WPage(wpage), UI(ui)
{
    setFocusPolicy(Qt::StrongFocus);
    // Moves are needed with no button held too, so that the cursor can change while the mouse
    // merely hovers.
    setMouseTracking(true);
    OnPaint = [this](ICanvas& canvas) {
        Run([&] {
            // This sets the page font on the canvas and works out the cell size, so it precedes
            // the table's own sizing and painting.
            WPage.SetSize(width(), height(), canvas);
            Table.SetCanvas(&canvas);
            Table.SetSize(width(), height());
            Table.Paint();
        });
    };
    BlinkTimer.setInterval(BlinkInterval);
    connect(&BlinkTimer, &QTimer::timeout, this, [this] { Run([&] { Table.BlinkCaret(); }); });
}

// Qt does not support exceptions leaving an event handler, so they end here. The caller then goes
// on, and a result the command was to assign keeps its earlier value.
template <typename F>
void TDataTableView::Run(F&& command)
{
    try {
        command();
    } catch (const EAbort&) {
        // The user has been told already.
    } catch (const Exception& e) {
        ShowErrorBox(UI, e.Message);
    } catch (const std::exception& e) {
        ShowErrorBox(UI, e.what());
    }
}

void TDataTableView::keyPressEvent(QKeyEvent* event)
{
    const TKey key = QtEventKey(*event);
    const TShiftState shift = QtEventShift(*event);
    if (key == VK_TAB) {
        event->accept(); // acted on when released
        return;
    }
    bool handled = false;
    Run([&] { handled = key != 0 && Table.KeyDown(key, shift); });
    // A character is sent only when KeyDown did not take the key and neither Ctrl nor Alt is held.
    if (!handled && (shift & (ssCtrl | ssAlt)) == 0) {
        const int c = QtTextToChar(event->text());
        if (c >= 0) {
            Run([&] { Table.KeyPress(static_cast<char>(c)); });
            handled = true;
        }
    }
    if (handled)
        event->accept();
    else
        TPaintBox::keyPressEvent(event);
}

void TDataTableView::keyReleaseEvent(QKeyEvent* event)
{
    // A held key produces repeated releases; only the real one counts, so holding Tab acts once.
    if (event->isAutoRepeat()) {
        TPaintBox::keyReleaseEvent(event);
        return;
    }
    bool handled = false;
    Run([&] { handled = Table.KeyUp(QtEventKey(*event), QtEventShift(*event)); });
    if (handled)
        event->accept();
    else
        TPaintBox::keyReleaseEvent(event);
}

void TDataTableView::mousePressEvent(QMouseEvent* event)
{
    TMouseButton button = TMouseButton::mbLeft;
    if (event->button() == Qt::RightButton)
        button = TMouseButton::mbRight;
    else if (event->button() == Qt::MiddleButton)
        button = TMouseButton::mbMiddle;
    const QPoint p = event->position().toPoint();
    Run([&] { Table.MouseDown(button, QtEventShift(*event), p.x(), p.y()); });
    UpdateCursor();
}

void TDataTableView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    Run([&] { Table.MouseMove(QtEventShift(*event), p.x(), p.y()); });
    UpdateCursor();
}

void TDataTableView::UpdateCursor()
{
    setCursor(Table.Cursor == TCursorShape::crHSplit ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void TDataTableView::focusInEvent(QFocusEvent* event)
{
    BlinkTimer.start();
    TPaintBox::focusInEvent(event);
}

void TDataTableView::focusOutEvent(QFocusEvent* event)
{
    BlinkTimer.stop();
    TPaintBox::focusOutEvent(event);
}

bool TDataTableView::focusNextPrevChild(bool)
{
    // Refusing the focus change makes Qt deliver Tab as an ordinary key press.
    return false;
}
