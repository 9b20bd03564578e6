#pragma once
// The "Timer 0", "Timer 1" and "Timer 2" windows: one timer/counter model
// shown on five tabs (its interrupt enables and flags, its T, capture and
// compare-output lines, its clock select with the capture options, its
// compare and PWM modes, the asynchronous status) and a value table with
// the prescaler's count (not with the monitor linked in) and the timer's
// registers, each row bound to the register bytes of the data space. Every
// box and list reads and writes the timer's bits directly; the model itself
// is the machine's and runs whether or not the window is open.
//
// The radixes of the register rows live in the window's layout block: an
// edit that changes one is copied there at once, and each set-up takes them
// from it.

#include "simulator/_Debug.h"
#include "simulator/qt/_BaseForm.h"

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QTabWidget;
class QWidget;
class TCustomTimer;
class IValueEditor;
class TPinModel;
class TTimerLayout;
class TTimerModel;
class TWTable;

class TTimerForm : public TBaseForm {
    Q_OBJECT
public:
    TTimerForm(TDebug& debug, TTimerModel& timer, TPinModel& pins, TTimerLayout& block, IValueEditor& editor,
        IUserServices& ui, QWidget* parent = nullptr);
    ~TTimerForm() override;

    // ---- IDebugView
    void TakeModel(TPeripheralModel& model, TChipModels& models) override;
    void SetupForChip() override;
    void ResetView() override;
    void RefreshView() override;
    void EnableControls(bool enabled) override;

    const std::int32_t TimerNumber;
    // The radix of the prescaler's row.
    std::uint8_t Radix = 3;
    // The prescaler's row, -1 when there is none.
    int PrescalerRow = -1;

    QWidget* ToolsPanel;
    QTabWidget* PageControl;
    QWidget* InterruptsTabSheet;
    QWidget* LinesTabSheet;
    QWidget* ClockModeTabSheet;
    QWidget* CompareTabSheet;
    QWidget* ASSRTabSheet;
    QLabel* TIMSKLabel;
    QLabel* TIFRLabel;
    QCheckBox* TOIECheckBox;
    QCheckBox* TICIECheckBox;
    QCheckBox* OCIEACheckBox;
    QCheckBox* OCIEBCheckBox;
    QCheckBox* TOVCheckBox;
    QCheckBox* ICFCheckBox;
    QCheckBox* OCFACheckBox;
    QCheckBox* OCFBCheckBox;
    QGroupBox* InputGroupBox;
    QCheckBox* TCheckBox;
    QCheckBox* ICPCheckBox;
    QGroupBox* OutputGroupBox;
    QCheckBox* OCACheckBox;
    QCheckBox* OCBCheckBox;
    QComboBox* CSComboBox;
    QCheckBox* ICNCCheckBox;
    QRadioButton* ICES0RadioButton;
    QRadioButton* ICES1RadioButton;
    QLabel* COMALabel;
    QComboBox* COMAComboBox;
    QLabel* COMBLabel;
    QComboBox* COMBComboBox;
    QLabel* PWMLabel;
    QComboBox* PWMComboBox;
    QCheckBox* CTCCheckBox;
    QCheckBox* ASCheckBox;
    QCheckBox* TCNUBCheckBox;
    QCheckBox* OCRUBCheckBox;
    QCheckBox* TCRUBCheckBox;
    std::unique_ptr<TWTable> Table;

    // The sheet is one of the tabs shown.
    bool TabShown(QWidget* sheet) const;

protected:
    void FormShow() override { RefreshView(); }

private:
    // A check box bound to one of the timer's bits (an index of the
    // description), written when the user ticks it.
    struct TBitBox {
        QCheckBox* Box;
        std::int32_t TCustomTimer::*Bit;
    };
    std::int32_t Bit(std::int32_t TCustomTimer::*bit) const;
    void BitBoxMouseUp(std::int32_t TCustomTimer::*bit, bool checked);
    void SetField(std::int32_t bit, std::int32_t width, std::int32_t value);
    void AddRegisterRow(const std::string& name, std::int32_t low, std::int32_t high);
    void RememberRowBases();
    // The register row's radix slot: rows after the prescaler's count from 0.
    int RowBaseIndex(int row) const;

    TDebug& Debug;
    TTimerModel* Timer;
    TPinModel* Pins;
    TTimerLayout& Settings;
    std::vector<TBitBox> BitBoxes;
};
