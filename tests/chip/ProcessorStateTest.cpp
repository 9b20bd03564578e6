/*
 * Checks how TProcessorState::SetupForChip finds SREG, the stack pointer registers and the SE bit
 * in a component model, and which error boxes it raises when one is missing. A test first loads a
 * chip, because set-up reads the tables that loading puts into the shared Model. The boxes
 * recorded during loading are dropped, so what a test later finds in UI came from set-up. Results
 * are I/O register numbers, except SEBit, which is an index into Model.IOBits; -1 stands for
 * absent in both.
 */
#include "chip/_ProcessorState.h"

#include "chip/_Chip.h"
#include "chip/_WComponents.h"
#include "platform/ProgramFolder.h"
#include "platform/RecordingUserServices.h"
#include "support/ChipImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ProcessorStateSetup : ::testing::Test {
    // The order of these members matters: Model is built from UI and Messages, and Chip also from
    // the address of Model.
    TRecordingUserServices UI;
    TAVRMessages Messages;
    TWComponents Model{UI, Messages};
    TChip Chip{UI, Messages, &Model};
    TProcessorState Processor;

    void LoadFile(const std::string& name)
    {
        SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
        Chip.LoadFromFile(name);
        // This call stands before the assertion because a failing ASSERT_EQ returns at once and
        // would skip it.
        SetProgramFolderForTests("");
        ASSERT_EQ(Chip.GetName(), name);
        UI.Reset();
    }
    void LoadSpec(const TChipSpec& facts)
    {
        Chip.LoadFromImage("AT90S2313", WriteChipImage(facts).Bytes, "small.Chp");
        ASSERT_FALSE(Chip.GetName().empty());
        UI.Reset();
    }
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : UI.Boxes) {
            // EXPECT and not ASSERT, since ASSERT needs a function returning void.
            EXPECT_EQ(box.Type, TMsgDlgType::mtError);
            EXPECT_EQ(box.Buttons, mbOK);
            texts.push_back(box.Text);
        }
        return texts;
    }
};

TEST_F(ProcessorStateSetup, FindsTheRegistersAndSEOfAChipWithAStackPointer)
{
    LoadFile("ATmega163");
    // Set before the set-up, so that the checks below can show it leaves both values alone.
    Processor.StackLimit = 0x100;
    Processor.ClockFrequency = 8000000;
    Processor.SetupForChip(Model, UI);
    EXPECT_EQ(Processor.SREGIndex, 0x3F);
    EXPECT_EQ(Processor.SPLIndex, 0x3D);
    EXPECT_EQ(Processor.SPHIndex, 0x3E);
    // ASSERT, because SEBit indexes IOBits in the next lines and -1 would read outside the table.
    ASSERT_GE(Processor.SEBit, 0);
    EXPECT_EQ(Model.IOBits[Processor.SEBit].Name, "SE");
    EXPECT_EQ(Model.IOBits[Processor.SEBit].Register, 0x35u); // MCUCR
    EXPECT_EQ(Model.IOBits[Processor.SEBit].Bit, 6);
    // The stack limit and the clock belong to the project, not the chip.
    EXPECT_EQ(Processor.StackLimit, 0x100);
    EXPECT_EQ(Processor.ClockFrequency, 8000000);
    EXPECT_TRUE(UI.Boxes.empty());
}

TEST_F(ProcessorStateSetup, AChipWithoutStackPointerUsesTheHardwareStack)
{
    LoadFile("AT90S1200");
    Processor.SetupForChip(Model, UI);
    EXPECT_EQ(Processor.SREGIndex, 0x3F);
    EXPECT_EQ(Processor.SPLIndex, -1);
    EXPECT_EQ(Processor.SPHIndex, -1);
    EXPECT_GE(Processor.SEBit, 0);
    EXPECT_TRUE(UI.Boxes.empty());
}

TEST_F(ProcessorStateSetup, SPAloneIsAnEightBitStackPointer)
{
    TChipSpec facts = SmallChipSpec();
    // Bit names run from bit 0 upward, so SE in the sixth place is bit 5.
    facts.Registers.push_back({0x35, "MCUCR", ":", {"-", "-", "-", "-", "-", "SE", "-", "-"}});
    LoadSpec(facts);
    Processor.SetupForChip(Model, UI);
    EXPECT_EQ(Processor.SPLIndex, 0x3D);
    EXPECT_EQ(Processor.SPHIndex, -1);
    EXPECT_EQ(Model.IOBits[Processor.SEBit].Bit, 5);
    EXPECT_TRUE(UI.Boxes.empty());
}

TEST_F(ProcessorStateSetup, NamesOfRegistersIgnoreLetterCaseTheFirstWinning)
{
    TChipSpec facts = SmallChipSpec();
    // The order of the list decides, not the number or the spelling: "sreg" at 0x10 comes before
    // SREG at 0x3F, and "Spl" before SP.
    facts.Registers = {
        {0x10, "sreg", ".", {}}, {0x3F, "SREG", ".", {}}, {0x11, "Spl", ".", {}}, {0x3D, "SP", ".", {}},
        {0x12, "spH", ".", {}},
        // Bits compare exactly: "se" is not SE; the first SE wins.
        {0x20, "X1", ":", {"se", "-", "-", "-", "-", "-", "-", "-"}},
        {0x21, "X2", ":", {"-", "-", "SE", "-", "-", "-", "-", "-"}},
        {0x22, "X3", ":", {"SE", "-", "-", "-", "-", "-", "-", "-"}},
    };
    LoadSpec(facts);
    Processor.SetupForChip(Model, UI);
    EXPECT_EQ(Processor.SREGIndex, 0x10);
    EXPECT_EQ(Processor.SPLIndex, 0x11);
    EXPECT_EQ(Processor.SPHIndex, 0x12);
    ASSERT_GE(Processor.SEBit, 0);
    EXPECT_EQ(Model.IOBits[Processor.SEBit].Register, 0x21u);
    EXPECT_TRUE(UI.Boxes.empty());
}

TEST_F(ProcessorStateSetup, MissingSEAndSREGAreReportedAndSetUpGoesOn)
{
    TChipSpec facts = SmallChipSpec();
    facts.Registers = {{0x3D, "SPL", ".", {}}, {0x3E, "SPH", ".", {}}};
    LoadSpec(facts);
    // Leftovers of an earlier set-up; a failed search must replace them with -1, not leave them
    // standing.
    Processor.SREGIndex = 5;
    Processor.SEBit = 7;
    Processor.SetupForChip(Model, UI);
    EXPECT_EQ(BoxTexts(),
        (std::vector<std::string>{"Can not Detect SE-bit in ProcessorForm", "Can not Autodetect ProcessorForm"}));
    EXPECT_EQ(Processor.SREGIndex, -1);
    EXPECT_EQ(Processor.SEBit, -1);
    EXPECT_EQ(Processor.SPLIndex, 0x3D);
    EXPECT_EQ(Processor.SPHIndex, 0x3E);
}

TEST_F(ProcessorStateSetup, TheProgramsOwnDeclarationsAreNotTheChips)
{
    LoadFile("AT90S1200");
    // Adding straight to the tables leaves the chip's counts where loading set them, so both
    // entries lie behind the chip's own part, which is all that set-up may search.
    Model.IORegisters.Names.Add({"SPL", 0x10, 1});
    Model.IOBits.Add({"SE", 0, 0x10});
    Processor.SetupForChip(Model, UI);
    EXPECT_EQ(Processor.SPLIndex, -1);
    EXPECT_LT(Processor.SEBit, Model.ChipIOBitCount);
}

} // namespace
