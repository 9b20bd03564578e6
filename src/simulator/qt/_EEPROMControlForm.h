#pragma once
// The "EEPROM" window: the EEPROM access bits as boxes (read enable, write
// enable, master write enable and ready interrupt enable, the last two only
// where the chip has them) and a value table with the address and data
// registers and, without the monitor linked in, the running write's
// countdown and the cycles a write takes. The model is the machine's; the
// boxes and rows read and write its registers and counters directly.
//
// The write cycles are kept in the window's layout block.

#include "simulator/_Debug.h"
#include "simulator/qt/_BaseForm.h"

#include <memory>

class QCheckBox;
class QWidget;
class TEEPROMControl;
class TEEPROMControlLayout;
class IValueEditor;
class TWTable;

class TEEPROMControlForm : public TBaseForm {
    Q_OBJECT
public:
    TEEPROMControlForm(TDebug& debug, TEEPROMControl& eeprom, TEEPROMControlLayout& block, IValueEditor& editor,
        IUserServices& ui, QWidget* parent = nullptr);
    ~TEEPROMControlForm() override;

    // ---- IDebugView
    void TakeModel(TPeripheralModel& model, TChipModels& models) override;
    void SetupForChip() override;
    void ResetView() override;
    void RefreshView() override;
    void EnableControls(bool enabled) override;

    // ---- IWindowLayoutView
    void CaptureLayout(TWindowLayout& block) override;
    void ApplyLayout(const TWindowLayout& block) override;

    std::uint8_t Radix = 3;
    QWidget* ControlPanel;
    QCheckBox* RECheckBox;
    QCheckBox* WECheckBox;
    QCheckBox* MWECheckBox;
    QCheckBox* RIECheckBox;
    std::unique_ptr<TWTable> Table;

protected:
    void FormShow() override { RefreshView(); }

private:
    void BoxMouseUp(std::int32_t TEEPROMControl::*bit, bool checked);
    // The boxes shown one under the other, the panel ending below the last.
    void PlaceBoxes();

    TDebug& Debug;
    TEEPROMControl* EEPROM;
    TEEPROMControlLayout& Settings;
};
