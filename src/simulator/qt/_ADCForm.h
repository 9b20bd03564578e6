#pragma once
// The "ADC" window: the converter's bits as check boxes, its prescaler,
// input and reference as lists, the selected input's analog value on a
// track bar, and a value table with the result register and (without the
// monitor) the converter's prescaler count, clock count and the
// conversion time in microseconds. It shows and edits the machine's ADC
// model; the bits are written directly.

#include "simulator/_Debug.h"
#include "simulator/qt/_BaseForm.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QSlider;
class TADCModel;
class IValueEditor;
class TPinModel;
class TWTable;

class TADCForm : public TBaseForm {
    Q_OBJECT
public:
    TADCForm(TDebug& debug, TWindowLayout& block, IValueEditor& editor, IUserServices& ui,
        QWidget* parent = nullptr);
    ~TADCForm() override;

    // ---- IDebugView
    void TakeModel(TPeripheralModel& model, TChipModels& models) override;
    void SetupForChip() override;
    void ResetView() override;
    void RefreshView() override;
    void EnableControls(bool enabled) override;

    // 3 (hexadecimal): the result, prescaler and input; 2 (decimal): the
    // clock count and the conversion time.
    int Radix = 3;
    int TimeRadix = 2;
    // Microseconds, computed by the refresh for display.
    std::int32_t ConversionTime = 0;

    QFrame* Panel;
    QCheckBox* ADENCheckBox;
    QCheckBox* ADSCCheckBox;
    QCheckBox* ADFRCheckBox;
    QCheckBox* ADIFCheckBox;
    QCheckBox* ADIECheckBox;
    QCheckBox* ADLARCheckBox;
    QLabel* ADPSLabel;
    QComboBox* ADPSComboBox;
    QLabel* MUXLabel;
    QComboBox* MUXComboBox;
    QLabel* REFSLabel;
    QComboBox* REFSComboBox;
    QSlider* TrackBar;
    QLabel* InputLabel;
    std::unique_ptr<TWTable> Table;

protected:
    void FormShow() override { RefreshView(); }

private:
    void CheckBoxMouseUp(QCheckBox* box);
    void ComboBoxChange(QComboBox* box);
    void TrackBarChange(int position);

    TDebug& Debug;
    TADCModel* Model = nullptr;
    TPinModel* Pins = nullptr;
};
