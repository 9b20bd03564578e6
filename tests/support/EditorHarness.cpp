/*
 * Drives the flow-chart editor the way a user would and turns its state into values a test can
 * compare. LoadBytes() replaces the document with a single page and brings the editor and the
 * commands to a fresh editing state; keys and mouse events then go through the shell's routing.
 * The query methods number records by their order on the page, because byte positions shift with
 * edits. At the end stand a structure check for pages and a fixed set of sample pages.
 */
#include "support/EditorHarness.h"

#include "platform/CodePage.h"
#include "support/KeyScript.h"
#include "support/PageBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

// ---------------------------------------------------------------- harness

TEditorHarness::TEditorHarness(std::string_view lines, std::int32_t width, std::int32_t height)
    : TShellRig(true, width, height)
{
    // Tests start with a chip defined; one that needs the other answer calls SetChipDefined(false)
    // after construction.
    SetChipDefined(true);
    Load(lines);
}

TEditorHarness::TEditorHarness(ICanvas& screen, std::string_view lines) : TShellRig(true, screen)
{
    SetChipDefined(true);
    Load(lines);
}

void TEditorHarness::Load(std::string_view lines) { LoadBytes(BuildRecords(lines)); }

// The order matters: the new page must be in place before the editor is reset, since its cursor is
// a byte position in the page's records and would otherwise refer to the old ones. The commands
// are updated last, when state, editability and debug mode are settled.
void TEditorHarness::LoadBytes(const std::vector<std::uint8_t>& bytes)
{
    DB.Clear();
    DB.AddPage(0);
    Page().Algorithm.Assign(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    SetState(TControllerState::Editing);
    Editor.SetEditable(true);
    Editor.SetDebug(false);
    Editor.Reset();
    Core->Controller.UpdateCommands();
}

void TEditorHarness::Keys(std::string_view script)
{
    Core->Controller.UpdateCommands();
    TShellRig::Keys(script);
}

void TEditorHarness::Key(std::string_view name)
{
    Core->Controller.UpdateCommands();
    const TKeyStroke k = ParseKey(name);
    Core->Routing.KeyDown(k.Key, k.Shift);
    // The release is sent as well because some keys, such as Tab, are taken on release.
    Core->Routing.KeyUp(k.Key, k.Shift);
}

int TEditorHarness::ChipChecks() const
{
    // The count runs over all recorded calls, so a test of a single action compares the values
    // before and after it.
    return static_cast<int>(std::count(FakeOperations.Calls.begin(), FakeOperations.Calls.end(), "CheckChipDefined"));
}

void TEditorHarness::Press(std::int32_t x, std::int32_t y, TShiftState shift, TMouseButton button)
{
    Core->Routing.MouseDown(x, y, shift, button);
}

void TEditorHarness::Move(std::int32_t x, std::int32_t y, TShiftState shift) { Core->Routing.MouseMove(x, y, shift); }

void TEditorHarness::Release(std::int32_t x, std::int32_t y, TShiftState shift, TMouseButton button)
{
    Core->Routing.MouseUp(x, y, shift, button);
}
void TEditorHarness::Click(std::int32_t x, std::int32_t y, TShiftState keys)
{
    // The left button is added to the held state for the press only; at the release it is no
    // longer held, so just the modifier keys are passed.
    Press(x, y, keys | ssLeft);
    Release(x, y, keys);
}

// Counts from the first visible column: with cells 18 pixels wide, column 5 lies at 90, and at 54
// once the view is scrolled to column 2. Columns left of the view give negative pixels.
std::int32_t TEditorHarness::X(std::int32_t column) const
{
    return (column - Page().Algorithm.ViewColumn) * WPage.CellWidth;
}

std::int32_t TEditorHarness::Y(std::int32_t row) const { return (row - Page().Algorithm.ViewRow) * WPage.RowHeight; }

void TEditorHarness::Paint()
{
    // The canvas records what is drawn, so without clearing, the picture would follow the earlier
    // ones.
    Canvas.Clear();
    Editor.PaintView(Canvas);
}

std::vector<std::uint8_t> TEditorHarness::Bytes() const
{
    const TP0& b = Page().Algorithm;
    return {b.Memory(), b.Memory() + b.Size()};
}

std::vector<std::string> TEditorHarness::Dump() const { return DumpRecords(Bytes()); }

std::vector<std::int32_t> TEditorHarness::Positions() const
{
    std::vector<std::int32_t> positions;
    // The navigator gets the address of the document's current-page pointer. Each step leads from
    // one record start to the next, until the end of the used bytes.
    const T_PObj nav(&DB.Current);
    for (std::int32_t p = 0; p < Page().Algorithm.Size(); p = nav.NextPos(p))
        positions.push_back(p);
    return positions;
}

// Compares the cursor's byte position with the record starts, so a cursor at the end of the page
// or inside a record gives -1.
int TEditorHarness::CursorIndex() const
{
    const std::vector<std::int32_t> positions = Positions();
    for (std::size_t i = 0; i < positions.size(); ++i)
        if (positions[i] == Editor.Cur.Pos)
            return static_cast<int>(i);
    return -1;
}

std::string TEditorHarness::CursorLine() const
{
    const int i = CursorIndex();
    // Relies on the dump having one line for each record in page order, so that the record number
    // is also the line number.
    const std::vector<std::string> dump = Dump();
    return i >= 0 && i < static_cast<int>(dump.size()) ? dump[static_cast<std::size_t>(i)] : std::string();
}

// On ChainsPage, selecting the whole chain "A" gives "3-5": three text-block records come before
// it, and it has a vertex and two statements. An end that lies on no record start shows as -1.
std::vector<std::string> TEditorHarness::Selection() const
{
    const std::vector<std::int32_t> positions = Positions();
    auto index = [&](std::int32_t p) {
        for (std::size_t i = 0; i < positions.size(); ++i)
            if (positions[i] == p)
                return static_cast<int>(i);
        return -1;
    };
    std::vector<std::string> ranges;
    for (std::int32_t i = 0; i < Editor.Selector.RangeCount(); ++i)
        ranges.push_back(std::to_string(index(Editor.Selector.Range(i).First)) + "-" +
            std::to_string(index(Editor.Selector.Range(i).Last)));
    return ranges;
}

std::string TEditorHarness::LineText() const
{
    if (!Editor.EStr.Text)
        return {};
    std::string s = *Editor.EStr.Text;
    // Blanks at the end are dropped, while leading and inner ones stay and count in a comparison.
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return Cp1251ToUtf8(s);
}

// ---------------------------------------------------------------- checks

std::string WithoutLink(std::string line)
{
    const std::size_t at = line.find(" link=");
    // "J link=12 to=3" becomes "J to=3": the blank before the link goes, the one after it stays.
    // When the link is the last item, find returns npos and erase takes the rest of the line.
    if (at != std::string::npos)
        line.erase(at, line.find(' ', at + 1) - at);
    return line;
}

// Reports only the first problem found. Exceptions thrown on the way, also by the record check,
// become the returned text, so a property test can print them like the other problems.
std::string PageProblems(TPg* const* pageVar)
{
    try {
        TPg* page = *pageVar;
        TRecordingUserServices quiet;
        // The check must pass as it stands: no repair of the end.
        const std::vector<std::uint8_t> before(page->Algorithm.Memory(), page->Algorithm.Memory() + page->Algorithm.Size());
        CheckRecords(pageVar);
        const std::vector<std::uint8_t> after(page->Algorithm.Memory(), page->Algorithm.Memory() + page->Algorithm.Size());
        if (before != after)
            return "the record check repaired the page's end";
        if (page->Algorithm.Size() == 0)
            return "no record";
        const T_PObj nav(pageVar);
        char previous = 0;
        for (std::int32_t p = 0; p < page->Algorithm.Size(); p = nav.NextPos(p)) {
            const char t = static_cast<char>(page->Algorithm.Memory()[p]);
            // A text block lasts from its head through the text lines directly after it, so the
            // previous record's kind is enough to know. The start value 0 means no block before
            // the first record.
            const bool inBlock = previous == 'Y' || previous == 'T';
            if (p == 0 && t != 'V' && t != 'Y')
                return "the first record is no head";
            if (t == 'T' && !inBlock)
                return "a text line outside a text block at " + std::to_string(p);
            // Only another text line or a new head may follow inside a block: Y, T, F is reported
            // at the F, and so is an F directly after a Y.
            if (inBlock && t != 'T' && t != 'Y' && t != 'V')
                return std::string("a '") + t + "' inside a text block at " + std::to_string(p);
            previous = t;
        }
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

const std::vector<TSamplePage>& EditorSamplePages()
{
    // Built on the first call and kept until the program ends, so tests may hold on to the
    // reference and the names in it.
    static const std::vector<TSamplePage> pages = {
        {"Blink", R"(
            Y 0 "Blink: the LED on PB0 flashes"
            T "  Led = 0"
            T "  r16 = temp"
            V 5 4 "Start"
            S kind=3 payload=01,02
            F "r16 = #hFF"
            F "DDRB = r16"
            V 5 9 "Loop"
            F "PORTB = r16" flags=0x80
            F "r16 = r16 xor #h01"
            C "SREG.Z = 1" path=5,4
            L "Again"
            J to="Loop"
            V 10 16 "Done"
            F "NOP" flags=0x40
            C "r17 < 3" dir=-1 to="Again"
            J path=0,2,4
            V 14 21 "I:TIMER0_OVF"
            F "reti" flags=0x20
            Y 25 "Constants"
            T "  Max = 10"
        )"},
        {"Arrows", R"(
            Y 0 "Arrows onto arrows"
            V 4 2 "Main"
            F "ldi r16, 0"
            C "r16 = 1" path=6,3
            C "r16 = 2" path=6
            F "inc r16"
            J to="Main"
            V 10 7 "Target"
            F "out PORTB, r16"
            S kind=5
            L "Tail" dir=-1
            J path=0,3
            V 10 14 "End" flags=0x20
            F "rjmp End" flags=0x30
            C "r16 > 2" path=-3,2,-2 dir=-1 flags=0x90
            Y 20 "Notes"
            T "Second page"
            T ""
            T "    indented line"
        )"},
        {"New", R"(
            Y 0
            V 5 2
            F "NOP"
        )"},
    };
    return pages;
}
