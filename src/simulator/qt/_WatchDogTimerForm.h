#pragma once
// The "Watch Dog Timer" window: the time-out period as a list, the enable
// bit and, where the chip has it, the turn-off enable bit as boxes, and a
// value table with the cycles left to the time-out. The model is the
// machine's; the list and boxes read and write its bits directly.

#include "simulator/_Debug.h"
#include "simulator/qt/_BaseForm.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QWidget;
class IValueEditor;
class TWatchdog;
class TWTable;

class TWatchDogTimerForm : public TBaseForm {
    Q_OBJECT
public:
    TWatchDogTimerForm(TDebug& debug, TWatchdog& watchdog, TWindowLayout& block, IValueEditor& editor,
        IUserServices& ui, QWidget* parent = nullptr);
    ~TWatchDogTimerForm() override;

    // ---- IDebugView
    void TakeModel(TPeripheralModel& model, TChipModels& models) override;
    void SetupForChip() override;
    void ResetView() override;
    void RefreshView() override;
    void EnableControls(bool enabled) override;

    // The time-out row's range: the longest time-out at the clock as it
    // stands, and never below the period's range at 1 MHz (nor above the
    // largest 32-bit value).
    std::int64_t TimeoutRange() const;

    std::uint8_t Radix = 2;
    QWidget* ControlPanel;
    QLabel* PrescalerLabel;
    QComboBox* WDPComboBox;
    QCheckBox* WDECheckBox;
    QCheckBox* WDTOECheckBox;
    std::unique_ptr<TWTable> Table;

protected:
    void FormShow() override { RefreshView(); }

private:
    void BoxMouseUp(std::int32_t bit, bool checked);

    TDebug& Debug;
    TWatchdog* Watchdog;
};
