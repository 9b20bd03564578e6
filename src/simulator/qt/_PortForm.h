#pragma once
// The "Port A" to "Port F" windows: the three registers of a parallel port
// (PORTx, DDRx, PINx) as numbers and as rows of eight bit boxes, bit 7
// leftmost, one row for each register the chip has. Ticking a PORT or DDR
// box writes the register bit directly; ticking a PIN box sets the level
// of the bit's pin from outside the chip; a double click on a number edits
// the register in the value editor. The pop-up menu chooses the numbers'
// radix and closes the window. A chip without the port leaves the window
// unavailable and not shown. The registers are the data space's and the
// port's model rebuilds PINx after every instruction; the window shows and
// edits them.

#include "simulator/_Debug.h"
#include "simulator/_PortModel.h"
#include "simulator/qt/_BaseForm.h"

#include <array>
#include <cstdint>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QMenu;
class IValueEditor;

class TPortForm : public TBaseForm {
    Q_OBJECT
public:
    TPortForm(TDebug& debug, TPortModel& port, TWindowLayout& block, IValueEditor& editor,
        QWidget* parent = nullptr);
    ~TPortForm() override;

    // ---- IDebugView
    void TakeModel(TPeripheralModel& model, TChipModels& models) override;
    void SetupForChip() override;
    void RefreshView() override;
    void EnableControls(bool enabled) override;
    void ShowAtStart() override;

    // The register in the value editor (a cancelled edit writes nothing).
    void EditRegister(TPortModel::TRegister r);
    // The pop-up menu's radix: 0 binary to 3 hexadecimal.
    void SetRadix(std::uint8_t radix);

    std::uint8_t Radix = 3;

    // PORT, DDR and PIN, in this order.
    QFrame* Panel;
    std::array<QFrame*, 3> RegisterPanels{};
    std::array<QLabel*, 3> RegisterLabels{};
    std::array<QLabel*, 3> StaticTexts{};
    std::array<std::array<QCheckBox*, 8>, 3> Boxes{}; // by bit number
    std::array<QLabel*, 8> BitLabels{};
    // The pop-up menu: "Code" with Binary, Octal, Decimal, Hexdecimal in
    // it, then Close.
    QMenu* PopupMenu;
    QMenu* CodeMenu;
    std::array<QAction*, 4> RadixItems{};
    QAction* CloseItem;

protected:
    void FormShow() override { RefreshView(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BoxMouseUp(TPortModel::TRegister r, int b);
    int S(int x) const;

    TDebug& Debug;
    TPortModel* Port;
    IValueEditor& Editor;
};
