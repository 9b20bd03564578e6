#pragma once
// The data table of the current page: the rows of its data block, grouped
// in sections, each row a fixed number of text cells. It draws the table on
// the paint box, edits it cell by cell with the in-place line editor,
// selects, copies and pastes whole rows, keeps the column widths and
// searches the cells. The compiler reads the tables with
// TDataTableReader.
//
// Drawing and the mouse share one geometry: the display line of every
// heading, title line and row, and the left and right edge of every column,
// are computed by the same functions, so a click is placed without drawing.
// Display line L (each section: a heading line, a column-title line, then
// one line per row) has its top at (L - view row) x row height.

#include "editor/PageView.h"
#include "model/_DB.h"
#include "platform/Canvas.h"
#include "platform/Keys.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class TEStr;
class TWPage;
class TXStr;
class TDataTableSearch;

// The row selection and the row clipboard.
class TDataTableSelector {
public:
    static constexpr std::int32_t ClipboardSize = 8192;

    explicit TDataTableSelector(const TModelContext& ctx);

    void Clear();
    // Both ends of the byte range are set.
    bool HasSelection() const { return FirstByte >= 0 && LastByte >= FirstByte; }
    // A row starting at this byte position lies in the selection.
    bool Contains(std::int32_t rowPosition) const
    {
        return HasSelection() && rowPosition >= FirstByte && rowPosition <= LastByte;
    }
    // The bytes of the range into the clipboard; the clipboard then holds
    // rows.
    void CopyToClipboard(const TPD& data);
    // The anchor and the current row in order: first <= last.
    void Order(std::int32_t& first, std::int32_t& last) const;

    TPCustom Clipboard;
    std::int32_t FirstByte = -1;
    std::int32_t LastByte = -1;
    std::int32_t Section = -1; // the section the selected rows lie in
    std::int32_t AnchorRow = -1;
    std::int32_t CurrentRow = -1;
    std::int32_t CopiedRows = 0;
    std::int32_t CopiedSection = -1;
    bool HoldsRows = false;
};

enum class TCursorShape { crDefault, crHSplit };

struct TScrollBarState {
    std::int32_t Max = 0; // the range is 0 .. Max
    std::int32_t Position = 0;
    friend bool operator==(const TScrollBarState&, const TScrollBarState&) = default;
};

class TDataTable : public IPageView {
public:
    // Widths are kept in pixels of an 18-pixel grid cell.
    static constexpr std::int32_t DefaultWidth = 64;
    static constexpr std::int32_t MinWidth = 16;
    static constexpr std::int32_t MaxWidth = 256;
    static constexpr std::int32_t WidthGrid = 18;
    static inline const std::string WidthsHeading = "DataTableWidths";

    TDataTable(const TModelContext& ctx, TDB& db, TEStr& estr, const TWPage& wpage, TXStr& xstr,
        TDataTableSearch& search);
    ~TDataTable() override = default;
    TDataTable(const TDataTable&) = delete;
    TDataTable& operator=(const TDataTable&) = delete;

    // A section with its title and column titles; the last column is the
    // commentary.
    void AddSection(const std::string& title, std::initializer_list<const char*> columns);
    std::int32_t SectionCount() const { return static_cast<std::int32_t>(CellsPerSection.size()); }

    void SetCanvas(ICanvas* canvas) { Canvas = canvas; }
    ICanvas* GetCanvas() const { return Canvas; }
    // The paint box's size in pixels.
    void SetSize(std::int32_t width, std::int32_t height);
    std::int32_t PaintBoxWidth() const { return Width; }
    std::int32_t PaintBoxHeight() const { return Height; }

    // ---- geometry, shared by the painter and the mouse
    enum class TLineKind { None, Heading, Titles, Row };
    struct TLine {
        TLineKind Kind = TLineKind::None;
        std::int32_t Section = -1;
        std::int32_t Row = -1;
    };
    struct TLines {
        std::array<std::int32_t, DataSectionCount> Heading{}; // display line of each heading
        std::array<std::int32_t, DataSectionCount> Rows{};
        std::int32_t Count = 0; // display lines of the whole table
    };
    struct TCellHit {
        bool Found = false;
        std::int32_t Section = -1;
        std::int32_t Row = -1;
        std::int32_t Cell = -1;
        TRect Rect;
    };
    // Where the lines of the current page's table lie.
    TLines Lines() const;
    TLine LineAt(std::int32_t displayLine, const TLines& lines) const;
    std::int32_t LineTop(std::int32_t displayLine) const;
    // The width in use: the stored width forced into 16 .. 256 (the stored
    // value is corrected), scaled to the grid's cell width.
    std::int32_t ColumnWidth(std::int32_t section, std::int32_t column);
    std::int32_t ColumnLeft(std::int32_t section, std::int32_t column);
    // Exclusive; the last column runs to the paint box's right edge.
    std::int32_t ColumnRight(std::int32_t section, std::int32_t column);
    // The cell whose rectangle holds (x, y) strictly inside.
    TCellHit CellAt(std::int32_t x, std::int32_t y);
    // A column border within 3 pixels of (x, y) on a column-title line:
    // the column left of it.
    bool BorderAt(std::int32_t x, std::int32_t y, std::int32_t& section, std::int32_t& column);
    // The caret at the character boundary nearest to x in a cell.
    std::int32_t CaretAt(const TCellHit& hit, std::int32_t x, const std::string& text) const;

    // ---- drawing and positioning
    void Paint();
    void Redraw();
    void Refresh();
    void Rebuild();
    // The cell where the compilation of the tables stopped in the section
    // given: its rows done, its cells read - 1.
    void ShowErrorCell(std::int32_t section);
    void SaveCaret();
    void RestoreCaret();
    void StoreEdit(bool hide);
    void Blink() override;
    void Idle() {}
    void ClearSelection();
    // The rows of the selection, or false when none.
    bool SelectedRows(std::int32_t& first, std::int32_t& last) const;

    // ---- editing
    void KeyPress(char c);
    void DeleteBefore();
    void DeleteAt();
    void EnterKey();
    void InsertRow();
    void ToggleRowDisabled();
    void CopyToClipboard();
    void DeleteSelection();
    void CutToClipboard();
    void PasteFromClipboard();
    void Undo();
    bool CanUndo() const;

    // ---- navigation
    void KeyLeft();
    void KeyRight();
    void KeyHome();
    void KeyEnd();
    void KeyTab();
    void KeyShiftTab();
    void KeyUp();
    void KeyDown();
    void KeyShiftLeft();
    void KeyShiftRight();
    void KeyShiftHome();
    void KeyShiftEnd();
    void KeyShiftUp();
    void KeyShiftDown();

    // The key map's and the editing commands' actions; typing.
    void Act(TViewAction action) override;
    void TypeChar(char c) override { KeyPress(c); }

    // ---- mouse
    void MouseDown(std::int32_t x, std::int32_t y, TShiftState shift, TMouseButton button) override;
    void MouseMove(std::int32_t x, std::int32_t y, TShiftState shift) override;
    // Nothing ends on a release: a column border follows the mouse while
    // the left button is held.
    void MouseUp(std::int32_t, std::int32_t, TShiftState, TMouseButton) override {}

    // ---- search
    void Search();
    void SearchNext();

    // ---- the layout file's block
    void WriteWidths(std::vector<std::string>& lines) const;
    // Reads the block at lines[at] (the heading, then one width a line) and
    // moves at past it. A missing or non-integer line raises EDamagedFile
    // and changes no width.
    void ReadWidths(const std::vector<std::string>& lines, std::size_t& at);

    TDataTableSelector Selector;
    std::vector<std::int32_t> CellsPerSection;
    std::vector<std::vector<std::int32_t>> Widths;
    std::vector<std::vector<std::string>> ColumnTitles;
    struct TSectionTitle {
        std::string Text;
        std::int32_t Line = -1; // pixel line of its heading when last drawn
    };
    std::vector<TSectionTitle> SectionTitles;
    std::uint8_t Resizing = 0;
    std::int32_t ResizeSection = -1;
    std::int32_t ResizeColumn = -1;
    std::int32_t LastMouseX = 0;
    TCursorShape Cursor = TCursorShape::crDefault;
    TScrollBarState VScroll;
    TScrollBarState HScroll;
    // The line editor stands on the current cell (false while hidden).
    bool EditorShown = false;

protected:
    TPD* Data() const { return DB.Current ? &DB.Current->Data : nullptr; }

    const TModelContext& Ctx;
    TDB& DB;
    TEStr& EStr;
    const TWPage& WPage;
    TXStr& XStr;
    TDataTableSearch& SearchForm;

private:
    struct TMatch {
        const TPg* Page = nullptr;
        std::int32_t Section = -1, Row = -1, Cell = -1, Position = -1;
    };

    // Puts the line editor on the current cell; caret 0 puts it behind the
    // text.
    void PlaceEditor(std::int32_t caret);
    void UpdateEditorGeometry();
    void ScrollIntoView();
    void MoveTo(std::int32_t section, std::int32_t row, std::int32_t cell, std::int32_t caret);
    // The live text of the current cell into the block, the text the line
    // editor works on kept as it is; page marked modified when it changed.
    void SyncEdit();
    bool WriteCell();
    void TakeUndo(const std::string& name);
    void Navigate();
    // Tab and Shift+Tab: the next or previous cell, across rows and sections.
    void StepCell(bool forward);
    bool NextCellOf(std::int32_t& s, std::int32_t& r, std::int32_t& c, const TLines& lines) const;
    bool PrevCellOf(std::int32_t& s, std::int32_t& r, std::int32_t& c, const TLines& lines) const;
    std::int32_t RowStartOf(std::int32_t section, std::int32_t row) const;
    std::int32_t RowEndOf(std::int32_t rowStart, std::int32_t section) const;
    std::int32_t CellPositionOf(std::int32_t section, std::int32_t row, std::int32_t cell) const;
    void UpdateSelectionRange();
    void DeleteRowsOrText();
    void ExtendRowSelection(std::int32_t step);
    void RunSearch(bool repeat);
    bool EditorOnCurrentCell() const;
    void PaintLine(std::int32_t displayLine, const TLines& lines);

    ICanvas* Canvas = nullptr;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    TMatch LastMatch;
};
