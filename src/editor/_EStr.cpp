#include "editor/_EStr.h"

#include "editor/_WObj.h"
#include "editor/_WPage.h"
#include "model/_DB.h"

#include <algorithm>

TEStr::TEStr(TDB& db, IUserServices& ui, const TWPage& wpage, TWObj* wobj) : DB(db), UI(ui), WPage(wpage), WObj(wobj) {}

// ---------------------------------------------------------------- state

void TEStr::SetActive(bool flag)
{
    HideCaret();
    Active = flag;
}

void TEStr::Start(bool reset, char typeLetter, bool cellMode)
{
    if (!Text)
        return;
    CellMode = cellMode;
    TypeLetter = typeLetter;
    Modified = false;
    FirstKeyReplaces = reset;
    const auto end = static_cast<std::int32_t>(Text->size()) + 1;
    if (reset)
        Caret = 1;
    else
        Caret = std::clamp(Caret, 1, end);
    ScrollOffset = 0;
    ClearSelection();
}

void TEStr::RecordUndo(const std::string& name)
{
    if (!CellMode && SaveUndo)
        SaveUndo(name);
}

bool TEStr::FitLine(std::string& line)
{
    while (static_cast<std::int32_t>(line.size()) > MaxLength && line.back() == ' ')
        line.pop_back();
    return static_cast<std::int32_t>(line.size()) <= MaxLength;
}

std::int32_t TEStr::AfterInsert(std::int32_t caret, std::size_t inserted) const
{
    // Behind the inserted text, unless FitLine cut its own trailing blanks:
    // then at the end of the line.
    return std::min(caret + static_cast<std::int32_t>(inserted), static_cast<std::int32_t>(Text->size()) + 1);
}

// ---------------------------------------------------------------- typing

bool TEStr::KeyPress(char c)
{
    if (!Ready() || static_cast<unsigned char>(c) < 32)
        return false;
    // Worked out on a copy, so that a refused key changes nothing.
    std::string line = *Text;
    std::int32_t caret = std::clamp(Caret, 1, static_cast<std::int32_t>(line.size()) + 1);
    const bool hadSelection = HasSelection();
    if (hadSelection) {
        const std::int32_t first = std::clamp(SelFirst, 1, static_cast<std::int32_t>(line.size()) + 1);
        const std::int32_t last = std::clamp(SelLast, first - 1, static_cast<std::int32_t>(line.size()));
        line.erase(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
        caret = first;
    }
    if (FirstKeyReplaces) {
        line.clear();
        caret = 1;
    }
    // Every key keeps room for two characters; lines bound padded with
    // blanks give up a trailing blank instead.
    while (static_cast<std::int32_t>(line.size()) > MaxLength - 2) {
        if (line.back() != ' ')
            return false;
        line.pop_back();
    }
    caret = std::min(caret, static_cast<std::int32_t>(line.size()) + 1);
    const auto at = static_cast<std::size_t>(caret - 1);
    if (c == '-' && caret > 1 && line[at - 1] == '+') {
        line[at - 1] = PlusMinus;
    } else if (c == '`') {
        line.insert(at, "->");
        caret += 2;
    } else {
        line.insert(at, 1, c);
        caret += 1;
    }

    EraseText();
    *Text = std::move(line);
    Caret = caret;
    FirstKeyReplaces = false;
    ClearSelection();
    if (hadSelection)
        RecordUndo("");
    Modified = true;
    DB.SetModified(true);
    Paint();
    return true;
}

void TEStr::InsertText(const std::string& text)
{
    if (!Ready())
        return;
    std::string line = FirstKeyReplaces ? std::string() : *Text;
    std::int32_t caret = FirstKeyReplaces ? 1 : std::clamp(Caret, 1, static_cast<std::int32_t>(line.size()) + 1);
    // The line's text and the whole template must fit, the template's own
    // trailing blanks included; the line's padding gives way.
    const std::size_t used = line.find_last_not_of(' ') + 1; // 0 for a blank line
    if (used + text.size() > static_cast<std::size_t>(MaxLength)) {
        UI.Beep();
        return;
    }
    line.insert(static_cast<std::size_t>(caret - 1), text);
    if (!FitLine(line)) {
        UI.Beep();
        return;
    }
    EraseText();
    *Text = std::move(line);
    Caret = AfterInsert(caret, text.size());
    FirstKeyReplaces = false;
    Paint();
    RecordUndo("");
    Modified = true;
}

void TEStr::Delete()
{
    if (!Ready())
        return;
    if (HasSelection()) {
        DeleteSelection();
        return;
    }
    if (Caret >= 1 && Caret <= static_cast<std::int32_t>(Text->size())) {
        EraseText();
        Text->erase(static_cast<std::size_t>(Caret - 1), 1);
        Modified = true;
        Paint();
    }
}

void TEStr::BackSpace()
{
    if (!Ready())
        return;
    FirstKeyReplaces = false;
    if (HasSelection()) {
        DeleteSelection();
        return;
    }
    if (Caret > 1 && Caret <= static_cast<std::int32_t>(Text->size()) + 1) {
        EraseText();
        Text->erase(static_cast<std::size_t>(Caret - 2), 1);
        --Caret;
        Modified = true;
        Paint();
    }
}

// ---------------------------------------------------------------- caret and selection

bool TEStr::HasSelection() const
{
    return SelFirst >= 1 && SelLast >= SelFirst;
}

void TEStr::ClearSelection()
{
    SelFirst = -1;
    SelLast = -1;
}

void TEStr::NormalizeSelection()
{
    if (SelFirst > SelLast || SelFirst < 1)
        ClearSelection();
}

bool TEStr::CaretLeft()
{
    if (!Ready())
        return false;
    HideCaret();
    FirstKeyReplaces = false;
    if (Caret <= 1)
        return false;
    --Caret;
    return true;
}

bool TEStr::CaretRight()
{
    if (!Ready())
        return false;
    HideCaret();
    FirstKeyReplaces = false;
    if (Caret > static_cast<std::int32_t>(Text->size()))
        return false;
    ++Caret;
    return true;
}

void TEStr::Left()
{
    if (!Ready())
        return;
    const bool had = HasSelection();
    ClearSelection();
    if (CaretLeft() || had)
        Paint();
    else
        ShowCaret();
}

void TEStr::Right()
{
    if (!Ready())
        return;
    const bool had = HasSelection();
    ClearSelection();
    if (CaretRight() || had)
        Paint();
    else
        ShowCaret();
}

void TEStr::Home()
{
    if (!Ready())
        return;
    HideCaret();
    FirstKeyReplaces = false;
    Caret = 1;
    Paint();
}

void TEStr::GoEnd()
{
    if (!Ready())
        return;
    HideCaret();
    FirstKeyReplaces = false;
    Caret = LastNonBlank() + 1;
    Paint();
}

void TEStr::SelectLeft()
{
    if (!Ready())
        return;
    if (!CaretLeft()) {
        ShowCaret();
        return;
    }
    const std::int32_t c = Caret;
    if (HasSelection()) {
        if (c == SelLast)
            SelLast = c - 1;
        else
            SelFirst = c;
    } else {
        SelFirst = SelLast = c;
    }
    NormalizeSelection();
    Paint();
}

void TEStr::SelectRight()
{
    if (!Ready())
        return;
    if (!CaretRight()) {
        ShowCaret();
        return;
    }
    const std::int32_t c = Caret;
    if (HasSelection()) {
        if (SelFirst + 1 == c)
            SelFirst = c;
        else
            SelLast = c - 1;
    } else {
        SelFirst = SelLast = c - 1;
    }
    NormalizeSelection();
    Paint();
}

void TEStr::SelectHome()
{
    if (!Ready())
        return;
    HideCaret();
    FirstKeyReplaces = false;
    const std::int32_t old = Caret;
    if (!HasSelection())
        SelLast = old - 1;
    else if (SelLast == old - 1)
        SelLast = SelFirst - 1;
    SelFirst = 1;
    Caret = 1;
    NormalizeSelection();
    Paint();
}

void TEStr::SelectEnd()
{
    if (!Ready())
        return;
    HideCaret();
    FirstKeyReplaces = false;
    const std::int32_t old = Caret;
    Caret = LastNonBlank() + 1;
    if (!HasSelection())
        SelFirst = old;
    else if (SelFirst == old)
        SelFirst = SelLast + 1;
    SelLast = Caret - 1;
    NormalizeSelection();
    Paint();
}

void TEStr::DeleteSelection()
{
    if (!Ready() || !HasSelection())
        return;
    const auto size = static_cast<std::int32_t>(Text->size());
    const std::int32_t first = std::min(SelFirst, size + 1);
    const std::int32_t last = std::min(SelLast, size);
    EraseText();
    if (last >= first)
        Text->erase(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
    Caret = first;
    ClearSelection();
    Paint();
    RecordUndo("");
    Modified = true;
}

// ---------------------------------------------------------------- clipboard

void TEStr::Copy()
{
    if (!Ready() || !HasSelection())
        return;
    const auto size = static_cast<std::int32_t>(Text->size());
    const std::int32_t first = std::min(SelFirst, size + 1);
    const std::int32_t last = std::min(SelLast, size);
    // A selection that holds no character of the text copies nothing: an
    // empty clipboard marked as text would make a later Paste in the flow
    // chart insert nothing instead of the objects copied before.
    if (last < first)
        return;
    Clipboard = Text->substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
    ClipboardFlag = true;
}

void TEStr::Cut()
{
    if (!Ready() || !HasSelection())
        return;
    Copy();
    HideCaret();
    DeleteSelection();
    DB.SetModified(true);
}

void TEStr::Paste()
{
    if (!Ready())
        return;
    // Worked out on a copy: a paste that would make the line longer than
    // 250 characters beeps and changes nothing, as an inserted template
    // does.
    std::string line = *Text;
    std::int32_t caret = std::clamp(Caret, 1, static_cast<std::int32_t>(line.size()) + 1);
    if (HasSelection()) {
        const std::int32_t first = std::min(SelFirst, static_cast<std::int32_t>(line.size()) + 1);
        const std::int32_t last = std::min(SelLast, static_cast<std::int32_t>(line.size()));
        if (last >= first)
            line.erase(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
        caret = first;
    }
    line.insert(static_cast<std::size_t>(caret - 1), Clipboard);
    if (!FitLine(line)) {
        UI.Beep();
        return;
    }
    EraseText();
    *Text = std::move(line);
    Caret = AfterInsert(caret, Clipboard.size());
    // The pasted text is kept: the next key must not replace it.
    FirstKeyReplaces = false;
    ClearSelection();
    Paint();
    RecordUndo("");
    Modified = true;
}

// ---------------------------------------------------------------- the rest

void TEStr::Mirror()
{
    if (!Ready())
        return;
    EraseText();
    Alignment = -Alignment;
    Paint();
    Modified = true;
    RecordUndo("Mirror");
}

std::int32_t TEStr::FirstNonBlank() const
{
    if (!Text || Text->empty())
        return 1;
    const std::size_t i = Text->find_first_not_of(' ');
    return i == std::string::npos ? static_cast<std::int32_t>(Text->size()) + 1 : static_cast<std::int32_t>(i) + 1;
}

std::int32_t TEStr::LastNonBlank() const
{
    if (!Text)
        return 0;
    const std::size_t i = Text->find_last_not_of(' ');
    return i == std::string::npos ? 0 : static_cast<std::int32_t>(i) + 1;
}

// ---------------------------------------------------------------- geometry and drawing

void TEStr::SetTextFont(TColor color) const
{
    TFont f = Canvas->Font();
    f.Color = color;
    f.Style = Bold ? TFontStyles(fsBold) : TFontStyles(0);
    Canvas->SetFont(f);
}

std::int32_t TEStr::TextWidth(std::string_view text) const
{
    if (!Canvas || text.empty())
        return 0;
    SetTextFont(Canvas->Font().Color);
    return Canvas->TextWidth(text);
}

std::int32_t TEStr::TextX() const
{
    const std::int32_t c = WPage.CellWidth;
    if (CellMode)
        return CellLeft - ScrollOffset + c / 4;
    const std::int32_t w = Text ? TextWidth(*Text) : 0;
    return (Column - ViewColumn) * c + (w * (Alignment - 1)) / 2 + (c / 4) * Alignment;
}

std::int32_t TEStr::CaretX() const
{
    if (!Text)
        return TextX();
    const auto n = static_cast<std::size_t>(std::clamp(Caret - 1, 0, static_cast<std::int32_t>(Text->size())));
    return TextX() + TextWidth(std::string_view(*Text).substr(0, n));
}

std::int32_t TEStr::LineTop() const
{
    return (Row - ViewRow) * WPage.RowHeight;
}

void TEStr::ScrollField()
{
    if (!CellMode || !Text)
        return;
    const std::int32_t x = CaretX();
    const std::int32_t right = CellLeft + CellWidth;
    if (x > right) {
        ScrollOffset += x - right;
    } else if (x < CellLeft) {
        ScrollOffset -= (CellLeft - x) + CellWidth / 2;
    } else if (x + ScrollOffset < CellLeft + CellWidth / 2) {
        // The text in front of the caret fits in the cell's left half:
        // show the text from its start.
        ScrollOffset = 0;
    }
    ScrollOffset = std::max(ScrollOffset, 0);
}

void TEStr::DrawLine(TColor textColor, TColor backColor, TColor selColor, TColor selBackColor, bool markers)
{
    const std::string& text = *Text;
    const std::int32_t x = TextX();
    const std::int32_t y = LineTop();
    const TRect cell{CellLeft, y, CellLeft + CellWidth, y + WPage.RowHeight};
    Canvas->SetBrush({backColor, TBrushStyle::bsSolid});
    SetTextFont(textColor);
    if (CellMode)
        Canvas->TextRect(cell, x, y, text);
    else
        Canvas->TextOut(x, y, text);
    if (HasSelection()) {
        const auto size = static_cast<std::int32_t>(text.size());
        const std::int32_t first = std::min(SelFirst, size + 1);
        const std::int32_t last = std::min(SelLast, size);
        if (last >= first) {
            std::string_view all(text);
            const std::int32_t sx = x + TextWidth(all.substr(0, static_cast<std::size_t>(first - 1)));
            const std::string_view part = all.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
            Canvas->SetBrush({selBackColor, TBrushStyle::bsSolid});
            SetTextFont(selColor);
            if (CellMode)
                Canvas->TextRect(cell, sx, y, part);
            else
                Canvas->TextOut(sx, y, part);
        }
    }
    if (!CellMode && markers && WObj) {
        std::uint8_t style = MarkerStyle;
        if (textColor == clWhite && backColor == clWhite)
            style &= static_cast<std::uint8_t>(~(2u | 8u | 16u)); // white tick and box
        // The marker goes where the text goes, also while printing.
        ICanvas* painterCanvas = WObj->Canvas;
        WObj->Canvas = Canvas;
        WObj->DrawMarker(x - 2, y, style);
        WObj->Canvas = painterCanvas;
    }
    Canvas->SetBrush({clWhite, TBrushStyle::bsSolid});
}

void TEStr::Paint()
{
    if (!Text || !Canvas)
        return;
    // The picture is drawn anew; a caret left on it would be drawn over.
    HideCaret();
    if (CellMode)
        ScrollField();
    DrawLine(WPage.EditColor, clWhite, WPage.SelectedColor, WPage.SelectedBackColor, true);
    ShowCaret();
}

void TEStr::PaintLine()
{
    if (!Text || !Canvas)
        return;
    if (CellMode)
        ScrollField();
    DrawLine(WPage.EditColor, clWhite, WPage.SelectedColor, WPage.SelectedBackColor, true);
}

void TEStr::PaintCaret()
{
    if (CaretShown && Text && Canvas)
        DrawCaret(true);
}

void TEStr::EraseText()
{
    if (!Text || !Canvas)
        return;
    HideCaret();
    DrawLine(clWhite, clWhite, clWhite, clWhite, true);
}

void TEStr::DrawCaret(bool show)
{
    const std::int32_t h = WPage.RowHeight;
    const std::int32_t x = CaretX();
    const std::int32_t y = LineTop();
    TPen pen = Canvas->Pen();
    pen.Color = clWhite;
    pen.Width = h / 8;
    pen.Style = TPenStyle::psSolid;
    pen.Mode = show ? TPenMode::pmXor : TPenMode::pmCopy;
    Canvas->SetPen(pen);
    Canvas->MoveTo(x, y + 2);
    Canvas->LineTo(x, y + h - 2);
    pen.Mode = TPenMode::pmCopy;
    Canvas->SetPen(pen);
}

void TEStr::Blink()
{
    if (!Ready() || !Canvas)
        return;
    if (CaretShown)
        HideCaret();
    else
        ShowCaret();
}

void TEStr::HideCaret()
{
    if (!CaretShown)
        return;
    CaretShown = false;
    if (Text && Canvas)
        DrawCaret(false);
}

void TEStr::ShowCaret()
{
    if (CaretShown || !Ready() || !Canvas)
        return;
    if (CanEditText && !CanEditText())
        return;
    DrawCaret(true);
    CaretShown = true;
}

void TEStr::Suspend()
{
    HideCaret();
}

void TEStr::Resume()
{
    ShowCaret();
}
