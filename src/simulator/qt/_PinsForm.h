#pragma once
// The "Pins" window: one row per package pin of the chip, a check box that
// shows the pin's level, captioned with who drives the pin (its output
// function, "Port" + xy or "Pin" + xy) and its input functions, and, for
// the pins an analog peripheral reads, a label with the analog value. A
// tick sets the level from outside the chip (on an output pin it sets the
// PORT bit instead); a double click on the analog label edits the value in
// the value editor. The pins' state is the pin model's; the window shows
// and edits it. Sizeable in the layout file.

#include "simulator/_Debug.h"
#include "simulator/qt/_BaseForm.h"

#include <cstdint>
#include <vector>

class QCheckBox;
class QLabel;
class QScrollArea;
class IValueEditor;
class TPinModel;

class TPinsForm : public TBaseForm {
    Q_OBJECT
public:
    TPinsForm(TDebug& debug, TPinModel& pins, TWindowLayout& block, IValueEditor& editor,
        QWidget* parent = nullptr);
    ~TPinsForm() override;

    // ---- IDebugView
    void TakeModel(TPeripheralModel& model, TChipModels& models) override;
    void SetupForChip() override;
    void RefreshView() override;
    void EnableControls(bool enabled) override;

    // The analog value of pin i in the value editor, then the pin set to it
    // (a cancelled edit sets nothing).
    void EditAnalog(int i);

    // Display radix of the analog labels: 0 binary to 3 hexadecimal.
    std::uint8_t Radix = 3;

    QScrollArea* ScrollBox;
    // One of each per pin, in the pin model's order.
    std::vector<QLabel*> AnalogLabels;
    std::vector<QCheckBox*> LevelBoxes;

protected:
    void FormShow() override { RefreshView(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LevelBoxMouseUp(int i);

    TDebug& Debug;
    TPinModel* Pins;
    IValueEditor& Editor;
    QWidget* Content;
};
