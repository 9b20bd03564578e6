#pragma once
// The "Processor" window: the status register bit by bit, and a value
// table with the program counter (not with the monitor linked in), the
// stack pointer (the data-space SPL/SPH pair, or the hardware stack's fill
// level on a chip without SPL), the stack limit (with SPL) and the clock
// frequency every model reads, which is never set to 0 or below. The
// processor facts themselves are the machine's; this window shows and
// edits them.

#include "simulator/_Debug.h"
#include "simulator/qt/_BaseForm.h"

#include <array>
#include <memory>

class QCheckBox;
class QFrame;
class QLabel;
class IValueEditor;
class TWTable;

class TProcessorForm : public TBaseForm {
    Q_OBJECT
public:
    TProcessorForm(TDebug& debug, TWindowLayout& block, IValueEditor& editor, IUserServices& ui,
        QWidget* parent = nullptr);
    ~TProcessorForm() override;

    // ---- IDebugView
    void SetupForChip() override;
    void ResetView() override;
    void RefreshView() override;
    void EnableControls(bool enabled) override;
    void AfterStep() override;

    // The row of the stack pointer, -1 before the set-up.
    int StackPointerRow() const { return SPRow; }

    QFrame* SREGPanel;
    QLabel* SREGLabel;
    std::array<QLabel*, 8> SREGLabels{};        // bit 0 to 7
    std::array<QCheckBox*, 8> SREGCheckBoxes{}; // bit 0 to 7
    std::unique_ptr<TWTable> Table;

protected:
    void FormShow() override { RefreshView(); }

private:
    void SREGCheckBoxClick(int bit, bool checked);
    void SetClockFrequency(std::int64_t hertz);

    TDebug& Debug;
    IUserServices& UI;
    int SPRow = -1;
};
