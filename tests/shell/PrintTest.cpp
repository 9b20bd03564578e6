// Printing and the metafile export: the page painted on the printer at the
// printer's scale, and as an enhanced metafile that emf2svg reads back with
// the page's texts and lines where the page has them.
#include "support/ReadBack.h"
#include "support/ShellRig.h"

#include "platform/CodePage.h"
#include "platform/Files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

namespace {

constexpr const char* Page = R"(
    Y 0 "Blinks the LED on PB0"
    V 5 3 "Start"
    F "1 -> r16"
    F "r16 -> DDRB"
    C "r16 = 0" path=4,0,0,-3 to="Start"
    L "Done"
    J path=-3,0,0,-4 to="Start"
)";

// The page painted on a canvas as printing paints it.
void PaintAsPrinted(TShellRig& rig, TSpyCanvas& canvas)
{
    rig.Window.PrinterFake.Other = &canvas;
    rig.Core->Controller.PrintToPrinter();
    rig.Window.PrinterFake.Other = nullptr;
}

TEST(Printing, ThePageOnThePrintersScaleAndTheScreenGeometryBack)
{
    TShellRig rig(true);
    rig.Open(rig.Page("p.alp", Page));
    TSpyCanvas screen(680, 907, 96);
    PaintAsPrinted(rig, screen);
    TSpyCanvas printer(4800, 6600, 600);
    PaintAsPrinted(rig, printer);
    ASSERT_FALSE(screen.Texts.empty());
    ASSERT_EQ(printer.Texts.size(), screen.Texts.size());
    for (std::size_t i = 0; i < screen.Texts.size(); ++i) {
        EXPECT_EQ(printer.Texts[i].Text, screen.Texts[i].Text);
        // Cells of 18 screen pixels become 112 printer pixels (600 x 18 div
        // 96); texts stand in their cells.
        EXPECT_NEAR(printer.Texts[i].X, screen.Texts[i].X * 112 / 18.0, 40) << Cp1251ToUtf8(screen.Texts[i].Text);
        EXPECT_NEAR(printer.Texts[i].Y, screen.Texts[i].Y * 112 / 18.0, 40) << Cp1251ToUtf8(screen.Texts[i].Text);
    }
    EXPECT_EQ(rig.Core->WPage.CellWidth, 18) << "the screen's grid back after printing";
    EXPECT_EQ(rig.Core->WPage.RowHeight, 18);
    EXPECT_EQ(rig.Window.PrinterFake.Ended, rig.Window.PrinterFake.Documents);
    rig.Window.PrinterFake.Confirm = false;
    const int documents = rig.Window.PrinterFake.Documents;
    rig.Core->Controller.PrintToPrinter();
    EXPECT_EQ(rig.Window.PrinterFake.Documents, documents) << "the print dialog cancelled";
}

TEST(Metafile, ReadBackByEmf2svgWithThePagesTextsAndLinesInPlace)
{
    if (!HaveProgram("emf2svg-conv"))
        GTEST_SKIP() << "emf2svg is not installed";
    TShellRig rig(true);
    rig.Open(rig.Page("p.alp", Page));
    rig.Window.Answers.push_back(rig.File("picture"));
    rig.Core->Controller.PrintToMetafile();
    ASSERT_EQ(rig.Window.Dialogs.back().Dialog, TFileDialog::MetafileSaveDialog);
    EXPECT_EQ(rig.Window.Dialogs.back().Preset, rig.File("p.wmf"));
    const std::string file = rig.File("picture.wmf");
    ASSERT_TRUE(std::filesystem::exists(file));
    const std::string bytes = ReadTextFile(file);
    ASSERT_GE(bytes.size(), 108u);
    EXPECT_EQ(bytes.substr(40, 4), " EMF");

    // What the painter drew, on the metafile's surface: 180 mm x 240 mm at
    // 96 pixels per inch.
    TSpyCanvas expected(680, 907, 96);
    PaintAsPrinted(rig, expected);

    const std::string svg = EmfToSvg(file);
    ASSERT_FALSE(svg.empty());
    const std::vector<TSvgText> texts = SvgTexts(svg);
    ASSERT_EQ(texts.size(), expected.Texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i].Text, Cp1251ToUtf8(expected.Texts[i].Text));
        EXPECT_DOUBLE_EQ(texts[i].X, expected.Texts[i].X);
        // emf2svg sets the baseline 0.9 of the font's height below the top.
        EXPECT_NEAR(texts[i].Y - 0.9 * texts[i].Size, expected.Texts[i].Y, 0.01) << texts[i].Text;
    }
    std::set<std::vector<double>> lines;
    for (const TSvgPath& p : SvgPaths(svg))
        for (std::size_t i = 1; i < p.Points.size(); ++i)
            lines.insert({p.Points[i - 1].first, p.Points[i - 1].second, p.Points[i].first, p.Points[i].second});
    ASSERT_FALSE(expected.Segments.empty());
    for (const auto& s : expected.Segments)
        EXPECT_TRUE(lines.count({double(s.From.X), double(s.From.Y), double(s.To.X), double(s.To.Y)}))
            << "(" << s.From.X << ", " << s.From.Y << ") to (" << s.To.X << ", " << s.To.Y << ")";
    WriteFileAtomic(ArtefactFile("Metafile.svg"), svg);
}

TEST(Metafile, ACancelledDialogWritesNothingAndAFailedWriteSaysSo)
{
    TShellRig rig(true);
    rig.Open(rig.Page("p.alp", Page));
    rig.Core->Controller.PrintToMetafile();
    EXPECT_FALSE(std::filesystem::exists(rig.File("p.wmf")));
    rig.Window.Answers.push_back(rig.File("missing/p.wmf"));
    rig.UI.Boxes.clear();
    rig.Core->Controller.PrintToMetafile();
    ASSERT_EQ(rig.UI.Boxes.size(), 1u);
    EXPECT_EQ(Cp1251ToUtf8(rig.UI.Boxes[0].Text), "Can not save file:\"" + rig.File("missing/p.wmf") + "\"");
}

} // namespace
