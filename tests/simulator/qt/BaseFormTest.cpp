#include "simulator/qt/_BaseForm.h"

#include "chip/_ProcessorState.h"
#include "platform/SysUtils.h"
#include "platform/TextLines.h"
#include "support/qt/QtTestApp.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct TClampCase {
    const char* Name;
    TWindowBounds In;
    TWindowBounds Out;
};

class BaseFormClamp : public ::testing::TestWithParam<TClampCase> {};

TEST_P(BaseFormClamp, PullsTheWindowIntoA1280By1024Screen)
{
    const TClampCase& c = GetParam();
    EXPECT_EQ(ClampToScreen(c.In, 1280, 1024, TOversize::HalfScreen), c.Out);
}

INSTANTIATE_TEST_SUITE_P(Cases, BaseFormClamp,
    ::testing::Values(TClampCase{"Inside", {10, 20, 300, 200}, {10, 20, 300, 200}},
        // Wider than the screen: half the screen, not the whole of it.
        TClampCase{"TooWideGetsHalfTheScreen", {900, 0, 2000, 100}, {640, 0, 640, 100}},
        TClampCase{"TooHighGetsHalfTheScreen", {0, 50, 100, 1500}, {0, 50, 100, 512}},
        TClampCase{"LeftAndTopBelowZero", {-40, -7, 100, 100}, {0, 0, 100, 100}},
        TClampCase{"FarEdgesOutside", {1250, 1000, 100, 100}, {1180, 924, 100, 100}},
        TClampCase{"ExactlyTheScreen", {0, 0, 1280, 1024}, {0, 0, 1280, 1024}},
        // A hostile layout file: the far edges are computed in 64 bits.
        TClampCase{"FarEdgesBeyond32Bits", {INT32_MAX - 5, INT32_MAX - 5, 100, 100}, {1180, 924, 100, 100}},
        TClampCase{"LargestOfAll", {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}, {640, 512, 640, 512}},
        TClampCase{"NegativeSizeIsNone", {-10, -10, -100, -100}, {0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(BaseForm, ShowingClampsToTheScreenAndClosingRecordsWhetherItWasOpen)
{
    EnsureApp();
    TWindowLayout block("AllInterruptsForm", 900, 10, 2000, 300, true, false);
    TBaseForm form(block);
    form.ScreenSize = [] { return TWindowBounds{0, 0, 1280, 1024}; };
    form.ShowForm();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.width(), 640);
    EXPECT_LE(form.x(), 640);
    // Closed by the user while open: shown again next time.
    form.CloseForm();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.Showed());
    // Closed again while hidden (the end of debugging): not shown next time.
    form.CloseForm();
    EXPECT_FALSE(form.Showed());
}

// The file's 28 blocks with two windows made: the interrupt flags window
// (sizeable) and the external interrupts window (not sizeable, 260 by
// 160 as designed).
struct TLayoutRig : TQtApp {
    TLayoutRig()
    {
        Flags = std::make_unique<TBaseForm>(Layouts[16]);
        External = std::make_unique<TBaseForm>(Layouts[17]);
        External->resize(260, 160);
    }
    // The line where block n starts in the file's lines as written now.
    std::size_t Start(std::size_t n) const
    {
        std::vector<std::string> before;
        for (std::size_t i = 0; i < n; ++i)
            Layouts[i].SaveLayout(before);
        return before.size();
    }
    // The common lines of block n.
    std::vector<std::string> Block(const std::vector<std::string>& lines, std::size_t n) const
    {
        const auto at = static_cast<std::ptrdiff_t>(Start(n));
        return {lines.begin() + at, lines.begin() + at + 8};
    }

    TProcessorState Processor;
    TWindowLayouts Layouts{Processor};
    std::unique_ptr<TBaseForm> Flags;
    std::unique_ptr<TBaseForm> External;
};

struct TBlockCase {
    const char* Name;
    std::size_t Window;
    std::vector<std::string> Read;
    std::vector<std::string> Written;
    bool Minimized;
};

class BaseFormBlock : public ::testing::TestWithParam<TBlockCase> {};

TEST_P(BaseFormBlock, IsReadIntoTheWindowAndWrittenBackFromIt)
{
    const TBlockCase& c = GetParam();
    TLayoutRig r;
    std::vector<std::string> lines;
    r.Layouts.SaveLayout(lines);
    // Replace the window's block by the case's.
    std::copy(c.Read.begin(), c.Read.end(), lines.begin() + static_cast<std::ptrdiff_t>(r.Start(c.Window)));
    TLineReader in(lines);
    r.Layouts.LoadLayout(in);
    EXPECT_EQ(in.At, lines.size());

    TBaseForm& form = c.Window == 16 ? *r.Flags : *r.External;
    EXPECT_EQ(form.x(), std::stoi(c.Read[2]));
    EXPECT_EQ(form.y(), std::stoi(c.Read[3]));
    EXPECT_EQ(form.Showed(), c.Read[6] == "Showed");
    form.ShowForm();
    EXPECT_EQ(form.isMinimized(), c.Minimized);
    form.CloseForm();
    form.SetShowed(c.Read[6] == "Showed");

    std::vector<std::string> again;
    r.Layouts.SaveLayout(again);
    EXPECT_EQ(r.Block(again, c.Window), c.Written);
    // Every other line is written as it was read.
    ASSERT_EQ(again.size(), lines.size());
    const std::size_t start = r.Start(c.Window);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (n < start || n >= start + 8) {
            EXPECT_EQ(again[n], lines[n]) << "line " << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BaseFormBlock,
    ::testing::Values(
        TBlockCase{"SizeableNormal", 16, {"", "AllInterruptsForm:", "11", "22", "333", "244", "Showed", "Normal"},
            {"", "AllInterruptsForm:", "11", "22", "333", "244", "Showed", "Normal"}, false},
        TBlockCase{"SizeableMinimized", 16, {"", "AllInterruptsForm:", "5", "6", "300", "200", "None", "Minimazed"},
            {"", "AllInterruptsForm:", "5", "6", "300", "200", "None", "Minimazed"}, true},
        // Any text but "Normal" restores the window minimized.
        TBlockCase{"MaximizedReadsAsMinimized", 16,
            {"", "AllInterruptsForm:", "5", "6", "300", "200", "Showed", "Maximized"},
            {"", "AllInterruptsForm:", "5", "6", "300", "200", "Showed", "Minimazed"}, true},
        // The size lines of a window that is not sizeable are read and
        // written, but the window keeps its designed size.
        TBlockCase{"NotSizeableKeepsItsSize", 17,
            {"", "ExternalInterruptsForm:", "70", "80", "999", "888", "Showed", "Normal"},
            {"", "ExternalInterruptsForm:", "70", "80", "260", "160", "Showed", "Normal"}, false},
        // Blocks are taken by position: the name line is not compared.
        TBlockCase{"AnotherWindowsName", 17, {"", "PinsForm:", "70", "80", "260", "160", "None", "Normal"},
            {"", "ExternalInterruptsForm:", "70", "80", "260", "160", "None", "Normal"}, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(BaseForm, ABlockCutShortAppliesWhatWasRead)
{
    TLayoutRig r;
    std::vector<std::string> lines;
    r.Layouts.SaveLayout(lines);
    const std::size_t start = r.Start(16);
    lines[start + 2] = "77";
    lines[start + 4] = "wide"; // the width is no number
    TLineReader in(lines);
    EXPECT_THROW(r.Layouts.LoadLayout(in), EDamagedFile);
    EXPECT_EQ(r.Flags->x(), 77);
}

TEST(BaseForm, ScalesByPixelsPerInchDroppingTheRemainder)
{
    EXPECT_EQ(ScaleByPixelsPerInch(100, 96), 80);
    EXPECT_EQ(ScaleByPixelsPerInch(7, 96), 5);
    EXPECT_EQ(ScaleByPixelsPerInch(120, 120), 120);
}

} // namespace
