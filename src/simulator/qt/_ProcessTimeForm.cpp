/*
 * Shows one stopwatch of the model at a time and writes the user's settings back to it.
 * ShowStopwatch loads the selected stopwatch into the controls, KeepSettings stores the controls
 * into the stopwatch of a given tab, and CurrentTab remembers which tab the controls belong to.
 * Settings also travel between the model and the layout block through CaptureLayout and
 * ApplyLayout. RefreshView reads the stop index and the marks first and calls Refreshed last.
 */
#include "simulator/qt/_ProcessTimeForm.h"

#include "simulator/_Stopwatches.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabBar>

#include <climits>

namespace {

template <typename T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

TProcessTimeForm::TProcessTimeForm(TStopwatches& model, TProcessTimeLayout& block, QWidget* parent)
    : TBaseForm(block, parent), Model(&model)
{
    setWindowTitle(QStringLiteral("Time"));
    setFixedSize(300, 210);
    TabControl = Named(new QTabBar(this), "TabControl");
    for (const char* tab : {"1", "2", "3", "4"})
        TabControl->addTab(QString::fromLatin1(tab));
    TabControl->setGeometry(4, 4, width() - 8, 24);
    GroupBox = Named(new QGroupBox(this), "GroupBox");
    GroupBox->setGeometry(4, 28, width() - 8, height() - 32);
    CyclesCaptionLabel = Named(new QLabel(QStringLiteral("Cycles:"), GroupBox), "CyclesCaptionLabel");
    CyclesCaptionLabel->setGeometry(8, 10, 80, 18);
    CyclesLabel = Named(new QLabel(GroupBox), "CyclesLabel");
    CyclesLabel->setGeometry(92, 10, 180, 18);
    TimeCaptionLabel = Named(new QLabel(QStringLiteral("Time (mcs):"), GroupBox), "TimeCaptionLabel");
    TimeCaptionLabel->setGeometry(8, 30, 80, 18);
    TimeLabel = Named(new QLabel(GroupBox), "TimeLabel");
    TimeLabel->setGeometry(92, 30, 180, 18);
    StopLabel = Named(new QLabel(QStringLiteral("STOP"), GroupBox), "StopLabel");
    QFont bold = StopLabel->font();
    bold.setBold(true);
    StopLabel->setFont(bold);
    StopLabel->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0)"));
    StopLabel->setGeometry(8, 54, 60, 20);
    StopLabel->hide();
    ClearButton = Named(new QPushButton(QStringLiteral("Clear"), GroupBox), "ClearButton");
    ClearButton->setGeometry(GroupBox->width() - 88, 52, 80, 24);
    StopAfterGroupBox =
        Named(new QGroupBox(QStringLiteral("Stop After Cycles:"), GroupBox), "StopAfterGroupBox");
    StopAfterGroupBox->setGeometry(8, 80, GroupBox->width() - 16, GroupBox->height() - 88);
    SpinEdit = Named(new QSpinBox(StopAfterGroupBox), "SpinEdit");
    // The default range of 0 to 99 would clamp a larger or negative limit when ShowStopwatch sets
    // it.
    SpinEdit->setRange(INT_MIN, INT_MAX);
    SpinEdit->setGeometry(8, 22, 108, 24);
    StopEnableCheckBox = Named(new QCheckBox(QStringLiteral("Enable"), StopAfterGroupBox), "StopEnableCheckBox");
    StopEnableCheckBox->setGeometry(124, 18, 144, 18);
    ClearAfterStopCheckBox =
        Named(new QCheckBox(QStringLiteral("Clear After Stop"), StopAfterGroupBox), "ClearAfterStopCheckBox");
    ClearAfterStopCheckBox->setGeometry(124, 38, 144, 18);

    // Connected only after the tabs were added, since adding the first tab already changes the
    // current index. When the signal arrives the tab bar is on the new tab while the controls
    // still hold the old one: going from tab 0 to 2 stores the controls into stopwatch 0, sets
    // CurrentTab to 2, then loads stopwatch 2.
    connect(TabControl, &QTabBar::currentChanged, this, [this](int index) {
        KeepSettings(CurrentTab);
        CurrentTab = index;
        ShowStopwatch();
    });
    connect(ClearButton, &QPushButton::clicked, this, [this] {
        Model->Clear(static_cast<std::size_t>(Selected()));
        ShowStopwatch();
    });
    connect(StopEnableCheckBox, &QCheckBox::clicked, this,
        [this](bool c) { Model->Stopwatches[static_cast<std::size_t>(Selected())].StopEnable = c; });
    connect(ClearAfterStopCheckBox, &QCheckBox::clicked, this,
        [this](bool c) { Model->Stopwatches[static_cast<std::size_t>(Selected())].ClearAfterStop = c; });
    connect(SpinEdit, &QSpinBox::valueChanged, this,
        [this](int v) { Model->Stopwatches[static_cast<std::size_t>(Selected())].Limit = v; });
    // Needs the controls to exist, as it ends in ShowStopwatch.
    ApplyLayout(block);
    ShowStopwatch();
}

TProcessTimeForm::~TProcessTimeForm() = default;

void TProcessTimeForm::TakeModel(TPeripheralModel& model, TChipModels& models)
{
    (void)models;
    Model = &dynamic_cast<TStopwatches&>(model);
}

int TProcessTimeForm::Selected() const
{
    // With no tab selected the index is -1; 0 is returned then, so the result can index
    // Stopwatches directly.
    const int i = TabControl->currentIndex();
    return i < 0 || i >= static_cast<int>(TStopwatches::Count) ? 0 : i;
}

void TProcessTimeForm::KeepSettings(int tab)
{
    if (tab < 0 || tab >= static_cast<int>(TStopwatches::Count))
        return;
    TStopwatch& s = Model->Stopwatches[static_cast<std::size_t>(tab)];
    s.StopEnable = StopEnableCheckBox->isChecked();
    s.Limit = SpinEdit->value();
    s.ClearAfterStop = ClearAfterStopCheckBox->isChecked();
}

void TProcessTimeForm::ShowStopwatch()
{
    const TStopwatch& s = Model->Stopwatches[static_cast<std::size_t>(Selected())];
    CyclesLabel->setText(QString::number(s.Count));
    TimeLabel->setText(QString::fromStdString(Model->FormatTime(s.Count)));
    // setValue emits valueChanged, which would write to the model while it is being shown. The
    // check boxes need no blocker, because setChecked does not emit clicked.
    const QSignalBlocker spin(SpinEdit);
    StopEnableCheckBox->setChecked(s.StopEnable);
    SpinEdit->setValue(s.Limit);
    ClearAfterStopCheckBox->setChecked(s.ClearAfterStop);
    StopLabel->setVisible(s.StopShown);
}

void TProcessTimeForm::RefreshView()
{
    const std::int32_t stop = Model->StopIndex();
    if (stop >= 0) {
        // The stopwatch that stopped the run, in front.
        TabControl->setCurrentIndex(stop);
        if (!isVisible())
            ShowForm();
        raise();
        activateWindow();
    }
    if (isVisible())
        ShowStopwatch();
    // Last, because ShowStopwatch above still reads StopShown.
    Model->Refreshed();
}

void TProcessTimeForm::EnableControls(bool enabled)
{
    // StopAfterGroupBox follows GroupBox as its child. The tab bar is left out, so tabs can be
    // switched while the rest is disabled.
    for (QWidget* w : std::initializer_list<QWidget*>{CyclesCaptionLabel, CyclesLabel, TimeCaptionLabel, TimeLabel,
             StopLabel, GroupBox, SpinEdit, StopEnableCheckBox, ClearAfterStopCheckBox, ClearButton})
        w->setEnabled(enabled);
}

void TProcessTimeForm::CaptureLayout(TWindowLayout& block)
{
    TBaseForm::CaptureLayout(block);
    // Read from the model, not from the controls, which write through on a change. A block of
    // another type gets only the base part.
    if (auto* b = dynamic_cast<TProcessTimeLayout*>(&block))
        for (std::size_t i = 0; i < TStopwatches::Count; ++i)
            b->Stopwatches[i] = {Model->Stopwatches[i].StopEnable, Model->Stopwatches[i].Limit,
                Model->Stopwatches[i].ClearAfterStop};
}

void TProcessTimeForm::ApplyLayout(const TWindowLayout& block)
{
    TBaseForm::ApplyLayout(block);
    if (const auto* b = dynamic_cast<const TProcessTimeLayout*>(&block)) {
        for (std::size_t i = 0; i < TStopwatches::Count; ++i) {
            TStopwatch& s = Model->Stopwatches[i];
            s.StopEnable = b->Stopwatches[i].StopEnable;
            s.Limit = b->Stopwatches[i].Limit;
            s.ClearAfterStop = b->Stopwatches[i].ClearAfterStop;
        }
        // Without this the controls would keep the old settings, and the next tab change would
        // store them over the ones just loaded.
        ShowStopwatch();
    }
}
