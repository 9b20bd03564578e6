#include "simulator/qt/_BaseForm.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

TWindowBounds ClampFormToScreen(TWindowBounds b, std::int32_t w, std::int32_t h)
{
    // Half the screen, not the whole of it, for a window that does not fit.
    if (w < b.Width)
        b.Width = w / 2;
    if (h < b.Height)
        b.Height = h / 2;
    if (b.Left < 0)
        b.Left = 0;
    if (w < b.Left + b.Width)
        b.Left = w - b.Width;
    if (b.Top < 0)
        b.Top = 0;
    if (h < b.Top + b.Height)
        b.Top = h - b.Height;
    return b;
}

std::int32_t ScaleByPixelsPerInch(std::int32_t x, std::int32_t pixelsPerInch) { return x * pixelsPerInch / 120; }

TBaseForm::TBaseForm(TWindowLayout& block, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), Block(block)
{
    setObjectName(QString::fromStdString(block.Name));
    QFont canvas("Courier New");
    canvas.setStyleHint(QFont::TypeWriter);
    canvas.setPointSize(9);
    setFont(canvas);
    const QFontMetrics metrics(canvas);
    CharWidth = metrics.horizontalAdvance(QLatin1Char('X'));
    CharHeight = metrics.height();
    move(block.Left, block.Top);
    if (block.Sizeable)
        resize(block.Width, block.Height);
    Block.View = this;
}

TBaseForm::~TBaseForm()
{
    if (Block.View == this)
        Block.View = nullptr;
}

void TBaseForm::ShowForm()
{
    TWindowBounds screen;
    if (ScreenSize) {
        screen = ScreenSize();
    } else {
        const QScreen* s = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        const QRect r = s ? s->geometry() : QRect(0, 0, 1024, 768);
        screen.Width = r.width();
        screen.Height = r.height();
    }
    const TWindowBounds b = ClampFormToScreen({x(), y(), width(), height()}, screen.Width, screen.Height);
    resize(b.Width, b.Height);
    move(b.Left, b.Top);
    if (MinimizedAtShow)
        showMinimized();
    else
        show();
    FormShow();
}

// Closed by the user, the window is still visible here and will be shown
// at the next start of debugging; closed by the debugger at the end of
// debugging, it records whether it was open.
void TBaseForm::RecordShowed()
{
    Block.Showed = isVisible();
    if (isVisible())
        MinimizedAtShow = isMinimized();
}

void TBaseForm::CloseForm()
{
    RecordShowed();
    hide();
}

void TBaseForm::closeEvent(QCloseEvent* event)
{
    RecordShowed();
    QWidget::closeEvent(event);
}

void TBaseForm::CaptureLayout(TWindowLayout& block)
{
    block.Left = x();
    block.Top = y();
    if (!SizeFollowsChip || ChipSized) {
        block.Width = width();
        block.Height = height();
    }
    block.Minimized = isVisible() ? isMinimized() : MinimizedAtShow;
}

void TBaseForm::ApplyLayout(const TWindowLayout& block)
{
    ChipSized = false;
    move(block.Left, block.Top);
    if (block.Sizeable)
        resize(block.Width, block.Height);
    MinimizedAtShow = block.Minimized;
    if (isVisible()) {
        if (block.Minimized)
            showMinimized();
        else
            showNormal();
    }
}

void TBaseForm::keyPressEvent(QKeyEvent* event)
{
    if (KeyHandler)
        KeyHandler(event);
    QWidget::keyPressEvent(event);
}
