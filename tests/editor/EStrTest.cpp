#include "editor/_EStr.h"
#include "editor/_WObj.h"
#include "editor/_WPage.h"
#include "model/_DB.h"
#include "platform/CodePage.h"
#include "platform/MemorySettings.h"
#include "platform/RecordingCanvas.h"
#include "support/EditorHarness.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// A line editor bound to a text of its own, on a recording canvas.
class EStr : public ::testing::Test, public TModelFixture {
protected:
    EStr()
    {
        DB.AddPage(0);
        E.SetCanvas(&Canvas);
        E.SaveUndo = [this](const std::string& name) { UndoNames.push_back(name); };
        Bind("");
    }

    void Bind(const std::string& text, bool reset = false, bool cellMode = false)
    {
        Text = text;
        E.Text = &Text;
        E.Start(reset, 'F', cellMode);
    }

    // Types the characters (UTF-8, typed as their Windows-1251 bytes).
    void Type(std::string_view utf8)
    {
        for (char c : Utf8ToCp1251(utf8))
            E.KeyPress(c);
    }

    TDB DB{Ctx};
    TMemorySettings Settings;
    TWPage WPage{Settings};
    TRecordingCanvas Canvas;
    TEStr E{DB, UI, WPage};
    std::string Text;
    std::vector<std::string> UndoNames;
};

struct TKeyCase {
    const char* Keys;
    const char* Text; // UTF-8
    std::int32_t Caret;
    std::int32_t SelFirst = -1;
    std::int32_t SelLast = -1;
    const char* Clipboard = nullptr;
};

// The flow-chart editor's line editor on a field, keys as the main window
// sends them: the window's routing, the key map and the controller
// (support/KeyScript.h names the keys).
class LineEditorKeys : public ::testing::Test {
protected:
    // A new environment (nothing copied yet) with a page of one field
    // holding the text (UTF-8), its line editor bound as the cursor's
    // arrival binds it.
    void Bind(const std::string& text, bool reset = false)
    {
        Environment = std::make_unique<TEditorHarness>("V 5 2\nF \"" + text + "\"");
        H().Editor.PlaceCursor(H().Positions()[1], reset);
        ASSERT_EQ(E().Text, &H().Editor.Cur.Text);
    }
    void Keys(std::string_view script) { H().Keys(script); }
    TEditorHarness& H() { return *Environment; }
    TEStr& E() { return H().Editor.EStr; }
    std::string Text() { return Cp1251ToUtf8(*E().Text); }

    std::unique_ptr<TEditorHarness> Environment;
};

} // namespace

TEST_F(LineEditorKeys, KeySequences)
{
    const TKeyCase cases[] = {
        // typing and deleting
        {"abc", "abc", 4},
        {"abc{Left}{Left}x", "axbc", 3},
        {"abc{Home}x", "xabc", 2},
        {"abc{Home}{Del}", "bc", 1},
        {"abc{Del}", "abc", 4},
        {"abc{BS}", "ab", 3},
        {"abc{Home}{BS}", "abc", 1},
        {"{BS}{Del}", "", 1},
        {"abc{Left}{BS}", "ac", 2},
        // caret steps stop at the ends; End stops behind the last non-blank
        {"ab{Right}{Right}", "ab", 3},
        {"ab{Home}{Left}", "ab", 1},
        {"ab  {Home}{End}", "ab  ", 3},
        {"  {Home}{End}", "  ", 1},
        // the typing shortcuts
        {"+-", "±", 2},
        {"-", "-", 2},
        {"a-", "a-", 3},
        {"`", "->", 3},
        {"x`y", "x->y", 5},
        {"a+{Left}-", "a-+", 3},
        {"+-+-", "±±", 3},
        // Cyrillic in the Windows-1251 code page
        {"Привет", "Привет", 7},
        {"Ёж{Left}ё", "Ёёж", 3},
        {"Я{Home}{Del}ю", "ю", 2},
        // Shift-selection
        {"abcde{Home}{Right}{Right}{S-Right}{S-Right}", "abcde", 5, 3, 4},
        {"abcde{Home}{Right}{Right}{S-Right}{S-Right}{S-Left}", "abcde", 4, 3, 3},
        {"abcde{Home}{Right}{Right}{S-Right}{S-Left}", "abcde", 3},
        {"abcde{Home}{S-Left}", "abcde", 1},
        {"abcde{S-Right}", "abcde", 6},
        {"abcde{S-Home}", "abcde", 1, 1, 5},
        {"abcde{Home}{Right}{S-End}", "abcde", 6, 2, 5},
        {"abcde  {Home}{Right}{S-End}", "abcde  ", 6, 2, 5},
        // Shift+Home: a selection that began at the caret grows to the start
        {"abcde{Left}{S-Left}{S-Left}{S-Home}", "abcde", 1, 1, 4},
        // ... one that ended at the caret becomes the part in front of it
        {"abcdef{Home}{Right}{Right}{Right}{S-Right}{S-Home}", "abcdef", 1, 1, 3},
        {"abcde{Home}{S-Right}{S-Right}{S-Home}", "abcde", 1},
        // Shift+End: the mirror images
        {"abcdef{Home}{Right}{Right}{S-Left}{S-End}", "abcdef", 7, 3, 6},
        {"abcdef{Home}{Right}{S-Right}{S-Right}{S-End}", "abcdef", 7, 2, 6},
        // a plain step drops the selection
        {"abcde{S-Left}{S-Left}{Left}", "abcde", 3},
        {"abcde{S-Left}{S-Left}{Home}", "abcde", 1},
        // Backspace and Del replace a selection (typing: in a data cell, below)
        {"abcde{Left}{S-Left}{S-Left}{BS}", "abe", 3},
        {"abcde{Left}{S-Left}{S-Left}{Del}", "abe", 3},
        // copy, cut and paste
        {"abcde{Home}{Right}{Right}{S-Right}{S-Right}{C-Ins}{End}{S-Ins}", "abcdecd", 8, -1, -1, "cd"},
        {"abcde{Home}{S-Right}{S-Right}{S-Del}", "cde", 1, -1, -1, "ab"},
        {"abcde{Home}{S-Right}{S-Right}{S-Del}{End}{S-Ins}", "cdeab", 6, -1, -1, "ab"},
        {"abc{S-Left}{C-C}{Home}{C-V}{C-V}", "ccabc", 3, -1, -1, "c"},
        {"abc{S-Left}{C-X}{Home}{C-V}", "cab", 2, -1, -1, "c"},
        {"abcd{S-Left}{C-Ins}{Home}{S-Right}{S-Right}{S-Ins}", "dcd", 2, -1, -1, "d"},
        {"abc{C-Ins}", "abc", 4, -1, -1, ""},
        {"{S-Ins}", "", 1},
        // Cyrillic through the clipboard
        {"ёлка{S-Home}{C-Ins}{End}{S-Ins}", "ёлкаёлка", 9, -1, -1, "ёлка"},
    };
    for (const TKeyCase& c : cases) {
        SCOPED_TRACE(c.Keys);
        Bind("");
        E().Clipboard.clear();
        Keys(c.Keys);
        EXPECT_EQ(Text(), c.Text);
        EXPECT_EQ(E().Caret, c.Caret);
        EXPECT_EQ(E().SelFirst, c.SelFirst);
        EXPECT_EQ(E().SelLast, c.SelLast);
        if (c.Clipboard) {
            EXPECT_EQ(Cp1251ToUtf8(E().Clipboard), c.Clipboard);
        }
    }
}

// The flow chart drops a text selection before a typed character; in a
// cell of the data table the character replaces it.
TEST_F(LineEditorKeys, TypingReplacesASelectionInADataCell)
{
    Bind("");
    H().Core->Controller.ToggleView();
    ASSERT_FALSE(H().Core->Controller.AlgorithmView());
    ASSERT_EQ(E().Text, &H().Page().Data.CellText);
    Keys("abcde{S-Home}x");
    EXPECT_EQ(Text(), "x");
    EXPECT_EQ(E().Caret, 2);
    EXPECT_EQ(E().SelFirst, -1);
    EXPECT_EQ(E().SelLast, -1);
}

TEST_F(LineEditorKeys, KeysOutsideTheLineEditorAreNotTaken)
{
    // Up and Enter go to the object above and to a new one; the others
    // leave the cursor on the field.
    const struct {
        const char* Key;
        bool OnTheField;
    } cases[] = {{"{Up}", false}, {"{Enter}", false}, {"{A-Left}", true}, {"{SC-Left}", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Key);
        Bind("abc");
        Keys("{End}{Left}");
        Keys(c.Key);
        ASSERT_EQ(H().Editor.Cur.Pos == H().Positions()[1], c.OnTheField);
        if (c.OnTheField) {
            EXPECT_EQ(Text(), "abc");
            EXPECT_EQ(E().Caret, 3);
            EXPECT_FALSE(E().HasSelection());
        }
        H().Editor.StoreEditString(false);
        EXPECT_EQ(WithoutLink(H().Dump()[1]), "F \"abc\"") << "the field's text";
    }
}

TEST_F(EStr, ControlCharactersAreNotTyped)
{
    // Control characters are not typed.
    EXPECT_FALSE(E.KeyPress('\x03'));
    EXPECT_FALSE(E.KeyPress('\x1B'));
    EXPECT_EQ(Text, "");
    // Bytes above 127 are characters of the code page.
    EXPECT_TRUE(E.KeyPress('\xFF'));
    EXPECT_EQ(Cp1251ToUtf8(Text), "я");
}

TEST_F(EStr, StartWithResetLetsTheFirstKeyReplaceTheText)
{
    Bind("old text", true);
    EXPECT_EQ(E.Caret, 1);
    EXPECT_TRUE(E.FirstKeyReplaces);
    Type("n");
    EXPECT_EQ(Text, "n");
    EXPECT_EQ(E.Caret, 2);
    Type("ew");
    EXPECT_EQ(Text, "new");

    // Without reset the caret is kept, but not beyond the text.
    E.Caret = 3;
    Bind("abcdef");
    EXPECT_EQ(E.Caret, 3);
    E.Caret = 40;
    Bind("abc");
    EXPECT_EQ(E.Caret, 4);
    EXPECT_FALSE(E.Modified);
}

TEST_F(LineEditorKeys, AfterAStepOrHomeAKeyInserts)
{
    // After Left or Home, a key inserts instead.
    for (const char* step : {"{Right}{Left}", "{Home}", "{End}"}) {
        SCOPED_TRACE(step);
        Bind("old", true);
        ASSERT_TRUE(E().FirstKeyReplaces);
        Keys(step);
        Keys("x");
        EXPECT_NE(Text(), "x");
        EXPECT_EQ(Text().size(), 4u);
    }
}

TEST_F(EStr, PastedTextIsKeptByTheNextKey)
{
    E.Clipboard = "pasted";
    Bind("old", true);
    E.Paste();
    Type("!");
    EXPECT_EQ(Text, "pasted!old");
}

TEST_F(EStr, TypingMarksThePageModified)
{
    DB.SetModified(false);
    DB.Compiled = 1;
    Type("a");
    EXPECT_TRUE(DB.Modified());
    EXPECT_EQ(DB.Compiled, 0);
    EXPECT_TRUE(E.Modified);

    // A refused key changes nothing.
    Bind(std::string(249, 'x'));
    DB.SetModified(false);
    EXPECT_FALSE(E.KeyPress('a'));
    EXPECT_FALSE(DB.Modified());
    EXPECT_FALSE(E.Modified);
}

// ------------------------------------------------------------ the 250-character limit

TEST_F(EStr, TypingKeepsRoomForTwoCharacters)
{
    struct Case {
        std::string Text;
        std::int32_t Caret;
        char Key;
        bool Accepted;
        std::string Result;
    } cases[] = {
        // a padded text line gives up trailing blanks
        {"abc" + std::string(247, ' '), 4, 'x', true, "abcx" + std::string(245, ' ')},
        {"abc" + std::string(247, ' '), 4, '`', true, "abc->" + std::string(245, ' ')},
        {std::string(249, 'y') + " ", 250, 'x', false, std::string(249, 'y') + " "},
        // 249 non-blank characters: refused; 248: one or two more fit
        {std::string(249, 'y'), 1, 'x', false, std::string(249, 'y')},
        {std::string(248, 'y'), 249, 'x', true, std::string(248, 'y') + "x"},
        {std::string(248, 'y'), 249, '`', true, std::string(248, 'y') + "->"},
        {std::string(248, 'y') + "  ", 251, 'x', true, std::string(248, 'y') + "x"},
        // the caret behind a dropped blank goes to the new end
        {std::string(248, 'y') + "  ", 251, '`', true, std::string(248, 'y') + "->"},
        // a text longer than the limit (bound from outside) takes no key
        {std::string(300, 'y'), 1, 'x', false, std::string(300, 'y')},
        {std::string(60, 'y') + std::string(240, ' '), 61, 'x', true, std::string(60, 'y') + "x" + std::string(188, ' ')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text.size());
        SCOPED_TRACE(c.Key);
        Bind(c.Text);
        E.Caret = c.Caret;
        EXPECT_EQ(E.KeyPress(c.Key), c.Accepted);
        EXPECT_EQ(Text, c.Result);
        EXPECT_LE(Text.size(), std::max<std::size_t>(c.Text.size(), 250));
    }
}

TEST_F(EStr, InsertedTemplatesAndPastesNeverPassTheLimit)
{
    struct Case {
        const char* What;
        std::string Text;
        std::int32_t Caret;
        std::string Insert;
        bool Fits;
        std::string Result;
    } cases[] = {
        {"fits exactly", std::string(240, 'a'), 241, std::string(10, 'b'), true, std::string(240, 'a') + std::string(10, 'b')},
        {"one too many", std::string(241, 'a'), 242, std::string(10, 'b'), false, std::string(241, 'a')},
        {"padded line", "abc" + std::string(247, ' '), 4, "hello", true, "abchello" + std::string(242, ' ')},
        // the caret in the padding: the text would end past 250
        {"caret in the padding", "abc" + std::string(247, ' '), 251, "xyz", false, "abc" + std::string(247, ' ')},
        {"caret in the padding, room left", "abc" + std::string(247, ' '), 240, "xyz", true,
            "abc" + std::string(236, ' ') + "xyz" + std::string(8, ' ')},
        {"long bound text", std::string(300, 'a'), 1, "b", false, std::string(300, 'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        for (int paste = 0; paste < 2; ++paste) {
            SCOPED_TRACE(paste ? "Paste" : "InsertText");
            Bind(c.Text);
            E.Caret = c.Caret;
            UI.Reset();
            UndoNames.clear();
            if (paste) {
                E.Clipboard = c.Insert;
                E.Paste();
            } else {
                E.InsertText(c.Insert);
            }
            EXPECT_EQ(Text, c.Result);
            EXPECT_EQ(UI.Beeps, c.Fits ? 0 : 1);
            EXPECT_EQ(UndoNames.size(), c.Fits ? 1u : 0u);
            if (c.Fits) {
                EXPECT_EQ(E.Caret, c.Caret + static_cast<std::int32_t>(c.Insert.size()));
            }
        }
    }
}

// Trailing blanks of an inserted text count for a template and give way
// for a paste; either way the caret stays within the line, so Backspace
// and Copy go on working where it stands.
TEST_F(EStr, TrailingBlanksOfAnInsertNeverPutTheCaretPastTheEnd)
{
    const std::string line(240, 'a');
    const std::string insert = "bc" + std::string(10, ' ');

    // A template: the line's text and the whole template must fit.
    Bind(line);
    E.Caret = 241;
    E.InsertText(insert);
    EXPECT_EQ(Text, line);
    EXPECT_EQ(E.Caret, 241);
    EXPECT_EQ(UI.Beeps, 1);
    // Ten characters fit, blanks and all; the line's own padding gives way.
    E.InsertText("bc" + std::string(8, ' '));
    EXPECT_EQ(Text, line + "bc" + std::string(8, ' '));
    EXPECT_EQ(E.Caret, 251);
    Bind(std::string(230, 'a') + std::string(20, ' '));
    E.Caret = 231;
    E.InsertText(insert);
    EXPECT_EQ(Text, std::string(230, 'a') + insert + std::string(8, ' '));
    EXPECT_EQ(E.Caret, 243);

    // A paste cuts its own trailing blanks; the caret stops at the end.
    UI.Reset();
    Bind(line);
    E.Caret = 241;
    E.Clipboard = insert;
    E.Paste();
    EXPECT_EQ(Text, line + "bc" + std::string(8, ' '));
    EXPECT_EQ(E.Caret, 251);
    EXPECT_EQ(UI.Beeps, 0);
    E.BackSpace();
    EXPECT_EQ(Text, line + "bc" + std::string(7, ' '));
    EXPECT_EQ(E.Caret, 250);
    E.SelectLeft();
    E.Copy();
    EXPECT_EQ(E.Clipboard, " ");
    EXPECT_TRUE(E.ClipboardFlag);
}

// A selection that holds no character of the text (bound from outside
// past its end) copies nothing and leaves the clipboard flag alone, so that
// the flow chart's Paste still inserts the objects copied before.
TEST_F(EStr, ASelectionPastTheEndCopiesNothing)
{
    Bind("abc");
    E.Clipboard = "kept";
    E.ClipboardFlag = false;
    E.SelFirst = 5;
    E.SelLast = 6;
    E.Copy();
    EXPECT_EQ(E.Clipboard, "kept");
    EXPECT_FALSE(E.ClipboardFlag);
}

TEST_F(EStr, APasteThatDoesNotFitKeepsTheSelection)
{
    Bind(std::string(250, 'a'));
    E.Caret = 11;
    E.SelFirst = 1;
    E.SelLast = 10;
    E.Clipboard = std::string(11, 'b');
    E.Paste();
    EXPECT_EQ(Text, std::string(250, 'a'));
    EXPECT_EQ(E.SelFirst, 1);
    EXPECT_EQ(E.SelLast, 10);
    EXPECT_EQ(UI.Beeps, 1);
    // Ten characters replace the ten selected ones.
    E.Clipboard = std::string(10, 'b');
    E.Paste();
    EXPECT_EQ(Text, std::string(10, 'b') + std::string(240, 'a'));
    EXPECT_EQ(E.Caret, 11);
}

TEST_F(EStr, NoSequenceOfKeysMakesALineLongerThan250)
{
    // The operations of the line-editing keys: Backspace, Del, Home, End,
    // Left, Right, their Shift forms, Ctrl+Ins, Shift+Del and Shift+Ins.
    const std::vector<void (TEStr::*)()> keys = {&TEStr::BackSpace, &TEStr::Delete, &TEStr::Home, &TEStr::GoEnd,
        &TEStr::Left, &TEStr::Right, &TEStr::SelectLeft, &TEStr::SelectRight, &TEStr::SelectHome, &TEStr::SelectEnd,
        &TEStr::Copy, &TEStr::Cut, &TEStr::Paste, &TEStr::Paste, &TEStr::Paste};
    std::mt19937 random(250);
    E.SetCanvas(nullptr);
    for (const std::string& start : {std::string(), "text" + std::string(246, ' '), std::string(200, 'q')}) {
        Bind(start);
        for (int step = 0; step < 20000; ++step) {
            const auto pick = random() % (keys.size() + 8);
            if (pick < keys.size()) {
                (E.*keys[pick])();
            } else if (pick == keys.size()) {
                // Templates with trailing blanks of their own too.
                E.InsertText(std::string(random() % 40, 't') + std::string(random() % 3 ? 0 : random() % 12, ' '));
            } else {
                E.KeyPress(static_cast<char>(pick % 2 ? '`' : 'a' + random() % 26));
            }
            ASSERT_LE(Text.size(), 250u) << "step " << step;
            ASSERT_GE(E.Caret, 1);
            ASSERT_LE(E.Caret, static_cast<std::int32_t>(Text.size()) + 1);
        }
    }
}

// ------------------------------------------------------------ the rest of the interface

TEST_F(EStr, UndoStepsOfTheFlowChartEditor)
{
    Bind("abcdef");
    E.SelFirst = 2;
    E.SelLast = 3;
    E.DeleteSelection();
    E.Clipboard = "zz";
    E.Paste();
    E.InsertText("t");
    E.Mirror();
    Type("k");
    E.BackSpace();
    E.Delete();
    E.Left();
    EXPECT_EQ(UndoNames, (std::vector<std::string>{"", "", "", "Mirror"}));

    // In cell mode the data table takes its own steps.
    UndoNames.clear();
    Bind("abcdef", false, true);
    E.SelFirst = 2;
    E.SelLast = 3;
    E.DeleteSelection();
    E.Paste();
    EXPECT_TRUE(UndoNames.empty());
}

TEST_F(EStr, MirrorFlipsTheSide)
{
    Bind("L1");
    E.Alignment = 1;
    E.Mirror();
    EXPECT_EQ(E.Alignment, -1);
    EXPECT_TRUE(E.Modified);
    E.Mirror();
    EXPECT_EQ(E.Alignment, 1);
}

TEST_F(EStr, NonBlanks)
{
    struct Case {
        std::string Text;
        std::int32_t First, Last;
    } cases[] = {{"", 1, 0}, {"   ", 4, 0}, {"ab", 1, 2}, {"  ab  ", 3, 4}, {"a", 1, 1}};
    for (const Case& c : cases) {
        Bind(c.Text);
        EXPECT_EQ(E.FirstNonBlank(), c.First) << '"' << c.Text << '"';
        EXPECT_EQ(E.LastNonBlank(), c.Last) << '"' << c.Text << '"';
    }
}

TEST_F(EStr, UnboundOrInactiveDoesNothing)
{
    E.Text = nullptr;
    E.Start(true, 'F', false);
    EXPECT_FALSE(E.KeyPress('a'));
    E.InsertText("x");
    E.Paste();
    E.Mirror();
    E.SelectLeft();
    EXPECT_FALSE(E.HasSelection());
    E.Paint();
    E.Blink();
    EXPECT_TRUE(Canvas.Draws().empty());

    Bind("abc");
    E.SetActive(false);
    Canvas.Clear();
    EXPECT_FALSE(E.KeyPress('a'));
    E.BackSpace();
    E.Delete();
    E.Home();
    E.SelectEnd();
    E.Paste();
    E.InsertText("x");
    E.Mirror();
    E.Blink();
    EXPECT_EQ(Text, "abc");
    EXPECT_FALSE(E.HasSelection());
    EXPECT_FALSE(E.CaretShown);
    EXPECT_EQ(UI.Beeps, 0);
}

TEST_F(EStr, CopyWithoutSelectionKeepsTheClipboard)
{
    E.Clipboard = "kept";
    E.ClipboardFlag = false;
    Bind("abc");
    E.Copy();
    E.Cut();
    EXPECT_EQ(E.Clipboard, "kept");
    EXPECT_FALSE(E.ClipboardFlag);
}

TEST_F(LineEditorKeys, CopyWithASelectionFillsTheClipboard)
{
    Bind("abc");
    E().Clipboard = "kept";
    E().ClipboardFlag = false;
    Keys("{End}{S-Left}{C-Ins}");
    EXPECT_EQ(E().Clipboard, "c");
    EXPECT_TRUE(E().ClipboardFlag);
}

// ------------------------------------------------------------ drawing

TEST_F(EStr, GeometryOfTheTextAndTheCaret)
{
    // 9 points at 96 pixels per inch: 12 pixels, 7 a character.
    Canvas.SetFontSize(9);
    struct Case {
        std::int32_t Alignment;
        std::int32_t TextX;
    } cases[] = {
        {0, 3 * 18 - 21 / 2},         // centred on the point
        {1, 3 * 18 + 4},              // starts a quarter cell right of it
        {-1, 3 * 18 - 21 - 4},        // ends a quarter cell left of it
    };
    for (const Case& c : cases) {
        Bind("abc");
        E.Column = 5;
        E.ViewColumn = 2;
        E.Row = 7;
        E.ViewRow = 4;
        E.Alignment = c.Alignment;
        E.Caret = 3;
        EXPECT_EQ(E.TextX(), c.TextX) << c.Alignment;
        EXPECT_EQ(E.CaretX(), c.TextX + 14);
        EXPECT_EQ(E.LineTop(), 3 * 18);
    }
    // In cell mode the cell's left edge and the scroll count.
    Bind("abc", false, true);
    E.CellLeft = 100;
    E.CellWidth = 60;
    E.ScrollOffset = 10;
    EXPECT_EQ(E.TextX(), 100 - 10 + 4);
}

TEST_F(EStr, PaintDrawsTheTextTheSelectionAndTheCaret)
{
    Bind("abcd");
    E.Column = 2;
    E.Row = 1;
    E.Alignment = 1;
    E.Caret = 3;
    E.SelFirst = 2;
    E.SelLast = 3;
    Canvas.Clear();
    E.Paint();
    const std::vector<std::string> expected = {
        R"(TextOut(40, 18, "abcd") font(clRed) brush(clWhite))",
        R"(TextOut(47, 18, "bc") font(clRed) brush(clBlack))",
        "Line((54, 20), (54, 34)) pen(clWhite, 2, xor)",
    };
    EXPECT_EQ(Canvas.Draws(), expected);
    EXPECT_TRUE(E.CaretShown);

    // Blinking hides the caret by drawing it white, and shows it again.
    Canvas.Clear();
    E.Blink();
    E.Blink();
    EXPECT_EQ(Canvas.Draws(), (std::vector<std::string>{"Line((54, 20), (54, 34)) pen(clWhite, 2)",
                                  "Line((54, 20), (54, 34)) pen(clWhite, 2, xor)"}));
    EXPECT_EQ(Canvas.Pen().Mode, TPenMode::pmCopy);

    // Erasing draws the same white on white.
    Canvas.Clear();
    E.EraseText();
    EXPECT_EQ(Canvas.Draws(), (std::vector<std::string>{"Line((54, 20), (54, 34)) pen(clWhite, 2)",
                                  R"(TextOut(40, 18, "abcd") font(clWhite) brush(clWhite))",
                                  R"(TextOut(47, 18, "bc") font(clWhite) brush(clWhite))"}));
}

TEST_F(EStr, TheCaretShowsOnlyWhileTextMayBeEdited)
{
    bool editing = false;
    E.CanEditText = [&] { return editing; };
    Bind("ab");
    E.Paint();
    EXPECT_FALSE(E.CaretShown);
    editing = true;
    E.Resume();
    EXPECT_TRUE(E.CaretShown);
    E.Suspend();
    EXPECT_FALSE(E.CaretShown);
    E.Blink();
    EXPECT_TRUE(E.CaretShown);
    E.SetActive(false);
    EXPECT_FALSE(E.CaretShown);
    E.Blink();
    EXPECT_FALSE(E.CaretShown);
}

TEST_F(EStr, CellModeClipsToTheCellAndScrollsTheCaretIntoIt)
{
    Canvas.SetFontSize(9);
    Bind(std::string(20, 'w'), false, true); // 140 pixels of text
    E.CellLeft = 100;
    E.CellWidth = 60;
    E.Row = 2;
    E.Caret = 21; // behind the text: 100 + 4 + 140
    E.Paint();
    EXPECT_EQ(E.ScrollOffset, 244 - 160);
    EXPECT_EQ(E.CaretX(), 160);
    ASSERT_FALSE(Canvas.Draws().empty());
    EXPECT_EQ(Canvas.Draws()[0],
        R"(TextRect((100, 36, 160, 54), 20, 36, "wwwwwwwwwwwwwwwwwwww") font(clRed) brush(clWhite))");

    // Left of the cell: back by the excess and half the cell.
    E.Caret = 1;
    E.Paint();
    EXPECT_EQ(E.ScrollOffset, 0);
    EXPECT_EQ(E.TextX(), 104);

    // Inside the cell's right half: the scroll stays.
    E.Caret = 11; // 70 pixels into the text
    E.ScrollOffset = 60;
    E.Paint();
    EXPECT_EQ(E.ScrollOffset, 60);
    EXPECT_EQ(E.CaretX(), 114);

    // No marker in cell mode, and the offset never drops below 0.
    for (std::int32_t caret = 1; caret <= 21; ++caret) {
        E.Caret = caret;
        E.Paint();
        EXPECT_GE(E.ScrollOffset, 0);
        EXPECT_GE(E.CaretX(), E.CellLeft) << caret;
        EXPECT_LE(E.CaretX(), E.CellLeft + E.CellWidth) << caret;
    }
    // A repaint leaves the scroll where it is.
    const std::int32_t offset = E.ScrollOffset;
    E.Paint();
    EXPECT_EQ(E.ScrollOffset, offset);
}

TEST_F(EStr, TheMarkerIsDrawnLeftOfTheText)
{
    TPg* page = DB.Current;
    TWObj painter(WPage, &page);
    TEStr e(DB, UI, WPage, &painter);
    e.SetCanvas(&Canvas);
    std::string text = "NOP";
    e.Text = &text;
    e.Start(false, 'F', false);
    e.Column = 4;
    e.Alignment = 1;
    e.MarkerStyle = msStopPoint;
    Canvas.Clear();
    e.Paint();
    const std::vector<std::string>& draws = Canvas.Draws();
    ASSERT_GE(draws.size(), 2u);
    // The tick: from (x, y + h / 4), x being the text's left edge - 2.
    const std::int32_t x = 4 * 18 + 4 - 2;
    EXPECT_NE(draws[1].find("Polyline((" + std::to_string(x) + ", 4)"), std::string::npos) << draws[1];
    EXPECT_NE(draws[1].find("clFuchsia"), std::string::npos) << draws[1];
    EXPECT_EQ(painter.Canvas, nullptr);

    // Erased in white.
    Canvas.Clear();
    e.EraseText();
    bool whiteTick = false;
    for (const std::string& d : Canvas.Draws())
        whiteTick = whiteTick || (d.find("Polyline((" + std::to_string(x) + ", 4)") != std::string::npos &&
                                     d.find("clWhite") != std::string::npos);
    EXPECT_TRUE(whiteTick);

    e.MarkerStyle = 28;
    e.ClearMarkBit();
    EXPECT_EQ(e.MarkerStyle, 12);
}
