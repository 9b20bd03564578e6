#include "simulator/qt/_BaseForm.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QFontMetricsF>

#include <cmath>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

int TTextCell::Column(double x) const
{
    if (Width <= 0 || x < 0)
        return -1;
    return static_cast<int>(std::floor(x / Width));
}

TTextCell TextCell(const QFont& font)
{
    const QFontMetricsF exact(font);
    const QFontMetrics metrics(font);
    return {exact.horizontalAdvance(QLatin1Char('X')), metrics.height(), metrics.ascent()};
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
    Cell = TextCell(canvas);
    MoveTo(block.Left, block.Top);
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
    const QRect g = geometry();
    const TWindowBounds b =
        ClampToScreen({g.x(), g.y(), g.width(), g.height()}, screen.Width, screen.Height, TOversize::HalfScreen);
    setGeometry(b.Left, b.Top, b.Width, b.Height);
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
    // The place of the window's inside, as MoveTo takes it: the frame a
    // window manager adds is not known until the window has been shown,
    // and a place with the frame read back as one without would move the
    // window by the frame at every save and reopen.
    block.Left = geometry().x();
    block.Top = geometry().y();
    if (!SizeFollowsChip || ChipSized) {
        block.Width = width();
        block.Height = height();
    }
    block.Minimized = isVisible() ? isMinimized() : MinimizedAtShow;
}

void TBaseForm::ApplyLayout(const TWindowLayout& block)
{
    ChipSized = false;
    MoveTo(block.Left, block.Top);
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

void TBaseForm::MoveTo(int left, int top) { setGeometry(QRect(QPoint(left, top), size())); }

void TBaseForm::keyPressEvent(QKeyEvent* event)
{
    if (KeyHandler)
        KeyHandler(event);
    QWidget::keyPressEvent(event);
}
