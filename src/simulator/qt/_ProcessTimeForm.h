#pragma once
// The "Time" window: four stopwatches on the tabs "1" to "4", each with
// its cycle count, the time in microseconds at the processor's clock, the
// "STOP" mark after it stopped a run, a Clear button and its stop
// settings (stop after a number of cycles, clear after the stop). The
// stopwatches are the machine's model; their settings are kept in the
// window's layout block too. After a stop the window comes to the front
// on the stopwatch that stopped the run.

#include "simulator/_Debug.h"
#include "simulator/qt/_BaseForm.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabBar;
class TProcessTimeLayout;
class TStopwatches;

class TProcessTimeForm : public TBaseForm {
    Q_OBJECT
public:
    TProcessTimeForm(TStopwatches& model, TProcessTimeLayout& block, QWidget* parent = nullptr);
    ~TProcessTimeForm() override;

    // ---- IDebugView
    void TakeModel(TPeripheralModel& model, TChipModels& models) override;
    void SetupForChip() override { Available = true; }
    // Also when the window is hidden: the stop marks are dropped and a
    // pending clear becomes due.
    void RefreshView() override;
    void EnableControls(bool enabled) override;

    // ---- IWindowLayoutView
    void CaptureLayout(TWindowLayout& block) override;
    void ApplyLayout(const TWindowLayout& block) override;

    int Selected() const;

    QTabBar* TabControl;
    QGroupBox* GroupBox;
    QLabel* CyclesCaptionLabel;
    QLabel* CyclesLabel;
    QLabel* TimeCaptionLabel;
    QLabel* TimeLabel;
    QLabel* StopLabel;
    QPushButton* ClearButton;
    QGroupBox* StopAfterGroupBox;
    QSpinBox* SpinEdit;
    QCheckBox* StopEnableCheckBox;
    QCheckBox* ClearAfterStopCheckBox;

protected:
    void FormShow() override { ShowStopwatch(); }

private:
    // The selected stopwatch into the controls.
    void ShowStopwatch();
    // The controls into the stopwatch of the tab.
    void KeepSettings(int tab);

    TStopwatches* Model;
    int CurrentTab = 0;
};
