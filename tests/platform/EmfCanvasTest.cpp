// The metafile canvas: a well-formed enhanced metafile (header, records,
// end) that emf2svg reads back with the texts, fonts, colours, lines and
// rectangles drawn.
#include "platform/EmfCanvas.h"
#include "platform/Files.h"
#include "support/ReadBack.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::uint32_t U32(const std::string& b, std::size_t at)
{
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

TEST(EmfCanvas, HeaderRecordsAndEnd)
{
    TEmfCanvas c(18000, 24000);
    EXPECT_EQ(c.Width(), 680);
    EXPECT_EQ(c.Height(), 907);
    c.MoveTo(1, 2);
    c.LineTo(30, 2);
    const std::string b = c.Bytes();
    EXPECT_EQ(U32(b, 0), 1u) << "the header first";
    EXPECT_EQ(U32(b, 4), 108u);
    EXPECT_EQ(U32(b, 24), 0u);
    EXPECT_EQ(U32(b, 32), 18000u) << "the frame in hundredths of a millimetre";
    EXPECT_EQ(U32(b, 36), 24000u);
    EXPECT_EQ(b.substr(40, 4), " EMF");
    EXPECT_EQ(U32(b, 48), b.size()) << "the file's size";
    // The records chain to the end record exactly.
    std::size_t at = 0, records = 0;
    while (at < b.size()) {
        const std::uint32_t size = U32(b, at + 4);
        ASSERT_GT(size, 0u);
        ASSERT_EQ(size % 4, 0u);
        if (U32(b, at) == 14) {
            EXPECT_EQ(at + size, b.size()) << "the end record last";
        }
        at += size;
        ++records;
    }
    EXPECT_EQ(at, b.size());
    EXPECT_EQ(U32(b, 52), records);
}

TEST(EmfCanvas, ReadBackByEmf2svg)
{
    if (!HaveProgram("emf2svg-conv"))
        GTEST_SKIP() << "emf2svg is not installed";
    TEmfCanvas c(18000, 24000);
    c.SetFont({"Liberation Mono", 9, 0, clBlack});
    c.SetBrush({clWhite, TBrushStyle::bsClear});
    c.TextOut(36, 18, "NOP");
    c.SetFont({"Liberation Mono", 9, fsBold, clRed});
    c.TextOut(100, 200, "\xCF\xF3\xF1\xEA"); // "Пуск"
    c.SetPen({clBlue, 2, TPenStyle::psSolid, TPenMode::pmCopy});
    c.MoveTo(10, 10);
    c.LineTo(200, 10);
    c.Polyline({{5, 5}, {50, 5}, {50, 60}});
    c.SetBrush({clSilver, TBrushStyle::bsSolid});
    c.FillRect({300, 300, 400, 350});
    TTempDir dir;
    const std::string file = dir.File("c.emf");
    WriteFileAtomic(file, c.Bytes());
    const std::string svg = EmfToSvg(file);
    ASSERT_FALSE(svg.empty());
    const std::vector<TSvgText> texts = SvgTexts(svg);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].Text, "NOP");
    EXPECT_DOUBLE_EQ(texts[0].X, 36);
    EXPECT_NEAR(texts[0].Y - 0.9 * texts[0].Size, 18, 0.01);
    EXPECT_DOUBLE_EQ(texts[0].Size, 12) << "9 points at 96 pixels per inch";
    EXPECT_EQ(texts[0].Weight, "400");
    EXPECT_EQ(texts[1].Text, "Пуск");
    EXPECT_EQ(texts[1].Fill, "#FF0000");
    EXPECT_EQ(texts[1].Weight, "700");
    const std::vector<TSvgPath> paths = SvgPaths(svg);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0].Points, (std::vector<std::pair<double, double>>{{10, 10}, {200, 10}}));
    EXPECT_EQ(paths[0].Stroke, "#0000FF");
    EXPECT_EQ(paths[1].Points.size(), 3u);
    EXPECT_NE(svg.find("fill=\"#C0C0C0\""), std::string::npos) << "the silver rectangle";
}

} // namespace
