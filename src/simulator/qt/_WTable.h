#pragma once
// The value table of the simulator windows: cells of a name, a colon and a
// value, drawn on a paint box inside a white lowered panel of the owning
// window, in up to ten columns. A row is bound either to bytes of the data
// space (by address, little-endian, 1 or more bytes: nothing of the row
// points into memory that a chip change can free) or to a getter and a
// setter. Values are shown in the row's radix; the row the last
// instruction changed is red, the change before it blue; the selected row
// is bold. A double click or Enter edits the selected row in the value
// editor; an edit that is entered is written back, then the table's owner
// hears of it (the debugger's refresh); a cancelled edit writes nothing.
//
// Names are Windows-1251.

#include <QObject>

#include <QFrame>
#include <QPoint>
#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QWidget;
class TBaseForm;
class IUserServices;
class IValueEditor;
class TSRAM;

struct TWTableRow {
    // The data-space address of the value's lowest byte; -1 for a row of a
    // getter and a setter.
    std::int32_t Address = -1;
    std::function<void(std::int64_t)> Setter;
    std::function<std::int64_t()> Getter;
    std::uint8_t Size = 1;
    // 0 binary, 1 octal, 2 decimal, 3 hexadecimal, 4 characters.
    std::uint8_t Base = 3;
    // The largest unsigned value: 255 for a byte.
    std::int64_t Range = 255;
    bool Signed = false;
    bool SignLocked = false;
    bool SuppressZeros = false;
};

class TWTable : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxColumns = 10;

    // The panel and paint box are made on the owner. The first table made
    // on a window answers its keys. dataSpace: what byte rows read and
    // write (bytes outside it read 0 and are not written); editor: the
    // value editor; onChange: called after every entered edit.
    TWTable(TBaseForm& owner, TSRAM* dataSpace, IValueEditor& editor, IUserServices& ui,
        std::function<void()> onChange);
    ~TWTable() override;

    void SetDataSpace(TSRAM* dataSpace) { DataSpace = dataSpace; }

    void AddRow(std::int32_t address, const std::string& name, bool suppressZeros, bool signLocked, bool isSigned,
        std::int64_t range, std::uint8_t base, std::uint8_t size);
    void AddRowEx(const std::string& name, std::uint8_t base, bool suppressZeros, bool signLocked, bool isSigned,
        std::int64_t range, std::function<std::int64_t()> getter, std::function<void(std::int64_t)> setter);
    void Clear();
    // Up to ten; more shows "Too Many Columns" and keeps the old count.
    void SetColumns(int count);
    void Arrange();
    void SetPosition(int left, int top);
    int Right() const;
    int Bottom() const;
    void SetEnabled(bool enabled);
    void SetHighlight(int row);
    // The first row whose bytes hold the data-space address becomes the
    // freshly changed one (true); otherwise nothing is fresh any more.
    bool HighlightAddress(std::int32_t address);

    void SetName(int row, const std::string& name);
    void SetAddress(int row, std::int32_t address);
    void SetSize(int row, std::uint8_t size);
    void SetBase(int row, std::uint8_t base);
    void SetRange(int row, std::int32_t range);
    void SetSigned(int row, bool isSigned);
    std::uint8_t GetBase(int row) const { return Rows.at(static_cast<std::size_t>(row)).Base; }
    bool GetSigned(int row) const { return Rows.at(static_cast<std::size_t>(row)).Signed; }
    std::string GetTrimmedName(int row) const;
    int Count() const { return static_cast<int>(Rows.size()); }

    std::int64_t GetValue(int row) const;
    void SetValue(int row, std::int64_t value);
    // The text of row i's cell in its column, as drawn.
    std::string CellText(int row) const;

    // Edits the selected row in the value editor.
    void Edit();
    // The owner's keys: Up, Down, Left, Right move the selection, Enter
    // edits.
    void KeyDown(int key);
    // A left press at a paint-box point: the row under it is selected; a
    // double click edits it.
    void MouseDown(QPoint point, bool doubleClick);
    void Paint(QWidget& target);

    const TWTableRow& Row(int row) const { return Rows.at(static_cast<std::size_t>(row)); }
    // The font colour of row i as Paint draws it.
    std::uint32_t RowColour(int row) const;

    QFrame* Panel;
    QWidget* PaintBox;
    int Columns = 1;
    int RowsPerColumn = 0;
    std::array<int, MaxColumns> ValueWidths{};
    int RowHeight = 0;
    int LastChanged = -1;
    bool Fresh = false;
    int Selected = 0;
    bool Enabled = true;
    bool AutoWidth = false;
    bool AutoHeight = false;
    int MinWidth = 0;
    std::function<void()> OnChange;
    std::function<void()> OnEdited;

private:
    void ClampSelection();
    void Repaint();

    TBaseForm& Owner;
    TSRAM* DataSpace;
    IValueEditor& Editor;
    IUserServices& UI;
    std::vector<TWTableRow> Rows;
    std::vector<std::string> Names;
    QPointer<QFrame> PanelGuard;
};
