#pragma once
// The "Analog comparator" window: the comparator's bits as check boxes, its
// interrupt mode as a list, and the analog values of its two input pins on
// track bars. It shows and edits the machine's comparator model; each
// refresh compares the inputs first, so ACO follows them even while the
// comparator is disabled.

#include "simulator/_Debug.h"
#include "simulator/qt/_BaseForm.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QSlider;
class TAnalogComparatorModel;
class TPinModel;

class TAnalogComparatorForm : public TBaseForm {
    Q_OBJECT
public:
    TAnalogComparatorForm(TDebug& debug, TWindowLayout& block, QWidget* parent = nullptr);
    ~TAnalogComparatorForm() override;

    // ---- IDebugView
    void TakeModel(TPeripheralModel& model, TChipModels& models) override;
    void SetupForChip() override;
    void RefreshView() override;
    void EnableControls(bool enabled) override;

    // 2 (decimal): the radix of the two input labels.
    int Radix = 2;

    QFrame* Panel;
    QCheckBox* ACOCheckBox;
    QLabel* ACISLabel;
    QComboBox* ACISComboBox;
    QCheckBox* ACDCheckBox;
    QCheckBox* ACICheckBox;
    QCheckBox* ACIECheckBox;
    QCheckBox* ACICCheckBox;
    QLabel* PositiveLabel;
    QSlider* PositiveTrackBar;
    QLabel* NegativeLabel;
    QSlider* NegativeTrackBar;

protected:
    void FormShow() override { RefreshView(); }

private:
    void CheckBoxMouseUp(QCheckBox* box);
    void TrackBarChange(QSlider* bar, int position);

    TDebug& Debug;
    TAnalogComparatorModel* Model = nullptr;
    TPinModel* Pins = nullptr;
};
