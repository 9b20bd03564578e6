#pragma once
// The "Interrupt Flags" window: for every interrupt of the chip (entry 1
// on, in the chip's order) an enable box and a flag box captioned with the
// interrupt's name, and the "I (SREG)" box. The boxes show the machine's
// interrupt controller's bits (a pin interrupt's flag box shows the pin's
// level) and write them directly when ticked. Sizeable in the layout file.

#include "simulator/_Debug.h"
#include "simulator/qt/_BaseForm.h"

#include <vector>

class QCheckBox;
class QFrame;
class QLabel;

class TAllInterruptsForm : public TBaseForm {
    Q_OBJECT
public:
    TAllInterruptsForm(TDebug& debug, TWindowLayout& block, QWidget* parent = nullptr);
    ~TAllInterruptsForm() override;

    // ---- IDebugView
    void SetupForChip() override;
    void RefreshView() override;
    void EnableControls(bool enabled) override;

    QFrame* Panel;
    QLabel* CaptionLabel;
    QCheckBox* ICheckBox;
    // Row i - 1 is interrupt entry i.
    std::vector<QCheckBox*> EnableBoxes;
    std::vector<QCheckBox*> FlagBoxes;

protected:
    void FormShow() override { RefreshView(); }
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildRows();
    void RowMouseUp(int entry);
    void ICheckBoxMouseUp();

    TDebug& Debug;
};
