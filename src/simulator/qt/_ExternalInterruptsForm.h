#pragma once
// The "External Interrupts" window: one tab per external interrupt of the
// chip, captioned with its number, showing its enable bit, its flag (when
// the chip has one), its sense mode (the list the chip's type gives) and
// its pin's level. It shows and edits the machine's external-interrupts
// model; bits are written directly, the pin through the pin model.

#include "simulator/_Debug.h"
#include "simulator/qt/_BaseForm.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QTabBar;
class TExternalInterruptsModel;
class TPinModel;

class TExternalInterruptsForm : public TBaseForm {
    Q_OBJECT
public:
    TExternalInterruptsForm(TDebug& debug, TWindowLayout& block, QWidget* parent = nullptr);
    ~TExternalInterruptsForm() override;

    // ---- IDebugView
    void TakeModel(TPeripheralModel& model, TChipModels& models) override;
    void SetupForChip() override;
    void RefreshView() override;
    void EnableControls(bool enabled) override;

    QFrame* Panel;
    // The tab control: its tabs and the four controls of the selected
    // interrupt.
    QWidget* TabControl;
    QTabBar* Tabs;
    QCheckBox* INTCheckBox;
    QCheckBox* INTFCheckBox;
    QComboBox* ISCComboBox;
    QCheckBox* PinCheckBox;

protected:
    void FormShow() override { RefreshView(); }

private:
    void CheckBoxMouseUp(QCheckBox* box);
    void ISCComboBoxChange(int index);
    // The selected tab's record index, -1 for none.
    int Selected() const;

    TDebug& Debug;
    TExternalInterruptsModel* Model = nullptr;
    TPinModel* Pins = nullptr;
};
