#pragma once
// The "Working Registers" window: r0 to r31 in two columns and, below
// them, the program's multi-byte register variables (the W, X, Y and Z
// pairs and every wider name the program declares), each row bound to the
// register bytes of the data space, so that the window shows the live
// state and an edit writes the registers.
//
// The display settings of the rows (radix and sign) live in the window's
// layout block: every change is copied there at once, and each set-up
// builds the rows from it, the registers by number and the variables by
// name (letter case ignored), whatever their position. A new project
// empties the block, so the next set-up starts from hexadecimal rows.

#include "simulator/_Debug.h"
#include "simulator/qt/_BaseForm.h"

#include <memory>

class QActionGroup;
class IValueEditor;
class TWTable;
class TWorkingRegistersLayout;

class TWorkingRegistersForm : public TBaseForm {
    Q_OBJECT
public:
    TWorkingRegistersForm(TDebug& debug, TWorkingRegistersLayout& block, IValueEditor& editor, IUserServices& ui,
        QWidget* parent = nullptr);
    ~TWorkingRegistersForm() override;

    // ---- IDebugView
    void SetupForChip() override;
    void ResetView() override;
    void RefreshView() override;
    void EnableControls(bool enabled) override;
    void AfterStep() override;

    // ---- IWindowLayoutView
    void CaptureLayout(TWindowLayout& block) override;
    void ApplyLayout(const TWindowLayout& block) override;

    // The pop-up menu's radix item: every row of both tables.
    void SetAllBases(std::uint8_t base);

    std::unique_ptr<TWTable> RegistersTable;
    std::unique_ptr<TWTable> VariablesTable;
    QActionGroup* RadixItems;

protected:
    void FormShow() override { RefreshView(); }

private:
    // Both tables as wide as the wider, the window fitting them.
    void FitTables();
    // The rows' display settings into the block.
    void KeepDisplay();

    TDebug& Debug;
    TWorkingRegistersLayout& Settings;
};
