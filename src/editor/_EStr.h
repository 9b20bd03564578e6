#pragma once
// The in-place line editor: edits one line of text where it stands on the
// paint box, either the text of the flow chart's cursor object or the text
// of the data table's current cell (cell mode). It owns the caret, the text
// selection, a one-entry clipboard, the 250-character limit, the typing
// shortcuts ("+" then "-" types "±", the backquote types "->"), flipping
// the side of a text and the caret blink. It does not own the text: it
// edits a string of the bound object, and draws it itself.
//
// Texts are Windows-1251 bytes. Indexes are 1-based, as the caret counts:
// the caret stands in front of character Caret (1 .. length + 1).

#include "platform/Canvas.h"
#include "platform/UserServices.h"

#include <cstdint>
#include <functional>
#include <string>

class TDB;
class TWPage;
class TWObj;

class TEStr {
public:
    // The longest line of object text.
    static constexpr std::int32_t MaxLength = 250;
    // "±" in the Windows Cyrillic code page.
    static constexpr char PlusMinus = '\xB1';

    // wobj draws the bound object's marker; without one no marker is drawn.
    TEStr(TDB& db, IUserServices& ui, const TWPage& wpage, TWObj* wobj = nullptr);
    TEStr(const TEStr&) = delete;
    TEStr& operator=(const TEStr&) = delete;

    void SetCanvas(ICanvas* canvas) { Canvas = canvas; }
    ICanvas* GetCanvas() const { return Canvas; }

    // The caret is hidden first.
    void SetActive(bool flag);
    // Begins editing the bound text (nothing while unbound). With reset the
    // caret goes to 1 and the first typed key replaces the whole text.
    void Start(bool reset, char typeLetter, bool cellMode);

    // A typed character; false when refused (nothing changed, no signal).
    bool KeyPress(char c);
    // A template's text at the caret; beeps, changing nothing, unless the
    // line's text without its trailing blanks and the whole template fit
    // into 250 characters.
    void InsertText(const std::string& text);
    void Delete();
    void BackSpace();

    bool CaretLeft();
    bool CaretRight();
    void Left();
    void Right();
    void Home();
    void GoEnd();
    void SelectLeft();
    void SelectRight();
    void SelectHome();
    void SelectEnd();
    void ClearSelection();
    void NormalizeSelection();
    void DeleteSelection();
    bool HasSelection() const;

    void Copy();
    void Cut();
    void Paste();

    void Mirror();
    std::int32_t FirstNonBlank() const;
    std::int32_t LastNonBlank() const;

    void Paint();
    void EraseText();
    void Blink();
    void HideCaret();
    void ShowCaret();
    void Suspend();
    void Resume();
    void ClearMarkBit() { MarkerStyle &= static_cast<std::uint8_t>(~0x10u); }
    // For a view that paints its whole picture anew: the line as Paint
    // draws it, without touching the caret, and the caret where it stands
    // when it is shown (over the picture, as Blink shows it).
    void PaintLine();
    void PaintCaret();
    // In cell mode, scrolls the text inside the cell so that the caret
    // stays visible.
    void ScrollField();

    // Geometry, in pixels of the canvas.
    std::int32_t TextX() const;
    std::int32_t CaretX() const;
    std::int32_t LineTop() const;
    // Pixel width of a text in the editor's font; 0 without a canvas.
    std::int32_t TextWidth(std::string_view text) const;

    bool Bound() const { return Text != nullptr; }

    // Set by the bound object's owner before Start.
    std::string* Text = nullptr;
    std::int32_t Column = 0;
    std::int32_t Row = 0;
    std::int32_t Alignment = 0; // -1 ends left of the point, 0 centred, 1 starts right of it
    std::uint8_t MarkerStyle = 0;
    bool Bold = false;
    // The first visible column and row of the view the editor draws on.
    std::int32_t ViewColumn = 0;
    std::int32_t ViewRow = 0;
    // Cell mode: the cell's left edge and width in pixels, and how far its
    // text is scrolled to the left.
    bool CellMode = false;
    std::int32_t CellLeft = 0;
    std::int32_t CellWidth = 0;
    std::int32_t ScrollOffset = 0;

    std::int32_t Caret = 1;
    bool Active = true;
    bool CaretShown = false;
    bool FirstKeyReplaces = false;
    std::int32_t SelFirst = -1; // inclusive; -1 when nothing is selected
    std::int32_t SelLast = -1;
    std::string Clipboard;
    // The clipboard holds text: the flow-chart editor's Paste then inserts
    // text rather than objects. Cleared by whoever copies something else.
    bool ClipboardFlag = false;
    bool Modified = false;
    char TypeLetter = 0;

    // The flow-chart editor's undo step, taken after a change of the text
    // (the page still holds the text as it was). Not called in cell mode:
    // the data table takes its own steps before each edit.
    std::function<void(const std::string& name)> SaveUndo;
    // Whether the caret may be shown (a project is open and the state is
    // editing); always when unset.
    std::function<bool()> CanEditText;

private:
    bool Ready() const { return Text != nullptr && Active; }
    void RecordUndo(const std::string& name);
    // Cuts a line grown past 250 characters back by its trailing blanks;
    // false when it still does not fit.
    static bool FitLine(std::string& line);
    // The caret after inserting at caret into the bound text, never past
    // its end.
    std::int32_t AfterInsert(std::int32_t caret, std::size_t inserted) const;
    void SetTextFont(TColor color) const;
    void DrawLine(TColor textColor, TColor backColor, TColor selColor, TColor selBackColor, bool markers);
    void DrawCaret(bool show);

    TDB& DB;
    IUserServices& UI;
    const TWPage& WPage;
    TWObj* WObj;
    ICanvas* Canvas = nullptr;
};
