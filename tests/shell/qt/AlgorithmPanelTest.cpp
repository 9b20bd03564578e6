// The main window's drawing area under the offscreen platform, attached to
// the environment's shell as the window attaches it: the data view drawn
// on the flow-chart view's paint box takes keys, typed text and clicks
// through the window's routing and its one key map, as the flow chart
// does.
#include "support/qt/QtTestApp.h"
#include "support/qt/Pixels.h"

#include "platform/CodePage.h"
#include "shell/qt/AlgorithmPanel.h"
#include "support/PageBuilder.h"
#include "support/ShellRig.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <array>

namespace {

void SendKey(QWidget& w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(&w, &release);
}

class AlgorithmPanelTest : public ::testing::Test, public TQtApp {
protected:
    AlgorithmPanelTest()
    {
        Panel.resize(680, 440);
        Rig.Open(Rig.Page("p.alp", "Y 0\nV 5 2\nF \"NOP\""));
        Panel.Attach(Rig.Core.get());
        Panel.show();
        QApplication::processEvents();
    }
    ~AlgorithmPanelTest() override { Panel.Attach(nullptr); }

    TPD& Data() { return Rig.Core->DB.Current->Data; }
    // The data view shown with the rows, in the notation of BuildDataBlock.
    void ShowData(std::string_view rows)
    {
        TController& c = Rig.Core->Controller;
        c.ToggleView();
        Panel.ViewChanged();
        const std::vector<std::uint8_t> block = BuildDataBlock(rows);
        Data().LoadFromMemory(block.data(), block.size());
        Data().ViewRow = 0;
        Rig.Core->DataTable.Rebuild();
        c.UpdateCommands();
    }
    // Makes a cell current with the caret given (0: behind the text).
    void Goto(std::int32_t section, std::int32_t row, std::int32_t cell, std::int32_t caret)
    {
        TPD& d = Data();
        d.Section = section;
        d.Row = row;
        d.Cell = cell;
        d.LocateCell();
        d.SavedCaret = caret > 0 ? caret : static_cast<std::int32_t>(d.CellText.size()) + 1;
        Rig.Core->DataTable.RestoreCaret();
    }
    std::array<std::int32_t, 4> Where()
    {
        return {Data().Section, Data().Row, Data().Cell, Rig.Core->Editor.EStr.Caret};
    }
    std::vector<std::string> Rows(std::int32_t section) { return DataRows(Data(), section); }
    std::string Cell() { return Cp1251ToUtf8(Data().CellText); }

    TAlgorithmPanel Panel;
    TShellRig Rig{true, Panel.Canvas()};
};

TEST_F(AlgorithmPanelTest, TheDataViewTakesKeysAndClicks)
{
    ShowData(SampleDataRows);
    ASSERT_FALSE(Rig.Core->Controller.AlgorithmView());
    Goto(0, 0, 0, 0);
    Rig.Core->DataTable.Paint();
    Panel.Refresh();
    QWidget& box = *Panel.PaintBox();

    // Typing goes into the cell; Tab, released, moves to the next one.
    SendKey(box, Qt::Key_S, Qt::NoModifier, QStringLiteral("s"));
    SendKey(box, 0x0416, Qt::ShiftModifier, QStringLiteral("Ж"));
    SendKey(box, Qt::Key_Tab);
    EXPECT_EQ(Where()[2], 1);
    EXPECT_EQ(Rows(0)[0], "VarsЖ|0x60|Word|2|first variable");
    // Control keys type nothing; Shift+Tab goes back.
    SendKey(box, Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
    SendKey(box, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Where()[2], 0);
    EXPECT_EQ(Cell(), "VarsЖ");
    // Enter adds a row; Alt+Backspace undoes it.
    SendKey(box, Qt::Key_Return);
    EXPECT_EQ(Rows(0).size(), 5u);
    SendKey(box, Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_EQ(Rows(0).size(), 4u);

    // A click puts the editor in the cell, the caret at the character.
    const QPointF at(64 + 4 + 2 * 7 + 1, 2 * 18 + 9);
    QMouseEvent press(QEvent::MouseButtonPress, at, box.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(&box, &press);
    EXPECT_EQ(Where(), (std::array<std::int32_t, 4>{0, 0, 1, 3}));
    QApplication::processEvents();
    const QImage& img = Panel.PaintBox()->Image();
    EXPECT_GT(Count(img, LineRect(2, 64, 128), clRed), 20);  // "0x60" in the Edit colour
    EXPECT_GT(Count(img, LineRect(2, 0, 64), clBlack), 20); // "VarsЖ" drawn by the table
    EXPECT_TRUE(KeepPicture(Panel, QStringLiteral("AlgorithmPanelDataView.png")));

    // A border on a title line shows the split cursor.
    QMouseEvent move(QEvent::MouseMove, QPointF(64, 18 + 9), box.mapToGlobal(QPointF(64, 18 + 9)), Qt::NoButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&box, &move);
    EXPECT_EQ(box.cursor().shape(), Qt::SplitHCursor);
}

} // namespace
