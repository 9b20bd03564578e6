// The project's layout file: read and written again byte for byte, cut at
// every kind of place, pages that can not be opened passed over, pages of
// other folders listed so that they open again, and never the chip of the
// project open before.
#include "support/ShellRig.h"

#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/TextLines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <random>
#include <string_view>

using ::testing::ElementsAre;
using namespace std::string_view_literals;

// The example projects (support/Examples.h, whose page type the editor
// harness's shares a name with).
std::string ExamplesFolder();
std::vector<std::string> ExampleNames();

namespace {

std::string Golden() { return ReadTextFile(TRELMIX_TEST_DATA "/layout/Project.bld"); }

std::vector<std::string> GoldenLines() { return SplitLines(Golden()); }

// A project of three pages in the rig's folder, with the layout text.
std::string WriteProject(TShellRig& rig, const std::string& layout)
{
    rig.Page("A.alg", OneChainPage);
    rig.Page("B.alg", OneChainPage);
    WriteFileAtomic(rig.File("Project.bld"), layout);
    return rig.Page("Project.alp", OneChainPage);
}

std::string Box(const TRecordingUserServices& ui, std::size_t i = 0)
{
    return i < ui.Boxes.size() ? Cp1251ToUtf8(ui.Boxes[i].Text) : std::string("<none>");
}

TEST(LayoutFile, TheGoldenFileReadAndWrittenAgainByteForByte)
{
    TShellRig rig;
    rig.Open(WriteProject(rig, Golden()));
    EXPECT_TRUE(rig.UI.Boxes.empty()) << Box(rig.UI);
    TShellCore& k = *rig.Core;
    // What it applied.
    EXPECT_EQ(rig.Window.WindowBounds, (TWindowBounds{50, 40, 900, 600}));
    EXPECT_THAT(rig.Tabs.Captions, ElementsAre("Project", "A", "B"));
    EXPECT_EQ(k.DataTable.Widths[0][0], 30);
    EXPECT_EQ(k.DataTable.Widths[5][2], 53);
    EXPECT_EQ(k.Chip.GetName(), "AT90S2313");
    EXPECT_EQ(k.Processor.ClockFrequency, 8000000);
    EXPECT_EQ(k.Processor.StackLimit, 96);
    TWindowLayouts& w = k.Operations.Layouts;
    EXPECT_EQ(w[1].Name, "PgmMapForm");
    EXPECT_EQ(w[1].Left, 11);
    EXPECT_TRUE(w[1].Minimized);
    EXPECT_TRUE(w[3].Showed);
    ASSERT_EQ(w.WorkingRegisters->Registers.size(), 32u);
    EXPECT_EQ(w.WorkingRegisters->Registers[5], (TRowDisplay{1, true}));
    EXPECT_THAT(w.WorkingRegisters->Variables,
        ElementsAre(TNamedDisplay{"Counter", {1, true}}, TNamedDisplay{"W", {3, false}}));
    EXPECT_EQ(w.Timers[2]->RowBases, (std::array<std::int32_t, 4>{0, 1, 2, 3}));
    EXPECT_EQ(w.EEPROMControl->WriteCycles, 12345);
    EXPECT_THAT(w.Watches[0]->Watches, ElementsAre(TNamedDisplay{"Buffer", {0, true}}));
    EXPECT_TRUE(w.Watches[1]->Watches.empty());
    EXPECT_EQ(w.Watches[2]->Watches.size(), 2u);
    EXPECT_EQ(w.ProcessTime->Stopwatches[0], (TStopwatchSettings{true, 2500, false}));
    EXPECT_EQ(w.ProcessTime->Stopwatches[3], (TStopwatchSettings{false, 77, false}));
    // The UART0 and UART1 windows' blocks follow the 28 others.
    EXPECT_EQ(w.Block(DebugWindowNamed("UART0Form")).Left, 38);
    EXPECT_EQ(w.Block(DebugWindowNamed("UART0Form")).Top, 76);
    EXPECT_TRUE(w.Block(DebugWindowNamed("UART0Form")).Showed);
    EXPECT_EQ(w.Block(DebugWindowNamed("UART1Form")).Top, 78);
    EXPECT_TRUE(w.Block(DebugWindowNamed("UART1Form")).Minimized);
    // And writes again.
    std::filesystem::remove(rig.File("Project.bld"));
    k.RFile.SaveBuild();
    EXPECT_EQ(ReadTextFile(rig.File("Project.bld")), Golden());
}

TEST(LayoutFile, EveryExampleReadAndWrittenAgainByteForByte)
{
    for (const std::string& name : ExampleNames()) {
        TShellRig rig;
        std::filesystem::copy(ExamplesFolder() + "/" + name, rig.Folder.Path(),
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        const std::string layout = ReadTextFile(rig.File(name + ".bld"));
        rig.Open(rig.File(name + ".alp"));
        EXPECT_TRUE(rig.UI.Boxes.empty()) << name << ": " << Box(rig.UI);
        EXPECT_FALSE(rig.Core->Chip.GetName().empty()) << name;
        rig.Core->RFile.SaveBuild();
        EXPECT_EQ(ReadTextFile(rig.File(name + ".bld")), layout) << name;
    }
}

TEST(LayoutFile, PagesOfTabsOneAndOnInTabOrder)
{
    TShellRig rig(true);
    rig.Open(rig.Page("Project.alp", OneChainPage));
    EXPECT_THAT(rig.Core->RFile.BuildLines(),
        ::testing::IsSupersetOf({"Main Window:"}));
    std::vector<std::string> lines = rig.Core->RFile.BuildLines();
    EXPECT_EQ(lines[5], "") << "one page: the empty line right after the height";
    // A page brought in by the compiler has no tab and no line; a new page
    // has no name yet and no line either.
    rig.Core->DB.OpenFile(rig.Page("Included.alg", OneChainPage));
    rig.Core->DB.Current = rig.TabPage(0);
    rig.Open(rig.Page("Second.alg", OneChainPage));
    rig.Core->Controller.NewProject();
    rig.Open(rig.Page("Third.alg", OneChainPage));
    lines = rig.Core->RFile.BuildLines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 5, lines.begin() + 8),
        (std::vector<std::string>{"Second.alg", "Third.alg", ""}));
    EXPECT_EQ(lines[8], "DataTableWidths");
}

TEST(LayoutFile, WrittenAtomicallyAndSilentlyWhenItCanNotBe)
{
    TShellRig rig(true);
    rig.Open(rig.Page("Project.alp", OneChainPage));
    rig.UI.Boxes.clear();
    std::filesystem::create_directory(rig.File("Project.bld"));
    rig.Core->RFile.SaveBuild();
    EXPECT_TRUE(rig.UI.Boxes.empty());
    EXPECT_TRUE(std::filesystem::is_directory(rig.File("Project.bld")));
    for (const auto& entry : std::filesystem::directory_iterator(rig.Folder.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".Project.bld"), std::string::npos)
            << "no temporary file left";
}

// ---------------------------------------------------------------- cut files

struct TCutCase {
    const char* Name;
    std::size_t Lines; // kept of the golden file
    TWindowBounds Bounds;
    std::vector<std::string> Tabs;
    std::int32_t FirstWidth;
    const char* Chip;
    std::int32_t Clock;
    std::size_t RegisterRows; // what the working registers keep
    bool Message;
};

void PrintTo(const TCutCase& c, std::ostream* os) { *os << c.Name; }

const TWindowBounds Designed{323, 285, 471, 275};
const TWindowBounds Read{50, 40, 900, 600};
const std::vector<std::string> OnePage{"Project"};
const std::vector<std::string> AllPages{"Project", "A", "B"};

const TCutCase CutCases[] = {
    {"Empty", 0, Designed, OnePage, 64, "", 4000000, 0, true},
    {"HeaderOnly", 1, Designed, OnePage, 64, "", 4000000, 0, true},
    {"AfterTop", 3, {50, 40, 471, 275}, OnePage, 64, "", 4000000, 0, true},
    {"AfterTheFirstPage", 6, Read, {"Project", "A"}, 64, "", 4000000, 0, true},
    {"AfterThePageList", 8, Read, AllPages, 64, "", 4000000, 0, true},
    {"InsideTheWidths", 20, Read, AllPages, 64, "", 4000000, 0, true},
    {"AfterTheWidths", 33, Read, AllPages, 30, "", 4000000, 0, true},
    {"AfterTheChip", 36, Read, AllPages, 30, "AT90S2313", 4000000, 0, true},
    {"InsideTheProcessorBlock", 48, Read, AllPages, 30, "AT90S2313", 8000000, 0, true},
    {"InsideTheStopwatchesBlock", 372, Read, AllPages, 30, "AT90S2313", 8000000, 0, true},
    // The UART0 and UART1 windows' blocks came later: a file without them
    // is whole, one cut inside them is not.
    {"WithoutTheUARTsBlocks", 373, Read, AllPages, 30, "AT90S2313", 8000000, 32, false},
    {"InsideTheUART1Block", 388, Read, AllPages, 30, "AT90S2313", 8000000, 0, true},
    {"Whole", 389, Read, AllPages, 30, "AT90S2313", 8000000, 32, false},
};

class LayoutFileCut : public ::testing::TestWithParam<TCutCase> {};

TEST_P(LayoutFileCut, WhatWasReadStaysAppliedAndTheReadIsReported)
{
    const TCutCase& c = GetParam();
    std::vector<std::string> lines = GoldenLines();
    ASSERT_EQ(lines.size(), 389u);
    lines.resize(c.Lines);
    TShellRig rig;
    rig.Open(WriteProject(rig, JoinLines(lines)));
    TShellCore& k = *rig.Core;
    EXPECT_EQ(rig.Window.WindowBounds, c.Bounds);
    EXPECT_EQ(rig.Tabs.Captions, c.Tabs);
    EXPECT_EQ(k.DataTable.Widths[0][0], c.FirstWidth);
    EXPECT_EQ(k.Chip.GetName(), c.Chip);
    EXPECT_EQ(k.Processor.ClockFrequency, c.Clock);
    EXPECT_EQ(k.Operations.Layouts.WorkingRegisters->Registers.size(), c.RegisterRows)
        << "a failed read empties the register and watch windows";
    if (c.Message)
        EXPECT_EQ(Box(rig.UI), "Can not read file \"" + rig.File("Project.bld") + "\"");
    else
        EXPECT_TRUE(rig.UI.Boxes.empty()) << Box(rig.UI);
}

INSTANTIATE_TEST_SUITE_P(Table, LayoutFileCut, ::testing::ValuesIn(CutCases),
    [](const ::testing::TestParamInfo<TCutCase>& i) { return std::string(i.param.Name); });

// ---------------------------------------------------------------- refused contents

struct TBadLineCase {
    const char* Name;
    std::size_t Line; // replaced in the golden file
    const char* Text;
    std::vector<std::string> Tabs;
    std::int32_t Clock;
};

void PrintTo(const TBadLineCase& c, std::ostream* os) { *os << c.Name; }

const TBadLineCase BadLines[] = {
    {"LeftNotANumber", 1, "fifty", OnePage, 4000000},
    {"PageListWithoutItsEnd", 7, "DataTableWidths", AllPages, 4000000},
    {"NoClock", 47, "0", AllPages, 4000000},
    {"NegativeClock", 47, "-5", AllPages, 4000000},
    // A negative size is refused like any other bad number, for the main
    // window and for a simulator window.
    {"NegativeMainWindowWidth", 3, "-100", OnePage, 4000000},
    {"NegativeMainWindowHeight", 4, "-100", OnePage, 4000000},
    {"NegativeProcessorWindowWidth", 43, "-1", AllPages, 4000000},
};

class LayoutFileBadLine : public ::testing::TestWithParam<TBadLineCase> {};

TEST_P(LayoutFileBadLine, IsRefusedWithTheReadMessage)
{
    const TBadLineCase& c = GetParam();
    std::vector<std::string> lines = GoldenLines();
    lines[c.Line] = c.Text;
    TShellRig rig;
    rig.Open(WriteProject(rig, JoinLines(lines)));
    EXPECT_EQ(rig.Tabs.Captions, c.Tabs);
    EXPECT_EQ(rig.Core->Processor.ClockFrequency, c.Clock);
    EXPECT_EQ(Box(rig.UI, rig.UI.Boxes.size() - 1), "Can not read file \"" + rig.File("Project.bld") + "\"");
}

INSTANTIATE_TEST_SUITE_P(Table, LayoutFileBadLine, ::testing::ValuesIn(BadLines),
    [](const ::testing::TestParamInfo<TBadLineCase>& i) { return std::string(i.param.Name); });

// ---------------------------------------------------------------- window bounds

// Bounds written on a larger screen, or damaged, open pulled into the
// screen (the rig's is 1280 by 1024), and the rest of the file is read.
struct TBoundsCase {
    const char* Name;
    std::array<const char*, 4> Lines; // Left, Top, Width, Height
    TWindowBounds Applied;
};

void PrintTo(const TBoundsCase& c, std::ostream* os) { *os << c.Name; }

const TBoundsCase BoundsCases[] = {
    {"InsideTheScreen", {"50", "40", "900", "600"}, {50, 40, 900, 600}},
    {"LeftAndAbove", {"-300", "-2000", "900", "600"}, {0, 0, 900, 600}},
    {"RightAndBelow", {"1000", "900", "900", "600"}, {380, 424, 900, 600}},
    {"LargerThanTheScreen", {"10", "10", "3840", "2160"}, {0, 0, 1280, 1024}},
    {"Largest", {"2147483647", "2147483647", "2147483647", "2147483647"}, {0, 0, 1280, 1024}},
    {"FarEdgesBeyond32Bits", {"2147483000", "2147483000", "900", "600"}, {380, 424, 900, 600}},
    {"Smallest", {"-2147483648", "-2147483648", "900", "600"}, {0, 0, 900, 600}},
};

class LayoutFileBounds : public ::testing::TestWithParam<TBoundsCase> {};

TEST_P(LayoutFileBounds, ArePulledIntoTheScreen)
{
    const TBoundsCase& c = GetParam();
    std::vector<std::string> lines = GoldenLines();
    for (std::size_t i = 0; i < 4; ++i)
        lines[1 + i] = c.Lines[i];
    TShellRig rig;
    rig.Open(WriteProject(rig, JoinLines(lines)));
    EXPECT_TRUE(rig.UI.Boxes.empty()) << Box(rig.UI);
    EXPECT_EQ(rig.Window.WindowBounds, c.Applied);
    for (const TWindowBounds& b : rig.Window.BoundsSet) {
        EXPECT_TRUE(b.Left >= 0 && b.Top >= 0 && b.Width <= 1280 && b.Height <= 1024 &&
                    std::int64_t{b.Left} + b.Width <= 1280 && std::int64_t{b.Top} + b.Height <= 1024)
            << "on the way: " << b.Left << " " << b.Top << " " << b.Width << " " << b.Height;
    }
    EXPECT_EQ(rig.Tabs.Captions, AllPages);
}

INSTANTIATE_TEST_SUITE_P(Table, LayoutFileBounds, ::testing::ValuesIn(BoundsCases),
    [](const ::testing::TestParamInfo<TBoundsCase>& i) { return std::string(i.param.Name); });

// ---------------------------------------------------------------- pages that can not be opened

// A page of the list that can not be opened says why in its own box; the
// other pages, the widths, the chip, the clock and the windows are read
// all the same, and the layout file is not reported.
struct TPageCase {
    const char* Name;
    std::size_t Line; // of the page list, replaced
    std::string_view Text;
    std::function<void(TShellRig&)> Prepare;
    std::vector<std::string> Tabs;
    std::string_view Box; // the page's box, "" for none; {} stands for the rig's folder
};

void PrintTo(const TPageCase& c, std::ostream* os) { *os << c.Name; }

const TPageCase PageCases[] = {
    {"Missing", 5, "Gone.alg", {}, {"Project", "B"}, "Can not open file:\"{}/Gone.alg\""},
    {"MissingFolder", 6, "sub/B.alg", {}, {"Project", "A"}, "Can not open file:\"{}/sub/B.alg\""},
    {"Damaged", 5, "Bad.alg", [](TShellRig& r) { WriteFileAtomic(r.File("Bad.alg"), "no page at all"); },
        {"Project", "B"}, "*"},
    {"TheProjectPageItself", 5, "Project.alp", {}, {"Project", "B"}, ""},
    {"ListedTwice", 6, "A.alg", {}, {"Project", "A"}, ""},
    // The system would take the name up to the zero byte and open A.alg
    // under a name that is not its own.
    {"ZeroByteInTheName", 5, "A.alg\0B.alg"sv, {}, {"Project", "B"},
        "Can not open file:\"{}/A.alg\0B.alg\""sv},
};

class LayoutFilePage : public ::testing::TestWithParam<TPageCase> {};

TEST_P(LayoutFilePage, IsPassedOverAndTheRestIsRead)
{
    const TPageCase& c = GetParam();
    std::vector<std::string> lines = GoldenLines();
    lines[c.Line] = c.Text;
    TShellRig rig;
    const std::string project = WriteProject(rig, JoinLines(lines));
    if (c.Prepare)
        c.Prepare(rig);
    rig.Open(project);
    TShellCore& k = *rig.Core;
    EXPECT_EQ(rig.Tabs.Captions, c.Tabs);
    std::string box(c.Box);
    if (const std::size_t at = box.find("{}"); at != std::string::npos)
        box.replace(at, 2, rig.Folder.Path());
    if (box.empty()) {
        EXPECT_TRUE(rig.UI.Boxes.empty()) << Box(rig.UI);
    } else {
        ASSERT_EQ(rig.UI.Boxes.size(), 1u) << Box(rig.UI, 1);
        if (box != "*") {
            EXPECT_EQ(Box(rig.UI), box);
        }
    }
    EXPECT_EQ(k.DataTable.Widths[0][0], 30);
    EXPECT_EQ(k.Chip.GetName(), "AT90S2313");
    EXPECT_EQ(k.Processor.ClockFrequency, 8000000);
    EXPECT_EQ(k.Operations.Layouts.WorkingRegisters->Registers.size(), 32u);
    EXPECT_EQ(k.Operations.Layouts.EEPROMControl->WriteCycles, 12345);
}

INSTANTIATE_TEST_SUITE_P(Table, LayoutFilePage, ::testing::ValuesIn(PageCases),
    [](const ::testing::TestParamInfo<TPageCase>& i) { return std::string(i.param.Name); });

// ---------------------------------------------------------------- the chip of the project

// The project open before had the AT90S1200. A project whose layout file
// does not name its chip has none afterwards (the chip choice opens at the
// next compile), and its layout file is written with its own chip or none.
struct TChipCase {
    const char* Name;
    std::function<void(std::vector<std::string>&)> Damage; // null: no layout file at all
    const char* Chip;
};

void PrintTo(const TChipCase& c, std::ostream* os) { *os << c.Name; }

const TChipCase ChipCases[] = {
    {"NoLayoutFile", {}, ""},
    {"CutInThePageList", [](std::vector<std::string>& l) { l.resize(6); }, ""},
    {"CutBeforeTheChip", [](std::vector<std::string>& l) { l.resize(34); }, ""},
    {"WidthNotANumber", [](std::vector<std::string>& l) { l[10] = "wide"; }, ""},
    {"NoChipNamed", [](std::vector<std::string>& l) { l[35] = ""; }, ""},
    {"AMissingPage", [](std::vector<std::string>& l) { l[5] = "Gone.alg"; }, "AT90S2313"},
    {"Whole", [](std::vector<std::string>&) {}, "AT90S2313"},
};

class LayoutFileChip : public ::testing::TestWithParam<TChipCase> {};

TEST_P(LayoutFileChip, IsThisProjectsOrNone)
{
    const TChipCase& c = GetParam();
    TShellRig rig;
    // The project before, with its chip.
    std::filesystem::create_directory(rig.File("before"));
    std::vector<std::string> before = GoldenLines();
    before.erase(before.begin() + 5, before.begin() + 7); // no further pages
    before[33] = "AT90S1200";
    WriteFileAtomic(rig.File("before/Before.bld"), JoinLines(before));
    rig.Open(rig.Page("before/Before.alp", OneChainPage));
    TShellCore& k = *rig.Core;
    ASSERT_EQ(k.Chip.GetName(), "AT90S1200");
    rig.UI.Answers = {TModalResult::mrYes};
    k.Controller.CloseProject();
    ASSERT_EQ(k.DB.Current, nullptr);

    std::vector<std::string> lines = GoldenLines();
    if (c.Damage)
        c.Damage(lines);
    const std::string project = WriteProject(rig, JoinLines(lines));
    if (!c.Damage)
        std::filesystem::remove(rig.File("Project.bld"));
    rig.Open(project);
    EXPECT_EQ(k.Chip.GetName(), c.Chip);
    std::string written;
    k.RFile.SaveBuild();
    ASSERT_TRUE(TRFile::LayoutChip(SplitLines(ReadTextFile(rig.File("Project.bld"))), written));
    EXPECT_EQ(written, c.Chip);
}

INSTANTIATE_TEST_SUITE_P(Table, LayoutFileChip, ::testing::ValuesIn(ChipCases),
    [](const ::testing::TestParamInfo<TChipCase>& i) { return std::string(i.param.Name); });

// ---------------------------------------------------------------- pages of other folders

// Pages opened from other folders (File / Open) are listed by their paths
// from the project's folder, and the project opens them again, also from a
// file written on Windows.
TEST(LayoutFile, PagesOfOtherFoldersAreListedSoThatTheyOpenAgain)
{
    TShellRig rig;
    std::filesystem::create_directories(rig.File("project/sub"));
    std::filesystem::create_directories(rig.File("lib"));
    WriteFileAtomic(rig.File("project/Project.bld"), JoinLines(GoldenLines()));
    const std::string project = rig.Page("project/Project.alp", OneChainPage);
    rig.Page("project/A.alg", OneChainPage);
    rig.Page("project/B.alg", OneChainPage);
    rig.Open(project);
    ASSERT_TRUE(rig.UI.Boxes.empty()) << Box(rig.UI);
    rig.Open(rig.Page("lib/Shared.alg", OneChainPage));
    rig.Open(rig.Page("project/sub/Inner.alg", OneChainPage));
    TShellCore& k = *rig.Core;
    const std::vector<std::string> lines = k.RFile.BuildLines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 5, lines.begin() + 10),
        (std::vector<std::string>{"A.alg", "B.alg", "../lib/Shared.alg", "sub/Inner.alg", ""}));

    for (const bool windows : {false, true}) {
        SCOPED_TRACE(windows ? "written on Windows" : "as written");
        std::vector<std::string> file = lines;
        if (windows) {
            file[7] = "..\\lib\\Shared.alg";
            file[8] = "sub\\Inner.alg";
        }
        WriteFileAtomic(rig.File("project/Project.bld"), JoinLines(file));
        TShellRig again;
        std::filesystem::copy(rig.Folder.Path(), again.Folder.Path(), std::filesystem::copy_options::recursive);
        again.Open(again.File("project/Project.alp"));
        EXPECT_TRUE(again.UI.Boxes.empty()) << Box(again.UI);
        EXPECT_THAT(again.Tabs.Captions, ElementsAre("Project", "A", "B", "Shared", "Inner"));
        EXPECT_EQ(again.Core->Chip.GetName(), "AT90S2313");
    }
}

TEST(LayoutFile, AnOlderEEPROMBlockWithoutItsLineIsReadWithoutError)
{
    std::vector<std::string> lines = GoldenLines();
    const auto at = std::find(lines.begin(), lines.end(), "12345");
    ASSERT_NE(at, lines.end());
    lines.erase(at);
    TShellRig rig;
    rig.Open(WriteProject(rig, JoinLines(lines)));
    EXPECT_TRUE(rig.UI.Boxes.empty()) << Box(rig.UI);
    EXPECT_EQ(rig.Core->Operations.Layouts.EEPROMControl->WriteCycles, 40000);
    EXPECT_EQ(rig.Core->Operations.Layouts.ProcessTime->Stopwatches[0].Limit, 2500);
}

TEST(LayoutFile, AChipThatCanNotBeLoadedIsAReadFailure)
{
    std::vector<std::string> lines = GoldenLines();
    lines[35] = "NoSuchChip";
    TShellRig rig;
    rig.Open(WriteProject(rig, JoinLines(lines)));
    EXPECT_EQ(rig.Core->Chip.GetName(), "");
    EXPECT_EQ(Box(rig.UI, rig.UI.Boxes.size() - 1), "Can not read file \"" + rig.File("Project.bld") + "\"");
    EXPECT_TRUE(rig.Core->Operations.Layouts.Watches[0]->Watches.empty());
}

TEST(LayoutFile, TheCompilerRunnerFindsTheChipThroughTheSameReading)
{
    std::string chip;
    EXPECT_TRUE(TRFile::LayoutChip(GoldenLines(), chip));
    EXPECT_EQ(chip, "AT90S2313");
    std::vector<std::string> cut = GoldenLines();
    cut.resize(30);
    EXPECT_FALSE(TRFile::LayoutChip(cut, chip));
}

// ---------------------------------------------------------------- damaged files

// Layout files damaged at random places (a seeded generator, so that a
// failure repeats): a line replaced by a text that is no number, a number
// out of range, an empty or a very long line; a line dropped or doubled;
// a byte changed. The project opens, and the read either succeeds or ends
// with its message (a page or a chip that can not be found says so first);
// what was applied is written again as a layout file
// that reads without a message.
TEST(LayoutFile, DamagedFilesOpenTheProjectAndWriteAReadableLayout)
{
    const std::vector<std::string> golden = GoldenLines();
    const std::vector<std::string> texts = {"", "abc", "99999999999999999999", "-2147483648", "2147483647", "-1",
        "1e9", " 7", "A.alg", "Main Window:", std::string(5000, '9'), std::string(300, 'x')};
    std::mt19937 random(20261216);
    for (int run = 0; run < 100; ++run) {
        std::vector<std::string> lines = golden;
        std::string image;
        const std::size_t at = random() % lines.size();
        switch (random() % 4) {
        case 0: lines[at] = texts[random() % texts.size()]; break;
        case 1: lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at)); break;
        case 2: lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), lines[at]); break;
        default: break;
        }
        image = JoinLines(lines);
        if (random() % 4 == 3)
            image[random() % image.size()] = static_cast<char>(random() % 256);
        SCOPED_TRACE("run " + std::to_string(run));
        TShellRig rig;
        rig.Open(WriteProject(rig, image));
        ASSERT_FALSE(rig.Tabs.Captions.empty());
        EXPECT_EQ(rig.Tabs.Captions[0], "Project");
        for (const auto& box : rig.UI.Boxes) {
            const std::string text = Cp1251ToUtf8(box.Text);
            EXPECT_TRUE(text == "Can not read file \"" + rig.File("Project.bld") + "\"" ||
                text.rfind("Can not open file:", 0) == 0 || text.rfind("Can not load file ", 0) == 0)
                << text;
        }
        const TWindowBounds b = rig.Window.WindowBounds;
        EXPECT_GT(b.Width, 0);
        EXPECT_GT(b.Height, 0);
        EXPECT_GT(rig.Core->Processor.ClockFrequency, 0);

        rig.Core->RFile.SaveBuild();
        const std::string written = ReadTextFile(rig.File("Project.bld"));
        TShellRig again;
        again.Open(WriteProject(again, written));
        EXPECT_TRUE(again.UI.Boxes.empty()) << Box(again.UI);
    }
}

} // namespace
