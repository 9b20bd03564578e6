/*
 * Loads chip descriptions and checks three results: the selected chip, the model filled from it,
 * and the calls its listeners receive. Most images come from a small valid spec, altered or
 * damaged as a test needs, and are loaded from a temporary program folder or straight from bytes.
 * A good load fills the model and tells the listeners in a fixed order. A refused load shows a
 * message box and leaves an empty chip, which the listeners are told of too. The last tests take a
 * text base through generator and loader and compare the outcome with a direct reading of the same
 * text.
 */
#include "chip/_Chip.h"

#include "chip/_GeneratorChipFiles.h"
#include "platform/Files.h"
#include "platform/ProgramFolder.h"
#include "platform/RecordingUserServices.h"
#include "support/ChipImage.h"
#include "support/TempDir.h"
#include "support/TextBase.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Records every hand-off of a load, in order, with what it was given.
class TRecordingListener : public IChipListener {
public:
    void SetInterruptType(std::uint32_t type) override { Log("InterruptType " + std::to_string(type)); }
    void SetTemplates(const TChipTemplates& templates) override
    {
        // Each hand-off overwrites the previous copy, so after several loads this holds what the
        // last one gave. ExpectNoChip relies on that to see that the empty chip's lists arrived.
        Templates = templates;
        Log("Templates");
    }
    void SetADCMux(const std::vector<std::string>& captions) override
    {
        ADCMux = captions;
        Log("ADCMux");
    }
    void SetFirstPrescaler(std::uint32_t adps000) override { Log("FirstPrescaler " + std::to_string(adps000)); }
    void SetTimerClockSources(std::int32_t timer, const std::vector<std::string>& captions) override
    {
        // Only the number of captions is logged, so a timer with eight clock sources gives "Timer0
        // 8" and one with none gives "Timer1 0".
        Log("Timer" + std::to_string(timer) + " " + std::to_string(captions.size()));
    }
    void SetSleepModes(const std::vector<std::string>& captions) override
    {
        SleepModes = captions;
        Log("SleepModes");
    }
    void SetInterrupts(const std::vector<TChipInterrupt>& interrupts) override
    {
        Log("Interrupts " + std::to_string(interrupts.size()));
    }
    void LoadChipBits(const TChipBits& bits) override
    {
        Bits = bits;
        Log("ChipBits");
    }
    void SetProgrammerConnection(const std::array<std::string, 3>& texts) override
    {
        Connection = texts;
        Log("Connection");
    }
    void AutoDetect() override
    {
        // Logged before the throw, so a failing hand-off still shows up in Steps.
        Log("AutoDetect");
        if (FailIn == "AutoDetect")
            throw std::runtime_error("detection failed");
    }
    void ChipChanged() override { Log("ChipChanged"); }

    // Tag is read at each call, so a test may set it after the listener has been added to the
    // chip.
    void Log(const std::string& step) { Steps.push_back(Tag + step); }

    std::string Tag;
    // Name of the step that is to throw. AutoDetect is the one method that looks at it; another
    // name here has no effect.
    std::string FailIn;
    std::vector<std::string> Steps;
    TChipTemplates Templates;
    std::vector<std::string> ADCMux;
    std::vector<std::string> SleepModes;
    TChipBits Bits;
    std::array<std::string, 3> Connection;
};

// Fixture with a chip, its model and one listener already added. Member order matters: Folder is
// made from Dir, Model takes UI and Msgs, and Chip takes the address of Model, so each must be
// declared after what it uses.
class ChipTest : public ::testing::Test {
protected:
    ChipTest()
    {
        ::mkdir(Folder.c_str(), 0700);
        // The program folder is a process-wide setting. It has to be set before a test calls
        // LoadFromFile, which looks for Name.Chp in it.
        SetProgramFolderForTests(Folder);
        Chip.AddListener(Listener);
    }
    // The body runs before the members are destroyed, so the setting is reset while the temporary
    // folder still exists, and it does not carry over into the next test.
    ~ChipTest() override { SetProgramFolderForTests(""); }

    void WriteChip(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        // The view is built with an explicit size because an image holds zero bytes, and a plain C
        // string would end at the first of them.
        WriteFileAtomic(Folder + "/" + name + ".Chp", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    void WriteChip(const std::string& name, const TChipSpec& layout) { WriteChip(name, WriteChipImage(layout).Bytes); }

    // The text must match the message box character for character, including the two spaces before
    // the opening quote and the space inside each quote.
    std::string LoadBox(const std::string& shownName) const { return "Can not load file  \" " + shownName + " \""; }

    // No chip selected, nothing of one left anywhere.
    void ExpectNoChip()
    {
        // Nearly all checks here are EXPECTs, so one run lists everything left over instead of
        // stopping at the first. Call this only after a load that reached the listeners, since the
        // last check needs a recorded step.
        EXPECT_EQ(Chip.GetName(), "");
        EXPECT_EQ(Chip.Family, 0);
        EXPECT_EQ(Chip.BufferSize(), 0u);
        EXPECT_TRUE(Chip.Description.IORegisters.empty());
        EXPECT_EQ(Model.Pgm.Size, 0u);
        EXPECT_TRUE(Model.Pgm.Words.empty());
        EXPECT_EQ(Model.SRAM.Size, 0u);
        EXPECT_TRUE(Model.SRAM.Data.empty());
        EXPECT_EQ(Model.EEPROM.Size, 0u);
        EXPECT_EQ(Model.WorkingRegisters.RegisterCount, 0u);
        EXPECT_EQ(Model.IORegisters.PortCount, 0u);
        EXPECT_EQ(Model.IORegisters.Names.GetCount(), 0);
        EXPECT_EQ(Model.IORegisters.ChipNameCount, 0);
        EXPECT_EQ(Model.IOBits.GetCount(), 0);
        EXPECT_EQ(Model.ChipIOBitCount, 0);
        EXPECT_EQ(Model.Interrupts.GetCount(), 0);
        EXPECT_EQ(Model.Pins.Pins.GetCount(), 0);
        // With no interrupts and family 0 the end is 0 + 0. A selected chip of family 1 without
        // interrupts gives 1 instead, as VectorTableEndByFamily shows.
        EXPECT_EQ(Model.VectorTableEnd, 0);
        // The listeners were told of the empty chip last.
        for (const auto& list : Listener.Templates)
            EXPECT_TRUE(list.empty());
        EXPECT_TRUE(Listener.Bits.FuseBits.empty());
        // An ASSERT, because back() on an empty vector is undefined. It leaves this helper only;
        // the calling test goes on.
        ASSERT_FALSE(Listener.Steps.empty());
        EXPECT_EQ(Listener.Steps.back(), "ChipChanged");
    }

    TTempDir Dir;
    // A folder inside the temporary one, so that "../Outside" names a file beside the program
    // folder that is still within the temporary folder and is removed with it.
    const std::string Folder = Dir.File("program"); // the program folder
    TRecordingUserServices UI;
    TAVRMessages Msgs;
    TWComponents Model{UI, Msgs};
    TChip Chip{UI, Msgs, &Model};
    TRecordingListener Listener;
};

// The family is decided by a prefix: "ATtin" is already enough for 1, while "ATmeg" is one letter
// short of "ATmega" and gives 0. "AT90" lacks the S and gives 0 too.
TEST(ChipFamily, FromTheNameLetterCaseIgnored)
{
    const std::pair<const char*, int> cases[] = {{"ATmega163", 2}, {"atmega8", 2}, {"ATMEGA", 2}, {"attiny22", 1},
        {"ATtiny2313", 1}, {"ATtin", 1}, {"AT90S8515", 1}, {"at90s1200", 1}, {"X1", 0}, {"ATmeg", 0}, {"AT90", 0},
        {"", 0}, {"AT91S", 0}};
    for (auto [name, family] : cases)
        EXPECT_EQ(TChip::FamilyOf(name), family) << name;
}

// The reference case for a good load: each part of the small spec is followed to its place in the
// chip, the model or the listener. The damage tests start from the same spec, so a change to it
// shows here first.
TEST_F(ChipTest, LoadsEveryFieldIntoTheChipAndTheModel)
{
    WriteChip("AT90S2313", SmallChipSpec());
    Chip.LoadFromFile("AT90S2313");
    ASSERT_EQ(Chip.GetName(), "AT90S2313");
    EXPECT_TRUE(UI.Boxes.empty());
    EXPECT_EQ(Chip.Family, 1);
    EXPECT_EQ(Chip.ChipCode(), 0x9101u);
    EXPECT_EQ(Chip.ProgrammerMode(), 0);
    EXPECT_EQ(Chip.CTCPWM(), 1u);

    EXPECT_EQ(Model.Pgm.Size, 0x400u);
    EXPECT_EQ(Model.Pgm.Words.size(), 0x400u);
    EXPECT_EQ(Model.SRAM.Size, 0xE0u);
    EXPECT_EQ(Model.SRAM.Org, 0x60u);
    EXPECT_EQ(Model.EEPROM.Size, 0x40u);
    EXPECT_EQ(Model.EEPROM.AddressWidth, 1);
    EXPECT_EQ(Model.WorkingRegisters.RegisterCount, 32u);
    EXPECT_EQ(Model.IORegisters.PortCount, 0x40u);
    EXPECT_EQ(Model.IORegisters.IOBase, 0x20u);

    // Registers in file order, a pair of size 2, and the implemented bits.
    std::vector<std::string> names;
    // Name, number and size are joined into one string so that a single comparison covers order
    // and content. Numbers are decimal: SREG@63 is I/O address 0x3F, and SP@61/2 is a pair
    // starting at 0x3D.
    for (const TPortNameRecord& r : Model.IORegisters.Names)
        names.push_back(r.Name + "@" + std::to_string(r.Number) + "/" + std::to_string(r.Size));
    EXPECT_EQ(names, (std::vector<std::string>{"SREG@63/1", "SP@61/2", "PORTB@24/1", "GIMSK@59/1", "GIFR@58/1",
                         "TIFR@56/1", "TIMSK@57/1", "TCNT0@50/1"}));
    EXPECT_EQ(Model.IORegisters.ChipNameCount, 8);
    // The mask is indexed by data address, not by I/O number: with IOBase 0x20, I/O register 0x3F
    // is found at 0x5F.
    EXPECT_EQ(Model.SRAM.ImplMask[0x20 + 0x3F], 0xFF);
    EXPECT_EQ(Model.SRAM.ImplMask[0x20 + 0x3D], 0xFF);
    EXPECT_EQ(Model.SRAM.ImplMask[0x20 + 0x3E], 0x00); // a pair's high address is not touched
    EXPECT_EQ(Model.SRAM.ImplMask[0x20 + 0x18], 0xFF);
    // GIMSK names a single bit, INT0 at position 6, so its mask is 1 << 6 = 0x40. PORTB above
    // names all eight and gets 0xFF.
    EXPECT_EQ(Model.SRAM.ImplMask[0x20 + 0x3B], 0x40);
    EXPECT_EQ(Model.SRAM.ImplMask[0x20 + 0x00], 0x00); // an I/O address the chip does not name
    EXPECT_EQ(Model.SRAM.ImplMask[0x1F], 0xFF);        // outside the I/O registers
    EXPECT_EQ(Model.SRAM.ImplMask[0x60], 0xFF);

    // Bits in file order, bit 0 first.
    std::vector<std::string> bits;
    for (const TIOBitRecord& b : Model.IOBits)
        bits.push_back(b.Name + "=" + std::to_string(b.Bit) + "@" + std::to_string(b.Register));
    // SREG, SP and TCNT0 add nothing to this list although their masks are full: a register whose
    // marker does not start with a colon is fully implemented but has no named bits.
    EXPECT_EQ(bits, (std::vector<std::string>{"PB0=0@24", "PB1=1@24", "PB2=2@24", "PB3=3@24", "PB4=4@24", "PB5=5@24",
                        "PB6=6@24", "PB7=7@24", "INT0=6@59", "INTF0=6@58", "TOV0=1@56", "TOIE0=1@57"}));
    EXPECT_EQ(Model.ChipIOBitCount, 12);

    ASSERT_EQ(Model.Interrupts.GetCount(), 3);
    const TInterruptRecord& pin = Model.Interrupts[1];
    EXPECT_EQ(pin.Vector, 1u);
    EXPECT_EQ(pin.Name, "INT0");
    EXPECT_EQ(pin.EnableBitName, "INT0");
    EXPECT_EQ(pin.PinName, "PB2");
    // An interrupt has either a pin or a flag bit. The name goes into the field its flags select
    // and the other stays empty; the next interrupt shows the opposite case.
    EXPECT_EQ(pin.FlagBitName, "");
    EXPECT_EQ(pin.WriteOneToClear, 1);
    EXPECT_EQ(pin.ClearOnEntry, 1);
    // Loading stores names only. The three indexes stay at -1, so they must not be used as
    // positions right after a load.
    EXPECT_EQ(pin.EnableBitIndex, -1);
    EXPECT_EQ(pin.FlagBitIndex, -1);
    EXPECT_EQ(pin.PinIndex, -1);
    const TInterruptRecord& flag = Model.Interrupts[2];
    EXPECT_EQ(flag.FlagBitName, "TOV0");
    EXPECT_EQ(flag.PinName, "");
    EXPECT_EQ(flag.WriteOneToClear, 1);
    EXPECT_EQ(Model.Interrupts[0].WriteOneToClear, 0);
    // The highest vector is 2 and a chip of family 1 has one-word vectors, so the table ends at 2
    // + 1 = 3.
    EXPECT_EQ(Model.VectorTableEnd, 3);

    ASSERT_EQ(Model.Pins.Pins.GetCount(), 4);
    EXPECT_EQ(Model.Pins.Pins[0].SecondName, "AIN0");
    EXPECT_EQ(Model.Pins.Pins[2].InputNames[1], "T0");
    EXPECT_EQ(Model.Pins.Pins[2].OutputName, "PB2");
    EXPECT_TRUE(Model.Pins.HasName(1, "AC-"));

    // The hand-offs, in their order, with the chip's lists.
    EXPECT_EQ(Listener.Steps, (std::vector<std::string>{"InterruptType 1", "Templates", "ADCMux", "FirstPrescaler 1",
                                  "Timer0 8", "Timer1 0", "Timer2 0", "SleepModes", "Interrupts 3", "ChipBits",
                                  "Connection", "AutoDetect", "ChipChanged"}));
    // Stops the test if the list is short, since the next lines index into it.
    ASSERT_EQ(Listener.Templates[tkOperations].size(), 3u);
    EXPECT_EQ(Listener.Templates[tkOperations][1].Pattern, "#->R");
    EXPECT_EQ(Listener.Templates[tkOperations][1].Opcode, 0xE000);
    EXPECT_EQ(Listener.Templates[tkOperations][1].Options, 0x20u);
    EXPECT_EQ(Listener.Templates[tkConditions][0].Options, 0x100u);
    EXPECT_EQ(Listener.Templates[tkSkips][0].Opcode, 0x9B00);
    EXPECT_EQ(Listener.Templates[tkInvertedSkips][0].Opcode, 0x9900);
    EXPECT_EQ(Listener.ADCMux, (std::vector<std::string>{"ADC0", "ADC1"}));
    EXPECT_EQ(Listener.SleepModes, (std::vector<std::string>{"Idle", "Power Down"}));
    ASSERT_EQ(Listener.Bits.LockBits.size(), 2u);
    EXPECT_EQ(Listener.Bits.LockBits[1].Code, "b");
    EXPECT_EQ(Listener.Bits.LockBits[1].Name, "LockBit2");
    EXPECT_EQ(Listener.Bits.FuseBits[0].Name, "SPIEN");
    // A pattern has exactly 39 characters: four groups of nine, each two nibbles with a space
    // between, and three bars. Lengths of 38 and 40 are refused in
    // ValuesThatDoNotFitTheModelAreRefused.
    EXPECT_EQ(Listener.Bits.WriteBits[1], "1010 1100|1011 111S|xxxx xxxx|xxxx xxx3");
    EXPECT_EQ(Listener.Bits.ReadBits.size(), 2u);
    EXPECT_EQ(Listener.Connection[2], "RESET - D2");
}

TEST_F(ChipTest, ListenersAreToldStepByStepInTheOrderTheyWereAdded)
{
    TRecordingListener second;
    second.Tag = "2:";
    Listener.Tag = "1:";
    // Listener was added by the fixture's constructor, so it comes first and second follows it.
    Chip.AddListener(second);
    Chip.AddListener(Listener); // once only
    WriteChip("AT90S2313", SmallChipSpec());
    Chip.LoadFromFile("AT90S2313");
    ASSERT_GE(Listener.Steps.size(), 2u);
    std::vector<std::string> both;
    for (std::size_t i = 0; i < 2; ++i) {
        both.push_back(Listener.Steps[i]);
        both.push_back(second.Steps[i]);
    }
    // Shows that adding Listener again had no effect: registered twice, it would have twice as
    // many steps as second.
    EXPECT_EQ(Listener.Steps.size(), second.Steps.size());
    EXPECT_EQ(both, (std::vector<std::string>{"1:InterruptType 1", "2:InterruptType 1", "1:Templates", "2:Templates"}));

    // second is a local variable and Chip belongs to the fixture, so it is taken out before it
    // goes out of scope. The load below then proves that it is no longer called.
    Chip.RemoveListener(second);
    second.Steps.clear();
    Chip.LoadFromFile("AT90S2313");
    EXPECT_TRUE(second.Steps.empty());
}

// The table end is the highest vector plus the words of one vector, which equals the family
// number: 1 for family 1, 2 for family 2 and nothing for family 0.
TEST_F(ChipTest, VectorTableEndByFamily)
{
    TChipSpec s = SmallChipSpec();
    s.Interrupts.clear();
    for (std::uint32_t v = 0; v <= 10; ++v)
        s.Interrupts.push_back({v, "-", 0, "-", "I" + std::to_string(v)});
    WriteChip("AT90S8515", s);
    Chip.LoadFromFile("AT90S8515");
    EXPECT_EQ(Model.VectorTableEnd, 11);

    // The vectors are deliberately out of order: the end follows the highest, 0x22, and not the
    // last one listed, 0x10. For the ATmega that gives 0x22 + 2 = 0x24.
    s.Interrupts = {{0, "-", 0, "-", "RESET"}, {0x22, "SPMIE", 0, "SPMR", "SPM_RDY"}, {0x10, "A", 0, "B", "C"}};
    WriteChip("ATmega163", s);
    Chip.LoadFromFile("ATmega163");
    EXPECT_EQ(Chip.Family, 2);
    EXPECT_EQ(Model.VectorTableEnd, 0x24);

    // A name of no known family still loads, but nothing is added to the highest vector, so the
    // end stays at 0x22.
    WriteChip("X1", s);
    Chip.LoadFromFile("X1");
    EXPECT_EQ(Chip.GetName(), "X1");
    EXPECT_EQ(Model.VectorTableEnd, 0x22);

    s.Interrupts.clear();
    WriteChip("attiny22", s);
    Chip.LoadFromFile("attiny22");
    EXPECT_EQ(Model.VectorTableEnd, 1); // the reset vector's word
}

TEST_F(ChipTest, TheVectorTableMustEndInsideProgramMemory)
{
    TChipSpec s = SmallChipSpec();
    // The highest vector is put on the last program word, 0x3FF. One-word vectors end at 0x400,
    // exactly the program size, which is allowed; two-word vectors end at 0x401 and are refused.
    // The same bytes are used twice, so only the chip name makes the difference.
    s.Interrupts[2].Vector = s.ProgramSize - 1;
    const std::vector<std::uint8_t> image = WriteChipImage(s).Bytes;
    Chip.LoadFromImage("AT90S2313", image, "x"); // one-word vectors: the table fills program memory
    EXPECT_EQ(Chip.GetName(), "AT90S2313");
    EXPECT_EQ(Model.VectorTableEnd, 0x400);
    Chip.LoadFromImage("ATmega8", image, "x"); // two-word vectors: the last passes its end
    EXPECT_EQ(Chip.GetName(), "");
    EXPECT_EQ(UI.Boxes.size(), 1u);
}

TEST_F(ChipTest, NamedBitsMakeTheImplementedMask)
{
    TChipSpec s = SmallChipSpec();
    // Bits 0 and 3 are named and "-" marks an unused one, so the mask is 0x01 | 0x08 = 0x09. The
    // second register has a longer marker that starts with a colon: it counts as a register with
    // named bits, and as it names none, its mask is 0.
    s.Registers = {{0x10, "ACSR", ":", {"ACIS0", "-", "-", "ACO", "-", "-", "-", "-"}},
        {0x11, "X", ":xyz", {"-", "-", "-", "-", "-", "-", "-", "-"}}};
    s.Interrupts.clear();
    WriteChip("AT90S1200", s);
    Chip.LoadFromFile("AT90S1200");
    ASSERT_EQ(Chip.GetName(), "AT90S1200");
    EXPECT_EQ(Model.SRAM.ImplMask[0x20 + 0x10], 0x09);
    EXPECT_EQ(Model.SRAM.ImplMask[0x20 + 0x11], 0x00);
    EXPECT_EQ(Model.IOBits.GetCount(), 2);
    EXPECT_EQ(Model.IOBits[1].Name, "ACO");
    EXPECT_EQ(Model.IOBits[1].Bit, 3);
}

// Deselecting is not a failed load: there is no box, no listener is called, and the model keeps
// the sizes and register names of the last chip. A refused load, in contrast, empties the model.
TEST_F(ChipTest, AnEmptyNameOnlyClearsTheSelection)
{
    WriteChip("AT90S2313", SmallChipSpec());
    Chip.LoadFromFile("AT90S2313");
    Listener.Steps.clear();
    Chip.LoadFromFile("");
    EXPECT_EQ(Chip.GetName(), "");
    EXPECT_TRUE(Listener.Steps.empty());
    EXPECT_TRUE(UI.Boxes.empty());
    EXPECT_EQ(Model.Pgm.Size, 0x400u);
    EXPECT_EQ(Model.IORegisters.Names.GetCount(), 8);
}

TEST_F(ChipTest, MissingFilesAndNamesThatArePathsAreRefusedWithTheLoadBox)
{
    WriteChip("AT90S2313", SmallChipSpec());
    // A chip file beside the program folder, reachable only by a path.
    WriteChip("../Outside", SmallChipSpec());

    // Name is what the caller asks for and Shown is the file the box must report. A plain name is
    // shown with the program folder in front; a name that contains a path is shown as given, with
    // just the extension added.
    struct TCase {
        std::string Name;
        std::string Shown;
    };
    const TCase cases[] = {
        {"Nothing", Folder + "/Nothing.Chp"},
        {"../Outside", "../Outside.Chp"},
        {"sub/AT90S2313", "sub/AT90S2313.Chp"},
        {"..\\AT90S2313", "..\\AT90S2313.Chp"},
        {Folder + "/AT90S2313", Folder + "/AT90S2313.Chp"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A good chip is loaded before each case, so that ExpectNoChip proves the refusal removed
        // it and does not merely find a chip that was never filled.
        Chip.LoadFromFile("AT90S2313");
        ASSERT_EQ(Chip.GetName(), "AT90S2313");
        UI.Boxes.clear();
        Chip.LoadFromFile(c.Name);
        ASSERT_EQ(UI.Boxes.size(), 1u);
        EXPECT_EQ(UI.Boxes[0].Text, LoadBox(c.Shown));
        EXPECT_EQ(UI.Boxes[0].Type, TMsgDlgType::mtError);
        EXPECT_EQ(UI.Boxes[0].Buttons, mbOK);
        ExpectNoChip();
    }
}

TEST_F(ChipTest, AFileCutInsideThePinListIsRefused)
{
    TChipImage image = WriteChipImage(SmallChipSpec());
    // Offsets gives the position where a field starts in the image. Ten bytes further on the cut
    // falls inside the pin list, after all fields before it have been read correctly.
    image.Bytes.resize(image.Offsets["Pins"] + 10);
    WriteChip("AT90S2313", image.Bytes);
    UI.StatusTexts.clear();
    Chip.LoadFromFile("AT90S2313");
    ASSERT_EQ(UI.Boxes.size(), 1u);
    EXPECT_EQ(UI.Boxes[0].Text, LoadBox(Folder + "/AT90S2313.Chp"));
    ASSERT_FALSE(UI.StatusTexts.empty());
    EXPECT_EQ(UI.StatusTexts.back(), "Error in Chip File");
    EXPECT_GE(UI.Beeps, 1);
    ExpectNoChip();
}

TEST_F(ChipTest, TruncationAtEveryByteIsRefusedCleanly)
{
    const std::vector<std::uint8_t> whole = WriteChipImage(SmallChipSpec()).Bytes;
    // Tries every proper prefix, from no bytes at all to one byte short of the whole. Each field
    // boundary and each position within a field is met once, so no length may be accepted as a
    // shorter valid description.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE(n);
        Chip.LoadFromImage("AT90S2313", whole, "AT90S2313.Chp");
        ASSERT_EQ(Chip.GetName(), "AT90S2313");
        UI.Boxes.clear();
        // Cleared so that the final ChipChanged which ExpectNoChip looks for comes from the
        // refused load and not from the good one before it.
        Listener.Steps.clear();
        Chip.LoadFromImage("AT90S2313", std::vector<std::uint8_t>(whole.begin(), whole.begin() + n), "AT90S2313.Chp");
        ASSERT_EQ(UI.Boxes.size(), 1u);
        EXPECT_EQ(UI.Boxes[0].Text, LoadBox("AT90S2313.Chp"));
        ExpectNoChip();
        // One broken length usually means many; stopping at the first keeps the output readable.
        // An ASSERT inside ExpectNoChip would not end this loop by itself.
        if (HasFailure())
            break;
    }
}

TEST_F(ChipTest, ValuesThatDoNotFitTheModelAreRefused)
{
    struct TCase {
        const char* What;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*Damage)(TChipSpec&);
    };
    // The area cases go one past the data space of 0xE0 bytes: 0xA1 + 0x40 I/O registers and 0xC1
    // + 32 working registers both end at 0xE1. In the last case the 32-bit sum 0xFFFFFFF0 + 0x40
    // wraps to 0x30, which looks small enough, so a range check must not rely on the plain sum.
    // The program and data space sizes are one above the limits that LimitValuesStillLoad accepts.
    const TCase cases[] = {
        {"register number equal to Ports Size", [](TChipSpec& s) { s.Registers[0].Number = s.PortsSize; }},
        {"register number far beyond", [](TChipSpec& s) { s.Registers[2].Number = 0xFFFFFFFF; }},
        {"unknown marker", [](TChipSpec& s) { s.Registers[0].Marker = "x"; }},
        {"empty marker", [](TChipSpec& s) { s.Registers[0].Marker = ""; }},
        {"three dots", [](TChipSpec& s) { s.Registers[0].Marker = "..."; }},
        {"empty bit name", [](TChipSpec& s) { s.Registers[2].Bits[4] = ""; }},
        {"vector at the program size", [](TChipSpec& s) { s.Interrupts[2].Vector = s.ProgramSize; }},
        {"write pattern of 38 characters", [](TChipSpec& s) { s.WriteBits[0].pop_back(); }},
        {"read pattern of 40 characters", [](TChipSpec& s) { s.ReadBits[1] += "x"; }},
        {"I/O registers past the data space", [](TChipSpec& s) { s.PortsOrg = 0xA1; }},
        {"working registers past the data space", [](TChipSpec& s) { s.RegistersOrg = 0xC1; }},
        {"SRAM start past the data space", [](TChipSpec& s) { s.SRAMOrg = 0xE1; }},
        {"33 working registers", [](TChipSpec& s) { s.RegistersSize = 33; }},
        {"huge program", [](TChipSpec& s) { s.ProgramSize = 0x400001; }},
        {"huge data space", [](TChipSpec& s) { s.SRAMSize = 0x10001; }},
        {"huge EEPROM", [](TChipSpec& s) { s.EEPROMSize = 0xFFFFFFFF; }},
        {"I/O end wraps around", [](TChipSpec& s) { s.PortsOrg = 0xFFFFFFF0; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TChipSpec s = SmallChipSpec();
        Chip.LoadFromImage("AT90S2313", WriteChipImage(s).Bytes, "good");
        ASSERT_EQ(Chip.GetName(), "AT90S2313");
        // Damages the very spec that has just loaded, so the one changed value is the sole reason
        // for the refusal.
        c.Damage(s);
        UI.Boxes.clear();
        Chip.LoadFromImage("AT90S2313", WriteChipImage(s).Bytes, "AT90S2313.Chp");
        ASSERT_EQ(UI.Boxes.size(), 1u);
        EXPECT_EQ(UI.StatusTexts.back(), "Error in Chip File");
        ExpectNoChip();
    }
}

// The counterpart to the test above: the largest values that fit must be accepted, so that the
// checks do not refuse one too early.
TEST_F(ChipTest, LimitValuesStillLoad)
{
    TChipSpec s = SmallChipSpec();
    s.ProgramSize = 0x400000;
    s.SRAMSize = 0x10000;
    s.EEPROMSize = 0x10000;
    // The I/O registers take the last 0x40 addresses, from 0xFFC0. Register 0 gets number 0x3F and
    // so lands on 0xFFFF, the last entry of the mask, which is checked below.
    s.PortsOrg = 0x10000 - s.PortsSize;
    s.Registers[0].Number = s.PortsSize - 1;
    s.Interrupts[2].Vector = s.ProgramSize - 2; // its table ends at the last word
    // A chip may come without any write or read patterns; the rule on their length applies to
    // those present.
    s.WriteBits.clear();
    s.ReadBits.clear();
    s.ADCMux = {"", ""}; // empty captions are captions
    Chip.LoadFromImage("ATmega103", WriteChipImage(s).Bytes, "x");
    ASSERT_EQ(Chip.GetName(), "ATmega103");
    EXPECT_EQ(Model.VectorTableEnd, 0x400000);
    // An EEPROM of 0x10000 bytes needs a two-byte address, while the 0x40 bytes of the small spec
    // get by with one.
    EXPECT_EQ(Model.EEPROM.AddressWidth, 2);
    EXPECT_EQ(Model.SRAM.ImplMask[0xFFFF], 0xFF);
    EXPECT_EQ(Listener.ADCMux.size(), 2u);
}

// A description is read exactly to its end, and its lock and fuse bits carry
// only the code characters the generator writes: anything else means the
// fields were not where they were read, and the load is refused.
TEST_F(ChipTest, ADescriptionMustEndWithItsLastFieldAndCarryValidCodes)
{
    // Changes the count stored at the start of a field, low byte first, and leaves the entries
    // alone. With two lock bits, a count of 1 makes the reader take the second one for the start
    // of the next field, and a count of 3 makes it take the next field for a lock bit.
    auto recount = [](const char* field, int by) {
        return [field, by](TChipImage& image) {
            const std::size_t at = image.Offsets[field];
            std::uint32_t n = image.Bytes[at] | image.Bytes[at + 1] << 8;
            n = static_cast<std::uint32_t>(static_cast<int>(n) + by);
            image.Bytes[at] = static_cast<std::uint8_t>(n);
            image.Bytes[at + 1] = static_cast<std::uint8_t>(n >> 8);
        };
    };
    // Builds a new image instead of patching bytes, because a code of another length moves
    // everything after it. The image passed in is replaced.
    auto code = [](bool lock, std::size_t i, const char* text) {
        return [=](TChipImage& image) {
            TChipSpec s = SmallChipSpec();
            (lock ? s.LockBits : s.FuseBits)[i].Code = text;
            image = WriteChipImage(s);
        };
    };
    struct TCase {
        const char* What;
        // These damages capture their arguments, so a plain function pointer cannot hold them.
        std::function<void(TChipImage&)> Damage;
    };
    // The first three cases add bytes behind a complete description, the count cases shift the
    // fields that follow, and the code cases keep the layout intact but use a character that is
    // not allowed. Case matters: "c" is refused as a lock code although a capital may be valid
    // elsewhere.
    const TCase cases[] = {
        {"one byte after the end", [](TChipImage& image) { image.Bytes.push_back(0); }},
        {"three bytes after the end", [](TChipImage& image) { image.Bytes.insert(image.Bytes.end(), {1, 2, 3}); }},
        {"a fourth connection text", [](TChipImage& image) { image.Str("PB0"); }},
        {"lock count one too small", recount("Lock Bits", -1)},
        {"lock count one too large", recount("Lock Bits", 1)},
        {"fuse count one too small", recount("Fuse Bits", -1)},
        {"fuse count one too large", recount("Fuse Bits", 1)},
        {"lock code x", code(true, 0, "x")},
        {"lock code 1", code(true, 1, "1")},
        {"fuse code 0", code(false, 0, "0")},
        {"fuse code of two characters", code(false, 1, "33")},
        {"empty fuse code", code(false, 1, "")},
        {"lock code in lower case", code(true, 0, "c")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        Chip.LoadFromImage("AT90S2313", WriteChipImage(SmallChipSpec()).Bytes, "good");
        ASSERT_EQ(Chip.GetName(), "AT90S2313");
        TChipImage image = WriteChipImage(SmallChipSpec());
        c.Damage(image);
        UI.Boxes.clear();
        Chip.LoadFromImage("AT90S2313", image.Bytes, "AT90S2313.Chp");
        ASSERT_EQ(UI.Boxes.size(), 1u);
        EXPECT_EQ(UI.Boxes[0].Text, LoadBox("AT90S2313.Chp"));
        EXPECT_EQ(UI.StatusTexts.back(), "Error in Chip File");
        ExpectNoChip();
    }
    // Every code character the generator writes loads.
    for (const char* valid : {"a", "b", "3", "9", "A", "F", "R", "S"}) {
        SCOPED_TRACE(valid);
        TChipSpec s = SmallChipSpec();
        // Only the code differs from the standard spec and each one is a single character, so a
        // refusal here would be due to the code check.
        s.FuseBits[1].Code = valid;
        Chip.LoadFromImage("AT90S2313", WriteChipImage(s).Bytes, "x");
        EXPECT_EQ(Chip.GetName(), "AT90S2313");
    }
}

TEST_F(ChipTest, AFailedLoadLeavesNothingOfThePreviousChip)
{
    WriteChip("AT90S2313", SmallChipSpec());
    Chip.LoadFromFile("AT90S2313");
    // Clear leaves the chip's own register names in the model, as the check on eight names
    // confirms. The constant stands for content that did not come from the chip; the failed load
    // must remove that as well.
    Model.Clear();
    Model.Constants.Add({"K", 1});
    ASSERT_EQ(Model.IORegisters.Names.GetCount(), 8);

    std::vector<std::uint8_t> damaged = WriteChipImage(SmallChipSpec()).Bytes;
    // One missing byte at the very end: everything but the last text can be read, yet nothing of
    // it may reach the model.
    damaged.pop_back();
    WriteChip("ATmega8", damaged);
    Listener.Steps.clear();
    Chip.LoadFromFile("ATmega8");
    ExpectNoChip();
    EXPECT_EQ(Model.Constants.GetCount(), 0);
    EXPECT_EQ(Listener.Steps.front(), "InterruptType 0");
    // Exactly one round of thirteen steps, beginning with interrupt type 0: the listeners get the
    // empty chip and never see the partly read one.
    EXPECT_EQ(Listener.Steps.size(), 13u);
}

TEST_F(ChipTest, AnotherChipReplacesEverything)
{
    WriteChip("AT90S2313", SmallChipSpec());
    TChipSpec other = SmallChipSpec();
    // The second chip is smaller in every list changed here, so an entry that was merely
    // overwritten, and not removed, would stay behind and be counted.
    other.Registers = {{0x05, "PINB", ".", {}}};
    other.Interrupts = {{0, "-", 0, "-", "RESET"}};
    other.Pins.resize(1);
    other.Templates[tkSkips].clear();
    WriteChip("ATtiny11", other);

    Chip.LoadFromFile("AT90S2313");
    Chip.LoadFromFile("ATtiny11");
    ASSERT_EQ(Chip.GetName(), "ATtiny11");
    EXPECT_EQ(Model.IORegisters.Names.GetCount(), 1);
    EXPECT_EQ(Model.IORegisters.FindExact("SREG"), -1);
    EXPECT_EQ(Model.IOBits.GetCount(), 0);
    EXPECT_EQ(Model.Interrupts.GetCount(), 1);
    EXPECT_EQ(Model.Pins.Pins.GetCount(), 1);
    // Register 0x18 had a full mask with the first chip. The new one does not name it, so its mask
    // has to return to 0.
    EXPECT_EQ(Model.SRAM.ImplMask[0x20 + 0x18], 0x00); // PORTB of the old chip
    EXPECT_TRUE(Listener.Templates[tkSkips].empty());
}

// AutoDetect comes late in the sequence, when the model is already filled and most listeners' data
// delivered. An exception there must still undo the selection and empty the model.
TEST_F(ChipTest, AHandOffThatFailsUnselectsTheChip)
{
    WriteChip("AT90S2313", SmallChipSpec());
    Listener.FailIn = "AutoDetect";
    Chip.LoadFromFile("AT90S2313");
    ASSERT_GE(UI.Boxes.size(), 1u);
    EXPECT_EQ(UI.Boxes[0].Text, LoadBox(Folder + "/AT90S2313.Chp"));
    EXPECT_EQ(Chip.GetName(), "");
    EXPECT_EQ(Model.Pgm.Size, 0u);
    EXPECT_EQ(Model.IORegisters.Names.GetCount(), 0);
    // The empty chip's hand-offs failed too: reported, not escaped.
    ASSERT_EQ(UI.Boxes.size(), 2u);
    EXPECT_EQ(UI.Boxes[1].Text, "detection failed");
}

} // namespace

// ---------------------------------------------------------------------------
// From the text base through the generator and the loader into the model.

namespace {


} // namespace

// The text is read in two ways: want comes straight from the text base reader, and the other side
// passes through the generator, a file and the loader. A field that is lost, shifted or narrowed
// on the way shows up as a difference between them.
TEST_F(ChipTest, TheFixtureTextBaseReachesTheModelThroughTheGeneratorAndTheLoader)
{
    const std::string text = ReadTextFile(TRELMIX_TEST_DATA "/chips/AT90Sfix.txt");
    TGeneratorChipFiles generator(UI);
    const std::string bytes = generator.Convert(text);
    ASSERT_TRUE(UI.Boxes.empty());
    // The generator returns its binary image in a string; it is copied byte for byte into the
    // vector that WriteChip takes.
    WriteChip("AT90Sfix", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    Chip.LoadFromFile("AT90Sfix");
    ASSERT_EQ(Chip.GetName(), "AT90Sfix");
    ASSERT_TRUE(UI.Boxes.empty());

    const TChipDescription want = TTextBaseReader(text).Read();
    const TChipDescription& got = Chip.Description;

    const TMemorySizes& s = want.Sizes;
    EXPECT_EQ(Model.Pgm.Size, s.ProgramSize);
    EXPECT_EQ(Model.SRAM.Size, s.SRAMSize);
    EXPECT_EQ(Model.SRAM.Org, s.SRAMOrg);
    EXPECT_EQ(Model.EEPROM.Size, s.EEPROMSize);
    EXPECT_EQ(Model.WorkingRegisters.RegisterCount, s.RegistersSize);
    EXPECT_EQ(Model.WorkingRegisters.RegisterBase, s.RegistersOrg);
    EXPECT_EQ(Model.IORegisters.PortCount, s.PortsSize);
    EXPECT_EQ(Model.IORegisters.IOBase, s.PortsOrg);
    EXPECT_EQ(Chip.ProgrammerMode(), want.ProgrammerMode);
    EXPECT_EQ(Chip.ChipCode(), want.ChipCode);
    EXPECT_EQ(got.ExternalInterruptsType, want.ExternalInterruptsType);
    EXPECT_EQ(Chip.CTCPWM(), want.CTCPWM);

    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        // The sizes must agree before the entries are compared, as want's length is used to index
        // the listener's list.
        ASSERT_EQ(Listener.Templates[k].size(), want.Templates[k].size());
        for (std::size_t i = 0; i < want.Templates[k].size(); ++i) {
            EXPECT_EQ(Listener.Templates[k][i].Pattern, want.Templates[k][i].Pattern);
            EXPECT_EQ(Listener.Templates[k][i].Opcode, want.Templates[k][i].Opcode) << want.Templates[k][i].Pattern;
            EXPECT_EQ(Listener.Templates[k][i].Options, want.Templates[k][i].Options) << want.Templates[k][i].Pattern;
        }
    }

    // I/O registers with their markers and bits, in the model.
    ASSERT_EQ(got.IORegisters.size(), want.IORegisters.size());
    ASSERT_EQ(Model.IORegisters.Names.GetCount(), static_cast<std::int32_t>(want.IORegisters.size()));
    // Position in the model's bit list, which runs on across all registers and so must not restart
    // with each one.
    std::int32_t bit = 0;
    for (std::size_t i = 0; i < want.IORegisters.size(); ++i) {
        const TChipIORegister& r = want.IORegisters[i];
        SCOPED_TRACE(r.Name);
        EXPECT_EQ(got.IORegisters[i].Marker, r.Marker);
        EXPECT_EQ(got.IORegisters[i].Bits, r.Bits);
        const TPortNameRecord& n = Model.IORegisters.Names[static_cast<std::int32_t>(i)];
        EXPECT_EQ(n.Name, r.Name);
        EXPECT_EQ(n.Number, r.Number);
        // A marker of two dots means a register pair, which has size 2. All others have size 1.
        EXPECT_EQ(n.Size, r.Marker == ".." ? 2 : 1);
        std::uint8_t mask = 0;
        if (r.Marker[0] == ':') {
            for (std::uint8_t b = 0; b < 8; ++b) {
                if (r.Bits[b] == "-")
                    continue;
                // Builds the expected mask from the same names the loader sees: each bit not
                // marked "-" sets its position.
                mask = static_cast<std::uint8_t>(mask | 1u << b);
                ASSERT_LT(bit, Model.IOBits.GetCount());
                EXPECT_EQ(Model.IOBits[bit].Name, r.Bits[b]);
                EXPECT_EQ(Model.IOBits[bit].Bit, b);
                EXPECT_EQ(Model.IOBits[bit].Register, r.Number);
                ++bit;
            }
        } else {
            mask = 0xFF;
        }
        EXPECT_EQ(Model.SRAM.ImplMask[s.PortsOrg + r.Number], mask);
    }
    // After the loop, bit is the number of named bits in the text, so equality here rules out
    // extra entries behind those compared.
    EXPECT_EQ(Model.IOBits.GetCount(), bit);
    EXPECT_EQ(Model.ChipIOBitCount, bit);

    EXPECT_EQ(Listener.ADCMux, want.ADCMux);
    EXPECT_EQ(got.ADPS000, want.ADPS000);
    EXPECT_EQ(got.TimerClockSources, want.TimerClockSources);
    EXPECT_EQ(Listener.SleepModes, want.SleepModes);

    ASSERT_EQ(Model.Interrupts.GetCount(), static_cast<std::int32_t>(want.Interrupts.size()));
    std::uint32_t last = 0;
    for (std::size_t i = 0; i < want.Interrupts.size(); ++i) {
        const TChipInterrupt& e = want.Interrupts[i];
        const TInterruptRecord& r = Model.Interrupts[static_cast<std::int32_t>(i)];
        SCOPED_TRACE(e.Name);
        EXPECT_EQ(r.Vector, e.Vector);
        EXPECT_EQ(r.Name, e.Name);
        EXPECT_EQ(r.EnableBitName, e.EnableBit);
        // Bit 7 of the flags tells whether writing a one clears the interrupt flag. Bit 0 tells
        // whether the name belongs to a pin or to a flag bit; the two lines after check that it
        // went to that field and that the other is empty.
        EXPECT_EQ(r.WriteOneToClear, (e.Flags & 0x80) ? 1 : 0);
        EXPECT_EQ((e.Flags & 1) ? r.PinName : r.FlagBitName, e.FlagBitOrPin);
        EXPECT_EQ((e.Flags & 1) ? r.FlagBitName : r.PinName, "");
        // The vectors need not be in ascending order, so the highest is searched for. Starting
        // from 0 also fits a chip without interrupts.
        last = std::max(last, e.Vector);
    }
    EXPECT_EQ(Model.VectorTableEnd, static_cast<std::int32_t>(last + 1)); // an AT90S chip: one-word vectors

    ASSERT_EQ(Model.Pins.Pins.GetCount(), static_cast<std::int32_t>(want.Pins.size()));
    for (std::size_t i = 0; i < want.Pins.size(); ++i) {
        const TPinRecord& w = want.Pins[i];
        const TPinRecord& p = Model.Pins.Pins[static_cast<std::int32_t>(i)];
        SCOPED_TRACE(w.Name);
        EXPECT_EQ(p.Name, w.Name);
        EXPECT_EQ(p.SecondName, w.SecondName);
        EXPECT_EQ(p.InputNames, w.InputNames);
        EXPECT_EQ(p.OutputName, w.OutputName);
    }

    // Turns each bit into a text such as "b LockBit2", so that whole lists can be compared at once
    // and a mismatch prints readable values.
    auto bitTexts = [](const std::vector<TChipBit>& bits) {
        std::vector<std::string> texts;
        for (const TChipBit& b : bits)
            texts.push_back(b.Code + " " + b.Name);
        return texts;
    };
    EXPECT_EQ(bitTexts(Listener.Bits.LockBits), bitTexts(want.Bits.LockBits));
    EXPECT_EQ(bitTexts(Listener.Bits.FuseBits), bitTexts(want.Bits.FuseBits));
    EXPECT_EQ(Listener.Bits.WriteBits, want.Bits.WriteBits);
    EXPECT_EQ(Listener.Bits.ReadBits, want.Bits.ReadBits);
    EXPECT_EQ(Listener.Connection, want.ProgrammerConnection);

    // The reading is not empty by accident.
    EXPECT_GT(want.Templates[tkOperations].size(), 3u);
    EXPECT_GT(want.IORegisters.size(), 5u);
    EXPECT_GT(want.Pins.size(), 3u);
    EXPECT_FALSE(want.Bits.FuseBits.empty());
}

namespace {

// The integers of a serial programming section, in file order.
std::vector<std::uint8_t> WithSerialProgramming(std::vector<std::uint8_t> bytes, const std::vector<std::uint32_t>& values,
                                                std::uint32_t count)
{
    // Writes four bytes, lowest first: 4000, which is 0xFA0, becomes A0 0F 00 00.
    auto integer = [&bytes](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // The count is passed separately from the values so that a test can state a number that does
    // not match what follows. bytes is a copy, so the caller's image stays as it was.
    integer(count);
    for (std::uint32_t v : values)
        integer(v);
    return bytes;
}

// Polled flash, unpolled EEPROM, no fuse write, fuses read after a power
// cycle, no enable echo.
const std::vector<std::uint32_t> SerialValues = {4000, 9000, 0x7F, 0x7F, 1, 9000, 20000, 0xFF, 0xFF, 0,
                                                 20000, 0, 0, 9000, 20000, 1, 0};

} // namespace

// A description ends with its connection texts, as those made from text
// bases written before the serial programming section do, or goes on with
// the whole section; anything between is a damaged description.
TEST_F(ChipTest, TheSerialProgrammingSectionIsOptionalAndCheckedWhole)
{
    const std::vector<std::uint8_t> older = WriteChipImage(SmallChipSpec()).Bytes;
    Chip.LoadFromImage("AT90S2313", older, "older");
    ASSERT_EQ(Chip.GetName(), "AT90S2313");
    // An absent section leaves the optional empty, which differs from a section whose values are
    // zero.
    EXPECT_FALSE(Chip.Description.SerialProgramming);

    Chip.LoadFromImage("AT90S2313", WithSerialProgramming(older, SerialValues, 17), "newer");
    ASSERT_EQ(Chip.GetName(), "AT90S2313");
    ASSERT_TRUE(Chip.Description.SerialProgramming);
    const TSerialProgramming& p = *Chip.Description.SerialProgramming;
    EXPECT_EQ(p.Delays.Flash.Min, 4000u);
    EXPECT_EQ(p.Delays.Flash.Max, 9000u);
    EXPECT_EQ(p.Delays.Flash.Busy, (std::array<std::uint8_t, 2>{0x7F, 0x7F}));
    EXPECT_TRUE(p.Delays.Flash.Polled);
    EXPECT_EQ(p.Delays.EEPROM.Min, 9000u);
    EXPECT_EQ(p.Delays.EEPROM.Max, 20000u);
    EXPECT_FALSE(p.Delays.EEPROM.Polled);
    EXPECT_EQ(p.Delays.ChipErase, 20000u);
    EXPECT_EQ(p.Delays.Fuse.Max, 0u);
    EXPECT_EQ(p.Delays.Lock.Min, 9000u);
    EXPECT_EQ(p.Delays.Lock.Max, 20000u);
    EXPECT_TRUE(p.Delays.PowerOffAfterFuseWrite);
    EXPECT_FALSE(p.EnableEcho);

    // Returns a copy with one value replaced, so every case differs from the accepted list in a
    // single field.
    auto changed = [](std::size_t field, std::uint32_t value) {
        std::vector<std::uint32_t> v = SerialValues;
        v[field] = value;
        return v;
    };
    std::vector<std::uint32_t> eighteen = SerialValues;
    eighteen.push_back(0);
    const std::vector<std::uint32_t> sixteen(SerialValues.begin(), SerialValues.end() - 1);
    struct TCase {
        const char* What;
        std::vector<std::uint8_t> Bytes;
    };
    // The first five cases break the match between count, values and the end of the data: neither
    // another count nor missing or surplus values are accepted. The others keep all 17 values but
    // break a rule: a flag must be 0 or 1, a minimum may not exceed its maximum (9001 against
    // 9000, 20001 against 20000), and a polling value must fit in one byte.
    const TCase cases[] = {
        {"sixteen values", WithSerialProgramming(older, sixteen, 16)},
        {"eighteen values", WithSerialProgramming(older, eighteen, 18)},
        {"a count of 17 and sixteen values", WithSerialProgramming(older, sixteen, 17)},
        {"a count of 17 and eighteen values", WithSerialProgramming(older, eighteen, 17)},
        {"the count alone", WithSerialProgramming(older, {}, 17)},
        {"flash polled 2", WithSerialProgramming(older, changed(4, 2), 17)},
        {"power cycle flag 2", WithSerialProgramming(older, changed(15, 2), 17)},
        {"echo flag 2", WithSerialProgramming(older, changed(16, 2), 17)},
        {"flash shortest above longest", WithSerialProgramming(older, changed(0, 9001), 17)},
        {"lock shortest above longest", WithSerialProgramming(older, changed(13, 20001), 17)},
        {"polling value 100h", WithSerialProgramming(older, changed(3, 0x100), 17)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        UI.Boxes.clear();
        Chip.LoadFromImage("AT90S2313", c.Bytes, "AT90S2313.Chp");
        ASSERT_EQ(UI.Boxes.size(), 1u);
        EXPECT_EQ(UI.Boxes[0].Text, LoadBox("AT90S2313.Chp"));
        ExpectNoChip();
        // ExpectNoChip does not look at the section, so it is checked separately that none of it
        // remains.
        EXPECT_FALSE(Chip.Description.SerialProgramming);
    }
}

// The fixture text base, written before the section, converts and loads
// without it; with the section, generator and loader give what the text
// says.
TEST_F(ChipTest, TheSerialProgrammingSectionOfATextBaseReachesTheDescription)
{
    const std::string older = ReadTextFile(TRELMIX_TEST_DATA "/chips/AT90Sfix.txt");
    ASSERT_EQ(older.find("Serial Programming:"), std::string::npos);
    std::string text = older;
    // The text uses hexadecimal: FA0 is 4000, 2328 is 9000 and 4E20 is 20000. Lock Write has equal
    // minimum and maximum, which is permitted. If the heading were not found, insert would throw
    // and fail the test instead of quietly adding nothing.
    text.insert(text.find("Programmer Connection:"),
                "Serial Programming:\nFlash Write:\nFA0 2328 7F 7F\nEEPROM Write:\n2328 4E20 80 7F\nChip Erase:\n"
                "4E20\nFuse Write:\n2328 4E20\nLock Write:\n2328 2328\nFuses After Power Cycle:\n0\nEnable Echo:\n"
                "1\nEnd.\n\n");
    // The cast gives both pointers the same type, which the braced list needs in order to be
    // deduced.
    for (const std::string* t : {&older, static_cast<const std::string*>(&text)}) {
        SCOPED_TRACE(t == &older ? "without" : "with");
        TGeneratorChipFiles generator(UI);
        const std::string bytes = generator.Convert(*t);
        ASSERT_TRUE(UI.Boxes.empty());
        Chip.LoadFromImage("AT90Sfix", std::vector<std::uint8_t>(bytes.begin(), bytes.end()), "AT90Sfix.Chp");
        ASSERT_EQ(Chip.GetName(), "AT90Sfix");
        const TChipDescription want = TTextBaseReader(*t).Read();
        const std::optional<TSerialProgramming>& got = Chip.Description.SerialProgramming;
        // Presence is compared first: for the older text both sides must be empty, and the loop
        // then moves on, as there is nothing to dereference.
        ASSERT_EQ(got.has_value(), want.SerialProgramming.has_value());
        if (!got)
            continue;
        const TProgrammingDelays& g = got->Delays;
        const TProgrammingDelays& w = want.SerialProgramming->Delays;
        // The first element states the pair type and the others take theirs from it. All four
        // delays share one structure, so the same checks serve for each.
        for (const auto& [mine, theirs] :
             {std::pair{g.Flash, w.Flash}, {g.EEPROM, w.EEPROM}, {g.Fuse, w.Fuse}, {g.Lock, w.Lock}}) {
            EXPECT_EQ(mine.Min, theirs.Min);
            EXPECT_EQ(mine.Max, theirs.Max);
            EXPECT_EQ(mine.Busy, theirs.Busy);
            EXPECT_EQ(mine.Polled, theirs.Polled);
        }
        EXPECT_EQ(g.ChipErase, w.ChipErase);
        EXPECT_EQ(g.PowerOffAfterFuseWrite, w.PowerOffAfterFuseWrite);
        EXPECT_EQ(got->EnableEcho, want.SerialProgramming->EnableEcho);
        // The comparisons above would also pass if both sides had lost the values in the same way,
        // so one is held against the text itself: the EEPROM line gives 80 7F.
        EXPECT_EQ(g.EEPROM.Busy, (std::array<std::uint8_t, 2>{0x80, 0x7F})) << "the reading is not empty by accident";
    }
}
