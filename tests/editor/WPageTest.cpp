// Page geometry and the editor colours kept in the settings.
#include "editor/_WPage.h"

#include "platform/MemorySettings.h"
#include "platform/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// Checks how the page takes its nine colours from the settings store and writes them back, and how
// it turns a canvas's font and size into a cell and visible counts. The constructor and LoadColors
// read, SaveColors writes, and the tests compare snapshots of the nine fields. One value of the
// wrong type sets all nine back to the defaults, whereas a missing value leaves just its own
// colour at the default. The selection background is in the snapshot but not in the store.
struct TColors {
    std::array<TColor, 9> C;
    friend bool operator==(const TColors&, const TColors&) = default;
};

// Fixes the order that the expected arrays and the indexes rely on: 3 is the selection background,
// 6 the execution point with an error, 7 the disabled colour.
TColors ColorsOf(const TWPage& p)
{
    return {{p.AlgorithmColor, p.EditColor, p.SelectedColor, p.SelectedBackColor, p.BreakPointColor, p.ExePointColor,
        p.ErrorExePointColor, p.DisabledColor, p.PrePasteColor}};
}

// GoogleTest finds this overload by argument lookup and prints colour names when a comparison
// fails.
void PrintTo(const TColors& c, std::ostream* os)
{
    for (TColor v : c.C)
        *os << ColorName(v) << " ";
}

const TColors Defaults{{clBlack, clRed, clRed, clBlack, clFuchsia, clBlue, clRed, clSilver, clSilver}};

const char* const Key = "Software\\Varkoda\\Colors\\";

TEST(WPageColors, WithoutTheKeyTheDefaults)
{
    TMemorySettings settings;
    const TWPage page(settings);
    EXPECT_EQ(ColorsOf(page), Defaults);
    EXPECT_EQ(page.FontSize, 9);
    EXPECT_FALSE(settings.KeyExists(Key)); // loading creates nothing
}

TEST(WPageColors, ReadsEachValueThatExists)
{
    TMemorySettings settings;
    settings.WriteInteger(Key, "Algorithm", 0x010203);
    settings.WriteInteger(Key, "Edit", 0x040506);
    settings.WriteInteger(Key, "Selected", 0x070809);
    settings.WriteInteger(Key, "BreakPoint", 0x0A0B0C);
    settings.WriteInteger(Key, "ExePoint", 0x0D0E0F);
    settings.WriteInteger(Key, "ErrorExePoint", 0x101112);
    settings.WriteInteger(Key, "Disabled", 0x131415);
    settings.WriteInteger(Key, "PrePaste", 0x161718);
    const TWPage page(settings);
    // The selection background has no value and stays black.
    EXPECT_EQ(ColorsOf(page),
        (TColors{{0x010203, 0x040506, 0x070809, clBlack, 0x0A0B0C, 0x0D0E0F, 0x101112, 0x131415, 0x161718}}));
}

TEST(WPageColors, MissingValuesKeepTheirDefaultsAndNamesIgnoreCase)
{
    TMemorySettings settings;
    // The key is given here in another case and without the closing backslash, and still has to be
    // the one the page reads.
    settings.WriteInteger("software\\VARKODA\\colors", "errorexepoint", 0x123456);
    settings.WriteInteger(Key, "DISABLED", 0x654321);
    const TWPage page(settings);
    TColors expected = Defaults;
    expected.C[6] = 0x123456;
    expected.C[7] = 0x654321;
    EXPECT_EQ(ColorsOf(page), expected);
}

TEST(WPageColors, AValueStoredAsTextSetsEveryColourBack)
{
    TMemorySettings settings;
    // Read before the damaged value, and after it.
    settings.WriteInteger(Key, "Algorithm", 0x111111);
    // A string where an integer belongs. The values written before and after it are sound, but
    // they must not survive either.
    settings.WriteString(Key, "ExePoint", "255");
    settings.WriteInteger(Key, "PrePaste", 0x222222);
    TWPage page(settings);
    EXPECT_EQ(ColorsOf(page), Defaults);

    // The same when loading again over colours that were changed.
    page.EditColor = clGreen;
    page.LoadColors();
    EXPECT_EQ(ColorsOf(page), Defaults);
}

TEST(WPageColors, LoadingWithoutTheKeyChangesNothing)
{
    TMemorySettings settings;
    TWPage page(settings);
    page.EditColor = clGreen;
    // Unlike a damaged value, a missing key does not bring the defaults back, so the green stays.
    page.LoadColors();
    EXPECT_EQ(page.EditColor, clGreen);
}

TEST(WPageColors, SaveWritesTheEightValuesAndReadsBack)
{
    TMemorySettings settings;
    TWPage page(settings);
    page.AlgorithmColor = 0x000001;
    page.EditColor = 0x000002;
    page.SelectedColor = 0x000003;
    page.SelectedBackColor = 0x000004;
    page.BreakPointColor = 0x000005;
    page.ExePointColor = 0x000006;
    page.ErrorExePointColor = 0x000007;
    page.DisabledColor = 0x000008;
    page.PrePasteColor = 0x000009;
    page.SaveColors();

    EXPECT_EQ(settings.ValueCount(Key), 8u);
    EXPECT_EQ(settings.GetDataType(Key, "Algorithm"), TRegDataType::rdInteger);
    // SaveColors writes this name in a spelling of its own; the lookups find it because names
    // ignore case.
    EXPECT_EQ(settings.StoredName(Key, "ErrorExePoint"), "ErrorexePoint");
    EXPECT_EQ(settings.ReadInteger(Key, "ErrorExePoint"), 7);

    const TWPage again(settings);
    TColors expected = ColorsOf(page);
    expected.C[3] = clBlack; // not kept
    EXPECT_EQ(ColorsOf(again), expected);
}

TEST(WPageColors, SaveOverAnExistingValueKeepsItsName)
{
    TMemorySettings settings;
    settings.WriteInteger(Key, "ErrorExePoint", 1);
    TWPage page(settings);
    page.ErrorExePointColor = 0x0000AA;
    page.SaveColors();
    EXPECT_EQ(settings.StoredName(Key, "errorexepoint"), "ErrorExePoint");
    EXPECT_EQ(settings.ReadInteger(Key, "ErrorExePoint"), 0xAA);
    // Still eight, so the old value was overwritten and no second one was added under the other
    // spelling.
    EXPECT_EQ(settings.ValueCount(Key), 8u);
}

TEST(WPageColors, AFailedSaveKeepsTheColoursInUseAndSaysSo)
{
    // Creating the key counts as write 1, so the eight values are writes 2 to 9.
    for (int failing : {1, 2, 9}) { // creating the key, the first value, the last
        TMemorySettings settings;
        TWPage page(settings);
        page.AlgorithmColor = clGreen;
        page.ErrorExePointColor = clNavy;
        settings.FailWriteNumber = failing;
        // Starts as true, so a call that did not return would fail the check below as well.
        bool saved = true;
        EXPECT_NO_THROW(saved = page.SaveColors());
        EXPECT_FALSE(saved) << failing;
        EXPECT_EQ(page.AlgorithmColor, clGreen) << failing;
        EXPECT_EQ(page.ErrorExePointColor, clNavy) << failing;
    }
    TMemorySettings settings;
    TWPage page(settings);
    EXPECT_TRUE(page.SaveColors());
}

TEST(WPageGeometry, SetSizeFromTheFontAndTheBox)
{
    TMemorySettings settings;
    TWPage page(settings);
    TRecordingCanvas canvas(640, 480);
    // A different size beforehand, to show that SetSize itself selects the 9-point font.
    canvas.SetFontSize(12);
    page.SetSize(640, 480, canvas);
    EXPECT_EQ(canvas.Font().Size, 9);
    EXPECT_EQ(page.CellWidth, 18);
    EXPECT_EQ(page.RowHeight, 18);
    EXPECT_EQ(page.VisibleRows, 25);    // 480 div 18 - 1
    EXPECT_EQ(page.VisibleColumns, 34); // 640 div 18 - 1
    EXPECT_EQ(page.XWidth, 7);          // "X" in the 9-point grid font
    EXPECT_EQ(page.HalfXWidth, 3);
}

TEST(WPageGeometry, ResizingChangesTheCountsNotTheCell)
{
    TMemorySettings settings;
    TWPage page(settings);
    TRecordingCanvas canvas;
    page.SetSize(640, 480, canvas);
    page.SetSize(1000, 179, canvas);
    // 179 div 18 is 9, less 1 gives 8; for the columns 1000 div 18 is 55, less 1 gives 54.
    EXPECT_EQ(page.VisibleRows, 8);
    EXPECT_EQ(page.VisibleColumns, 54);
    EXPECT_EQ(page.CellWidth, 18);
    EXPECT_EQ(page.RowHeight, 18);
    // A box smaller than a cell shows nothing, not a negative count.
    page.SetSize(10, 0, canvas);
    // 0 div 18 - 1 would be -1, and the count is held at 0.
    EXPECT_EQ(page.VisibleRows, 0);
    EXPECT_EQ(page.VisibleColumns, 0);
}

} // namespace
