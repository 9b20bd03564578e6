// The window table and what is taken from it: the layout file's blocks in
// their order (the 28 every file has, then the UART0 and UART1 windows'),
// each window's model among the machine's, the bad numbers a block refuses,
// and a new project's places of the windows.
#include "simulator/DebugWindows.h"

#include "chip/_ProcessorState.h"
#include "platform/SysUtils.h"
#include "platform/TextLines.h"
#include "shell/MainWindow.h"
#include "simulator/WindowLayouts.h"
#include "simulator/_ChipModels.h"
#include "support/AllModels.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using W = TDebugWindow;

// Checks one block order through three routes: the position in the layouts, WindowOfBlock with the
// window table's FormName, and the lookup by window. A window added or moved in only one of these
// fails here with the number of its block.
TEST(DebugWindows, BlocksInTheLayoutFilesOrder)
{
    const std::vector<std::string> expected = {"ProcessorForm", "PgmMapForm", "SRAMMapForm", "EEPROMMapForm",
        "IORegistersMapForm", "WorkingRegistersForm", "PortAForm", "PortBForm", "PortCForm", "PortDForm", "PortEForm",
        "PortFForm", "Timer0Form", "Timer1Form", "Timer2Form", "EEPROMControlForm", "AllInterruptsForm",
        "ExternalInterruptsForm", "WatchDogTimerForm", "PinsForm", "SRAMWatchForm", "EEPROMWatchForm", "PgmWatchForm",
        "AnalogComparatorForm", "ADCForm", "SPIForm", "UARTForm", "ProcessTimeForm", "UART0Form", "UART1Form"};
    TProcessorState processor;
    TWindowLayouts layouts(processor);
    // The count has to stop the test when it differs, since the loop indexes layouts by the
    // expected list's positions.
    ASSERT_EQ(layouts.Count(), expected.size());
    for (std::size_t b = 0; b < expected.size(); ++b) {
        EXPECT_EQ(layouts[b].Name, expected[b]) << "block " << b;
        EXPECT_EQ(DebugWindowInfo(WindowOfBlock(b)).FormName, expected[b]);
        // Addresses are compared, not contents, so the lookup by window must give the very block
        // at that position and not an equal one.
        EXPECT_EQ(&layouts.Block(WindowOfBlock(b)), &layouts[b]);
    }
    // The blocks with lines of their own are the windows' kinds.
    EXPECT_EQ(layouts.Processor, &layouts.Block(W::Processor));
    // Indexes start at 0: Timers[2] belongs to Timer2Form, and Watches[2] to the program memory
    // watch, which follows the SRAM and EEPROM watches in the block order above.
    EXPECT_EQ(layouts.Timers[2], &layouts.Block(DebugWindowNamed("Timer2Form")));
    EXPECT_EQ(layouts.Watches[2], &layouts.Block(W::PgmWatch));
    EXPECT_EQ(layouts.ProcessTime, &layouts.Block(DebugWindowNamed("ProcessTimeForm")));
}

TEST(DebugWindows, EachWindowsModelIsTheOneItShows)
{
    TChipModels models;
    struct TCase {
        W Window;
        TPeripheralModel* Model;
    };
    // The index counts models of one type from 0, so PortF is 5. For the UARTs it is not the
    // number in the form's name: UARTForm takes 0 and UART1Form takes 2.
    const TCase cases[] = {
        {DebugWindowNamed("PortAForm"), models.Find<TPortModel>(0)},
        {DebugWindowNamed("PortFForm"), models.Find<TPortModel>(5)},
        {DebugWindowNamed("Timer1Form"), models.Find<TTimerModel>(1)},
        {DebugWindowNamed("EEPROMControlForm"), models.Find<TEEPROMControl>()},
        {DebugWindowNamed("WatchDogTimerForm"), models.Find<TWatchdog>()},
        {DebugWindowNamed("PinsForm"), models.Find<TPinModel>()},
        {DebugWindowNamed("ExternalInterruptsForm"), models.Find<TExternalInterruptsModel>()},
        {DebugWindowNamed("AnalogComparatorForm"), models.Find<TAnalogComparatorModel>()},
        {DebugWindowNamed("ADCForm"), models.Find<TADCModel>()},
        {DebugWindowNamed("SPIForm"), models.Find<TSPIModel>()},
        {DebugWindowNamed("UARTForm"), models.Find<TUARTModel>(0)},
        {DebugWindowNamed("UART1Form"), models.Find<TUARTModel>(2)},
        {DebugWindowNamed("ProcessTimeForm"), models.Find<TStopwatches>()},
    };
    for (const TCase& c : cases) {
        const TDebugWindowInfo& w = DebugWindowInfo(c.Window);
        // Model is called two lines down to pick the window's model out of the set. It is null for
        // windows that have none, so this check must end the test before the call.
        ASSERT_NE(w.Model, nullptr) << w.FormName;
        EXPECT_EQ(w.Model(models), c.Model) << w.FormName;
    }
    for (W none : {W::PgmMap, W::WorkingRegisters, W::Processor, W::AllInterrupts, W::SRAMWatch, W::PgmWatch})
        EXPECT_EQ(DebugWindowInfo(none).Model, nullptr) << DebugWindowInfo(none).FormName;
}

// The lines of the section of the layout file as a new project writes it.
std::vector<std::string> NewLines()
{
    // Nothing is loaded and no models are attached, so the lines hold the blocks' starting values.
    // The tests below edit single lines of this text to build their files.
    TProcessorState processor;
    TWindowLayouts layouts(processor);
    std::vector<std::string> lines;
    layouts.SaveLayout(lines);
    return lines;
}

// Finds the first line equal to the whole text, so a form's name needs its colon. A text not found
// gives lines.size(), which is no valid index.
std::size_t LineOf(const std::vector<std::string>& lines, const std::string& text)
{
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == text)
            return i;
    return lines.size();
}

TEST(DebugWindows, TheUARTsBlocksAreWrittenAndReadBack)
{
    std::vector<std::string> lines = NewLines();
    const std::size_t uart0 = LineOf(lines, "UART0Form:");
    ASSERT_LT(uart0, lines.size());
    // Offsets count from the name line: Left 1, Top 2, Width 3, Height 4, Showed 5, Minimized 6.
    lines[uart0 + 1] = "123";
    lines[uart0 + 2] = "456";
    lines[uart0 + 5] = "Showed";
    // The word is matched as the file format spells it; the load below must turn it into
    // Minimized, and the save must write the same spelling back.
    lines[LineOf(lines, "UART1Form:") + 6] = "Minimazed";
    TProcessorState processor;
    TWindowLayouts layouts(processor);
    TLineReader in(lines);
    layouts.LoadLayout(in);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(layouts.Block(DebugWindowNamed("UART0Form")).Left, 123);
    EXPECT_EQ(layouts.Block(DebugWindowNamed("UART0Form")).Top, 456);
    EXPECT_TRUE(layouts.Block(DebugWindowNamed("UART0Form")).Showed);
    EXPECT_TRUE(layouts.Block(DebugWindowNamed("UART1Form")).Minimized);
    std::vector<std::string> again;
    layouts.SaveLayout(again);
    // Comparing the whole text also shows that loading and saving left the lines of all the other
    // blocks as they were.
    EXPECT_EQ(again, lines);
}

// The EEPROM's write time and the stopwatches' stops are the machine's: a
// layout file read without any window sets them in the models, and a save
// writes what the models hold.
TEST(DebugWindows, TheModelsSettingsAreReadAndWrittenWithoutWindows)
{
    TProcessorState processor;
    // With no models attached, this object saves the values held in its own blocks, which makes it
    // a plain way to write a file with known settings.
    TWindowLayouts source(processor);
    source.EEPROMControl->WriteCycles = 1234;
    source.ProcessTime->Stopwatches[2] = {true, 777, true};
    std::vector<std::string> lines;
    source.SaveLayout(lines);

    TChipModels models;
    TWindowLayouts layouts(processor);
    // The models must be attached before LoadLayout, as that call is what passes the settings on
    // to them.
    layouts.Models = &models;
    TLineReader in(lines);
    layouts.LoadLayout(in);
    EXPECT_EQ(models.Get<TEEPROMControl>().WriteCycles, 1234);
    EXPECT_TRUE(models.Get<TStopwatches>().Stopwatches[2].StopEnable);
    EXPECT_EQ(models.Get<TStopwatches>().Stopwatches[2].Limit, 777);
    EXPECT_TRUE(models.Get<TStopwatches>().Stopwatches[2].ClearAfterStop);

    // Changed after the load, so the blocks' loaded 1234 and the model's 99 differ, and the save
    // shows which of them it takes.
    models.Get<TEEPROMControl>().WriteCycles = 99;
    models.Get<TStopwatches>().Stopwatches[0].Limit = 55;
    std::vector<std::string> saved;
    layouts.SaveLayout(saved);
    // Read back without models, so the blocks show what the saved text itself contains.
    TWindowLayouts back(processor);
    TLineReader again(saved);
    back.LoadLayout(again);
    EXPECT_EQ(back.EEPROMControl->WriteCycles, 99);
    EXPECT_EQ(back.ProcessTime->Stopwatches[0].Limit, 55);
}

TEST(DebugWindows, AFileOfTheFirst28BlocksIsWhole)
{
    std::vector<std::string> lines = NewLines();
    // A block starts one line before its name. Cutting at the name line itself would leave that
    // line behind as the start of a 29th block.
    lines.resize(LineOf(lines, "UART0Form:") - 1);
    TProcessorState processor;
    TWindowLayouts layouts(processor);
    // A value set beforehand tells a block left alone from one put back to its defaults.
    layouts.Block(DebugWindowNamed("UART0Form")).Left = 77;
    TLineReader in(lines);
    EXPECT_NO_THROW(layouts.LoadLayout(in));
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(layouts.Block(DebugWindowNamed("UART0Form")).Left, 77) << "the block the file lacks keeps what it had";
    // A block begun and cut is damage, as anywhere else.
    lines.insert(lines.end(), {"", "UART0Form:", "5"});
    // The extra block ends after its Left value, 5, with Top and the rest absent. The reader gets
    // through the 28 whole blocks and must then throw, not accept a partial one.
    TLineReader cut(lines);
    EXPECT_THROW(layouts.LoadLayout(cut), EDamagedFile);
}

struct TBadNumber {
    const char* Name;
    int Line; // of the common block, from 0
    const char* Text;
};

class LayoutBlockRefuses : public ::testing::TestWithParam<TBadNumber> {};

TEST_P(LayoutBlockRefuses, ABadNumber)
{
    std::vector<std::string> lines = NewLines();
    // Line counts from the line before the name, so the offsets are one higher than from the name:
    // 2 is Left, 3 Top, 4 Width, 5 Height.
    const std::size_t block = LineOf(lines, "PortBForm:") - 1;
    lines[block + static_cast<std::size_t>(GetParam().Line)] = GetParam().Text;
    TProcessorState processor;
    TWindowLayouts layouts(processor);
    TLineReader in(lines);
    EXPECT_THROW(layouts.LoadLayout(in), EDamagedFile);
}

// 4294967296 is 2^32 and would become 0 if cut to 32 bits, so the range must be checked before
// narrowing. The 32-bit minimum has no positive counterpart in 32 bits, so a width check that
// relies on negating it would not work.
INSTANTIATE_TEST_SUITE_P(Cases, LayoutBlockRefuses,
    ::testing::Values(TBadNumber{"LeftNoInteger", 2, "x"}, TBadNumber{"TopBeyond32Bits", 3, "4294967296"},
        TBadNumber{"NegativeWidth", 4, "-100"}, TBadNumber{"NegativeHeight", 5, "-1"},
        TBadNumber{"WidthAtThe32BitMinimum", 4, "-2147483648"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(DebugWindows, ExtremeButValidNumbersAreRead)
{
    std::vector<std::string> lines = NewLines();
    const std::size_t block = LineOf(lines, "PortBForm:") - 1;
    // The same number that is refused as a width is valid here, because a window's position may be
    // negative. Height 0 is accepted too: only sizes below zero are damage.
    lines[block + 2] = "-2147483648";
    lines[block + 3] = "2147483647";
    lines[block + 4] = "2147483647";
    lines[block + 5] = "0";
    TProcessorState processor;
    TWindowLayouts layouts(processor);
    TLineReader in(lines);
    layouts.LoadLayout(in);
    // Written as a subtraction because 2147483648 does not fit an int, so the plain negative
    // literal would have a wider type.
    EXPECT_EQ(layouts.Block(DebugWindowNamed("PortBForm")).Left, -2147483647 - 1);
    EXPECT_EQ(layouts.Block(DebugWindowNamed("PortBForm")).Width, 2147483647);
}

// The windows of a project's first debugging (those shown before any
// layout file is read) lie below the main window's menu and tool bars as
// the main window first stands, and apart from each other.
TEST(DebugWindows, ANewProjectsWindowsStandBelowTheMainWindowsMenu)
{
    for (const auto& [w, h] : {std::pair{1280, 1024}, std::pair{1024, 768}, std::pair{1920, 1080}}) {
        const TWindowBounds main = DefaultBounds(w, h);
        // The menu bar and the two tool bars' row.
        const int menuBottom = main.Top + 80;
        // Covers every window in the table, hidden ones included. Layout.Top does not depend on
        // the screen while menuBottom may, so one value has to satisfy all three sizes.
        for (const TDebugWindowInfo& info : DebugWindows())
            EXPECT_GE(info.Layout.Top, menuBottom) << info.FormName << " on " << w << "x" << h;
    }
    // Collected in the window table's order, which is not the layout file's: there the processor's
    // block is the first, here the working registers come before it. The pointers are used after
    // the loop, so the table's entries must outlive it.
    std::vector<const TDebugWindowInfo*> first;
    for (const TDebugWindowInfo& info : DebugWindows())
        if (info.Layout.Showed)
            first.push_back(&info);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0]->Window, W::WorkingRegisters);
    EXPECT_EQ(first[1]->Window, W::Processor);
}

// A set's insert reports false for a value it already holds, so the failure names the second
// window of a clashing pair. Each property has its own set, and a caption may equal a form name.
TEST(DebugWindows, CaptionsAndMenuPlacesAreDistinct)
{
    std::set<std::string_view> names, captions;
    std::set<int> places;
    for (const TDebugWindowInfo& w : DebugWindows()) {
        EXPECT_TRUE(names.insert(w.FormName).second) << w.FormName;
        EXPECT_TRUE(captions.insert(w.Caption).second) << w.Caption;
        EXPECT_TRUE(places.insert(w.Menu.Order).second) << w.Caption;
    }
}

} // namespace
