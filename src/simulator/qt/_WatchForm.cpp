/*
 * Lists named memory elements as lines of text and lets the user select and edit them.
 * SetupForChip must run first: it builds Watches from the declared names and the saved display
 * settings. AllLines then splits the shown watches into lines, and LineText formats one line and
 * records where its name and elements stand, which Paint uses for colours and MouseDown for hit
 * tests. Edit passes the selected element through the value editor and back by WriteByte.
 * AfterStep moves the mark that decides the colours. Changes to what is shown go through
 * KeepDisplay and then Redraw.
 */
#include "simulator/qt/_WatchForm.h"

#include "model/_Web.h"
#include "model/_XStr.h"
#include "platform/ValueEditor.h"
#include "simulator/WindowLayouts.h"
#include "simulator/qt/_AddWatchForm.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

constexpr int ScrollBarWidth = 16;

// Besides being the window title, the caption tells ChooseWatch which window last filled the
// dialog, so it must differ for each kind.
const char* CaptionOf(TWatchKind kind)
{
    switch (kind) {
    case TWatchKind::SRAM: return "SRAM Watch";
    case TWatchKind::EEPROM: return "EEPROM Watch";
    case TWatchKind::Program: return "Program Watch";
    }
    return "";
}

// A radix outside 0 to 3 becomes 3 rather than the nearest bound, so -1 and 4 both give 3.
std::uint8_t ClampRadix(int base) { return static_cast<std::uint8_t>(base < 0 || base > 3 ? 3 : base); }

// The largest unsigned value of an element: size 2 gives (1 << 16) - 1 = 65535. The shift is done
// in 64 bits because size 4 shifts by 32.
std::uint64_t ElementMax(std::int32_t size) { return (std::uint64_t{1} << (8 * std::clamp(size, 1, 4))) - 1; }

} // namespace

int WatchElementsPerLine(int base, int elementSize)
{
    // Rows are radices and columns are element sizes less one. Radix 3 with 2-byte elements gives
    // 8 per line, radix 0 with the same size gives 2.
    static constexpr int table[4][4] = {{4, 2, 1, 1}, {8, 4, 2, 1}, {10, 5, 2, 1}, {16, 8, 4, 2}};
    return table[ClampRadix(base)][std::clamp(elementSize, 1, 4) - 1];
}

TWatchForm::TWatchForm(TWatchKind kind, TDebug& debug, TWatchLayout& block, IValueEditor& editor,
    TAddWatchForm& addWatch, IUserServices& ui, QWidget* parent)
    : TBaseForm(block, parent), Kind(kind), SignLocked(kind == TWatchKind::Program), Debug(debug), Settings(block),
      Editor(editor), AddWatchForm(addWatch), UI(ui)
{
    setWindowTitle(QString::fromLatin1(CaptionOf(kind)));
    setToolTip(windowTitle());
    PaintBox = new QWidget(this);
    PaintBox->setFont(font());
    // The box's events arrive in eventFilter, which hands painting and mouse presses to Paint and
    // MouseDown.
    PaintBox->installEventFilter(this);
    VScrollBar = new QScrollBar(Qt::Vertical, this);
    VScrollBar->setFocusPolicy(Qt::NoFocus);
    VScrollBar->setRange(0, 0);
    connect(VScrollBar, &QScrollBar::valueChanged, this, [this](int v) { SetTopLine(v); });
    PopupMenu = new QMenu(this);
    // The shortcut texts after a tab: the window's key handler answers the
    // keys, so no shortcut of the menu fires a second time.
    PopupMenu->addAction(QStringLiteral("Add watch\tIns"), this, [this] { AddWatch(); });
    EditItem = PopupMenu->addAction(QStringLiteral("Edit watch\tShift+Ins"), this, [this] { EditWatch(); });
    DeleteItem = PopupMenu->addAction(QStringLiteral("Delete watch\tDel"), this, [this] { DeleteWatch(); });
    PopupMenu->addAction(QStringLiteral("Show all watches"), this, [this] { ShowAllWatches(); });
    PopupMenu->addAction(QStringLiteral("Delete all watches\tShift+Del"), this, [this] { DeleteAllWatches(); });
    PopupMenu->addAction(QStringLiteral("Close"), this, [this] { close(); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // These two entries need a selection, so their state is set just before the menu opens.
        EditItem->setEnabled(SelectedWatch >= 0);
        DeleteItem->setEnabled(SelectedWatch >= 0);
        PopupMenu->popup(mapToGlobal(p));
    });
    KeyHandler = [this](QKeyEvent* e) { KeyDown(e->key(), e->modifiers()); };
    setFocusPolicy(Qt::StrongFocus);
    // A name, its address and a few elements beside the scroll bar; two
    // lines.
    setMinimumSize(static_cast<int>(std::ceil(Cell.Left(28))) + ScrollBarWidth + 6, 2 * CharHeight);
}

TWatchForm::~TWatchForm() = default;

// Returns the index of the first watch with this name, letter case ignored, or -1 when there is
// none.
int TWatchForm::Find(const std::string& name) const
{
    for (std::size_t i = 0; i < Watches.size(); ++i)
        if (SameTextCI(Watches[i].Name, name))
            return static_cast<int>(i);
    return -1;
}

// Rebuilds the list in three steps: collect the declared names, merge in the earlier and saved
// display settings, then reset scrolling and selection. Indices into Watches taken before this
// call are no longer valid.
void TWatchForm::SetupForChip()
{
    const TWComponents& m = Debug.Machine.Model;
    // The program's names in table order.
    std::vector<TWatch> declared;
    auto addVariables = [&](const TNameTable<TVariableRecord>& names) {
        // Limiting the element size to 1 to 4 here keeps each element within the four-byte buffer
        // of ElementValue.
        for (const TVariableRecord& v : names)
            declared.push_back({v.Name, static_cast<std::int32_t>(v.Address), static_cast<std::int32_t>(v.Count),
                static_cast<std::int32_t>(std::clamp<std::uint32_t>(v.ElementSize, 1, 4))});
    };
    switch (Kind) {
    case TWatchKind::SRAM:
        addVariables(m.SRAM.Names);
        // MemoryTop is the last valid byte index. An empty memory gives -1, and ReadByte and
        // WriteByte then refuse every index.
        MemoryTop = static_cast<std::int32_t>(m.SRAM.Size) - 1;
        Available = m.SRAM.Size > m.SRAM.Org;
        break;
    case TWatchKind::EEPROM:
        addVariables(m.EEPROM.Names);
        MemoryTop = static_cast<std::int32_t>(m.EEPROM.Size) - 1;
        Available = m.EEPROM.Size > 0;
        break;
    case TWatchKind::Program:
        if (Web)
            for (const TWebTarget& t : Web->Targets) {
                const std::string name = TXStr::ReadNameOf(t.Text);
                // A label's address counts words, while watches count bytes: word 16 becomes byte
                // offset 32, with one element of two bytes. Labels without a name, with a negative
                // address or marked Gone are left out.
                if (!name.empty() && t.Address >= 0 && !t.Gone)
                    declared.push_back({name, 2 * t.Address, 1, 2});
            }
        // Each program word takes two byte indices, so 1024 words end at index 2047.
        MemoryTop = static_cast<std::int32_t>(2 * m.Pgm.Size) - 1;
        Available = true;
        break;
    }
    if (!Available)
        SetShowed(false);

    // One watch per declared name; the first of equal names counts. What
    // is shown and how follows the block, else the watch as it was.
    std::vector<TWatch> bound;
    for (TWatch& d : declared) {
        bool seen = false;
        for (const TWatch& b : bound)
            seen = seen || SameTextCI(b.Name, d.Name);
        if (seen)
            continue;
        const int old = Find(d.Name);
        // Radix and sign survive from the old list, but Shown does not: only an entry in the block
        // sets it below.
        if (old >= 0) {
            d.Base = Watches[static_cast<std::size_t>(old)].Base;
            d.Signed = Watches[static_cast<std::size_t>(old)].Signed;
        }
        // The block is applied after the old watch and so wins over it. The loop does not stop at
        // a match, so the last of several equal names counts.
        for (const TNamedDisplay& s : Settings.Watches)
            if (SameTextCI(s.Name, d.Name)) {
                d.Base = ClampRadix(s.Display.Base);
                d.Signed = s.Display.Signed;
                d.Shown = true;
            }
        d.Found = true;
        bound.push_back(d);
    }
    Watches = std::move(bound);
    TopLine = 0;
    SelectedWatch = -1;
    SelectedElement = -1;
    VScrollBar->setValue(0);
    // The last byte covered by a watch, shown or not. Four 2-byte elements at 0x60 end at 0x60 + 8
    // - 1 = 0x67. AfterStep uses it as the upper limit for SRAM marks.
    MaxAddress = -1;
    for (const TWatch& w : Watches)
        MaxAddress = std::max(MaxAddress, w.Address + w.Count * w.ElementSize - 1);
    // This empties and refills the block, so it must come after the loop that reads the saved
    // settings from it.
    KeepDisplay();
    AddWatchForm.ClearSelection();
}

// Rewrites the whole block in the order of Watches. A hidden watch has no entry, so its radix and
// sign then live only in Watches.
void TWatchForm::KeepDisplay()
{
    Settings.Watches.clear();
    for (const TWatch& w : Watches)
        if (w.Shown)
            Settings.Watches.push_back({w.Name, {w.Base, w.Signed}});
}

// Reads one byte by its index in the memory of this kind, and gives 0 outside it. The data's own
// size is checked as well, since MemoryTop dates from the last set-up.
std::uint8_t TWatchForm::ReadByte(std::int32_t i) const
{
    const TWComponents& m = Debug.Machine.Model;
    if (i < 0 || i > MemoryTop)
        return 0;
    const auto u = static_cast<std::size_t>(i);
    switch (Kind) {
    case TWatchKind::SRAM: return u < m.SRAM.Data.size() ? m.SRAM.Data[u] : 0;
    case TWatchKind::EEPROM: return u < m.EEPROM.Data.size() ? m.EEPROM.Data[u] : 0;
    case TWatchKind::Program:
        // The low byte of a word has the even index: for 0x1234 at word 0, index 0 gives 0x34 and
        // index 1 gives 0x12.
        return u / 2 < m.Pgm.Words.size() ? static_cast<std::uint8_t>(m.Pgm.Words[u / 2] >> (8 * (u & 1))) : 0;
    }
    return 0;
}

void TWatchForm::WriteByte(std::int32_t i, std::uint8_t value)
{
    TWComponents& m = Debug.Machine.Model;
    if (i < 0 || i > MemoryTop)
        return;
    const auto u = static_cast<std::size_t>(i);
    switch (Kind) {
    case TWatchKind::SRAM:
        if (u < m.SRAM.Data.size())
            m.SRAM.Data[u] = value;
        break;
    case TWatchKind::EEPROM:
        if (u < m.EEPROM.Data.size())
            m.EEPROM.Data[u] = value;
        break;
    case TWatchKind::Program:
        if (u / 2 < m.Pgm.Words.size()) {
            std::uint16_t& w = m.Pgm.Words[u / 2];
            // The mask keeps the other half of the word: writing 0xAB to the odd index of 0x1234
            // gives 0xAB34.
            w = (u & 1) ? static_cast<std::uint16_t>((w & 0x00FF) | (value << 8))
                        : static_cast<std::uint16_t>((w & 0xFF00) | value);
        }
        break;
    }
}

// The offset counts bytes from the start of the watch, not elements. Bytes beyond the memory count
// as 0, because ReadByte returns 0 there.
std::int64_t TWatchForm::ElementValue(const TWatch& w, std::int32_t offset) const
{
    std::uint8_t bytes[4] = {};
    for (int k = 0; k < w.ElementSize && k < 4; ++k)
        bytes[k] = ReadByte(w.Address + offset + k);
    return TXStr::BytesToValue(bytes, w.ElementSize);
}

// Colours are 0xRRGGBB, as the pen in Paint splits them. A mark on any byte of the element colours
// all of it: a mark at 0x61 colours the 2-byte element at 0x60. Disabled grey comes before any
// mark, and an unmarked element is black.
std::uint32_t TWatchForm::ElementColour(const TWatch& w, std::int32_t offset) const
{
    if (!isEnabled())
        return 0xC0C0C0;
    const std::int32_t first = w.Address + offset;
    if (MarkAddress >= 0 && MarkAddress >= first && MarkAddress < first + w.ElementSize)
        return Fresh ? 0xFF0000 : 0x0000FF;
    return 0;
}

// Hidden watches count too, so the columns do not shift when watches are shown or hidden. It also
// means that the width less a name's length never falls below zero where names are padded.
std::size_t TWatchForm::NameWidth() const
{
    std::size_t width = 0;
    for (const TWatch& w : Watches)
        width = std::max(width, w.Name.size());
    return width;
}

std::vector<TWatchForm::TLine> TWatchForm::AllLines() const
{
    std::vector<TLine> lines;
    for (std::size_t i = 0; i < Watches.size(); ++i) {
        const TWatch& w = Watches[i];
        if (!w.Shown || w.Address < 0)
            continue;
        const int perLine = WatchElementsPerLine(w.Base, w.ElementSize);
        // Ten 1-byte elements in radix 1 take eight per line, so the lines start at elements 0 and
        // 8. The lower limit of 1 gives a watch without elements one line for its name.
        for (std::int32_t e = 0; e < std::max(1, w.Count); e += perLine)
            lines.push_back({static_cast<int>(i), e, e == 0});
    }
    return lines;
}

// Builds the text and, when places is given, the column and width of the name and of each element.
// Paint and MouseDown both take their columns from here, so a change of format reaches drawing and
// hit testing together.
std::string TWatchForm::LineText(const TLine& line, std::vector<TPlace>* places) const
{
    const TWatch& w = Watches[static_cast<std::size_t>(line.Watch)];
    const std::size_t nameWidth = NameWidth();
    std::string s;
    if (line.First) {
        s = std::string(nameWidth - w.Name.size(), ' ') + w.Name;
        if (places)
            places->push_back({0, static_cast<int>(nameWidth), -1});
    } else {
        s = std::string(nameWidth, ' ');
    }
    // The address shown is that of the line's first element: element 8 of a 2-byte array lies 16
    // bytes after the start.
    const std::int32_t firstOffset = line.FirstElement * w.ElementSize;
    s += ":" + TXStr::FormatValue(3, false, false, static_cast<std::uint64_t>(std::max(0, MemoryTop)),
                   w.Address + firstOffset)
        + ":";
    const int perLine = WatchElementsPerLine(w.Base, w.ElementSize);
    for (int k = 0; k < perLine && line.FirstElement + k < w.Count; ++k) {
        // An extra blank splits the line in the middle: with eight per line it comes before the
        // fifth element. The test for k > 0 keeps it away from lines of one element, where half of
        // perLine is 0.
        if (k > 0 && k == perLine / 2)
            s += ' ';
        s += ' ';
        const std::int32_t offset = (line.FirstElement + k) * w.ElementSize;
        const std::string v =
            TXStr::FormatValue(w.Base, w.Signed, false, ElementMax(w.ElementSize), ElementValue(w, offset));
        if (places)
            places->push_back({static_cast<int>(s.size()), static_cast<int>(v.size()), offset});
        s += v;
    }
    return s;
}

std::vector<std::string> TWatchForm::Lines() const
{
    std::vector<std::string> texts;
    for (const TLine& l : AllLines())
        texts.push_back(LineText(l, nullptr));
    return texts;
}

void TWatchForm::Redraw()
{
    PaintBox->setGeometry(0, 0, std::max(0, width() - ScrollBarWidth - 4), height());
    VScrollBar->setGeometry(width() - ScrollBarWidth - 2, 2, ScrollBarWidth, std::max(0, height() - 4));
    const int total = static_cast<int>(AllLines().size());
    // Only whole lines count, and only those from TopLine on. With 30 lines, room for 10 and
    // TopLine at 0, the scroll range becomes 0 to 20.
    LinesDrawn = CharHeight > 0 ? std::min(std::max(0, total - TopLine), PaintBox->height() / CharHeight) : 0;
    // A smaller range can make the bar limit its value; valueChanged then calls SetTopLine, which
    // comes back to this method.
    VScrollBar->setRange(0, std::max(0, total - LinesDrawn));
    PaintBox->update();
}

void TWatchForm::resizeEvent(QResizeEvent* event)
{
    TBaseForm::resizeEvent(event);
    Redraw();
}

void TWatchForm::SetTopLine(int line)
{
    TopLine = std::max(0, line);
    // The bar's own signal also ends up here. Its value then equals TopLine already, so the
    // exchange stops.
    if (VScrollBar->value() != TopLine)
        VScrollBar->setValue(TopLine);
    Redraw();
}

void TWatchForm::AddWatch()
{
    if (Watches.empty()) {
        UI.Beep();
        return;
    }
    ChooseWatch("Add Watch");
}

void TWatchForm::EditWatch()
{
    if (SelectedWatch < 0)
        return;
    ChooseWatch("Edit Watch");
}

// Adding and editing differ only in the dialog's title: both show the watch that was picked.
void TWatchForm::ChooseWatch(const char* title)
{
    const std::string caption = CaptionOf(Kind);
    // The dialog keeps the list it was last filled with, so it is refilled when another window's
    // caption stands in it. Names go in by the order of Watches, because the index that comes back
    // is used directly on that vector.
    if (AddWatchForm.OwnerCaption != caption) {
        std::vector<std::string> names;
        for (const TWatch& w : Watches)
            names.push_back(w.Name);
        AddWatchForm.Fill(caption, names);
    }
    if (!AddWatchForm.Execute(title, this))
        return;
    const int i = AddWatchForm.Index();
    if (i >= 0 && i < static_cast<int>(Watches.size()))
        Watches[static_cast<std::size_t>(i)].Shown = true;
    KeepDisplay();
    Redraw();
}

void TWatchForm::DeleteWatch()
{
    if (SelectedWatch < 0 || SelectedWatch >= static_cast<int>(Watches.size()))
        return;
    // The watch is only hidden. It stays in Watches, so showing it again brings back its radix and
    // sign.
    Watches[static_cast<std::size_t>(SelectedWatch)].Shown = false;
    SelectedWatch = -1;
    SelectedElement = -1;
    KeepDisplay();
    Redraw();
}

void TWatchForm::ShowAllWatches()
{
    for (TWatch& w : Watches)
        w.Shown = true;
    KeepDisplay();
    Redraw();
}

void TWatchForm::DeleteAllWatches()
{
    for (TWatch& w : Watches)
        w.Shown = false;
    // Edit works on the selected watch without testing Shown, so the selection must go when the
    // watches are hidden.
    SelectedWatch = -1;
    SelectedElement = -1;
    KeepDisplay();
    Redraw();
}

// Loads the editor with the value, radix, sign and limit, runs it, and takes the results only when
// it is accepted. Without a selected element nothing happens.
void TWatchForm::Edit()
{
    if (SelectedWatch < 0 || SelectedWatch >= static_cast<int>(Watches.size()) || SelectedElement < 0)
        return;
    TWatch& w = Watches[static_cast<std::size_t>(SelectedWatch)];
    // SelectedElement is a byte offset, so it is compared with the size of the watch in bytes.
    // This also refuses a watch without elements, whose name can still be selected.
    if (SelectedElement >= w.Count * w.ElementSize)
        return;
    Editor.Value = ElementValue(w, SelectedElement);
    Editor.Radix = w.Base;
    Editor.Signed = w.Signed;
    Editor.SignLocked = SignLocked;
    Editor.Max = static_cast<std::int64_t>(ElementMax(w.ElementSize));
    char offset[16];
    // The editor's caption gives the byte offset in hexadecimal: element 5 of a 2-byte array
    // appears as A.
    std::snprintf(offset, sizeof offset, "%X", static_cast<unsigned>(SelectedElement));
    Editor.ValueName = std::string(NameWidth() - w.Name.size(), ' ') + w.Name + " " + offset;
    if (!Editor.Execute())
        return;
    std::uint8_t bytes[8] = {};
    TXStr::ValueToBytes(bytes, w.ElementSize, Editor.Value);
    for (int k = 0; k < w.ElementSize; ++k)
        WriteByte(w.Address + SelectedElement + k, bytes[k]);
    // The characters radix has no place in a watch: it stays as it was.
    if (Editor.Radix <= 3)
        w.Base = Editor.Radix;
    w.Signed = Editor.Signed;
    KeepDisplay();
    Redraw();
    Debug.Refresh();
}

// Turns a point into a line by its height and into a place by its column. A click on blanks or on
// the address leaves the selection as it was.
void TWatchForm::MouseDown(QPoint point, bool doubleClick)
{
    if (CharHeight <= 0 || Cell.Width <= 0 || point.x() < 0)
        return;
    const auto lines = AllLines();
    const int index = TopLine + point.y() / CharHeight;
    if (index < 0 || index >= static_cast<int>(lines.size()))
        return;
    // The same cell as the drawing's.
    const int column = Cell.Column(point.x());
    std::vector<TPlace> places;
    LineText(lines[static_cast<std::size_t>(index)], &places);
    for (const TPlace& p : places)
        if (column >= p.Column && column < p.Column + p.Width) {
            SelectedWatch = lines[static_cast<std::size_t>(index)].Watch;
            // A click on the name selects the first element, so a double click there edits that
            // element.
            SelectedElement = p.Offset < 0 ? 0 : p.Offset;
            PaintBox->update();
            if (doubleClick)
                Edit();
            return;
        }
}

void TWatchForm::KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    const bool shift = modifiers & Qt::ShiftModifier;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: Edit(); break;
    // Keys can arrive without a selection; EditWatch, DeleteWatch and Edit test for that
    // themselves.
    case Qt::Key_Insert: shift ? EditWatch() : AddWatch(); break;
    case Qt::Key_Delete: shift ? DeleteAllWatches() : DeleteWatch(); break;
    default: break;
    }
}

void TWatchForm::ResetView()
{
    // No element covers address -1, so all marks disappear until a step sets a new one.
    MarkAddress = -1;
    Fresh = false;
}

void TWatchForm::AfterStep()
{
    const TWComponents& m = Debug.Machine.Model;
    if (Kind == TWatchKind::SRAM) {
        const std::int32_t a = m.SRAM.LastAccess;
        // Accesses below Org or beyond the last watched byte set no mark.
        if (a >= static_cast<std::int32_t>(m.SRAM.Org) && a <= MaxAddress) {
            MarkAddress = a;
            Fresh = true;
        } else {
            // The old mark keeps its place and only loses its freshness: an element red after one
            // step turns blue when the next step accesses nothing in range.
            Fresh = false;
        }
    } else if (Kind == TWatchKind::EEPROM) {
        // The address is taken over at each step and always as fresh, so the mark stays red while
        // LastWritten stays the same. A negative address marks nothing.
        MarkAddress = m.EEPROM.LastWritten;
        Fresh = true;
    }
}

void TWatchForm::RefreshView()
{
    // A repaint is enough here, since new values do not change the number of lines or the scroll
    // range.
    if (isVisible())
        PaintBox->update();
}

void TWatchForm::EnableControls(bool enabled)
{
    setEnabled(enabled);
    VScrollBar->setEnabled(enabled);
    // The colours depend on isEnabled, so the text must be drawn again in grey or in its normal
    // colours.
    PaintBox->update();
}

void TWatchForm::ShowAtStart()
{
    if (Showed() && Available)
        ShowForm();
}

bool TWatchForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PaintBox &&
        PaintBoxEvent(event, [this] { Paint(); }, [this](QPoint p, bool twice) { MouseDown(p, twice); }))
        return true;
    return TBaseForm::eventFilter(watched, event);
}

// Draws the visible lines piece by piece from the places LineText reports. The position at runs
// along the text, so each gap before a place is drawn first, then the place itself.
void TWatchForm::Paint()
{
    QPainter painter(PaintBox);
    painter.fillRect(PaintBox->rect(), Qt::white);
    QFont normal = PaintBox->font();
    QFont bold = normal;
    bold.setBold(true);
    const QFontMetrics metrics(normal);
    const auto lines = AllLines();
    auto pen = [&](std::uint32_t c) { painter.setPen(QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF)); };
    for (int i = TopLine; i < static_cast<int>(lines.size()); ++i) {
        const int y = (i - TopLine) * CharHeight;
        // A line that does not fit whole is left out, in step with the count in LinesDrawn.
        if (y + CharHeight > PaintBox->height())
            break;
        const TLine& line = lines[static_cast<std::size_t>(i)];
        const TWatch& w = Watches[static_cast<std::size_t>(line.Watch)];
        std::vector<TPlace> places;
        const std::string text = LineText(line, &places);
        // Each character once, at its column of the font's cell: the text
        // between the places in black, the name and the elements in their
        // colours and weights.
        const std::uint32_t plain = isEnabled() ? 0 : 0xC0C0C0;
        auto draw = [&](std::size_t from, std::size_t count, const QFont& font, std::uint32_t colour) {
            if (count == 0)
                return;
            painter.setFont(font);
            pen(colour);
            // Latin-1 turns each byte into one character, so byte positions in the text are also
            // columns of the cell.
            painter.drawText(QPointF(Cell.Left(static_cast<int>(from)), y + metrics.ascent()),
                QString::fromLatin1(text.substr(from, count).c_str()));
        };
        std::size_t at = 0;
        for (const TPlace& p : places) {
            const auto column = static_cast<std::size_t>(p.Column);
            if (column > at)
                draw(at, column - at, normal, plain);
            // The name is bold on the selected watch as well as the one selected element.
            const bool selected = line.Watch == SelectedWatch
                && (p.Offset < 0 ? true : p.Offset == SelectedElement);
            std::uint32_t c;
            if (p.Offset < 0) {
                // The name takes the mark's colour when any byte of the watch is marked, even one
                // on a later line of the same array.
                const bool inside = MarkAddress >= w.Address && MarkAddress < w.Address + w.Count * w.ElementSize;
                c = !isEnabled() ? 0xC0C0C0 : (inside && MarkAddress >= 0 ? (Fresh ? 0xFF0000 : 0x0000FF) : 0);
            } else {
                c = ElementColour(w, p.Offset);
            }
            draw(column, static_cast<std::size_t>(p.Width), selected ? bold : normal, c);
            at = column + static_cast<std::size_t>(p.Width);
        }
        // Draws what follows the last place, such as the address of a watch without elements.
        if (at < text.size())
            draw(at, text.size() - at, normal, plain);
    }
}
