#include "shell/qt/AlgorithmPanel.h"

#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtKeys.h"
#include "shell/ShellCore.h"

#include <QEvent>
#include <QGridLayout>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {

TMouseButton ButtonOf(const QMouseEvent& e)
{
    if (e.button() == Qt::RightButton)
        return TMouseButton::mbRight;
    return e.button() == Qt::MiddleButton ? TMouseButton::mbMiddle : TMouseButton::mbLeft;
}

} // namespace

TAlgorithmPanel::TAlgorithmPanel(QWidget* parent)
    : QFrame(parent), Box(new TPaintBox(this)), HBar(new QScrollBar(Qt::Horizontal, this)),
      VBar(new QScrollBar(Qt::Vertical, this)), Corner(new QWidget(this))
{
    setObjectName(QStringLiteral("AlgorithmPanel"));
    Box->setObjectName(QStringLiteral("PaintBox"));
    HBar->setObjectName(QStringLiteral("XScrollBar"));
    VBar->setObjectName(QStringLiteral("YScrollBar"));
    Corner->setObjectName(QStringLiteral("ConerPanel"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(0);
    grid->addWidget(Box, 0, 0);
    grid->addWidget(VBar, 0, 1);
    grid->addWidget(HBar, 1, 0);
    grid->addWidget(Corner, 1, 1);
    // The scroll bars never take the keyboard.
    HBar->setFocusPolicy(Qt::NoFocus);
    VBar->setFocusPolicy(Qt::NoFocus);
    Box->setFocusPolicy(Qt::StrongFocus);
    Box->setMouseTracking(true);
    Box->setAttribute(Qt::WA_InputMethodEnabled, false);
    setFocusProxy(Box);
    Box->installEventFilter(this);
    // The whole picture is shown after each command, not per drawing call.
    if (auto* canvas = dynamic_cast<TQtCanvas*>(&Box->Canvas()))
        canvas->OnChanged = nullptr;
    Box->OnPaint = [this](ICanvas&) { Run([this] { Resized(); }); };
    connect(HBar, &QScrollBar::valueChanged, this, [this](int v) {
        Run([&] {
            if (Core)
                Core->Controller.HScroll(v);
        });
    });
    connect(VBar, &QScrollBar::valueChanged, this, [this](int v) {
        Run([&] {
            if (Core)
                Core->Controller.VScroll(v);
        });
    });
}

TAlgorithmPanel::~TAlgorithmPanel()
{
    Attach(nullptr);
}

void TAlgorithmPanel::Attach(TShellCore* core)
{
    if (Core)
        Core->Editor.SetView(nullptr);
    Core = core;
    if (!Core)
        return;
    Core->Editor.SetView(this);
    PageSize = QSize();
    Resized();
    RequestRepaint();
}

void TAlgorithmPanel::Run(const std::function<void()>& work)
{
    if (Guard)
        Guard(work);
    else
        work();
    Refresh();
}

bool TAlgorithmPanel::AlgorithmView() const { return Core && Core->Controller.AlgorithmView(); }

void TAlgorithmPanel::Resized()
{
    if (!Core || Box->size() == PageSize)
        return;
    PageSize = Box->size();
    Core->WPage.SetSize(PageSize.width(), PageSize.height(), Box->Canvas());
    Core->DataTable.SetSize(PageSize.width(), PageSize.height());
    Stale = true;
    if (!AlgorithmView() && Core->DB.Current)
        Core->DataTable.Paint();
}

void TAlgorithmPanel::RequestRepaint()
{
    Stale = true;
    Box->update();
}

void TAlgorithmPanel::PaintNow()
{
    if (!Core || !Stale || !AlgorithmView())
        return;
    Stale = false;
    ICanvas& canvas = Box->Canvas();
    if (Guard)
        Guard([&] { Core->Editor.PaintView(canvas); });
    else
        Core->Editor.PaintView(canvas);
}

void TAlgorithmPanel::Refresh()
{
    if (!Core)
        return;
    if (AlgorithmView()) {
        PaintNow();
    } else {
        const TScrollBarState v = Core->DataTable.VScroll;
        const QSignalBlocker block(VBar);
        VBar->setRange(0, std::max(v.Max, v.Position));
        VBar->setValue(v.Position);
        VBar->setPageStep(std::max(Core->WPage.VisibleRows, 1));
        Box->setCursor(Core->DataTable.Cursor == TCursorShape::crHSplit ? Qt::SplitHCursor : Qt::ArrowCursor);
    }
    Box->update();
}

void TAlgorithmPanel::ViewChanged()
{
    Box->setCursor(Qt::ArrowCursor);
    HBar->setEnabled(AlgorithmView());
    if (!AlgorithmView()) {
        // The data table draws on a white picture.
        auto* canvas = &Box->Canvas();
        canvas->SetBrush({clWhite, TBrushStyle::bsSolid});
        canvas->FillRect({0, 0, Box->width(), Box->height()});
    }
    RequestRepaint();
}

void TAlgorithmPanel::SetScrollRanges(std::int32_t hMax, std::int32_t hPos, std::int32_t vMax, std::int32_t vPos)
{
    if (!AlgorithmView())
        return;
    const QSignalBlocker h(HBar), v(VBar);
    HBar->setRange(0, hMax);
    HBar->setValue(hPos);
    HBar->setPageStep(std::max(Core ? Core->WPage.VisibleColumns : 1, 1));
    VBar->setRange(0, std::max(vMax, vPos));
    VBar->setValue(vPos);
    VBar->setPageStep(std::max(Core ? Core->WPage.VisibleRows : 1, 1));
}

void TAlgorithmPanel::SetCursorShape(TViewCursor shape) { Box->SetViewCursor(shape); }

void TAlgorithmPanel::ShowHint(const std::string& text) { Box->ShowHint(text); }

bool TAlgorithmPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != Box || !Core)
        return QFrame::eventFilter(watched, event);
    TController& c = Core->Controller;
    switch (event->type()) {
    case QEvent::Paint:
        Resized();
        PaintNow();
        return false; // the paint box shows its buffer
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        Box->setFocus();
        const TMouseButton b = ButtonOf(*e);
        const QPoint p = e->position().toPoint();
        Run([&] { c.MouseDown(p.x(), p.y(), QtEventShift(*e), b); });
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint p = e->position().toPoint();
        Run([&] { c.MouseMove(p.x(), p.y(), QtEventShift(*e)); });
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        const TMouseButton b = ButtonOf(*e);
        const QPoint p = e->position().toPoint();
        Run([&] { c.MouseUp(p.x(), p.y(), QtEventShift(*e), b); });
        return true;
    }
    case QEvent::MouseButtonDblClick:
        Run([&] { c.DblClick(); });
        return true;
    case QEvent::Wheel: {
        // Three rows a notch; columns with Shift.
        auto* e = static_cast<QWheelEvent*>(event);
        const int notches = e->angleDelta().y() / 120;
        if (notches != 0)
            Run([&] {
                if (KeyShift(QtShiftState(e->modifiers())) == ssShift)
                    c.ScrollBy(-3 * notches, 0);
                else
                    c.ScrollBy(0, -3 * notches);
            });
        return true;
    }
    case QEvent::FocusOut:
        Core->Editor.EStr.Suspend();
        RequestRepaint();
        return false;
    case QEvent::FocusIn:
        Core->Editor.EStr.Resume();
        RequestRepaint();
        return false;
    default:
        return QFrame::eventFilter(watched, event);
    }
}
