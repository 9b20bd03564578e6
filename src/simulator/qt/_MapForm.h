#pragma once
// The memory map windows: a whole memory of the simulated chip as lines of
// an address and a number of cells (bytes or little-endian 16-bit words),
// in a radix chosen for the data and one for the addresses. The program
// map shows the program words, the SRAM map the internal SRAM part of the
// data space, the EEPROM map the EEPROM and the I/O registers map the I/O
// registers by number. A cell is selected with the mouse or the keys and
// edited in the value editor; the write goes straight into the memory and
// the debugger refreshes every window. The cell the last instruction
// wrote is red, an earlier one blue (SRAM and EEPROM maps).
//
// The window reads and writes the memory through the machine, by index,
// at the moment it draws or edits: nothing of it points into memory that a
// chip change resizes, and a selection or a scroll position left from a
// larger memory is pulled into the new one when the memory is bound.

#include "simulator/_Debug.h"
#include "simulator/qt/_BaseForm.h"

#include <array>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QScrollBar;
class IValueEditor;

enum class TMapKind : std::uint8_t { Program, SRAM, EEPROM, IORegisters };

class TMapForm : public TBaseForm {
    Q_OBJECT
public:
    TMapForm(TMapKind kind, TDebug& debug, TWindowLayout& block, IValueEditor& editor, QWidget* parent = nullptr);
    ~TMapForm() override;

    // ---- IDebugView
    // Binds the window to its memory of the loaded chip.
    void SetupForChip() override;
    void ResetView() override;
    void RefreshView() override;
    void EnableControls(bool enabled) override;
    void AfterStep() override;
    void ShowAtStart() override;

    // size bytes from the memory's first byte on, the first printed as
    // firstAddress; a size of 0 or less keeps the window from opening at
    // the start of debugging.
    void SetMemory(std::int32_t size, std::int32_t firstAddress);

    // The menus' settings.
    void SetDataBase(int base);
    void SetAddressBase(int base);
    void SetCellSize(int size);

    // The selection moves as the keys move it, the window scrolling along.
    void KeyDown(int key);
    // A press at a point of the paint box; a double click edits the cell.
    void MouseDown(QPoint point, bool doubleClick);
    // Edits the selected cell.
    void Edit();
    // The scroll bar's position.
    void SetTopLine(int line);

    // A cell's value and its text on the lines, as drawn.
    std::uint32_t CellValue(std::int32_t cell) const;
    // The text of a display line (counted from the memory's first line).
    std::string LineText(std::int32_t line) const;
    // The font colour of a cell as drawn.
    std::uint32_t CellColour(std::int32_t cell) const;

    const std::string MemoryName;
    const TMapKind Kind;
    std::int32_t MemorySize = 0;
    std::int32_t FirstAddress = 0;
    int CellSize;
    int DataBase = 3;
    int AddressBase = 3;
    std::int32_t CellCount = 0;
    int CellsPerLine = 16;
    std::int32_t TopLine = 0;
    std::int32_t TotalLines = 0;
    std::int32_t VisibleLines = 0;
    std::int32_t Selected = 0;
    std::int32_t MarkAddress = -1;
    bool Fresh = false;

    QWidget* PaintBox;
    QScrollBar* VScrollBar;
    QMenu* PopupMenu;
    std::array<QAction*, 4> DataItems{};
    std::array<QAction*, 4> AddressItems{};
    QAction* Bit8Item;
    QAction* Bit16Item;

protected:
    void FormShow() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The least size that shows a whole line and two lines.
    void KeepReadable();
    struct TCellPlace {
        std::int32_t Cell;
        int Column; // in characters
        int Width;
    };
    // The cells of a line with their places in its text.
    std::vector<TCellPlace> LinePlaces(std::int32_t line, std::string* text) const;
    std::uint8_t ReadByte(std::int32_t i) const;
    void WriteByte(std::int32_t i, std::uint8_t value);
    void Recount();
    // The window's height snapped to whole lines, no more lines than the
    // memory has, the scroll bar's range.
    void FitWindow();
    void ScrollToSelected();
    void Paint();

    TDebug& Debug;
    IValueEditor& Editor;
    bool Fitting = false;
};
