/*
 * Keeps the rows and their names in two parallel lists and turns them into text cells that are
 * laid out, drawn and edited as a grid counted in characters. Adding or clearing rows changes only
 * the lists; Arrange must follow, because it computes the rows per column and value widths that
 * CellText, Paint, MouseDown and KeyDown rely on. Rows are numbered down each column in turn.
 * Painting reads the values afresh through GetValue, so a repaint shows the current state. Mouse
 * and keys move one shared selection, and Edit passes that row through the value editor, writes it
 * back and then calls the callbacks.
 */
#include "simulator/qt/_WTable.h"

#include "chip/_WComponents.h"
#include "model/_XStr.h"
#include "platform/CodePage.h"
#include "platform/UserServices.h"
#include "platform/ValueEditor.h"
#include "simulator/qt/_BaseForm.h"

#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Conversion waits until drawing: in Windows-1251 a character is one byte, so the size of an
// unconverted string is also its width in character cells, which the layout depends on.
QString ToQt(const std::string& text) { return QString::fromStdString(Cp1251ToUtf8(text)); }

// The paint box: its paint and mouse events go to the table.
class TPaintBox : public QWidget {
public:
    TPaintBox(TWTable& table, QWidget* parent) : QWidget(parent), Table(table)
    {
        // A click must not take the keyboard focus, since the selection keys arrive through the
        // owning window's handler.
        setFocusPolicy(Qt::NoFocus);
        // Qt then skips erasing the background; this relies on Paint filling the whole box with
        // white first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override { Table.Paint(*this); }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            Table.MouseDown(e->position().toPoint(), false);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            Table.MouseDown(e->position().toPoint(), true);
    }

private:
    TWTable& Table;
};

// The layout counts characters rather than measuring strings, so it needs a fixed-pitch font; the
// style hint steers Qt to a similar one where this family is absent.
QFont TableFont()
{
    QFont f("Courier New");
    f.setStyleHint(QFont::TypeWriter);
    f.setPointSize(8);
    return f;
}

// Colours are packed as 0xRRGGBB, which Paint splits into its three bytes.
constexpr std::uint32_t Silver = 0xC0C0C0;
constexpr std::uint32_t Black = 0x000000;
constexpr std::uint32_t Red = 0xFF0000;
constexpr std::uint32_t Blue = 0x0000FF;

} // namespace

TWTable::TWTable(TBaseForm& owner, TSRAM* dataSpace, IValueEditor& editor, IUserServices& ui,
    std::function<void()> onChange)
    : QObject(&owner), OnChange(std::move(onChange)), Owner(owner), DataSpace(dataSpace), Editor(editor), UI(ui)
{
    Panel = new QFrame(&owner);
    PanelGuard = Panel;
    Panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel->setLineWidth(1);
    Panel->setAutoFillBackground(true);
    QPalette p = Panel->palette();
    p.setColor(QPalette::Window, Qt::white);
    Panel->setPalette(p);
    PaintBox = new TPaintBox(*this, Panel);
    PaintBox->setFont(TableFont());
    PaintBox->move(Panel->frameWidth(), Panel->frameWidth());
    RowHeight = owner.CharHeight;
    // A handler that is already there is kept, so a later table on the same window does not take
    // the keys from the first.
    if (!owner.KeyHandler)
        owner.KeyHandler = [this](QKeyEvent* e) { KeyDown(e->key()); };
}

// The panel is a child of the window and may be destroyed before the table. The guard is null in
// that case, which prevents a second delete.
TWTable::~TWTable()
{
    // The paint box calls the table: it goes with it.
    if (PanelGuard)
        delete PanelGuard.data();
}

// The name and the row must be appended together, as index i addresses both lists. The new row
// gets its place in the grid at the next Arrange.
void TWTable::AddRow(std::int32_t address, const std::string& name, bool suppressZeros, bool signLocked,
    bool isSigned, std::int64_t range, std::uint8_t base, std::uint8_t size)
{
    TWTableRow row;
    row.Address = address;
    row.SuppressZeros = suppressZeros;
    row.SignLocked = signLocked;
    row.Signed = isSigned;
    row.Range = range;
    row.Base = base;
    row.Size = size;
    Rows.push_back(std::move(row));
    Names.push_back(name);
}

// Address keeps its default of -1, and that is what makes GetValue and SetValue use the functions
// instead of the data space.
void TWTable::AddRowEx(const std::string& name, std::uint8_t base, bool suppressZeros, bool signLocked,
    bool isSigned, std::int64_t range, std::function<std::int64_t()> getter, std::function<void(std::int64_t)> setter)
{
    TWTableRow row;
    row.Base = base;
    row.SuppressZeros = suppressZeros;
    row.SignLocked = signLocked;
    row.Signed = isSigned;
    row.Range = range;
    row.Getter = std::move(getter);
    row.Setter = std::move(setter);
    Rows.push_back(std::move(row));
    Names.push_back(name);
}

void TWTable::ClampSelection()
{
    // A selection beyond the rows would edit a row that is gone.
    if (Selected >= Count())
        Selected = Count() > 0 ? Count() - 1 : 0;
    if (Selected < 0)
        Selected = 0;
    // A highlight on a row that is gone is dropped, so rows added later do not inherit its colour.
    if (LastChanged >= Count())
        LastChanged = -1;
}

void TWTable::Clear()
{
    Rows.clear();
    Names.clear();
    ClampSelection();
}

void TWTable::SetColumns(int count)
{
    if (count > MaxColumns) {
        ShowErrorBox(UI, "Too Many Columns");
        return;
    }
    // At least one column is kept because Arrange divides by this number.
    Columns = count < 1 ? 1 : count;
}

// Bytes are read from the highest address down, each shifting the earlier ones up: 0x34 at the
// row's address and 0x12 after it give 0x1234. At most eight bytes are read, the capacity of the
// result. A row without an address or a getter reads 0.
std::int64_t TWTable::GetValue(int i) const
{
    const TWTableRow& row = Rows.at(static_cast<std::size_t>(i));
    if (row.Address < 0)
        return row.Getter ? row.Getter() : 0;
    std::uint64_t value = 0;
    for (int b = std::min<int>(row.Size, 8) - 1; b >= 0; --b) {
        const std::int64_t a = static_cast<std::int64_t>(row.Address) + b;
        const std::uint8_t byte
            = DataSpace && a < static_cast<std::int64_t>(DataSpace->Data.size()) ? DataSpace->Data[static_cast<std::size_t>(a)] : 0;
        value = value << 8 | byte;
    }
    return static_cast<std::int64_t>(value);
}

// The mirror of GetValue: the low byte goes to the lowest address, so 0x1234 is stored as 0x34,
// then 0x12. Bytes past the eighth are written as 0, and a row without an address or a setter
// ignores the value.
void TWTable::SetValue(int i, std::int64_t value)
{
    const TWTableRow& row = Rows.at(static_cast<std::size_t>(i));
    if (row.Address < 0) {
        if (row.Setter)
            row.Setter(value);
        return;
    }
    if (!DataSpace)
        return;
    // The table writes the data space as a window edits it: directly.
    std::vector<std::uint8_t>& data = DataSpace->Data;
    auto v = static_cast<std::uint64_t>(value);
    for (int b = 0; b < row.Size; ++b, v >>= 8) {
        const std::int64_t a = static_cast<std::int64_t>(row.Address) + b;
        if (a < static_cast<std::int64_t>(data.size()))
            data[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(b < 8 ? v & 0xFF : 0);
    }
}

namespace {

std::string FormatRow(const TWTableRow& row, std::int64_t value)
{
    // A negative range is passed on as 0; cast directly, -1 would become the largest 64-bit
    // number.
    const std::uint64_t range = row.Range < 0 ? 0 : static_cast<std::uint64_t>(row.Range);
    return TXStr::FormatValue(row.Base, row.Signed, row.SuppressZeros, range, value);
}

} // namespace

// Builds a space, the padded name, a colon and the value aligned right in its column's width. A
// value longer than that width is not cut. The last column gets one more space, which is the extra
// character that Arrange starts its count with.
std::string TWTable::CellText(int i) const
{
    const int column = RowsPerColumn > 0 ? i / RowsPerColumn : 0;
    const std::string value = FormatRow(Rows[static_cast<std::size_t>(i)], GetValue(i));
    const int width = ValueWidths[static_cast<std::size_t>(std::clamp(column, 0, MaxColumns - 1))];
    std::string text = " " + Names[static_cast<std::size_t>(i)] + ":";
    if (static_cast<int>(value.size()) < width)
        text.append(static_cast<std::size_t>(width) - value.size(), ' ');
    text += value;
    if (column == Columns - 1)
        text += ' ';
    return text;
}

std::string TWTable::GetTrimmedName(int i) const
{
    if (i < 0 || i >= Count())
        return {};
    const std::string& name = Names[static_cast<std::size_t>(i)];
    const std::size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

// Measures each column and sizes the paint box, the panel and, if asked, the window. With
// 4-character names and 2-character values, a cell takes 4 + 2 + 2 = 8 characters, so two columns
// need 1 + 8 + 8 = 17. It must run again after a change of name, radix or range, since the stored
// widths and padding come from here.
void TWTable::Arrange()
{
    ClampSelection();
    RowsPerColumn = Count() / Columns;
    int chars = 1;
    for (int c = 0; c < Columns; ++c) {
        std::size_t nameWidth = 0;
        int valueWidth = 0;
        for (int r = c * RowsPerColumn; r < (c + 1) * RowsPerColumn; ++r) {
            // The padding of an earlier arrangement is not part of the name.
            std::string& name = Names[static_cast<std::size_t>(r)];
            name = GetTrimmedName(r);
            nameWidth = std::max(nameWidth, name.size());
            const TWTableRow& row = Rows[static_cast<std::size_t>(r)];
            // The width comes from the row's range, not its present value, so columns do not shift
            // as values change.
            valueWidth = std::max(valueWidth, static_cast<int>(FormatRow(row, row.Range).size()));
        }
        for (int r = c * RowsPerColumn; r < (c + 1) * RowsPerColumn; ++r) {
            std::string& name = Names[static_cast<std::size_t>(r)];
            // Padding on the left lines up the colons within a column.
            name.insert(0, nameWidth - name.size(), ' ');
        }
        ValueWidths[static_cast<std::size_t>(c)] = valueWidth;
        chars += valueWidth + static_cast<int>(nameWidth) + 2;
    }
    const int w = static_cast<int>(std::ceil(TextCell(PaintBox->font()).Left(chars)));
    const int frame = 2 * Panel->frameWidth();
    // MinWidth applies to the panel with its frame, so the frame is taken off for the box inside.
    PaintBox->resize(std::max(w, MinWidth - frame), RowsPerColumn * RowHeight);
    Panel->resize(std::max(w + frame, MinWidth), PaintBox->height() + frame);
    if (AutoWidth || AutoHeight) {
        // A dimension that is not automatic keeps the window's present size, because setFixedSize
        // sets both.
        const int width = AutoWidth ? Panel->width() + Panel->x() : Owner.width();
        const int height = AutoHeight ? Panel->y() + Panel->height() : Owner.height();
        Owner.setFixedSize(width, height);
    }
    PaintBox->update();
}

void TWTable::SetPosition(int left, int top) { Panel->move(left, top); }

int TWTable::Right() const { return Panel->x() + Panel->width(); }

int TWTable::Bottom() const { return Panel->y() + Panel->height(); }

void TWTable::SetEnabled(bool enabled)
{
    Enabled = enabled;
    Repaint();
}

void TWTable::SetHighlight(int row)
{
    LastChanged = row;
    Fresh = true;
}

bool TWTable::HighlightAddress(std::int32_t address)
{
    // Clearing this first turns the previous change from red to blue when no row matches, as
    // LastChanged still points at it.
    Fresh = false;
    for (int i = 0; i < Count(); ++i) {
        const TWTableRow& row = Rows[static_cast<std::size_t>(i)];
        // A two-byte row at 0x60 matches 0x60 and 0x61. Rows with a getter have a negative address
        // and are passed over.
        if (row.Address >= 0 && address >= row.Address && address < row.Address + row.Size) {
            LastChanged = i;
            Fresh = true;
            return true;
        }
    }
    return false;
}

void TWTable::SetName(int row, const std::string& name)
{
    if (row >= 0 && row < Count())
        Names[static_cast<std::size_t>(row)] = name;
}

void TWTable::SetAddress(int row, std::int32_t address)
{
    if (row >= 0 && row < Count())
        Rows[static_cast<std::size_t>(row)].Address = address;
}

void TWTable::SetSize(int row, std::uint8_t size)
{
    if (row >= 0 && row < Count())
        Rows[static_cast<std::size_t>(row)].Size = size;
}

void TWTable::SetBase(int row, std::uint8_t base)
{
    if (row >= 0 && row < Count())
        Rows[static_cast<std::size_t>(row)].Base = base;
}

void TWTable::SetRange(int row, std::int32_t range)
{
    if (row >= 0 && row < Count())
        Rows[static_cast<std::size_t>(row)].Range = range;
}

void TWTable::SetSigned(int row, bool isSigned)
{
    if (row >= 0 && row < Count())
        Rows[static_cast<std::size_t>(row)].Signed = isSigned;
}

void TWTable::Edit()
{
    ClampSelection();
    // Still needed after the clamp: an empty table leaves the selection at 0, where there is no
    // row.
    if (Selected >= Count())
        return;
    TWTableRow& row = Rows[static_cast<std::size_t>(Selected)];
    Editor.Value = GetValue(Selected);
    Editor.Radix = row.Base;
    Editor.ValueName = GetTrimmedName(Selected);
    Editor.Max = row.Range;
    Editor.Signed = row.Signed;
    Editor.SignLocked = row.SignLocked;
    // A cancelled edit changes nothing: neither the value nor its display.
    if (!Editor.Execute())
        return;
    // The editor may also change the sign mode and the radix. These alter the width of the value's
    // text, hence the new Arrange before the callbacks.
    row.Signed = Editor.Signed;
    row.Base = Editor.Radix;
    SetValue(Selected, Editor.Value);
    Arrange();
    if (OnEdited)
        OnEdited();
    if (OnChange)
        OnChange();
}

// Left and Right keep the line and change the column by moving a whole column of rows. With 8 rows
// in 2 columns, Right takes row 1 to row 5, while row 5 has no column to its right and stays.
void TWTable::KeyDown(int key)
{
    switch (key) {
    case Qt::Key_Up:
        if (Selected > 0)
            --Selected;
        break;
    case Qt::Key_Down:
        if (Selected < Count() - 1)
            ++Selected;
        break;
    case Qt::Key_Left:
        if (RowsPerColumn > 0 && Selected >= RowsPerColumn)
            Selected -= RowsPerColumn;
        break;
    case Qt::Key_Right:
        if (RowsPerColumn > 0 && Selected <= Count() - RowsPerColumn - 1)
            Selected += RowsPerColumn;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter: Edit(); return;
    default: return;
    }
    Repaint();
}

void TWTable::MouseDown(QPoint point, bool doubleClick)
{
    if (RowHeight > 0 && RowsPerColumn > 0) {
        // The cell under the point, through the same character cell as
        // Paint's.
        const TTextCell cell = TextCell(PaintBox->font());
        const int r = point.y() / RowHeight;
        const int column = cell.Column(point.x());
        // The height test leaves out the gap below the text when rows are taller than a character.
        if (r >= 0 && r < RowsPerColumn && column >= 0 && point.y() - r * RowHeight < cell.Height) {
            int chars = 0;
            for (int c = 0; c < Columns; ++c) {
                const int i = c * RowsPerColumn + r;
                if (i >= Count())
                    break;
                const int length = static_cast<int>(CellText(i).size());
                // Cell lengths are summed just as Paint does. With cells of 8 and 9 characters,
                // character 10 falls within 8 to 16 and selects the second column.
                if (column >= chars && column < chars + length) {
                    Selected = i;
                    break;
                }
                chars += length;
            }
        }
    }
    // A point outside the cells leaves the selection as it was, and a double click there edits
    // that row.
    Repaint();
    if (doubleClick)
        Edit();
}

// The disabled colour takes precedence over the change highlight.
std::uint32_t TWTable::RowColour(int i) const
{
    if (!Enabled)
        return Silver;
    if (i != LastChanged)
        return Black;
    return Fresh ? Red : Blue;
}

void TWTable::Paint(QWidget& target)
{
    QPainter painter(&target);
    painter.fillRect(target.rect(), Qt::white);
    QFont normal = target.font();
    QFont bold = normal;
    bold.setBold(true);
    // Every cell starts at a whole number of the font's characters.
    const TTextCell cell = TextCell(normal);
    for (int r = 0; r < RowsPerColumn; ++r) {
        int chars = 0;
        const int y = r * RowHeight;
        for (int c = 0; c < Columns; ++c) {
            const int i = c * RowsPerColumn + r;
            // Rows may have been removed since the last Arrange, leaving RowsPerColumn larger than
            // the list can fill.
            if (i >= Count())
                break;
            const std::string text = CellText(i);
            const std::uint32_t colour = RowColour(i);
            painter.setPen(QColor((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
            painter.setFont(i == Selected ? bold : normal);
            // Text is placed by its baseline, hence the ascent. The position uses the normal
            // font's cell even for the bold row, so selecting a row does not move its neighbours.
            painter.drawText(QPointF(cell.Left(chars), y + cell.Ascent), ToQt(text));
            chars += static_cast<int>(text.size());
        }
    }
}

void TWTable::Repaint() { PaintBox->update(); }
