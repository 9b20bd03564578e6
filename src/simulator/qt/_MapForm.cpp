/*
 * Shows one memory of the machine as lines of cells and edits single cells in place. SetupForChip
 * works out the size and first address, and SetMemory hands them to Recount for the line layout
 * and to FitWindow for the window and scroll bar. Painting and mouse hits both take cell positions
 * from LinePlaces, so a click finds the cell drawn there. ReadByte and WriteByte are the two
 * places that turn a byte index into a storage position. After a layout change the order is
 * Recount, FitWindow, ScrollToSelected, because the later steps use counts set by the earlier
 * ones.
 */
#include "simulator/qt/_MapForm.h"

#include "model/_XStr.h"
#include "platform/ValueEditor.h"

#include <QActionGroup>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

const char* const Radixes[] = {"Binary", "Octal", "Decimal", "Hexadecimal"};
// Bytes on a line for the radix of the same index. Recount divides by the cell size, so a
// hexadecimal line holds 16 bytes or 8 words.
constexpr int CellsByRadix[] = {2, 8, 10, 16};
constexpr int TextLeft = 3;
constexpr int ScrollBarWidth = 16;

const char* MemoryNameOf(TMapKind kind)
{
    switch (kind) {
    case TMapKind::Program: return "Program";
    case TMapKind::SRAM: return "SRAM";
    case TMapKind::EEPROM: return "EEPROM";
    case TMapKind::IORegisters: return "I/O Registers";
    }
    return "";
}

// An out-of-range radix becomes 3, hexadecimal, and not the nearest end: -1 gives 3, not 0. The
// result is used as an index into the tables and menu items.
int ClampRadix(int base) { return base < 0 || base > 3 ? 3 : base; }

} // namespace

TMapForm::TMapForm(TMapKind kind, TDebug& debug, TWindowLayout& block, IValueEditor& editor, QWidget* parent)
    : TBaseForm(block, parent), MemoryName(MemoryNameOf(kind)), Kind(kind),
      CellSize(kind == TMapKind::Program ? 2 : 1), Debug(debug), Editor(editor)
{
    const QString caption = QString::fromLatin1(MemoryName.c_str()) + QStringLiteral(" Map");
    setWindowTitle(caption);
    setToolTip(caption);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    PaintBox = new QWidget(this);
    PaintBox->setFont(font());
    // PaintBox is a plain QWidget, so its painting and mouse presses are caught in eventFilter.
    PaintBox->installEventFilter(this);
    VScrollBar = new QScrollBar(Qt::Vertical, this);
    VScrollBar->setFocusPolicy(Qt::NoFocus);
    VScrollBar->setRange(0, 0);
    connect(VScrollBar, &QScrollBar::valueChanged, this, [this](int v) { SetTopLine(v); });

    PopupMenu = new QMenu(this);
    QMenu* data = PopupMenu->addMenu(QStringLiteral("Data code"));
    QMenu* address = PopupMenu->addMenu(QStringLiteral("Address code"));
    auto* dataGroup = new QActionGroup(this);
    auto* addressGroup = new QActionGroup(this);
    for (int tag = 0; tag < 4; ++tag) {
        QAction* d = data->addAction(QString::fromLatin1(Radixes[tag]));
        d->setCheckable(true);
        dataGroup->addAction(d);
        // triggered fires on a menu choice and not on setChecked, so SetDataBase can tick the item
        // without calling itself again.
        connect(d, &QAction::triggered, this, [this, tag] { SetDataBase(tag); });
        DataItems[static_cast<std::size_t>(tag)] = d;
        QAction* a = address->addAction(QString::fromLatin1(Radixes[tag]));
        a->setCheckable(true);
        addressGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, tag] { SetAddressBase(tag); });
        AddressItems[static_cast<std::size_t>(tag)] = a;
    }
    DataItems[3]->setChecked(true);
    AddressItems[3]->setChecked(true);
    QMenu* bits = PopupMenu->addMenu(QStringLiteral("Bits"));
    Bit8Item = bits->addAction(QStringLiteral("8 bit"));
    Bit16Item = bits->addAction(QStringLiteral("16 bit"));
    Bit8Item->setCheckable(true);
    Bit16Item->setCheckable(true);
    Bit8Item->setChecked(CellSize == 1);
    Bit16Item->setChecked(CellSize == 2);
    connect(Bit8Item, &QAction::triggered, this, [this] { SetCellSize(1); });
    connect(Bit16Item, &QAction::triggered, this, [this] { SetCellSize(2); });
    connect(PopupMenu->addAction(QStringLiteral("Close")), &QAction::triggered, this, [this] { close(); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& p) { PopupMenu->popup(mapToGlobal(p)); });
    KeyHandler = [this](QKeyEvent* e) { KeyDown(e->key()); };
    setFocusPolicy(Qt::StrongFocus);
    Recount();
}

TMapForm::~TMapForm() = default;

void TMapForm::SetupForChip()
{
    const TWComponents& m = Debug.Machine.Model;
    switch (Kind) {
    case TMapKind::Program:
        // Sizes passed to SetMemory are in bytes, and a program word takes two.
        SetMemory(static_cast<std::int32_t>(2 * m.Pgm.Size), 0);
        break;
    case TMapKind::SRAM:
        // The size counts from data address 0, so the part below Org is taken off. With Size 0x460
        // and Org 0x60 the map has 0x400 bytes, the first shown as 0x60.
        SetMemory(static_cast<std::int32_t>(m.SRAM.Size) - static_cast<std::int32_t>(m.SRAM.Org),
            static_cast<std::int32_t>(m.SRAM.Org));
        break;
    case TMapKind::EEPROM:
        SetMemory(static_cast<std::int32_t>(m.EEPROM.Size), 0);
        break;
    case TMapKind::IORegisters:
        // Registers are numbered from 0 here; ReadByte and WriteByte add IOBase to reach their
        // place in data memory.
        SetMemory(static_cast<std::int32_t>(m.IORegisters.PortCount), 0);
        break;
    }
}

void TMapForm::SetMemory(std::int32_t size, std::int32_t firstAddress)
{
    // The View menu offers the map of a memory the chip has.
    Available = size > 0;
    // Without a memory the window is marked as not shown and its size zeroed, which makes Recount
    // yield no cells and the reads return 0.
    if (size <= 0) {
        SetShowed(false);
        MemorySize = 0;
        FirstAddress = 0;
    } else {
        MemorySize = size;
        FirstAddress = firstAddress;
    }
    Bit8Item->setChecked(CellSize == 1);
    Bit16Item->setChecked(CellSize == 2);
    Recount();
    FitWindow();
    RefreshView();
}

void TMapForm::Recount()
{
    // For 1024 bytes in hexadecimal this gives 1024 cells, 16 per line and 64 lines; as words, 512
    // cells, 8 per line and again 64 lines. An odd last byte gets no cell in word mode. Binary
    // words come to 2 / 2 = 1 per line, and the lower bound of 1 protects the divisions by
    // CellsPerLine.
    CellCount = MemorySize / CellSize;
    CellsPerLine = std::max(1, CellsByRadix[ClampRadix(DataBase)] / CellSize);
    TotalLines = CellCount / CellsPerLine + (CellCount % CellsPerLine ? 1 : 0);
    // What was selected in a larger memory is not beyond this one.
    Selected = std::clamp(Selected, 0, std::max(0, CellCount - 1));
    TopLine = std::clamp(TopLine, 0, std::max(0, TotalLines - 1));
    KeepReadable();
}

void TMapForm::KeepReadable()
{
    // A whole line beside the scroll bar, and two lines (or all there are).
    const std::size_t chars = std::max<std::size_t>(LineText(0).size(), 12);
    setMinimumSize(TextLeft + static_cast<int>(std::ceil(Cell.Left(static_cast<int>(chars)))) + ScrollBarWidth + 6,
        CharHeight * std::clamp(TotalLines, 1, 2));
}

std::uint8_t TMapForm::ReadByte(std::int32_t i) const
{
    const TWComponents& m = Debug.Machine.Model;
    if (i < 0 || i >= MemorySize)
        return 0;
    const auto u = static_cast<std::size_t>(i);
    switch (Kind) {
    case TMapKind::Program:
        // The low byte of a word has the even index: for the word 0x1234 at position 0, index 0
        // reads 0x34 and index 1 reads 0x12.
        return u / 2 < m.Pgm.Words.size() ? static_cast<std::uint8_t>(m.Pgm.Words[u / 2] >> (8 * (u & 1))) : 0;
    case TMapKind::SRAM:
    case TMapKind::IORegisters: {
        // SRAM and I/O registers share one data array and differ only in the offset added to the
        // index.
        const std::size_t a = u + (Kind == TMapKind::SRAM ? m.SRAM.Org : m.IORegisters.IOBase);
        return a < m.SRAM.Data.size() ? m.SRAM.Data[a] : 0;
    }
    case TMapKind::EEPROM:
        return u < m.EEPROM.Data.size() ? m.EEPROM.Data[u] : 0;
    }
    return 0;
}

// Takes the same index as ReadByte and drops a write outside the memory or its storage without
// notice.
void TMapForm::WriteByte(std::int32_t i, std::uint8_t value)
{
    TWComponents& m = Debug.Machine.Model;
    if (i < 0 || i >= MemorySize)
        return;
    const auto u = static_cast<std::size_t>(i);
    switch (Kind) {
    case TMapKind::Program:
        if (u / 2 < m.Pgm.Words.size()) {
            std::uint16_t& w = m.Pgm.Words[u / 2];
            // Only the addressed half of the word is replaced. Writing 0xAB at an odd index turns
            // 0x1234 into 0xAB34, at an even one into 0x12AB.
            w = (u & 1) ? static_cast<std::uint16_t>((w & 0x00FF) | (value << 8))
                        : static_cast<std::uint16_t>((w & 0xFF00) | value);
        }
        break;
    case TMapKind::SRAM:
    case TMapKind::IORegisters: {
        const std::size_t a = u + (Kind == TMapKind::SRAM ? m.SRAM.Org : m.IORegisters.IOBase);
        if (a < m.SRAM.Data.size())
            m.SRAM.Data[a] = value;
        break;
    }
    case TMapKind::EEPROM:
        if (u < m.EEPROM.Data.size())
            m.EEPROM.Data[u] = value;
        break;
    }
}

std::uint32_t TMapForm::CellValue(std::int32_t cell) const
{
    const std::int32_t i = cell * CellSize;
    return CellSize == 1 ? ReadByte(i) : static_cast<std::uint32_t>(ReadByte(i) | (ReadByte(i + 1) << 8));
}

// Builds the text of a line and notes at which character each cell starts. After a four-digit
// address the colon is character 4 and a space character 5, so the first cell has Column 6 and, if
// two digits wide, the next one Column 9. A line outside the memory gives an empty text and no
// places.
std::vector<TMapForm::TCellPlace> TMapForm::LinePlaces(std::int32_t line, std::string* text) const
{
    std::vector<TCellPlace> places;
    std::string s;
    const std::int32_t first = line * CellsPerLine;
    if (first < 0 || first >= CellCount) {
        if (text)
            *text = s;
        return places;
    }
    // The addresses' digits are those of the highest address shown.
    const auto highest = static_cast<std::uint64_t>(std::max(0, FirstAddress + CellCount - 1));
    s = TXStr::FormatValue(AddressBase, false, false, highest, FirstAddress + first) + ":";
    const std::uint64_t cellMax = CellSize == 1 ? 0xFF : 0xFFFF;
    std::size_t lastWidth = 0;
    for (int k = 0; k < CellsPerLine; ++k) {
        // A second space splits the line in the middle. With a single cell, 1 / 2 is 0 and the gap
        // would land before that cell, hence the check for two or more.
        if (CellsPerLine >= 2 && k == CellsPerLine / 2)
            s += ' ';
        s += ' ';
        const std::int32_t cell = first + k;
        if (cell < CellCount) {
            const std::string v = TXStr::FormatValue(DataBase, false, false, cellMax, CellValue(cell));
            places.push_back({cell, static_cast<int>(s.size()), static_cast<int>(v.size())});
            s += v;
            lastWidth = v.size();
        } else {
            // Missing cells on the last line become blanks of the same width, keeping the lines
            // equally long. The first cell of a valid line exists, so lastWidth is already set
            // here.
            s.append(lastWidth, ' ');
        }
    }
    if (text)
        *text = s;
    return places;
}

std::string TMapForm::LineText(std::int32_t line) const
{
    std::string s;
    LinePlaces(line, &s);
    return s;
}

// Colours are 0xRRGGBB. The disabled grey wins over the mark, and a MarkAddress of -1 means no
// cell is marked.
std::uint32_t TMapForm::CellColour(std::int32_t cell) const
{
    if (!isEnabled())
        return 0xC0C0C0;
    if (MarkAddress >= 0 && FirstAddress + cell == MarkAddress)
        return Fresh ? 0xFF0000 : 0x0000FF;
    return 0;
}

void TMapForm::SetDataBase(int base)
{
    DataBase = ClampRadix(base);
    DataItems[static_cast<std::size_t>(DataBase)]->setChecked(true);
    // The new radix changes how many cells a line takes, so the line of the selection has to be
    // found anew once the counts and VisibleLines are right.
    Recount();
    FitWindow();
    ScrollToSelected();
    PaintBox->update();
}

void TMapForm::SetAddressBase(int base)
{
    AddressBase = ClampRadix(base);
    AddressItems[static_cast<std::size_t>(AddressBase)]->setChecked(true);
    // The address radix changes the length of a line but not its cells, so the minimum size is
    // renewed without a full Recount.
    KeepReadable();
    FitWindow();
    PaintBox->update();
}

void TMapForm::SetCellSize(int size)
{
    if (size != 1 && size != 2)
        return;
    // Choosing the current size again must not rescale the selection. Byte 5 becomes word 2, which
    // covers bytes 4 and 5; switching back selects byte 4.
    if (size != CellSize) {
        // The selection stays on the same byte position.
        Selected = size == 1 ? Selected * 2 : Selected / 2;
        CellSize = size;
    }
    Bit8Item->setChecked(CellSize == 1);
    Bit16Item->setChecked(CellSize == 2);
    Recount();
    FitWindow();
    ScrollToSelected();
    Debug.Refresh();
}

void TMapForm::FitWindow()
{
    // resize below can call resizeEvent and so this method again; Fitting stops that inner pass. A
    // hidden window is left alone and fitted in FormShow.
    if (!isVisible() || Fitting || CharHeight <= 0)
        return;
    Fitting = true;
    int h = height();
    // The height is rounded up to whole lines: 250 pixels with 16-pixel lines leave 10 over, so
    // the window grows by 6 to 256 and shows 16 lines.
    if (h % CharHeight)
        h += CharHeight - h % CharHeight;
    VisibleLines = h / CharHeight;
    // A window taller than the memory shrinks to its lines, but keeps one line when there are
    // none.
    if (VisibleLines > TotalLines) {
        VisibleLines = std::max(1, TotalLines);
        h = VisibleLines * CharHeight;
    }
    if (h != height())
        resize(width(), h);
    // The children are placed after the resize, since they are laid out from the window's final
    // width and height.
    VScrollBar->setGeometry(width() - ScrollBarWidth - 2, 2, ScrollBarWidth, std::max(0, height() - 4));
    PaintBox->setGeometry(0, 0, std::max(0, width() - ScrollBarWidth - 4), height());
    // The bar stops when the last line is at the bottom: 64 lines with 16 visible give 0 to 48. If
    // this pulls the bar's value down, valueChanged passes the new value on to SetTopLine.
    VScrollBar->setRange(0, std::max(0, TotalLines - VisibleLines));
    VScrollBar->setPageStep(std::max(1, VisibleLines));
    Fitting = false;
}

void TMapForm::resizeEvent(QResizeEvent* event)
{
    TBaseForm::resizeEvent(event);
    FitWindow();
}

void TMapForm::FormShow()
{
    FitWindow();
    RefreshView();
}

void TMapForm::SetTopLine(int line)
{
    TopLine = std::clamp(line, 0, std::max(0, TotalLines - 1));
    // Moving the bar re-enters this method through valueChanged. The values are equal by then, so
    // the inner call only repaints and the recursion ends.
    if (VScrollBar->value() != TopLine)
        VScrollBar->setValue(TopLine);
    PaintBox->update();
}

void TMapForm::ScrollToSelected()
{
    const std::int32_t line = Selected / CellsPerLine;
    const int visible = std::max(1, VisibleLines);
    if (line < TopLine)
        SetTopLine(line);
    else if (line >= TopLine + visible)
        SetTopLine(line - visible + 1);
}

void TMapForm::KeyDown(int key)
{
    if (CellCount <= 0)
        return;
    // A page is one line less than the window, so a line of the old view stays in sight: 16
    // visible lines of 16 cells move by 240 cells.
    const std::int32_t page = std::max(1, VisibleLines - 1) * CellsPerLine;
    switch (key) {
    // Moves stop at the first and last cell and do not wrap; Down on the last line therefore goes
    // to the last cell.
    case Qt::Key_Left: Selected = std::max(0, Selected - 1); break;
    case Qt::Key_Right: Selected = std::min(CellCount - 1, Selected + 1); break;
    case Qt::Key_Up: Selected = std::max(0, Selected - CellsPerLine); break;
    case Qt::Key_Down: Selected = std::min(CellCount - 1, Selected + CellsPerLine); break;
    case Qt::Key_PageUp: Selected = std::max(0, Selected - page); break;
    case Qt::Key_PageDown: Selected = std::min(CellCount - 1, Selected + page); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: Edit(); return;
    default: return;
    }
    ScrollToSelected();
    PaintBox->update();
}

void TMapForm::MouseDown(QPoint point, bool doubleClick)
{
    if (CharHeight <= 0 || Cell.Width <= 0)
        return;
    // A point below the last line gives a line past the memory, for which LinePlaces returns
    // nothing, and the press is ignored.
    const std::int32_t line = TopLine + point.y() / CharHeight;
    // The same cell as the drawing's.
    const int column = Cell.Column(point.x() - TextLeft);
    if (column < 0)
        return;
    // Presses on the address or on the blanks between cells match no place and leave the selection
    // as it was.
    for (const TCellPlace& p : LinePlaces(line, nullptr))
        if (column >= p.Column && column < p.Column + p.Width) {
            Selected = p.Cell;
            PaintBox->update();
            if (doubleClick)
                Edit();
            return;
        }
}

void TMapForm::Edit()
{
    if (CellCount <= 0 || Selected < 0 || Selected >= CellCount)
        return;
    const auto highest = static_cast<std::uint64_t>(std::max(0, FirstAddress + CellCount - 1));
    Editor.ValueName = MemoryName + (CellSize == 1 ? " byte" : " word") + " at address: "
        + TXStr::FormatValue(AddressBase, false, false, highest, FirstAddress + Selected);
    Editor.Radix = static_cast<std::uint8_t>(DataBase);
    Editor.Value = CellValue(Selected);
    // The limit follows the cell size, so the value accepted fits the one or two bytes written
    // below.
    Editor.Max = CellSize == 1 ? 0xFF : 0xFFFF;
    Editor.Signed = false;
    Editor.SignLocked = false;
    if (!Editor.Execute())
        return;
    const std::int32_t i = Selected * CellSize;
    // Low byte first, as CellValue reads it: 0x1234 in word 3 stores 0x34 at byte 6 and 0x12 at
    // byte 7.
    WriteByte(i, static_cast<std::uint8_t>(Editor.Value & 0xFF));
    if (CellSize == 2)
        WriteByte(i + 1, static_cast<std::uint8_t>((Editor.Value >> 8) & 0xFF));
    Debug.Refresh();
}

void TMapForm::ResetView()
{
    MarkAddress = -1;
    Fresh = false;
}

void TMapForm::AfterStep()
{
    const TWComponents& m = Debug.Machine.Model;
    if (Kind == TMapKind::SRAM) {
        const std::int32_t a = m.SRAM.LastAccess;
        // An access address below the internal SRAM is not on this map, so the earlier mark stays
        // and only turns from red to blue.
        if (a < static_cast<std::int32_t>(m.SRAM.Org)) {
            Fresh = false;
        } else {
            MarkAddress = a;
            Fresh = true;
        }
    } else if (Kind == TMapKind::EEPROM) {
        MarkAddress = m.EEPROM.LastWritten;
        Fresh = true;
    }
}

void TMapForm::RefreshView()
{
    // Repainting is enough, because Paint reads the memory afresh and no cell values are kept.
    if (isVisible())
        PaintBox->update();
}

void TMapForm::EnableControls(bool enabled)
{
    setEnabled(enabled);
    VScrollBar->setEnabled(enabled);
    // The text colours depend on isEnabled, so the map has to be drawn again.
    PaintBox->update();
}

void TMapForm::ShowAtStart()
{
    if (Showed() && MemorySize > 0)
        ShowForm();
}

bool TMapForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PaintBox &&
        PaintBoxEvent(event, [this] { Paint(); }, [this](QPoint p, bool twice) { MouseDown(p, twice); }))
        return true;
    return TBaseForm::eventFilter(watched, event);
}

void TMapForm::Paint()
{
    QPainter painter(PaintBox);
    painter.fillRect(PaintBox->rect(), Qt::white);
    if (MemorySize <= 0)
        return;
    QFont normal = PaintBox->font();
    QFont bold = normal;
    bold.setBold(true);
    const QFontMetrics metrics(normal);
    const QColor silver(0xC0, 0xC0, 0xC0);
    for (std::int32_t line = TopLine; line < TotalLines; ++line) {
        const int y = (line - TopLine) * CharHeight;
        // A line that starts inside the box is still drawn when its lower part is cut off.
        if (y > PaintBox->height())
            break;
        std::string text;
        const auto places = LinePlaces(line, &text);
        painter.setFont(normal);
        painter.setPen(isEnabled() ? QColor(Qt::black) : silver);
        // The text before the first cell is the address part, drawn in one piece; the cells follow
        // singly because colour and weight can differ.
        const std::size_t addressEnd = places.empty() ? text.size() : static_cast<std::size_t>(places[0].Column);
        painter.drawText(TextLeft, y + metrics.ascent(), QString::fromLatin1(text.substr(0, addressEnd).c_str()));
        for (const TCellPlace& p : places) {
            const std::uint32_t c = CellColour(p.Cell);
            painter.setPen(QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
            painter.setFont(p.Cell == Selected ? bold : normal);
            // The position comes from the character column and not from the text drawn before it,
            // so a bold selected cell does not shift its neighbours.
            painter.drawText(QPointF(TextLeft + Cell.Left(p.Column), y + metrics.ascent()),
                QString::fromLatin1(text.substr(static_cast<std::size_t>(p.Column), static_cast<std::size_t>(p.Width)).c_str()));
        }
    }
}
