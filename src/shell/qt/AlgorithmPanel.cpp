#include "shell/qt/AlgorithmPanel.h"

#include "shell/ShellCore.h"

#include <QGridLayout>

TAlgorithmPanel::TAlgorithmPanel(QWidget* parent) : QFrame(parent), ViewWidget(new TFlowChartView(this))
{
    setObjectName(QStringLiteral("AlgorithmPanel"));
    PaintBox()->setObjectName(QStringLiteral("PaintBox"));
    XScrollBar()->setObjectName(QStringLiteral("XScrollBar"));
    YScrollBar()->setObjectName(QStringLiteral("YScrollBar"));
    ViewWidget->Corner()->setObjectName(QStringLiteral("ConerPanel"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(0);
    grid->addWidget(ViewWidget, 0, 0);
    setFocusProxy(ViewWidget);
}

TAlgorithmPanel::~TAlgorithmPanel() { Attach(nullptr); }

void TAlgorithmPanel::Attach(TShellCore* core)
{
    ViewWidget->Detach();
    if (Core)
        Core->Routing.OnEventDone = nullptr;
    Core = core;
    if (Core) {
        Core->Routing.OnEventDone = [this] { Refresh(); };
        ViewWidget->Attach(Core->Editor, Core->Routing);
    }
}

bool TAlgorithmPanel::FlowChartShown() const { return Core && Core->Controller.AlgorithmView(); }

void TAlgorithmPanel::Refresh()
{
    if (!Core)
        return;
    if (FlowChartShown()) {
        ViewWidget->PaintNow();
    } else {
        QScrollBar* bar = YScrollBar();
        const TScrollBarState v = Core->DataTable.VScroll;
        const QSignalBlocker block(bar);
        bar->setRange(0, std::max(v.Max, v.Position));
        bar->setValue(v.Position);
        bar->setPageStep(std::max(Core->WPage.VisibleRows, 1));
        PaintBox()->setCursor(
            Core->DataTable.Cursor == TCursorShape::crHSplit ? Qt::SplitHCursor : Qt::ArrowCursor);
    }
    PaintBox()->update();
}

void TAlgorithmPanel::ViewChanged()
{
    PaintBox()->setCursor(Qt::ArrowCursor);
    XScrollBar()->setEnabled(FlowChartShown());
    if (!FlowChartShown()) {
        // The data table draws on a white picture.
        ICanvas& canvas = Canvas();
        canvas.SetBrush({clWhite, TBrushStyle::bsSolid});
        canvas.FillRect({0, 0, PaintBox()->width(), PaintBox()->height()});
    }
    ViewWidget->RequestRepaint();
}
