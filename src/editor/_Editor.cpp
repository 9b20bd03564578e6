#include "editor/_Editor.h"

#include "editor/_WObj.h"
#include "editor/_WPage.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool IsText(char t) { return t == 'Y' || t == 'T'; }
bool IsHead(char t) { return t == 'V' || t == 'Y'; }
bool HasPath(char t) { return t == 'C' || t == 'J'; }
std::int32_t Sign(std::int32_t v) { return v < 0 ? -1 : 1; }
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Removes the characters up to and including the blank at both ends.
std::string Trim(const std::string& s)
{
    std::size_t a = 0, b = s.size();
    while (a < b && IsBlank(s[a]))
        ++a;
    while (b > a && IsBlank(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

std::string TrimRight(const std::string& s)
{
    std::size_t b = s.size();
    while (b > 0 && IsBlank(s[b - 1]))
        --b;
    return s.substr(0, b);
}

std::int8_t ClampMove(std::int32_t v) { return static_cast<std::int8_t>(std::clamp(v, -127, 127)); }

std::uint16_t ClampRow(std::int32_t row) { return static_cast<std::uint16_t>(std::clamp(row, 0, 65535)); }

// Index (1-based) of the first character that is not a blank: length + 1
// when there is none, 1 for an empty text.
std::int32_t FirstNonBlankOf(const std::string& s)
{
    if (s.empty())
        return 1;
    const std::size_t i = s.find_first_not_of(' ');
    return i == std::string::npos ? static_cast<std::int32_t>(s.size()) + 1 : static_cast<std::int32_t>(i) + 1;
}

std::int32_t LastNonBlankOf(const std::string& s)
{
    const std::size_t i = s.find_last_not_of(' ');
    return i == std::string::npos ? 0 : static_cast<std::int32_t>(i) + 1;
}

int DigitOf(char c, int base)
{
    int d = -1;
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (c >= 'a' && c <= 'z')
        d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'Z')
        d = c - 'A' + 10;
    return d >= 0 && d < base ? d : -1;
}

} // namespace

bool IsInterruptLabel(char type, std::string_view text, std::uint16_t flags)
{
    if (type != 'V' && type != 'L')
        return false;
    if (flags & ofMacro)
        return true;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    // A leading number, as the scanner reads it: decimal digits, or "#",
    // a radix letter and the digits of that radix.
    int base = 0;
    if (i < n && text[i] >= '0' && text[i] <= '9') {
        base = 10;
    } else if (i + 1 < n && text[i] == '#') {
        switch (text[i + 1]) {
        case 'b': case 'B': base = 2; break;
        case 'o': case 'O': base = 8; break;
        case 'h': case 'H': base = 16; break;
        default: return false; // the scanner refuses the number
        }
        i += 2;
    }
    if (base != 0)
        while (i < n && DigitOf(text[i], base) >= 0)
            ++i;
    return i + 1 < n && (text[i] == 'I' || text[i] == 'i') && text[i + 1] == ':';
}

// ---------------------------------------------------------------- making

TEditor::TEditor(TDB& db, TWPage& wpage, TWObj& wobj, ICanvas& canvas, const TEditorServices& services)
    : DB(db), WPage(wpage), WObj(wobj), Services(services), Measure(canvas), Cur(&db.Current),
      EStr(db, services.UI, wpage, &wobj), Selector(*this), Web(&db.Current), Walker(&db.Current), Exe(&db.Current),
      PaintCursor(&db.Current)
{
    EStr.SetCanvas(&Measure);
    EStr.SaveUndo = [this](const std::string& name) { SaveUndo(name); };
    EStr.CanEditText = [this] { return Services.Controller.CanEditText(); };
    Web.ShiftPositions = [this](std::int32_t position, std::int32_t delta) {
        if (Cur.Pos > position)
            Cur.Pos += delta;
        Selector.ShiftRanges(position, delta);
    };
    if (!WObj.GetSetterName)
        WObj.GetSetterName = [this](std::uint16_t kind) { return Services.Setter.GetSetterName(kind); };
    if (!WObj.Canvas)
        WObj.Canvas = &canvas;
}

void TEditor::Act(TViewAction action)
{
    using A = TViewAction;
    switch (action) {
    case A::Home: CursorHome(); break;
    case A::End: CursorEnd(); break;
    case A::Left: CursorLeft(); break;
    case A::Right: CursorRight(); break;
    case A::Up: CursorUp(); break;
    case A::Down: CursorDown(); break;
    case A::ShiftHome: SelectHome(); break;
    case A::ShiftEnd: SelectEnd(); break;
    case A::ShiftLeft: SelectLeft(); break;
    case A::ShiftRight: SelectRight(); break;
    case A::ShiftUp: SelectUp(); break;
    case A::ShiftDown: SelectDown(); break;
    case A::Tab: TabKey(); break;
    case A::PageUp: PageUp(); break;
    case A::PageDown: PageDown(); break;
    case A::FirstObject: FirstObject(); break;
    case A::LastObject: LastObject(); break;
    case A::Backspace: DeleteBefore(); break;
    case A::Delete: DeleteAt(); break;
    case A::Enter: EnterKey(); break;
    case A::ShiftEnter: ShiftEnterKey(); break;
    case A::Escape: CancelFragment(); break;
    case A::MoveLeft: MoveLeft(); break;
    case A::MoveRight: MoveRight(); break;
    case A::MoveUp: MoveUp(); break;
    case A::MoveDown: MoveDown(); break;
    case A::ShiftRowsUp: ShiftRowsUp(); break;
    case A::ShiftRowsDown: ShiftRowsDown(); break;
    case A::VectorLeft: EditVector(-1, 0); break;
    case A::VectorRight: EditVector(1, 0); break;
    case A::VectorUp: EditVector(0, -1); break;
    case A::VectorDown: EditVector(0, 1); break;
    case A::Copy: Copy(); break;
    case A::Cut: Cut(); break;
    case A::Paste: Paste(); break;
    case A::DeleteSelected: DeleteSelected(); break;
    case A::Undo: Undo(); break;
    case A::Find: Find(); break;
    case A::FindNext: FindNext(); break;
    case A::ToggleEnabled: ToggleEnabled(); break;
    default: break; // the data table's own: Shift+Tab, rows
    }
}

bool TEditor::Ready() const { return HasPage() && Services.Controller.AlgorithmView(); }

bool TEditor::EditAllowed() const { return Ready() && Editable && !DebugFlag; }

std::int32_t TEditor::ViewColumn() const { return HasPage() ? Algorithm().ViewColumn : 0; }

std::int32_t TEditor::ViewRow() const { return HasPage() ? Algorithm().ViewRow : 0; }

void TEditor::SyncLineView()
{
    EStr.ViewColumn = ViewColumn();
    EStr.ViewRow = ViewRow();
}

void TEditor::RequestRepaint()
{
    if (View)
        View->RequestRepaint();
}

std::int32_t TEditor::TextWidth(std::string_view text) const
{
    if (text.empty())
        return 0;
    TFont font = Measure.Font();
    font.Style = 0;
    Measure.SetFont(font);
    return Measure.TextWidth(text);
}

// ---------------------------------------------------------------- positions

void TEditor::EnsureRecord()
{
    if (!HasPage() || Algorithm().Size() > 0)
        return;
    TEObj head(&DB.Current);
    head.ObjType = 'Y';
    head.Pos = 0;
    head.Row = 0;
    head.Insert();
}

std::int32_t TEditor::ValidPosition(std::int32_t position) const
{
    const std::int32_t size = Algorithm().Size();
    if (position <= 0 || position >= size)
        return 0;
    const T_PObj nav(&DB.Current);
    std::int32_t p = 0;
    while (p < position)
        p = nav.NextPos(p);
    return p == position ? position : 0;
}

std::int32_t TEditor::LastRecordPosition() const
{
    const T_PObj nav(&DB.Current);
    std::int32_t p = std::clamp(Cur.Pos, 0, std::max(Algorithm().Size() - 1, 0));
    p = ValidPosition(p);
    while (nav.StepNext(p)) {
    }
    return p;
}

std::int32_t TEditor::ChainLastRow(std::int32_t position) const
{
    const T_PObj nav(&DB.Current);
    T_PObj end(&DB.Current);
    end.Pos = nav.ChainEnd(nav.ChainStart(position));
    end.Resync();
    return end.Row;
}

std::int32_t TEditor::HeadAfter(std::int32_t position) const
{
    const T_PObj nav(&DB.Current);
    std::int32_t p = position;
    while (nav.StepNext(p))
        if (nav.IsVertexAt(p))
            return p;
    return -1;
}

void TEditor::PlaceCursor(std::int32_t position, bool reset)
{
    if (!HasPage())
        return;
    EnsureRecord();
    // Floating records leave the page again: the cursor stays off them.
    if (Selector.Floating() && Selector.FloatingStart() >= 0 && position >= Selector.FloatingStart())
        position = Cur.Pos;
    Cur.Pos = ValidPosition(position);
    Cur.Reload();
    LoadEditString(reset);
}

template <typename F>
void TEditor::WalkPage(T_PObj& o, F each) const
{
    if (!HasPage() || Algorithm().Size() == 0)
        return;
    o.Pos = 0;
    o.Column = 0;
    o.Row = 0;
    o.Dir = 1;
    try {
        o.Read();
        do {
            if (each())
                return;
        } while (o.Next());
    } catch (const EDamagedFile&) {
        // The walk ends at a damaged record.
    }
}

// ---------------------------------------------------------------- binding

void TEditor::BindLine(std::string* text, std::int32_t column, std::int32_t row, std::int32_t alignment,
    std::uint8_t marker, bool bold)
{
    EStr.Text = text;
    EStr.Column = column;
    EStr.Row = row;
    EStr.Alignment = alignment;
    EStr.MarkerStyle = marker;
    EStr.Bold = bold;
}

void TEditor::LoadEditString(bool reset)
{
    if (!HasPage())
        return;
    CursorHidden = false;
    const std::uint16_t flags = Cur.Flags;
    CursorMarker = BaseMarker;
    if (flags & ofBreakPoint)
        CursorMarker |= msStopPoint;
    if (Cur.Pos == ExePos)
        CursorMarker |= msExePoint;
    if (Cur.Pos == PrevExePos)
        CursorMarker |= msPrevExePoint;
    EStr.SetCanvas(&Measure);
    EStr.SetActive(Editable);
    SyncLineView();
    const bool bold = (flags & ofMacro) != 0;
    if (reset)
        SecondText = false;
    switch (Cur.ObjType) {
    case 'C':
        if (!reset && SecondText) {
            Cur.CalcExtents();
            BindLine(&Cur.Text2, Cur.EndColumn, Cur.EndRow, Cur.Dir, 0, false);
        } else {
            BindLine(&Cur.Text, Cur.Column, Cur.Row, 0, CursorMarker, bold);
        }
        break;
    case 'F':
        BindLine(&Cur.Text, Cur.Column, Cur.Row, 0, CursorMarker, bold);
        break;
    case 'J':
        Cur.CalcExtents();
        BindLine(&Cur.Text2, Cur.EndColumn, Cur.EndRow, Cur.Dir, 0, false);
        break;
    case 'L':
    case 'V':
        BindLine(&Cur.Text, Cur.Column, Cur.Row, Cur.Dir, 0, bold);
        break;
    case 'T':
    case 'Y':
        if (Cur.Text.size() < static_cast<std::size_t>(TEStr::MaxLength))
            Cur.Text.resize(static_cast<std::size_t>(TEStr::MaxLength), ' ');
        BindLine(&Cur.Text, 0, Cur.Row, 1, 0, false);
        break;
    default: // a setter, or nothing: the line editor is off
        EStr.Text = nullptr;
        EStr.Column = Cur.Column;
        EStr.Row = Cur.Row;
        EStr.SetActive(false);
        return;
    }
    EStr.Start(reset, Cur.ObjType, false);
    EStr.ShowCaret();
}

void TEditor::StoreEditString(bool redraw)
{
    if (!Ready() || !Editable || Cur.ObjType == 0)
        return;
    Algorithm().SavedObjectPosition = Cur.Pos;
    // The alignment and the change mark are the line editor's only while
    // it is bound to the cursor object (the data table binds it too).
    const bool bound = EStr.Text == &Cur.Text || EStr.Text == &Cur.Text2;
    const std::int8_t alignment = bound ? static_cast<std::int8_t>(EStr.Alignment) : Cur.Dir;
    switch (Cur.ObjType) {
    case 'C':
        if (SecondText) {
            Cur.Text2 = Trim(Cur.Text2);
            Cur.Dir = alignment;
        } else {
            Cur.Text = Trim(Cur.Text);
        }
        break;
    case 'F':
        Cur.Text = Trim(Cur.Text);
        break;
    case 'J':
        Cur.Text2 = Trim(Cur.Text2);
        Cur.Dir = alignment;
        break;
    case 'L':
    case 'V':
        Cur.Text = Trim(Cur.Text);
        Cur.Dir = alignment;
        if (Cur.Text.empty())
            Cur.Flags &= static_cast<std::uint16_t>(~(ofMacro | ofLongBranch));
        break;
    case 'T':
    case 'Y':
        Cur.Text = TrimRight(Cur.Text);
        break;
    default:
        break;
    }
    SecondText = false;
    const std::int32_t delta = Cur.Replace();
    if (delta != 0)
        Selector.ShiftRanges(Cur.Pos, delta);
    if (bound && EStr.Modified) {
        DB.SetModified(true);
        // The page holds the change now: a save that follows clears the
        // page's mark, and storing the same text again must not set it.
        EStr.Modified = false;
    }
    if (redraw)
        RequestRepaint();
}

// ---------------------------------------------------------------- navigation

bool TEditor::PrevObject()
{
    StoreEditString(false);
    EStr.ClearSelection();
    const char old = Cur.ObjType;
    if (!Cur.LoadPrev())
        return false;
    LoadEditString(!IsText(Cur.ObjType) && old == 'T');
    return true;
}

bool TEditor::NextObject()
{
    StoreEditString(false);
    EStr.ClearSelection();
    const char old = Cur.ObjType;
    if (!Cur.LoadNext())
        return false;
    LoadEditString(!IsText(old) && Cur.ObjType == 'T');
    return true;
}

void TEditor::VerticalStep(std::int32_t rows)
{
    if (!Ready())
        return;
    if (Selector.Floating()) {
        Selector.MoveFloating(0, rows);
        return;
    }
    if (Selector.ChainsSelected()) {
        MoveBlock(0, rows);
        return;
    }
    CancelSelections();
    if (rows < 0)
        PrevObject();
    else
        NextObject();
    ScrollCaretIntoView();
}

void TEditor::CursorUp() { VerticalStep(-1); }

void TEditor::CursorDown() { VerticalStep(1); }

void TEditor::CursorLeft()
{
    if (!Ready())
        return;
    if (Selector.Floating()) {
        Selector.MoveFloating(-1, 0);
        return;
    }
    if (Selector.ChainsSelected()) {
        MoveBlock(-1, 0);
        return;
    }
    CancelSelections();
    EStr.Left();
    ScrollCaretIntoView();
}

void TEditor::CursorRight()
{
    if (!Ready())
        return;
    if (Selector.Floating()) {
        Selector.MoveFloating(1, 0);
        return;
    }
    if (Selector.ChainsSelected()) {
        if (Editable)
            MoveBlock(1, 0);
        return;
    }
    CancelSelections();
    if (Editable)
        EStr.Right();
    ScrollCaretIntoView();
}

void TEditor::CaretStep(void (TEStr::*step)())
{
    if (!Ready())
        return;
    CancelSelections();
    (EStr.*step)();
    ScrollCaretIntoView();
}

void TEditor::CursorHome() { CaretStep(&TEStr::Home); }

void TEditor::CursorEnd() { CaretStep(&TEStr::GoEnd); }

void TEditor::PageUp()
{
    if (!Ready() || Selector.Floating() || Cur.Pos == 0)
        return;
    StoreEditString(false);
    CancelSelections();
    const T_PObj nav(&DB.Current);
    PlaceCursor(nav.ChainStart(nav.PrevPos(Cur.Pos)), true);
    ScrollCaretIntoView();
}

void TEditor::PageDown()
{
    if (!Ready() || Selector.Floating())
        return;
    StoreEditString(false); // first: storing may change the records' lengths
    const T_PObj nav(&DB.Current);
    const std::int32_t p = nav.NextChainStart(Cur.Pos);
    if (p == Cur.Pos)
        return;
    CancelSelections();
    PlaceCursor(p, true);
    ScrollCaretIntoView();
}

void TEditor::FirstObject()
{
    if (!Ready() || Selector.Floating() || Cur.Pos == 0)
        return;
    StoreEditString(false);
    CancelSelections();
    PlaceCursor(0, true);
    ScrollCaretIntoView();
}

void TEditor::LastObject()
{
    if (!Ready() || Selector.Floating())
        return;
    StoreEditString(false);
    const std::int32_t p = LastRecordPosition();
    if (p == Cur.Pos)
        return;
    CancelSelections();
    PlaceCursor(p, true);
    ScrollCaretIntoView();
}

void TEditor::SelectStep(bool up)
{
    if (!Ready())
        return;
    EStr.ClearSelection();
    const std::int32_t old = Cur.Pos;
    if (up ? PrevObject() : NextObject()) {
        std::int32_t moved = Cur.Pos;
        if (Selector.ExtendTo(moved, old)) {
            EStr.HideCaret();
            PlaceCursor(moved, true);
        }
    }
    ScrollCaretIntoView();
}

void TEditor::SelectUp() { SelectStep(true); }

void TEditor::SelectDown() { SelectStep(false); }

void TEditor::SelectLeft()
{
    if (!Ready())
        return;
    EStr.SelectLeft();
    ScrollCaretIntoView();
}

void TEditor::SelectRight()
{
    if (!Ready())
        return;
    EStr.SelectRight();
    ScrollCaretIntoView();
}

void TEditor::SelectHome()
{
    if (!Ready() || !Editable)
        return;
    EStr.SelectHome();
    ScrollCaretIntoView();
}

void TEditor::SelectEnd()
{
    if (!Ready() || !Editable)
        return;
    EStr.SelectEnd();
    ScrollCaretIntoView();
}

// ---------------------------------------------------------------- lifecycle

void TEditor::NewAlgorithm()
{
    if (!HasPage())
        return;
    Cur.ObjType = 'Y';
    Cur.Pos = 0;
    Cur.Row = 0;
    Cur.Column = 5; // the vertex below starts in column 5
    Cur.Text.clear();
    Cur.Text2.clear();
    Cur.Comment.clear();
    Cur.PathCount = 0;
    Cur.Flags = 0;
    Cur.Link = 0;
    Cur.Dir = 1;
    Cur.Insert();
    LoadEditString(true);
    const bool editable = Editable;
    Editable = true;
    if (CanInsertVertex())
        InsertObject('V', "");
    InsertObject('F', "NOP");
    Editable = editable;
    Reset();
}

void TEditor::Reset()
{
    if (!HasPage())
        return;
    Algorithm().ViewColumn = 0;
    Algorithm().ViewRow = 0;
    PlaceCursor(0, true);
    DB.SetModified(false);
    if (Cur.ObjType == 'Y')
        Cur.Column = 5; // a vertex inserted from the first text block starts in column 5
    EStr.ShowCaret();
    RequestRepaint();
}

void TEditor::SetEditable(bool flag)
{
    Editable = flag;
    EStr.SetActive(flag);
}

// ---------------------------------------------------------------- display

void TEditor::Paint(bool withCursor)
{
    Selector.ResetMarks();
    WPage.MaxRow = 0;
    if (!HasPage() || !WObj.Canvas || Algorithm().Size() == 0) {
        UpdateScrollBars();
        return;
    }
    T_PObj& o = PaintCursor;
    o.Pos = 0;
    o.Column = 0;
    o.Row = 0;
    o.Dir = 1;
    T_PObj* const painterObj = WObj.Obj;
    WObj.Obj = &o;
    SyncLineView();
    try {
        o.Read();
        do {
            const std::uint16_t flags = o.Flags();
            TColor color = (flags & ofDisabled) ? WPage.DisabledColor : WPage.AlgorithmColor;
            const char mark = Selector.MarkOf(o.Pos);
            if (mark == 'P')
                color = WPage.PrePasteColor;
            else if (mark == 'S')
                color = WPage.SelectedColor;
            std::uint8_t marker = 0;
            if (o.Pos == PrevExePos)
                marker = BaseMarker | msPrevExePoint;
            if (o.Pos == ExePos)
                marker = BaseMarker | msExePoint;
            WObj.Color = color;
            WObj.MarkerStyle = marker;
            WObj.Canvas->SetBrushColor(clWhite);
            if (withCursor && o.Pos == Cur.Pos && Cur.ObjType != 0) {
                DrawCursorObject();
                WPage.MaxRow = std::max({WPage.MaxRow, static_cast<std::int32_t>(Cur.Row), Cur.MaxRow});
            } else {
                WObj.DrawObject();
                WPage.MaxRow = std::max(WPage.MaxRow, o.MaxRow);
            }
        } while (o.Next());
    } catch (const EDamagedFile&) {
        // The page is painted up to its damaged record.
    }
    WObj.Obj = painterObj;
    UpdateScrollBars();
}

void TEditor::PaintView(ICanvas& canvas)
{
    ICanvas* const painterCanvas = WObj.Canvas;
    WObj.Canvas = &canvas;
    canvas.SetBrush({clWhite, TBrushStyle::bsSolid});
    canvas.FillRect(canvas.ClipRect());
    if (HasPage() && Services.Controller.AlgorithmView()) {
        Paint(!CursorHidden);
        if (!CursorHidden && (EStr.Text == &Cur.Text || EStr.Text == &Cur.Text2)) {
            EStr.SetCanvas(&canvas);
            EStr.PaintCaret();
            EStr.SetCanvas(&Measure);
        }
        Selector.DrawBand(canvas);
    }
    WObj.Canvas = painterCanvas;
}

void TEditor::DrawCursorObject()
{
    ICanvas& canvas = *WObj.Canvas;
    const TColor edit = WPage.EditColor;
    const bool bold = (Cur.Flags & ofMacro) != 0;
    const TPathMoves path(Cur.Path.data(), Cur.PathCount);
    const bool lineBound = EStr.Text == &Cur.Text || EStr.Text == &Cur.Text2;
    SyncLineView();
    ICanvas* const lineCanvas = EStr.GetCanvas();
    EStr.SetCanvas(&canvas);
    auto line = [&] {
        if (lineBound)
            EStr.PaintLine();
    };
    switch (Cur.ObjType) {
    case 'F':
        line();
        break;
    case 'C':
        Cur.CalcExtents();
        if (lineBound && EStr.Text == &Cur.Text2)
            WObj.DrawText(Cur.Column, Cur.Row, bold, clWhite, edit, CursorMarker, Cur.Text, 0);
        else
            WObj.DrawText(Cur.EndColumn, Cur.EndRow, false, clWhite, edit, 0, Cur.Text2, Cur.Dir);
        line();
        WObj.DrawCondition(Cur.Column, Cur.Row, edit, Cur.Flags, path, ObjWidth(static_cast<std::int32_t>(Cur.Text.size())));
        break;
    case 'J':
        WObj.DrawJump(Cur.Column, Cur.Row, edit, CursorMarker, Cur.Dir, path);
        line();
        break;
    case 'L':
        WObj.DrawLabelLine(Cur.Column, Cur.Row, edit);
        line();
        if (lineBound)
            WObj.DrawMarker(EStr.TextX() - 2, EStr.LineTop(), CursorMarker);
        break;
    case 'V':
        WObj.DrawVertexMark(Cur.Column, Cur.Row, edit, CursorMarker, Cur.Dir);
        line();
        break;
    case 'S':
        WObj.DrawSetterFrame(Cur.Column, Cur.Row, edit, CursorMarker, Cur.SetterKind);
        WObj.DrawText(Cur.Column, Cur.Row, true, clSilver, edit, 0, WObj.SetterName(Cur.SetterKind), 0);
        break;
    case 'T':
    case 'Y': {
        line();
        char next = 0;
        try {
            next = Walker.Obj.NextType(Cur.Pos);
        } catch (const EDamagedFile&) {
        }
        WObj.DrawSeparator(Cur.Row, Cur.ObjType, next);
        break;
    }
    default:
        break;
    }
    EStr.SetCanvas(lineCanvas);
}

void TEditor::EraseCursorObject() { RequestRepaint(); }

void TEditor::Repaint() { RequestRepaint(); }

void TEditor::Refresh(bool reset)
{
    if (!HasPage())
        return;
    LoadEditString(reset);
    ScrollCaretIntoView();
}

void TEditor::ClearAndLoad(bool reset) { LoadEditString(reset); }

void TEditor::ClearAndScroll() { ScrollCaretIntoView(); }

void TEditor::ScrollIntoView(std::int32_t column, std::int32_t row, std::int32_t caret, std::string_view text,
    std::int32_t alignment)
{
    if (!HasPage())
        return;
    const std::int32_t c = std::max(WPage.CellWidth, 1);
    const std::int32_t textPart = alignment == 1 ? 0 : (TextWidth(text) * (alignment - 1)) / 2;
    const std::int32_t caretColumn = column + (textPart + WPage.HalfXWidth * alignment + (caret - 1) * WPage.XWidth) / c;
    const std::int32_t firstRow = ViewRow(), rows = WPage.VisibleRows;
    std::int32_t dr = 0;
    if (row > firstRow + rows)
        dr = row - (firstRow + rows);
    else if (row < firstRow)
        dr = row - firstRow;
    const std::int32_t firstColumn = ViewColumn(), columns = WPage.VisibleColumns;
    std::int32_t newFirst = firstColumn;
    if (caretColumn > firstColumn + columns - 5)
        newFirst = firstColumn + caretColumn - (firstColumn + columns - 5);
    else if (caretColumn < firstColumn + 5)
        newFirst = caretColumn - 5;
    newFirst = std::clamp(newFirst, 0, 255);
    ScrollBy(newFirst - firstColumn, dr);
}

void TEditor::ScrollCaretIntoView()
{
    if (!HasPage())
        return;
    const std::string_view text = EStr.Text ? std::string_view(*EStr.Text) : std::string_view();
    ScrollIntoView(EStr.Column, EStr.Row, EStr.Text ? EStr.Caret : 1, text, EStr.Text ? EStr.Alignment : 0);
}

void TEditor::ScrollBy(std::int32_t columns, std::int32_t rows)
{
    if (!HasPage() || !Services.Controller.CanScroll())
        return;
    TP0& a = Algorithm();
    if (a.ViewRow + rows < 0)
        rows = -a.ViewRow;
    if (a.ViewColumn + columns < 0)
        columns = -a.ViewColumn;
    a.ViewColumn += columns;
    a.ViewRow += rows;
    SyncLineView();
    RequestRepaint();
}

void TEditor::HScroll(std::int32_t position)
{
    if (Ready())
        ScrollBy(position - ViewColumn(), 0);
}

void TEditor::VScroll(std::int32_t position)
{
    if (HasPage())
        ScrollBy(0, position - ViewRow());
}

void TEditor::UpdateScrollBars()
{
    if (!View)
        return;
    const std::int32_t vMax = std::max(0, WPage.MaxRow - WPage.VisibleRows);
    const std::int32_t hMax = std::max(0, 256 - (WPage.VisibleColumns + 1));
    View->SetScrollRanges(hMax, ViewColumn(), vMax, ViewRow());
}

void TEditor::SavePagePosition()
{
    if (!HasPage())
        return;
    Algorithm().SavedObjectPosition = Cur.Pos;
    Algorithm().SavedCaret = EStr.Caret;
}

void TEditor::RestorePagePosition()
{
    if (!HasPage())
        return;
    EStr.Caret = Algorithm().SavedCaret;
    PlaceCursor(Algorithm().SavedObjectPosition, false);
}

// ---------------------------------------------------------------- undo

void TEditor::SaveUndoAt(const std::string& name, std::int32_t position, std::int32_t caret)
{
    if (HasPage())
        Algorithm().SaveUndo(name, position, caret);
}

void TEditor::SaveUndo(const std::string& name) { SaveUndoAt(name, Cur.Pos, EStr.Caret); }

void TEditor::Undo()
{
    if (!EditAllowed())
        return;
    StoreEditString(true);
    CancelSelections();
    std::int32_t position = 0, caret = 1;
    if (!Algorithm().Undo(position, caret))
        return;
    SecondText = false;
    EStr.Caret = caret;
    PlaceCursor(position, false);
    ScrollCaretIntoView();
    DB.SetModified(true);
}

bool TEditor::CanUndo() const { return HasPage() && !Algorithm().UndoRing.IsEmpty(); }

void TEditor::CancelSelections()
{
    EStr.ClearSelection();
    Selector.Clear();
}

// ---------------------------------------------------------------- insertion

void TEditor::BeginInsert()
{
    StoreEditString(false);
    CancelSelections();
    SaveUndo("");
    Web.Build();
}

void TEditor::InsertCursorCopy(std::int32_t oldPosition)
{
    const T_PObj nav(&DB.Current);
    Cur.Pos = nav.NextPos(oldPosition);
    Cur.Flags = 0;
    Cur.Link = 0;
    Cur.Comment.clear();
    Cur.PathCount = 0;
    Cur.Width = ObjWidth(static_cast<std::int32_t>(Cur.Text.size()));
    if (HasPath(Cur.ObjType))
        Cur.CalcExtents();
    if (Cur.Insert() == 0) { // too long: the record writer has said so
        PlaceCursor(oldPosition, false);
        return;
    }
    Web.AdjustPaths();
    Cur.Reload();
    Refresh(true);
    DB.SetModified(true);
}

void TEditor::InsertObject(char type, const char* text)
{
    const std::int32_t old = Cur.Pos;
    BeginInsert();
    Cur.ObjType = type;
    Cur.Text = text;
    Cur.Text2.clear();
    Cur.Dir = 1;
    if (type == 'V')
        Cur.Row = ClampRow(Cur.Row + 2); // the other records take their rows from the walk
    InsertCursorCopy(old);
}

void TEditor::InsertField()
{
    if (EditAllowed())
        InsertObject('F', "NOP");
}

void TEditor::InsertVertex()
{
    if (EditAllowed() && CanInsertVertex())
        InsertObject('V', "");
}

void TEditor::InsertLabel()
{
    if (EditAllowed())
        InsertObject('L', "");
}

void TEditor::InsertCondition()
{
    if (EditAllowed())
        InsertObject('C', "-=");
}

void TEditor::InsertJmpVector()
{
    if (EditAllowed())
        InsertObject('J', "");
}

void TEditor::InsertSetter()
{
    if (!EditAllowed() || !Services.Controller.CheckChipDefined())
        return;
    StoreEditString(true);
    CancelSelections();
    const std::int32_t old = Cur.Pos;
    const T_PObj nav(&DB.Current);
    Cur.Pos = nav.NextPos(old);
    const bool ok = Services.Setter.Edit(Cur, true);
    Cur.Pos = old;
    if (!ok) {
        RequestRepaint();
        return;
    }
    SaveUndoAt("", old, EStr.Caret);
    Web.Build();
    Cur.ObjType = 'S';
    Cur.Text.clear();
    Cur.Text2.clear();
    InsertCursorCopy(old);
}

void TEditor::InsertText()
{
    if (!EditAllowed())
        return;
    StoreEditString(true);
    CancelSelections();
    SaveUndo("");
    const T_PObj nav(&DB.Current);
    const std::int32_t old = Cur.Pos;
    const std::int32_t lastRow = ChainLastRow(old);
    std::int32_t caret = EStr.Caret;
    TEObj line(&DB.Current);
    if (IsText(Cur.ObjType)) {
        // Split the line at the caret.
        const std::string text = Cur.Text;
        const std::int32_t first = FirstNonBlankOf(text), last = LastNonBlankOf(text);
        std::string current, next;
        if (first > last) {
            caret = 1;
        } else if (first > caret) {
            next = text;
        } else {
            next.assign(static_cast<std::size_t>(first - 1), ' ');
            if (caret <= last)
                next += text.substr(static_cast<std::size_t>(caret - 1), static_cast<std::size_t>(last - caret + 1));
            current = text.substr(0, std::min(static_cast<std::size_t>(caret - 1), text.size()));
            caret = first;
        }
        Cur.Text = current;
        EStr.Modified = true;
        StoreEditString(false);
        line.ObjType = 'T';
        line.Text = next;
    } else {
        line.ObjType = 'Y';
        line.Row = ClampRow(Cur.Row + 2);
    }
    line.Pos = nav.NextPos(Cur.Pos);
    if (line.Insert() == 0) {
        PlaceCursor(old, false);
        return;
    }
    const std::int32_t inserted = line.Pos;
    Cur.Pos = inserted;
    Cur.Reload();
    EStr.Caret = caret;
    DB.SetModified(true);
    if (line.ObjType == 'Y')
        ShiftChains(inserted, 1);
    else
        ShiftBelow(inserted, 1, lastRow + 1);
}

void TEditor::EnterKey()
{
    if (!EditAllowed())
        return;
    switch (Cur.ObjType) {
    case 'C':
    case 'F':
    case 'J':
    case 'L':
    case 'S':
    case 'V':
        InsertField();
        break;
    case 'T':
    case 'Y':
        InsertText();
        break;
    default:
        break;
    }
}

void TEditor::ShiftEnterKey()
{
    if (Cur.ObjType == 'S')
        EditSetter();
}

bool TEditor::CanInsertVertex() const
{
    if (!HasPage())
        return false;
    const char t = Cur.ObjType;
    if (t == 'V' || t == 'L')
        return false;
    char next = 0;
    try {
        next = Walker.Obj.NextType(Cur.Pos);
    } catch (const EDamagedFile&) {
        return false;
    }
    return next == 0 || !(IsText(t) && next == 'T');
}

bool TEditor::CanInsertLabel() const
{
    const char t = Cur.ObjType;
    return HasPage() && t != 'V' && !IsText(t);
}

bool TEditor::CanInsertText() const
{
    if (!HasPage())
        return false;
    try {
        const char next = Walker.Obj.NextType(Cur.Pos);
        return next == 0 || IsHead(next) || next == 'T';
    } catch (const EDamagedFile&) {
        return false;
    }
}

bool TEditor::CanInsertOperator() const { return HasPage() && !IsText(Cur.ObjType); }

bool TEditor::CanInsertSetter() const { return HasPage() && !IsText(Cur.ObjType); }

// ---------------------------------------------------------------- typing and deleting characters

void TEditor::TypeChar(char c)
{
    if (!EditAllowed())
        return;
    CancelSelections();
    const std::int32_t caret = EStr.Caret;
    // The page holds the text as last stored, so the step taken after the
    // key still holds the text before it; a refused key takes none.
    if (EStr.KeyPress(c)) {
        SaveUndoAt("Key", Cur.Pos, caret);
        RedrawConditionVector();
        ScrollCaretIntoView();
    }
}

void TEditor::EraseConditionVector() { RequestRepaint(); }

void TEditor::RedrawConditionVector()
{
    if (Cur.ObjType != 'C' || SecondText)
        return;
    const std::int32_t width = ObjWidth(static_cast<std::int32_t>(Cur.Text.size()));
    if (width == Cur.Width)
        return;
    // The first segment leaves the box by one cell: it follows the box's
    // side, and a third segment gives the cell back, so that the rest of
    // the path keeps its place.
    if (Cur.PathCount > 0 && std::abs(Cur.Path[0]) == width && std::abs(Cur.Path[0]) < 127) {
        const std::int32_t s = Sign(Cur.Path[0]);
        Cur.Path[0] = static_cast<std::int8_t>(Cur.Path[0] + s);
        if (Cur.PathCount >= 3)
            Cur.Path[2] = ClampMove(Cur.Path[2] - s);
    }
    Cur.CalcExtents();
    Cur.Width = width;
    RequestRepaint();
}

void TEditor::DeleteAt()
{
    if (!EditAllowed())
        return;
    const bool text = IsText(Cur.ObjType);
    if (text && !EStr.HasSelection())
        Selector.Clear();
    if (!text || EStr.HasSelection() || EStr.Caret <= EStr.LastNonBlank()) {
        SaveUndo("DeleteAt");
        EStr.Delete();
        if (EStr.Modified)
            DB.SetModified(true);
        RedrawConditionVector();
        ScrollCaretIntoView();
        return;
    }
    // Behind the end of a text line: the next line joins it.
    T_PObj nav(&DB.Current);
    if (nav.NextType(Cur.Pos) != 'T')
        return;
    T_PObj next(&DB.Current);
    next.Pos = nav.NextPos(Cur.Pos);
    next.Read();
    std::string joined = Cur.Text.substr(0, std::min(static_cast<std::size_t>(EStr.Caret - 1), Cur.Text.size()));
    joined.resize(static_cast<std::size_t>(EStr.Caret - 1), ' ');
    joined += next.Text;
    if (static_cast<std::int32_t>(TrimRight(joined).size()) > TEStr::MaxLength) {
        Services.UI.Beep();
        return;
    }
    SaveUndo("DeleteAt");
    CancelSelections();
    const std::int32_t lastRow = ChainLastRow(Cur.Pos);
    const std::int32_t caret = EStr.Caret;
    nav.DeleteAt(next.Pos);
    Cur.Text = joined;
    StoreEditString(true);
    DB.SetModified(true);
    EStr.Caret = caret;
    ShiftBelow(Cur.Pos, -1, lastRow + 1);
}

void TEditor::DeleteBefore()
{
    if (!EditAllowed())
        return;
    if (Cur.ObjType != 'T' || EStr.Caret != 1 || EStr.HasSelection()) {
        SaveUndo("DeleteBefore");
        EStr.BackSpace();
        if (EStr.Modified)
            DB.SetModified(true);
        RedrawConditionVector();
        ScrollCaretIntoView();
        return;
    }
    // At the start of a text line: it joins the end of the line before.
    T_PObj nav(&DB.Current);
    const std::int32_t removed = Cur.Pos;
    T_PObj prev(&DB.Current);
    prev.Pos = nav.PrevPos(removed);
    prev.Read();
    if (!IsText(prev.ObjType))
        return;
    const std::string before(prev.Text);
    const std::string line = TrimRight(Cur.Text);
    if (static_cast<std::int32_t>(before.size() + line.size()) > TEStr::MaxLength) {
        Services.UI.Beep();
        return;
    }
    SaveUndo("DeleteBefore");
    CancelSelections();
    const std::int32_t lastRow = ChainLastRow(removed);
    Cur.Pos = prev.Pos;
    Cur.Reload();
    Cur.Text = before + line;
    EStr.Text = &Cur.Text;
    const std::int32_t delta = Cur.Replace();
    nav.DeleteAt(removed + delta);
    DB.SetModified(true);
    EStr.Caret = static_cast<std::int32_t>(before.size()) + 1;
    ShiftBelow(Cur.Pos, -1, lastRow + 1);
}

// ---------------------------------------------------------------- rows

void TEditor::ShiftHeadsFromRow(std::int32_t row, std::int32_t rows)
{
    Web.Build();
    T_PObj o(&DB.Current);
    const TP0& b = Algorithm();
    for (std::int32_t p = 0; p < b.Size(); p = o.NextPos(p)) {
        if (!o.IsVertexAt(p))
            continue;
        o.Pos = p;
        o.Read();
        if (o.Row >= row)
            o.MoveBy(0, rows);
    }
    Web.AdjustPaths();
    Cur.Reload();
    DB.SetModified(true);
    Refresh(false);
}

void TEditor::ShiftChains(std::int32_t position, std::int32_t rows)
{
    if (!HasPage() || position < 0 || position >= Algorithm().Size())
        return;
    const T_PObj nav(&DB.Current);
    T_PObj head(&DB.Current);
    head.Pos = nav.ChainStart(position);
    head.Resync();
    ShiftHeadsFromRow(head.Row, rows);
}

void TEditor::ShiftBelow(std::int32_t position, std::int32_t rows, std::int32_t fallbackRow)
{
    const std::int32_t head = HeadAfter(position);
    if (head >= 0)
        ShiftChains(head, rows);
    else
        ShiftHeadsFromRow(fallbackRow, rows);
}

void TEditor::ShiftRowsUp()
{
    if (!EditAllowed())
        return;
    CancelSelections();
    StoreEditString(false);
    ShiftChains(Cur.Pos, -1);
}

void TEditor::ShiftRowsDown()
{
    if (!EditAllowed())
        return;
    CancelSelections();
    StoreEditString(false);
    ShiftChains(Cur.Pos, 1);
}

// ---------------------------------------------------------------- deleting objects

bool TEditor::DeletionKeepsBlocks()
{
    // The records of the page, those to be deleted marked; the page's
    // first record always stays.
    struct TRec {
        std::int32_t Pos;
        char Type;
        bool Deleted;
    };
    std::vector<TRec> records;
    const T_PObj nav(&DB.Current);
    const TP0& b = Algorithm();
    for (std::int32_t p = 0; p < b.Size(); p = nav.NextPos(p))
        records.push_back({p, static_cast<char>(b.Memory()[p]), false});
    const bool any = Selector.RangeCount() > 0;
    for (TRec& r : records) {
        if (r.Pos == 0)
            continue;
        if (!any)
            r.Deleted = r.Pos == Cur.Pos;
        else
            for (std::int32_t i = 0; i < Selector.RangeCount(); ++i)
                if (r.Pos >= Selector.Range(i).First && r.Pos <= Selector.Range(i).Last)
                    r.Deleted = true;
    }
    // A text block whose head goes keeps its next line as its head.
    const bool chains = any && Selector.ChainsSelected();
    const std::int32_t firstDeleted = any ? Selector.Range(0).First : Cur.Pos;
    const std::int32_t lastDeleted = any ? Selector.Range(0).Last : Cur.Pos;
    if (!chains && firstDeleted != 0) {
        for (std::size_t i = 0; i + 1 < records.size(); ++i)
            if (records[i].Pos == lastDeleted && records[i + 1].Type == 'T' &&
                static_cast<char>(b.Memory()[firstDeleted]) == 'Y')
                records[i + 1].Type = 'Y';
    }
    // Every junction the deletion makes must keep text lines inside text
    // blocks and every other record outside them.
    char before = 0;
    bool gap = false;
    for (const TRec& r : records) {
        if (r.Deleted) {
            gap = true;
            continue;
        }
        if (gap) {
            const bool strandedField = IsText(before) && !IsText(r.Type) && !IsHead(r.Type);
            const bool strandedLine = r.Type == 'T' && !IsText(before);
            if (strandedField || strandedLine)
                return false;
        }
        gap = false;
        before = r.Type;
    }
    return true;
}

bool TEditor::CanDeleteFragment()
{
    if (!HasPage())
        return false;
    if (!DeletionKeepsBlocks()) {
        Services.UI.Beep();
        return false;
    }
    return true;
}

void TEditor::DeleteObjects(bool toBuffer)
{
    SaveUndo("");
    Selector.SelectCursorIfEmpty();
    const bool chains = Selector.ChainsSelected();
    if (!chains)
        Web.Build();
    std::int32_t cursor = Cur.Pos;
    if (toBuffer)
        Selector.CutToBuffer(TSelector::EditorBuffer, cursor);
    else
        Selector.DeleteSelected(cursor);
    Cur.Pos = cursor;
    if (!chains)
        Web.AdjustPaths();
    CancelSelections();
    PlaceCursor(Cur.Pos, true);
    ScrollCaretIntoView();
    DB.SetModified(true);
}

void TEditor::DeleteSelected()
{
    if (!EditAllowed())
        return;
    if (EStr.HasSelection()) {
        EStr.DeleteSelection();
        DB.SetModified(true);
        RedrawConditionVector();
        ScrollCaretIntoView();
        return;
    }
    StoreEditString(false);
    if (!CanDeleteFragment())
        return;
    DeleteObjects(false);
}

void TEditor::DeleteFragment(char)
{
    if (!EditAllowed())
        return;
    StoreEditString(false);
    Selector.SelectCursorIfEmpty();
    if (!CanDeleteFragment())
        return;
    DeleteObjects(true);
    EStr.ClipboardFlag = false;
}

void TEditor::Cut()
{
    if (!EditAllowed())
        return;
    if (EStr.HasSelection()) {
        EStr.Cut();
        RedrawConditionVector();
        ScrollCaretIntoView();
    } else {
        DeleteFragment(TSelector::EditorBuffer);
    }
    Services.Controller.UpdateCommands();
}

void TEditor::Copy()
{
    if (!Ready())
        return;
    if (!EStr.HasSelection()) {
        StoreEditString(true);
        Selector.SelectCursorIfEmpty();
        Selector.CopyToBuffer(TSelector::EditorBuffer);
        EStr.ClipboardFlag = false;
    } else {
        EStr.Copy();
    }
    CancelSelections();
    RequestRepaint();
    Services.Controller.UpdateCommands();
}

void TEditor::Paste()
{
    if (!EditAllowed())
        return;
    if (EStr.ClipboardFlag) {
        // The line editor takes its own undo step after the paste.
        EStr.Paste();
        if (EStr.Modified)
            DB.SetModified(true);
        RedrawConditionVector();
        ScrollCaretIntoView();
        Services.Controller.UpdateCommands();
        return;
    }
    if (Selector.Floating() || !Selector.BufferUsable())
        return;
    // Refused before anything moves.
    if (!Selector.CanPaste()) {
        Services.UI.Beep();
        return;
    }
    StoreEditString(false);
    CancelSelections();
    SaveUndo("");
    const bool chains = Selector.BufferHoldsChains();
    if (!chains)
        Web.Build();
    if (Selector.BufferIsText() && Selector.BufferRowCount() > 0)
        ShiftBelow(Cur.Pos, Selector.BufferRowCount(), ChainLastRow(Cur.Pos) + 1);
    std::int32_t cursor = Cur.Pos;
    Selector.PasteAt(cursor);
    Cur.Pos = cursor;
    if (!chains)
        Web.AdjustPaths();
    Cur.Reload();
    DB.SetModified(true);
    if (Selector.Floating()) {
        Services.Controller.DisableAllCommands();
        SetEditable(false);
        LoadEditString(false);
    } else {
        LoadEditString(false);
        Services.Controller.UpdateCommands();
    }
    RequestRepaint();
}

void TEditor::CancelFragment() { Selector.CancelFloating(); }

// ---------------------------------------------------------------- block moves

void TEditor::MoveLeft()
{
    if (!Ready())
        return;
    if (!Selector.MoveFloating(-1, 0) && Editable)
        MoveBlock(-1, 0);
}

void TEditor::MoveRight()
{
    if (!Ready())
        return;
    if (!Selector.MoveFloating(1, 0) && Editable)
        MoveBlock(1, 0);
}

void TEditor::MoveUp()
{
    if (!Ready())
        return;
    if (!Selector.MoveFloating(0, -1) && Editable)
        MoveBlock(0, -1);
}

void TEditor::MoveDown()
{
    if (!Ready())
        return;
    if (!Selector.MoveFloating(0, 1) && Editable)
        MoveBlock(0, 1);
}

void TEditor::MoveBlock(std::int32_t columns, std::int32_t rows)
{
    if (!EditAllowed())
        return;
    StoreEditString(true);
    Selector.SelectCursorIfEmpty();
    const bool chains = Selector.ChainsSelected();
    // The step is taken before the link web numbers the records, so that
    // undoing it gives the page's bytes back.
    SaveUndo("Move");
    if (!chains)
        Web.Build();
    Selector.MoveBy(columns, rows);
    if (!chains)
        Web.AdjustPaths();
    Cur.Reload();
    LoadEditString(false);
    ScrollCaretIntoView();
    DB.SetModified(true);
    Services.Controller.UpdateCommands();
}

// ---------------------------------------------------------------- arrows

std::int32_t TEditor::ClampStep(std::int32_t move, std::int32_t step) { return std::clamp(move + step, -127, 127); }

void TEditor::EditSecondText()
{
    if (Cur.ObjType != 'C')
        return;
    SecondText = true;
    Cur.CalcExtents();
    BindLine(&Cur.Text2, Cur.EndColumn, Cur.EndRow, Cur.Dir, 0, false);
    EStr.Start(true, Cur.ObjType, false);
    EStr.ShowCaret();
}

void TEditor::FollowPathEnd()
{
    Cur.CalcExtents();
    if (EStr.Text == &Cur.Text2) {
        EStr.Column = Cur.EndColumn;
        EStr.Row = Cur.EndRow;
        EStr.Alignment = Cur.Dir;
    }
}

TEditor::TPathState TEditor::SavePath() const { return {Cur.PathCount, Cur.Path, Cur.Dir}; }

void TEditor::FinishPathEdit(const TPathState& saved)
{
    if (!PathFits()) {
        Cur.PathCount = saved.Count;
        Cur.Path = saved.Moves;
        Cur.Dir = saved.Dir;
    }
    FollowPathEnd();
    if (Cur.PathCount != saved.Count || Cur.Path != saved.Moves || Cur.Dir != saved.Dir)
        DB.SetModified(true);
    RequestRepaint();
}

bool TEditor::PathFits() const
{
    std::int32_t column = Cur.Column, row = Cur.Row;
    auto inside = [&] { return column >= 0 && column <= 255 && row >= 0 && row <= 65535; };
    if (Cur.ObjType == 'C' && Cur.PathCount == 0)
        column += ObjWidth(static_cast<std::int32_t>(Cur.Text.size())) * Cur.Dir;
    for (std::int32_t i = 0; i < Cur.PathCount; ++i) {
        if (i % 2 == 0)
            column += Cur.Path[static_cast<std::size_t>(i)];
        else
            row += Cur.Path[static_cast<std::size_t>(i)];
        if (!inside())
            return false;
    }
    return inside();
}

void TEditor::EditConditionVector(bool horizontal, std::int32_t step)
{
    EditSecondText();
    const TPathState saved = SavePath();
    std::int32_t n = Cur.PathCount;
    auto move = [&](std::int32_t i) -> std::int8_t& { return Cur.Path[static_cast<std::size_t>(i)]; };
    const std::int32_t w = ObjWidth(static_cast<std::int32_t>(Cur.Text.size()));
    Cur.CalcExtents();
    const std::int8_t s = static_cast<std::int8_t>(Sign(step));
    if (horizontal) {
        if (n == 0) {
            // A step away from the box grows the straight arrow; a step the
            // other way moves the target to that side.
            if ((Cur.Dir > 0 && step >= 1) || (Cur.Dir < 0 && step < 1)) {
                move(0) = ClampMove((w + 1) * step);
                n = 1;
            }
            Cur.Dir = s;
        } else if (n % 2 == 0) {
            if (n <= 126) {
                move(n) = ClampMove(step);
                ++n;
                Cur.Dir = s;
            }
        } else if (!((Cur.EndColumn >= 255 && step > 0) || (Cur.EndColumn <= 0 && step < 0))) {
            move(n - 1) = static_cast<std::int8_t>(ClampStep(move(n - 1), step));
            if ((n == 1 && std::abs(move(0)) == w) || move(n - 1) == 0)
                --n;
        }
    } else {
        if (n == 0) {
            move(0) = ClampMove(w + 1);
            move(1) = ClampMove(step);
            n = 2;
            Cur.Dir = 1;
        } else if (n % 2 == 1) {
            if (n <= 126) {
                move(n) = ClampMove(step);
                ++n;
            }
        } else if (!((Cur.EndRow >= 65535 && step > 0) || (Cur.EndRow <= 0 && step < 0))) {
            move(n - 1) = static_cast<std::int8_t>(ClampStep(move(n - 1), step));
            if (move(n - 1) == 0) {
                --n;
                if (n > 0 && move(n - 1) == 0)
                    --n;
                // Back to the straight condition that a first row step
                // bent: its lead-out of text width + 1 goes as well.
                if (n == 1 && move(0) == w + 1)
                    n = 0;
            }
            if (n > 0)
                Cur.Dir = static_cast<std::int8_t>(Sign(move(n - 1)));
        }
    }
    Cur.PathCount = static_cast<std::uint8_t>(n);
    FinishPathEdit(saved);
}

void TEditor::EditJmpVector(bool horizontal, std::int32_t step)
{
    const TPathState saved = SavePath();
    std::int32_t n = Cur.PathCount;
    auto move = [&](std::int32_t i) -> std::int8_t& { return Cur.Path[static_cast<std::size_t>(i)]; };
    if (horizontal) {
        if (n % 2 == 0) {
            if (n <= 126) {
                move(n) = ClampMove(step);
                ++n;
                Cur.Dir = static_cast<std::int8_t>(Sign(step));
            }
        } else {
            move(n - 1) = static_cast<std::int8_t>(ClampStep(move(n - 1), step));
            if (move(n - 1) == 0)
                --n;
        }
    } else if (n % 2 == 1) {
        if (n <= 126) {
            move(n) = ClampMove(step);
            ++n;
        }
    } else {
        const std::int32_t last = n > 0 ? move(n - 1) : 0;
        if (!((step > 0 && last == 127) || (step < 0 && last < -126))) {
            if (n == 0) {
                if (step > 0) { // a straight jump vector bends downwards only
                    move(0) = 0;
                    move(1) = ClampMove(step);
                    n = 2;
                }
            } else {
                move(n - 1) = static_cast<std::int8_t>(ClampStep(move(n - 1), step));
                if (move(n - 1) == 0) {
                    --n;
                    if (move(n - 1) == 0)
                        --n;
                    else
                        Cur.Dir = static_cast<std::int8_t>(Sign(move(n - 1)));
                }
            }
        }
    }
    Cur.PathCount = static_cast<std::uint8_t>(n);
    FinishPathEdit(saved);
}

void TEditor::EditVector(std::int32_t columns, std::int32_t rows)
{
    if (!EditAllowed() || (columns == 0 && rows == 0) || !HasPath(Cur.ObjType))
        return;
    SaveUndo("EditVector");
    CancelSelections();
    if (rows != 0) {
        if (Cur.ObjType == 'C')
            EditConditionVector(false, rows);
        else
            EditJmpVector(false, rows);
    }
    if (columns != 0) {
        if (Cur.ObjType == 'C')
            EditConditionVector(true, columns);
        else
            EditJmpVector(true, columns);
    }
    ScrollCaretIntoView();
}

void TEditor::TabKey()
{
    if (!EditAllowed())
        return;
    CancelSelections();
    const std::int32_t n = Cur.PathCount;
    switch (Cur.ObjType) {
    case 'C':
        if (!SecondText || EStr.Text != &Cur.Text2) {
            EditSecondText();
        } else if (n == 0) {
            // The target goes to the other side of the box.
            SaveUndo("Mirror");
            Cur.Dir = static_cast<std::int8_t>(-Cur.Dir);
            FollowPathEnd();
            DB.SetModified(true);
        } else if (n % 2 == 0) {
            EStr.Mirror();
        }
        break;
    case 'J':
        if (n % 2 == 0) {
            EStr.Mirror();
            Cur.Dir = static_cast<std::int8_t>(-Cur.Dir);
        }
        break;
    case 'L':
        EStr.Mirror();
        break;
    case 'V':
        EStr.Mirror();
        Cur.Dir = static_cast<std::int8_t>(-Cur.Dir);
        break;
    default:
        break;
    }
    RequestRepaint();
    Services.Controller.UpdateCommands();
}

// ---------------------------------------------------------------- flags

void TEditor::WriteFlags()
{
    T_PObj o(&DB.Current);
    o.Pos = Cur.Pos;
    o.SetFlags(Cur.Flags);
    LoadEditString(false);
    RequestRepaint();
}

void TEditor::ToggleStopPoint()
{
    if (!Ready() || Cur.ObjType == 0)
        return;
    StoreEditString(false);
    const char t = Cur.ObjType;
    if (IsText(t) || ((t == 'V' || t == 'L') && !IsInterruptLabel(t, Cur.Text, Cur.Flags)))
        return;
    // A disabled object makes no code for a run to stop at: it takes no
    // stop point (one it carries from before can still be taken away).
    if ((Cur.Flags & ofDisabled) && !(Cur.Flags & ofBreakPoint))
        return;
    Cur.Flags ^= ofBreakPoint;
    WriteFlags();
    DB.SetModified(true);
}

bool TEditor::CanSetStopPoint() const
{
    const char t = Cur.ObjType;
    if (!HasPage() || t == 0 || IsText(t))
        return false;
    return IsInterruptLabel(t, Cur.Text, Cur.Flags) || (t != 'V' && t != 'L');
}

void TEditor::ToggleEnabled()
{
    if (!EditAllowed() || Cur.ObjType == 0)
        return;
    StoreEditString(false);
    SaveUndo("");
    Cur.Flags ^= ofDisabled;
    WriteFlags();
    DB.SetModified(true); // the controller's part after Enable/Disable
}

void TEditor::ToggleMacro()
{
    if (!EditAllowed() || Cur.ObjType == 0)
        return;
    StoreEditString(false);
    SaveUndo("");
    Cur.Flags ^= ofMacro;
    if (!(Cur.Flags & ofMacro))
        Cur.Flags &= static_cast<std::uint16_t>(~ofLongBranch);
    WriteFlags();
    DB.SetModified(true);
}

void TEditor::ToggleLongBranch()
{
    if (!EditAllowed() || Cur.ObjType == 0)
        return;
    StoreEditString(false);
    SaveUndo("");
    Cur.Flags ^= ofLongBranch;
    if (Cur.Flags & ofLongBranch)
        Cur.Flags |= ofMacro;
    WriteFlags();
    DB.SetModified(true);
}

void TEditor::DeleteAllStopPoints()
{
    if (!Ready())
        return;
    T_PObj o(&DB.Current);
    const TP0& b = Algorithm();
    for (std::int32_t p = 0; p < b.Size(); p = o.NextPos(p)) {
        o.Pos = p;
        o.SetFlags(static_cast<std::uint16_t>(o.Flags() & ~ofBreakPoint));
    }
    Cur.Flags &= static_cast<std::uint16_t>(~ofBreakPoint);
    DB.SetModified(true);
    Refresh(false);
}

bool TEditor::IsEnabled() const { return (Cur.Flags & ofDisabled) == 0; }

bool TEditor::IsNotMacro() const { return (Cur.Flags & ofMacro) == 0; }

bool TEditor::IsVertexOrLabel() const { return Cur.ObjType == 'V' || Cur.ObjType == 'L'; }

void TEditor::InsertTemplate(const std::string& text, bool macro)
{
    if (!EditAllowed())
        return;
    StoreEditString(true);
    if (!EStr.Bound() || (EStr.Text != &Cur.Text && EStr.Text != &Cur.Text2))
        return;
    const std::string before = *EStr.Text;
    const bool bold = EStr.Bold;
    EStr.Bold = macro;
    EStr.InsertText(text);
    if (*EStr.Text == before && !text.empty()) { // did not fit: nothing changes
        EStr.Bold = bold;
        return;
    }
    if (macro)
        Cur.Flags |= ofMacro;
    else
        Cur.Flags &= static_cast<std::uint16_t>(~(ofMacro | ofLongBranch));
    DB.SetModified(true);
    RedrawConditionVector();
    ScrollCaretIntoView();
}

// ---------------------------------------------------------------- setters

void TEditor::EditSetter()
{
    if (!EditAllowed() || Cur.ObjType != 'S')
        return;
    if (!Services.Setter.ComponentExists(Cur)) {
        Services.UI.Beep();
        ShowErrorBox(Services.UI, DB.Ctx.Messages[alNoComponent]);
        return;
    }
    if (!Services.Setter.Edit(Cur, false))
        return;
    Web.Build();
    const std::int32_t delta = Cur.Replace();
    if (delta != 0)
        Selector.ShiftRanges(Cur.Pos, delta);
    Web.AdjustPaths();
    Cur.Reload();
    Refresh(true);
    DB.SetModified(true);
}

void TEditor::ShowSetterHint(std::int32_t x, std::int32_t y, TShiftState shift)
{
    if (shift != 0 || !Ready() || !View)
        return;
    const std::int32_t c = WPage.CellWidth, h = WPage.RowHeight;
    const std::int32_t vc = ViewColumn(), vr = ViewRow();
    T_PObj& o = Exe;
    std::string hint;
    WalkPage(o, [&] {
        const std::int32_t top = (o.Row - vr) * h;
        if (o.ObjType != 'S' || x <= (o.Column - vc - 3) * c || x >= (o.Column - vc + 3) * c || y <= top ||
            y >= top + h)
            return false;
        hint = Services.Setter.GetCommentary(o);
        return true;
    });
    View->ShowHint(hint);
}

// ---------------------------------------------------------------- mouse

void TEditor::MouseDown(std::int32_t x, std::int32_t y, TShiftState shift, TMouseButton)
{
    if (!Ready())
        return;
    StoreEditString(true);
    if (Selector.MouseDown(x, y, shift))
        return;
    if (shift == ssLeft && !Selector.ChainsSelected() && ClickObject(x, y, shift)) {
        DragArmed = true;
        LastMouse = {x, y};
        return;
    }
    if (StartDrag(x, y, shift))
        return;
    if (shift == ssLeft) {
        StartPan(x, y);
        return;
    }
    if (shift == (ssAlt | ssLeft))
        StartVectorDrag(x, y);
    else if (shift == (ssShift | ssCtrl | ssAlt | ssLeft))
        InsertVertexAt(x, y);
}

bool TEditor::ClickObject(std::int32_t x, std::int32_t y, TShiftState)
{
    if (!Ready() || Selector.Floating())
        return false;
    StoreEditString(false);
    CancelSelections();
    const std::int32_t c = WPage.CellWidth, h = WPage.RowHeight;
    const std::int32_t half = WPage.HalfXWidth, xw = std::max(WPage.XWidth, 1);
    const std::int32_t vc = ViewColumn(), vr = ViewRow();
    T_PObj& o = Walker.Obj;
    std::int32_t hitPos = -1, hitX0 = 0;
    bool hitSecond = false;
    // Tests one text box; the first record in buffer order that has one
    // under the point wins.
    auto test = [&](std::int32_t row, std::int32_t x0, std::int32_t w, bool textLine, bool second) {
        const std::int32_t top = (row - vr) * h;
        if (y < top || y > top + h)
            return false;
        const std::int32_t left = textLine ? 0 : x0 - half;
        const std::int32_t right = textLine ? w + half : x0 - half + w + xw;
        if (x < left || x > right)
            return false;
        hitPos = o.Pos;
        hitX0 = x0;
        hitSecond = second;
        return true;
    };
    auto centred = [&](std::string_view text) {
        const std::int32_t w = TextWidth(text);
        return test(o.Row, (o.Column - vc) * c - w / 2, w, false, false);
    };
    auto target = [&] {
        const std::int32_t w = TextWidth(o.Text2);
        return test(o.EndRow, (o.EndColumn - vc) * c + ((o.Dir - 1) * w) / 2 + half * o.Dir, w, false, true);
    };
    WalkPage(o, [&] {
        switch (o.ObjType) {
        case 'F':
            return centred(o.Text);
        case 'C':
            return centred(o.Text) || target();
        case 'J':
            return target();
        case 'L':
        case 'V': {
            const std::int32_t w = TextWidth(o.Text);
            return test(o.Row, (o.Column - vc) * c + ((o.Dir - 1) * w) / 2 + half * o.Dir, w, false, false);
        }
        case 'S':
            return test(o.Row, (o.Column - vc) * c - 3 * c, 6 * c, false, false);
        case 'T':
        case 'Y':
            return test(o.Row, half - vc * c, TextWidth(o.Text), true, false);
        default:
            return false;
        }
    });
    if (hitPos < 0) {
        RequestRepaint();
        return false;
    }
    SecondText = hitSecond;
    EStr.Caret = 1 + RoundDiv(x - hitX0, xw);
    PlaceCursor(hitPos, false);
    ScrollCaretIntoView();
    return true;
}

bool TEditor::StartDrag(std::int32_t x, std::int32_t y, TShiftState shift)
{
    if (shift == (ssCtrl | ssLeft) || (shift == ssLeft && Selector.ChainsSelected())) {
        DragArmed = true;
        LastMouse = {x, y};
        return true;
    }
    return false;
}

bool TEditor::DoDrag(std::int32_t x, std::int32_t y, TShiftState shift)
{
    if (Services.Controller.State() != TControllerState::Editing || !DragArmed)
        return false;
    if (shift != ssLeft && shift != (ssCtrl | ssLeft)) {
        DragArmed = false;
        return false;
    }
    const std::int32_t columns = (x - LastMouse.X) / WPage.CellWidth;
    const std::int32_t rows = (y - LastMouse.Y) / WPage.RowHeight;
    if (columns == 0 && rows == 0)
        return true;
    LastMouse.X += columns * WPage.CellWidth;
    LastMouse.Y += rows * WPage.RowHeight;
    MoveBlock(columns, rows);
    return true;
}

void TEditor::StartPan(std::int32_t x, std::int32_t y)
{
    Panning = true;
    LastMouse = {x, y};
    if (View)
        View->SetCursorShape(TViewCursor::crSizeAll);
}

void TEditor::Pan(std::int32_t x, std::int32_t y, bool continuing)
{
    if (!Panning)
        return;
    const TControllerState state = Services.Controller.State();
    if (continuing && state != TControllerState::Floating && state != TControllerState::NoProject) {
        const std::int32_t columns = (x - LastMouse.X) / WPage.CellWidth;
        const std::int32_t rows = (y - LastMouse.Y) / WPage.RowHeight;
        if (columns != 0 || rows != 0) {
            ScrollBy(-columns, -rows);
            LastMouse.X += columns * WPage.CellWidth;
            LastMouse.Y += rows * WPage.RowHeight;
        }
        return;
    }
    Panning = false;
    if (View)
        View->SetCursorShape(TViewCursor::crDefault);
}

std::int32_t TEditor::FindVectorEnd(std::int32_t x, std::int32_t y)
{
    const std::int32_t c = WPage.CellWidth, h = WPage.RowHeight;
    const std::int32_t vc = ViewColumn(), vr = ViewRow();
    T_PObj& o = Walker.Obj;
    std::int32_t found = -1;
    WalkPage(o, [&] {
        if (!HasPath(o.ObjType))
            return false;
        const std::int32_t ex = (o.EndColumn - vc) * c - c / 2;
        const std::int32_t ey = (o.EndRow - vr) * h;
        if (x > ex && x < ex + c && y > ey && y < ey + h) {
            VectorDragArmed = true;
            found = o.Pos;
            return true;
        }
        if (o.ObjType != 'C')
            return false;
        const std::int32_t w = ObjWidth(static_cast<std::int32_t>(o.Text.size()));
        const std::int32_t top = (o.Row - vr) * h;
        if (x <= (o.Column - vc - w) * c || x >= (o.Column - vc + w) * c || y <= top || y >= top + h)
            return false;
        if (o.Path.Count() == 0)
            VectorDragArmed = true;
        found = o.Pos;
        return true;
    });
    return found;
}

void TEditor::StartVectorDrag(std::int32_t x, std::int32_t y)
{
    if (!Ready() || Selector.Floating())
        return;
    StoreEditString(false);
    CancelSelections();
    const std::int32_t position = FindVectorEnd(x, y);
    if (position < 0) {
        RequestRepaint();
        return;
    }
    EStr.Caret = 1;
    SecondText = true;
    PlaceCursor(position, false);
    ScrollCaretIntoView();
}

void TEditor::DragVector(std::int32_t x, std::int32_t y, bool continuing)
{
    if (!Ready() || !Editable || !VectorDragArmed)
        return;
    VectorDragArmed = continuing;
    if (!continuing || !HasPath(Cur.ObjType))
        return;
    const std::int32_t c = WPage.CellWidth, h = WPage.RowHeight;
    const std::int32_t vc = ViewColumn(), vr = ViewRow();
    if (Cur.ObjType == 'C') {
        const std::int32_t w = ObjWidth(static_cast<std::int32_t>(Cur.Text.size()));
        const std::int32_t top = (Cur.Row - vr) * h;
        if (x > (Cur.Column - vc - w) * c && x < (Cur.Column - vc + w) * c && y > top && y < top + h) {
            const std::int32_t middle = (Cur.Column - vc) * c;
            if (x < middle && Cur.Dir > 0)
                EditVector(-1, 0);
            else if (x >= middle && Cur.Dir < 0)
                EditVector(1, 0);
            return;
        }
    }
    Cur.CalcExtents();
    const std::int32_t columns = RoundDiv(x, c) - (Cur.EndColumn - vc);
    const std::int32_t rows = RoundDiv(y - h / 2, h) - (Cur.EndRow - vr);
    EditVector(columns, rows);
}

void TEditor::InsertVertexAt(std::int32_t x, std::int32_t y)
{
    if (!EditAllowed())
        return;
    StoreEditString(false);
    const std::int32_t c = WPage.CellWidth, h = WPage.RowHeight;
    const T_PObj nav(&DB.Current);
    const std::int32_t at = nav.NextPos(nav.ChainEnd(nav.ChainStart(Cur.Pos)));
    TEObj vertex(&DB.Current);
    vertex.ObjType = 'V';
    vertex.Pos = at;
    vertex.Column = static_cast<std::uint8_t>(std::clamp((ViewColumn() * c + x) / c, 0, 255));
    vertex.Row = ClampRow((ViewRow() * h + y) / h);
    vertex.Dir = 1;
    const std::int32_t length = vertex.Insert();
    if (length == 0)
        return;
    // A selection left standing keeps its records.
    Selector.ShiftRanges(at - 1, length);
    PlaceCursor(at, true);
    ScrollCaretIntoView();
    DB.SetModified(true);
}

void TEditor::MouseMove(std::int32_t x, std::int32_t y, TShiftState shift)
{
    if (!Ready())
        return;
    ShowSetterHint(x, y, shift);
    if (DoDrag(x, y, shift))
        return;
    Selector.MouseMove(x, y, shift);
    DragVector(x, y, shift == (ssAlt | ssLeft));
    Pan(x, y, shift == ssLeft);
}

void TEditor::MouseUp(std::int32_t x, std::int32_t y, TShiftState shift, TMouseButton button)
{
    if (!Ready())
        return;
    if (Selector.MouseUp(x, y, shift, button)) {
        CursorHidden = true;
        EStr.HideCaret();
        RequestRepaint();
    }
    if (button == TMouseButton::mbLeft) {
        DragVector(x, y, false);
        Pan(x, y, false);
        DragArmed = false;
    }
}

void TEditor::DoubleClick()
{
    if (Ready() && Cur.ObjType == 'S')
        EditSetter();
}

void TEditor::Blink()
{
    if (!Ready() || Cur.ObjType == 'S' || Services.Controller.State() != TControllerState::Editing)
        return;
    if (EStr.Text != &Cur.Text && EStr.Text != &Cur.Text2)
        return;
    EStr.Blink();
    RequestRepaint();
}

// ---------------------------------------------------------------- search

void TEditor::Search(bool show)
{
    if (!Ready())
        return;
    // Storing the text ends the editing of a condition's second text:
    // whether the caret stands in it is taken first.
    bool second = SecondText;
    StoreEditString(true);
    CancelSelections();
    std::int32_t position = Cur.Pos, caret = EStr.Caret;
    if (Services.Search.Find(position, caret, second, show)) {
        SecondText = second;
        EStr.Caret = caret;
        PlaceCursor(position, false);
    }
    ScrollCaretIntoView();
}

void TEditor::Find() { Search(true); }

void TEditor::FindNext() { Search(false); }

// ---------------------------------------------------------------- execution point

void TEditor::ShowExePoint(std::int32_t position, TPg* page, bool isError)
{
    if (!Ready())
        return;
    BaseMarker = isError ? static_cast<std::uint8_t>(msErrorBoxColor | CursorMarker) : 0;
    PrevExePos = ExePos;
    if (position >= 0 && page) {
        if (page != DB.Current)
            PrevExePos = -1; // it was a record of the page left
        DB.Current = page;
        Services.Controller.SelectPage(page);
        Cur.Pos = ValidPosition(page->Algorithm.SavedObjectPosition);
        EnsureRecord();
        Cur.Reload();
    }
    // Only a record of the page can be the execution point.
    if (position >= 0 && (position >= Algorithm().Size() || ValidPosition(position) != position))
        position = -1;
    ExePos = position;
    if (position < 0) {
        LoadEditString(false);
        RequestRepaint();
        return;
    }
    Exe.Pos = position;
    Exe.Resync();
    ClearAndLoad(true);
    ScrollIntoView(Exe.Column, Exe.Row, 1, Exe.Text, Exe.Dir);
}

void TEditor::EndDebug()
{
    ExePos = -1;
    PrevExePos = -1;
    EStr.ClearMarkBit();
    BaseMarker = 0;
    DebugFlag = false;
    SetEditable(true);
    Refresh(false);
}
