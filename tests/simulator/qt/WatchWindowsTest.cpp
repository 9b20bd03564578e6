// The watch windows and the Add Watch dialog over a debugger of a compiled
// project: a watch per declared name, arrays over several lines, the
// highlight of the last write, element edits the next instruction sees,
// and the shown watches kept by name through the layout file.

#include "simulator/qt/_WatchForm.h"

#include "simulator/qt/_AddWatchForm.h"
#include "simulator/qt/_MapForm.h"
#include "simulator/qt/_WorkingRegistersForm.h"

#include "WindowsRig.h"

#include <QComboBox>

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

constexpr std::uint32_t Red = 0xFF0000, Blue = 0x0000FF, Black = 0;

// A store into the first element of Table, a register write, a read of
// Number's low byte.
constexpr const char* Program = R"(
V 2 2 "Start"
F "5 -> r16"
F "r16 -> Table"
F "6 -> r16"
F "Number -> r17"
F "NOP"
)";
constexpr const char* Rows = "0: Table|#h70|Byte|20\n0: Number|#h90|Word\n2: Saved|4";

struct TWatchRig : TWindowsRig {
    TWatchRig() : TWindowsRig("AT90S8515") { Forms->SetLabels(C.Web); }
    TWatchForm& Watch(std::size_t i)
    {
        return Forms->Form<TWatchForm>(std::array{"SRAMWatchForm", "EEPROMWatchForm", "PgmWatchForm"}.at(i));
    }
    TWatchForm& SRAM() { return Watch(0); }
    void Start(const char* rows = Rows, const char* program = Program)
    {
        Compile(program, rows);
        Debug.Start();
    }
    // The dialog chooses the name at index (or cancels).
    void Choose(int index)
    {
        Forms->AddWatchForm->ShowModal = [index](TAddWatchForm& d) {
            if (index < 0) {
                d.CancelClick();
                return;
            }
            d.ComboBox->setCurrentIndex(index);
            d.Ok();
        };
    }
    void Answer(const std::string& text, bool isSigned = false)
    {
        ValueEditor.ShowModal = [text, isSigned](TIntegerEditor& e) {
            e.SetSigned(isSigned);
            e.EditText = text;
            e.Enter();
        };
    }
};

TEST(WatchWindows, OneWatchPerNameNoneShownUntilAdded)
{
    TWatchRig r;
    r.Start();
    TWatchForm& w = r.SRAM();
    ASSERT_EQ(w.Watches.size(), 2u);
    EXPECT_EQ(w.Watches[0].Name, "Table");
    EXPECT_EQ(w.Watches[0].Count, 20);
    EXPECT_EQ(w.Watches[1].ElementSize, 2);
    EXPECT_TRUE(w.Lines().empty());
    EXPECT_EQ(r.Watch(1).Watches.size(), 1u);
    EXPECT_EQ(r.Watch(1).Watches[0].Name, "Saved");
    // The labels: "Start" at word 0.
    ASSERT_GE(r.Watch(2).Find("Start"), 0);
    EXPECT_EQ(r.Watch(2).Watches[static_cast<std::size_t>(r.Watch(2).Find("Start"))].Address, 0);

    r.Choose(-1);
    w.AddWatch();
    EXPECT_TRUE(w.Lines().empty());
    r.Choose(1);
    w.AddWatch();
    EXPECT_EQ(w.Lines().size(), 1u);
    EXPECT_TRUE(w.Watches[1].Shown);
    // The list is filled for the window that uses it.
    r.Watch(1).AddWatch();
    EXPECT_EQ(r.Forms->AddWatchForm->ComboBox->count(), 1);
    EXPECT_EQ(r.Forms->AddWatchForm->OwnerCaption, "EEPROM Watch");
    // Del with nothing selected changes nothing.
    w.KeyDown(Qt::Key_Delete, Qt::NoModifier);
    EXPECT_TRUE(w.Watches[1].Shown);
}

TEST(WatchWindows, AnArrayOfTwentyBytesTakesTwoLines)
{
    TWatchRig r;
    r.Start();
    TWatchForm& w = r.SRAM();
    for (int i = 0; i < 20; ++i)
        r.C.Model.SRAM.Data[static_cast<std::size_t>(0x70 + i)] = static_cast<std::uint8_t>(i);
    r.Choose(0);
    w.AddWatch();
    const auto lines = w.Lines();
    ASSERT_EQ(lines.size(), 2u);
    // Names are padded to the longest, "Number".
    EXPECT_EQ(lines[0], " Table:070: 00 01 02 03 04 05 06 07  08 09 0A 0B 0C 0D 0E 0F");
    EXPECT_EQ(lines[1], "      :080: 10 11 12 13");
    // In decimal, ten elements a line.
    w.Watches[0].Base = 2;
    EXPECT_EQ(w.Lines().size(), 2u);
    EXPECT_TRUE(KeepPicture(w, "SRAMWatchWindow.png"));
}

TEST(WatchWindows, AWordEditedSignedWritesLowByteFirstAndKeepsTheDisplay)
{
    TWatchRig r;
    r.Start();
    TWatchForm& w = r.SRAM();
    w.ShowAllWatches();
    w.SelectedWatch = w.Find("Number");
    w.SelectedElement = 0;
    r.Answer("-2", true);
    r.ValueEditor.Radix = 2;
    w.Watches[1].Base = 2;
    w.Edit();
    EXPECT_EQ(r.C.Model.SRAM.Data[0x90], 0xFE);
    EXPECT_EQ(r.C.Model.SRAM.Data[0x91], 0xFF);
    EXPECT_TRUE(w.Watches[1].Signed);
    EXPECT_NE(w.Lines()[2].find("-2"), std::string::npos) << w.Lines()[2];
    // The next instruction reads the edited value.
    r.Debug.TraceInto();
    r.Debug.TraceInto();
    r.Debug.TraceInto();
    r.Debug.TraceInto();
    EXPECT_EQ(r.C.Model.SRAM.Data[17], 0xFE);
}

TEST(WatchWindows, TheLastWrittenElementIsRedThenBlue)
{
    TWatchRig r;
    r.Start();
    TWatchForm& w = r.SRAM();
    w.ShowAllWatches();
    const TWatch& table = w.Watches[0];
    r.Debug.TraceInto(); // r16 := 5
    EXPECT_EQ(w.ElementColour(table, 0), Black);
    r.Debug.TraceInto(); // Table := r16
    EXPECT_EQ(w.ElementColour(table, 0), Red);
    EXPECT_EQ(w.ElementColour(table, 1), Black);
    r.Debug.TraceInto(); // r16 := 6
    EXPECT_EQ(w.ElementColour(table, 0), Blue);
    r.Debug.ResetDebug();
    EXPECT_EQ(w.ElementColour(table, 0), Black);
}

TEST(WatchWindows, ShownWatchesFollowTheirNamesThroughTheLayoutFile)
{
    std::vector<std::string> lines;
    {
        TWatchRig r;
        r.Start();
        r.SRAM().ShowAllWatches();
        // Number in binary and signed, through its editor.
        r.SRAM().SelectedWatch = 1;
        r.SRAM().SelectedElement = 0;
        r.ValueEditor.ShowModal = [](TIntegerEditor& e) {
            e.SelectRadix(0);
            e.SetSigned(true);
            e.Enter();
        };
        r.SRAM().Edit();
        r.Debug.Finish();
        // Written before the next binding, the block stays as it was read.
        r.Layouts.SaveLayout(lines);
        std::vector<std::string> before;
        TWatchRig other;
        TLineReader back(lines);
        other.Layouts.LoadLayout(back);
        other.Layouts.SaveLayout(before);
        const auto block = [](const std::vector<std::string>& l) {
            const auto at = std::find(l.begin(), l.end(), "SRAMWatchForm:");
            return at == l.end() ? std::vector<std::string>() : std::vector<std::string>(at, at + 14);
        };
        EXPECT_EQ(block(before), block(lines));
        EXPECT_EQ(block(lines)[7], "Table");
    }
    TWatchRig r;
    TLineReader in(lines);
    r.Layouts.LoadLayout(in);
    // Table is gone, NUMBER moved, Fresh is new.
    r.Start("0: Fresh|#h60\n0: NUMBER|#h80|Word", "V 2 2 \"Start\"\nF \"NOP\"\n");
    TWatchForm& w = r.SRAM();
    ASSERT_EQ(w.Watches.size(), 2u);
    const int number = w.Find("Number");
    ASSERT_GE(number, 0);
    EXPECT_TRUE(w.Watches[static_cast<std::size_t>(number)].Shown);
    EXPECT_EQ(w.Watches[static_cast<std::size_t>(number)].Base, 0);
    EXPECT_TRUE(w.Watches[static_cast<std::size_t>(number)].Signed);
    EXPECT_EQ(w.Watches[static_cast<std::size_t>(number)].Address, 0x80);
    EXPECT_FALSE(w.Watches[static_cast<std::size_t>(w.Find("Fresh"))].Shown);
    ASSERT_EQ(w.Lines().size(), 1u);
    EXPECT_EQ(w.Lines()[0].substr(0, 12), "NUMBER:080: ");
    EXPECT_EQ(w.Lines()[0].size(), 12u + 17u); // a sign and 16 binary digits

    // The file written again holds the same watch lines.
    r.Debug.Finish();
    std::vector<std::string> again;
    r.Layouts.SaveLayout(again);
    const auto at = std::find(again.begin(), again.end(), "SRAMWatchForm:");
    ASSERT_NE(at, again.end());
    EXPECT_EQ(std::vector<std::string>(at + 7, at + 11), (std::vector<std::string>{"NUMBER", "0", "Signed", ""}));
}

TEST(WatchWindows, AChipWithoutSRAMNeverOpensTheSRAMWatch)
{
    TWatchRig r;
    r.Start();
    r.SRAM().SetShowed(true);
    ASSERT_TRUE(r.C.Load("AT90S1200"));
    r.Compile("V 2 2 \"Start\"\nF \"NOP\"\n");
    r.Debug.Start();
    EXPECT_FALSE(r.SRAM().Available);
    EXPECT_FALSE(r.SRAM().isVisible());
    EXPECT_TRUE(r.SRAM().Watches.empty());
}

TEST(WatchWindows, ElementReadsStopAtTheMemoryEnd)
{
    TWatchRig r;
    r.Start();
    TWatchForm& w = r.SRAM();
    // An element that would lie beyond the data space reads 0 and an edit
    // writes nothing there.
    w.Watches[1].Address = w.MemoryTop;
    w.Watches[1].Shown = true;
    r.C.Model.SRAM.Data[static_cast<std::size_t>(w.MemoryTop)] = 0x12;
    EXPECT_EQ(w.ElementValue(w.Watches[1], 0), 0x12);
    w.SelectedWatch = 1;
    w.SelectedElement = 0;
    r.Answer("ABCD");
    w.Edit();
    EXPECT_EQ(r.C.Model.SRAM.Data[static_cast<std::size_t>(w.MemoryTop)], 0xCD);
    EXPECT_EQ(r.C.Model.SRAM.Data.size(), static_cast<std::size_t>(w.MemoryTop) + 1);
}

} // namespace

namespace {

TEST(WatchWindows, TheLabelsWatchShowsTheProgramWordAtALabel)
{
    TWatchRig r;
    r.Layouts.Watches[2]->Watches = {{"start", {3, false}}};
    r.Start();
    TWatchForm& labels = r.Watch(2);
    ASSERT_EQ(labels.Lines().size(), 1u);
    char word[8];
    std::snprintf(word, sizeof word, "%04X", r.C.Model.Pgm.Words[0]);
    EXPECT_EQ(labels.Lines()[0], "Start:0000: " + std::string(word));
    // Program words are edited unsigned.
    EXPECT_TRUE(labels.SignLocked);
}

} // namespace

namespace {

// The layout the windows wrote is read and written again unchanged, both
// before the next debugging and after it, with the windows where they were.
TEST(SimulatorLayout, AWrittenLayoutIsReadAndWrittenAgainUnchanged)
{
    std::vector<std::string> written;
    {
        TWatchRig r;
        r.Start();
        r.SRAM().ShowAllWatches();
        r.Forms->Form<TWorkingRegistersForm>("WorkingRegistersForm").SetAllBases(1);
        r.Forms->Form<TMapForm>("SRAMMapForm").move(333, 222);
        r.Forms->Form<TMapForm>("SRAMMapForm").resize(500, 200);
        r.Forms->Form<TMapForm>("SRAMMapForm").ShowForm();
        r.Debug.Finish();
        r.Layouts.SaveLayout(written);
    }
    TWatchRig r;
    TLineReader in(written);
    r.Layouts.LoadLayout(in);
    std::vector<std::string> again;
    r.Layouts.SaveLayout(again);
    r.Start();
    EXPECT_TRUE(r.Forms->Form<TMapForm>("SRAMMapForm").isVisible());
    EXPECT_EQ(r.Forms->Form<TMapForm>("SRAMMapForm").geometry().topLeft(), QPoint(333, 222));
    EXPECT_EQ(r.Forms->Form<TWorkingRegistersForm>("WorkingRegistersForm").RegistersTable->GetBase(7), 1);
    EXPECT_EQ(r.SRAM().Lines().size(), 3u);
    r.Debug.Finish();
    std::vector<std::string> afterRun;
    r.Layouts.SaveLayout(afterRun);
    // The blocks of the register, map and watch windows, which are sized
    // by what they show.
    const auto ours = [](const std::vector<std::string>& lines) {
        std::vector<std::string> kept;
        bool keep = false;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i + 1 < lines.size() && lines[i].empty() && !lines[i + 1].empty() && lines[i + 1].back() == ':')
                keep = lines[i + 1].find("Map") != std::string::npos || lines[i + 1].find("Watch") != std::string::npos
                    || lines[i + 1] == "WorkingRegistersForm:";
            if (keep)
                kept.push_back(lines[i]);
        }
        return kept;
    };
    EXPECT_GT(ours(written).size(), 8u * 8u);
    EXPECT_EQ(ours(again), ours(written));
    EXPECT_EQ(ours(afterRun), ours(written));
}

} // namespace
