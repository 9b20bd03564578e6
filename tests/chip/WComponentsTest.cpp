/*
 * Exercises TWComponents, the model of one chip's memories and name tables, mostly on hand-filled
 * tables instead of a loaded chip. The fixture sizes the memories with Resize and then calls
 * Clear; tests add entries, call the model and look at its fields. Refusals come as EAVRMessage
 * exceptions, which the Message helper turns into text to compare. Operand and expression lookups
 * read the text at the position of XStr and move past it when they match. Several tests rest on
 * one split: a table's leading entries belong to the chip and outlive Clear, while those added
 * behind them belong to the program and go.
 */
#include "chip/_WComponents.h"

#include "chip/_Chip.h"
#include "model/_AlgorithmMessages.h"
#include "model/_DB.h"
#include "model/_Expression.h"
#include "model/_LineMessage.h"
#include "platform/RecordingUserServices.h"
#include "support/ChipImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

// A chip like the small AVRs: 32 registers at 0, 64 I/O registers at 0x20,
// SRAM from 0x60 to 0x25F, 1 K words of program, 128 bytes of EEPROM.
TMemorySizes SmallSizes()
{
    TMemorySizes s;
    s.ProgramSize = 1024;
    // The size counts from address 0, registers and ports included: 0x260 bytes end at 0x25F, of
    // which 0x200 from 0x60 on are SRAM proper.
    s.SRAMSize = 0x260;
    s.SRAMOrg = 0x60;
    s.EEPROMSize = 128;
    s.RegistersSize = 32;
    s.RegistersOrg = 0;
    s.PortsSize = 64;
    s.PortsOrg = 0x20;
    return s;
}

// A label table of fixed names, as the compiler's link web gives it.
class TFakeLabels : public ILabelTable {
public:
    // The first label that matches at the current text position gives its address; on a miss the
    // address is left as it was.
    bool MatchLabel(TXStr& xstr, std::int32_t& address) override
    {
        for (const auto& [name, value] : Labels)
            if (xstr.MatchName(name)) {
                address = value;
                return true;
            }
        return false;
    }
    std::vector<std::pair<std::string, std::int32_t>> Labels;
};

class WComponentsTest : public ::testing::Test {
protected:
    WComponentsTest()
    {
        // Resize goes first: it gives the memories their lengths but leaves the register names
        // empty, and Clear then puts the built-in ones in.
        M.Resize(SmallSizes());
        M.Clear();
    }

    // What an EAVRMessage raised by fn says; nullopt when fn returns.
    template <typename F>
    std::optional<std::string> Message(F fn)
    {
        // Only EAVRMessage is turned into text; another exception passes through and fails the
        // test.
        try {
            fn();
        } catch (const EAVRMessage& e) {
            return e.Message;
        }
        return std::nullopt;
    }

    TRecordingUserServices UI;
    TAVRMessages Msgs;
    TAlgorithmMessages AlgorithmMessages;
    TXStr XStr{UI, AlgorithmMessages};
    // M gets the address of this pointer, not its value, so a test changes the page of the words
    // that follow just by assigning here.
    TPg* CurrentPage = nullptr;
    TWComponents M{UI, Msgs, &CurrentPage};
};

// ---------------------------------------------------------------------------
// Data space

TEST_F(WComponentsTest, DataSpaceRefusesAddressesOutsideItWithTheLimitMessage)
{
    // A marker in the last valid byte, which would change if a refused write were moved to the end
    // of the memory.
    M.SRAM.Data[0x25F] = 0x11;
    // The first address past the end, the largest one, and two negative ones, which must be
    // reported with their sign.
    for (std::int32_t address : {0x260, 0x7FFFFFFF, -1, INT32_MIN}) {
        SCOPED_TRACE(address);
        const std::string expected = "SRAM address: " + std::to_string(address) + ", out of limit: 608";
        M.SRAM.LastAccess = -1;
        EXPECT_EQ(Message([&] { M.SRAM.Write(address, 0x55); }), expected);
        EXPECT_EQ(M.SRAM.LastAccess, address); // the failing write still records its address
        EXPECT_EQ(Message([&] { M.SRAM.Read(address); }), expected);
    }
    EXPECT_EQ(M.SRAM.Data[0x25F], 0x11);
    // The text is also shown as a status text; the last one belongs to INT32_MIN, the last address
    // of the loop.
    EXPECT_EQ(UI.StatusTexts.back(), "SRAM address: -2147483648, out of limit: 608");

    M.SRAM.Write(0x25F, 0x22);
    M.SRAM.LastAccess = -1;
    EXPECT_EQ(M.SRAM.Read(0x25F), 0x22);
    EXPECT_EQ(M.SRAM.LastAccess, -1); // a read leaves it
}

TEST_F(WComponentsTest, WriteOneToClearAndImplementedBits)
{
    struct TCase {
        std::uint8_t W1C, Impl, Stored, Written, Expected;
    };
    // The rows follow (W1C & Stored & ~Written | Written & ~W1C) & Impl. In the third, 0x02 & 0x03
    // & 0x00 gives 0, 0xFF & 0xFD gives 0xFD, and the mask 0x7F leaves 0x7D.
    const TCase cases[] = {
        {0x02, 0xFF, 0x03, 0xFF, 0xFD}, // writing 1 clears the flag, the rest take the written bits
        {0x02, 0xFF, 0x03, 0x00, 0x02}, // writing 0 keeps the flag, the rest cleared
        {0x02, 0x7F, 0x03, 0xFF, 0x7D}, // then the implemented bits apply
        {0x00, 0x0F, 0x00, 0xA5, 0x05},
        {0x00, 0xFF, 0x12, 0x34, 0x34},
    };
    for (const TCase& c : cases) {
        M.SRAM.W1CMask[0x3A] = c.W1C;
        M.SRAM.ImplMask[0x3A] = c.Impl;
        M.SRAM.Data[0x3A] = c.Stored;
        M.SRAM.Write(0x3A, c.Written);
        EXPECT_EQ(M.SRAM.Data[0x3A], c.Expected) << int(c.W1C) << " " << int(c.Impl) << " " << int(c.Written);
    }
}

struct TRegisterModel {
    // The first read gives another value than the later ones, so the result tells whether the hook
    // ran once for each read.
    std::uint8_t ReadUDR() { return ++Reads == 1 ? 0x41 : 0x42; }
    void WriteUDR(std::uint8_t v) { Written.push_back(v); }
    int Reads = 0;
    std::vector<std::uint8_t> Written;
};

TEST_F(WComponentsTest, HooksFireForTheAddressesBoundAndOnlyThere)
{
    TRegisterModel uart;
    const std::int32_t udr = 0x2C;
    M.SRAM.ImplMask[udr] = 0x0F;
    M.SRAM.SetReadAction(udr, TReadAction::Bind<&TRegisterModel::ReadUDR>(&uart));
    M.SRAM.SetWriteAction(udr, TWriteAction::Bind<&TRegisterModel::WriteUDR>(&uart));
    M.SRAM.SetReadAction(0x260, TReadAction::Bind<&TRegisterModel::ReadUDR>(&uart)); // outside: ignored

    // This stored value must not appear in the reads below: the read hook supplies the byte in its
    // place.
    M.SRAM.Data[udr] = 0x99;
    EXPECT_EQ(M.SRAM.Read(udr), 0x41);
    EXPECT_EQ(M.SRAM.Read(udr), 0x42);
    M.SRAM.Write(udr, 0xA7);
    EXPECT_EQ(uart.Written, std::vector<std::uint8_t>{0xA7}); // all eight written bits
    EXPECT_EQ(M.SRAM.Data[udr], 0x07);                        // only the implemented ones stored

    // The neighbouring address has no hooks, so it works as plain memory and the counts of the
    // model stay as they were.
    M.SRAM.Data[udr + 1] = 0x33;
    EXPECT_EQ(M.SRAM.Read(udr + 1), 0x33);
    M.SRAM.Write(udr + 1, 0x44);
    EXPECT_EQ(uart.Reads, 2);
    EXPECT_EQ(uart.Written.size(), 1u);

    // The hook gets the value after write-one-to-clear, before the mask.
    M.SRAM.W1CMask[udr] = 0x01;
    // Writing 0x81 over 0x01 clears flag bit 0 and takes bit 7, so the hook receives 0x80.
    M.SRAM.Data[udr] = 0x01;
    M.SRAM.Write(udr, 0x81);
    EXPECT_EQ(uart.Written.back(), 0x80);

    // Accessors of the peripheral models bypass the hooks.
    M.IOBits.Add({"RXC", 7, 0x0C});
    M.SetIOBit(0, 1);
    EXPECT_EQ(uart.Written.size(), 2u);

    M.Clear(); // before a compilation: hooks and masks stay
    // 0x42 is what the read hook gives from its second call on, so this shows that it is still
    // bound.
    EXPECT_EQ(M.SRAM.Read(udr), 0x42);
    EXPECT_EQ(M.SRAM.ImplMask[udr], 0x0F);
    M.SRAM.ClearActions();
    EXPECT_EQ(M.SRAM.Read(udr), M.SRAM.Data[udr]);
    // Bound again after ClearActions, so that Resize has a hook to drop.
    M.SRAM.SetWriteAction(udr, TWriteAction::Bind<&TRegisterModel::WriteUDR>(&uart));
    M.Resize(SmallSizes()); // a chip load drops every hook and mask
    // Stored whole as 0xF0, which the old mask 0x0F would have cut to 0; the unchanged count shows
    // that the hook is gone too.
    M.SRAM.Write(udr, 0xF0);
    EXPECT_EQ(uart.Written.size(), 2u);
    EXPECT_EQ(M.SRAM.Data[udr], 0xF0);
}

// ---------------------------------------------------------------------------
// Program image

TEST_F(WComponentsTest, ProgramImageKeepsTheObjectAndPageOfEveryWord)
{
    TRecordingUserServices ui;
    TAlgorithmMessages am;
    TModelContext ctx{ui, am};
    TPg first(ctx), second(ctx);

    // Emit looks through the pointer given to M at each call, so a word gets the page that is
    // current when it is written.
    CurrentPage = &first;
    M.Pgm.Emit(0x1111, 40);
    M.Pgm.Emit(0x2222, NoObject);
    CurrentPage = &second;
    // Emit writes at Address and then steps it by one; setting Address directly leaves a gap of
    // unwritten words.
    M.Pgm.Address = 10;
    M.Pgm.Emit(0x3333, 77);
    // Going back below word 10 separates the two counters: Address ends at 6 while Highest stays
    // at 10.
    M.Pgm.Address = 5;
    M.Pgm.Emit(0x4444, 12);

    EXPECT_EQ(M.Pgm.Words[0], 0x1111);
    EXPECT_EQ(M.Pgm.Words[1], 0x2222);
    EXPECT_EQ(M.Pgm.Words[10], 0x3333);
    EXPECT_EQ(M.Pgm.ObjectLinks[0], 40);
    EXPECT_EQ(M.Pgm.ObjectLinks[1], NoObject);
    // Words never written belong to no object.
    EXPECT_EQ(M.Pgm.ObjectLinks[2], NoObject);
    EXPECT_EQ(M.Pgm.ObjectLinks[10], 77);
    EXPECT_EQ(M.Pgm.PageLinks[0], &first);
    EXPECT_EQ(M.Pgm.PageLinks[1], &first);
    EXPECT_EQ(M.Pgm.PageLinks[10], &second);
    EXPECT_EQ(M.Pgm.PageLinks[2], nullptr);
    EXPECT_EQ(M.Pgm.Highest, 10); // the highest written, not the last
    EXPECT_EQ(M.Pgm.Address, 6);

    M.Pgm.Reset();
    EXPECT_EQ(M.Pgm.Words[10], 0);
    EXPECT_EQ(M.Pgm.ObjectLinks[10], NoObject);
    EXPECT_EQ(M.Pgm.PageLinks[10], nullptr);
    // -1 means that no word has been written, since 0 would name the first word.
    EXPECT_EQ(M.Pgm.Highest, -1);
    EXPECT_EQ(M.Pgm.Address, 0);

    // Without a current-page variable the words belong to no page.
    TWComponents loose(UI, Msgs);
    loose.Resize(SmallSizes());
    loose.Pgm.Emit(0x5555, 3);
    EXPECT_EQ(loose.Pgm.PageLinks[0], nullptr);
}

TEST_F(WComponentsTest, ProgramSpaceLimits)
{
    // Emit checks the address it would step to, not the one it writes: from 1023 that is 1024, so
    // the call is refused and leaves word 1023 and Address untouched.
    M.Pgm.Address = 1023;
    EXPECT_EQ(Message([&] { M.Pgm.Emit(1, 0); }), "Program address: 1024, out of limit: 1023");
    EXPECT_EQ(M.Pgm.Words[1023], 0);
    EXPECT_EQ(M.Pgm.Address, 1023);

    // CheckSpace adds the count to Address: 1020 + 4 = 1024 is past the limit of 1023, 1020 + 3
    // just meets it.
    M.Pgm.Address = 1020;
    EXPECT_EQ(Message([&] { M.Pgm.CheckSpace(4); }), "Program address: 1024, out of limit: 1023");
    EXPECT_EQ(Message([&] { M.Pgm.CheckSpace(3); }), std::nullopt);

    // A negative start is refused for itself and reported as it is, even where the end would be in
    // range: -1 + 1 = 0, and below -3 + 5 = 2.
    M.Pgm.Address = -1;
    EXPECT_EQ(Message([&] { M.Pgm.Emit(1, 0); }), "Program address: -1, out of limit: 1023");
    M.Pgm.Address = -3;
    EXPECT_EQ(Message([&] { M.Pgm.CheckSpace(5); }), "Program address: -3, out of limit: 1023");

    // Occupied words: a word of 0 counts as free.
    M.Pgm.Address = 4;
    M.Pgm.Emit(0, 0);
    M.Pgm.Address = 4;
    EXPECT_EQ(Message([&] { M.Pgm.Emit(0x9508, 0); }), std::nullopt);
    // Four words from 2 on reach over word 4, which holds 0x9508; the message names the occupied
    // word, not the start.
    M.Pgm.Address = 2;
    EXPECT_EQ(Message([&] { M.Pgm.CheckSpace(4); }), "Address:4 of program is already occupited");
    M.Pgm.Address = 4;
    EXPECT_EQ(Message([&] { M.Pgm.Emit(1, 0); }), "Address:4 of program is already occupited");
    EXPECT_EQ(M.Pgm.Words[4], 0x9508);

    // A chip of no program memory refuses every word.
    TMemorySizes none;
    // Resize sets Address back to 0, so Emit would step to 1, and a size of 0 makes the limit -1.
    M.Resize(none);
    EXPECT_EQ(Message([&] { M.Pgm.Emit(1, 0); }), "Program address: 1, out of limit: -1");
}

TEST_F(WComponentsTest, ResizeEmptiesWhatTheOldChipLeft)
{
    // Each position left here lies outside the smaller chip set below: word 900 of 512, data
    // address 0x200 of 0x100 bytes, EEPROM byte 100 of 64.
    M.Pgm.Address = 900;
    M.Pgm.Emit(1, 1);
    M.SRAM.LastAccess = 0x200;
    M.EEPROM.Highest = 100;
    M.EEPROM.LastWritten = 100;
    M.SRAM.Names.Add({"buf", 0x200, 1, 16});

    TMemorySizes small = SmallSizes();
    small.ProgramSize = 512;
    small.SRAMSize = 0x100;
    small.EEPROMSize = 64;
    M.Resize(small);
    // Nothing may point past the smaller chip's memories.
    EXPECT_EQ(M.Pgm.Highest, -1);
    EXPECT_EQ(M.Pgm.Address, 0);
    EXPECT_EQ(M.Pgm.Words.size(), 512u);
    EXPECT_EQ(M.SRAM.LastAccess, -1);
    // Free space starts at SRAMOrg, behind the registers and ports, not at 0.
    EXPECT_EQ(M.SRAM.NextFree, 0x60u);
    EXPECT_EQ(M.SRAM.Names.GetCount(), 0);
    EXPECT_EQ(M.EEPROM.Highest, -1);
    EXPECT_EQ(M.EEPROM.LastWritten, -1);
    EXPECT_EQ(M.EEPROM.Data, std::vector<std::uint8_t>(64, 0xFF));
    // Even the built-in names such as XL are gone at this point; it takes a Clear to bring them
    // back.
    EXPECT_EQ(M.WorkingRegisters.Names.GetCount(), 0);
}

// ---------------------------------------------------------------------------
// EEPROM and registers

TEST_F(WComponentsTest, EEPROMAddressWidthAndReset)
{
    // One byte is enough up to a size of 256, whose last address is 255; size 257 brings address
    // 256 and needs two. A size of 0 still gives a width of 1.
    for (auto [size, width] : {std::pair{0u, 1}, {64u, 1}, {256u, 1}, {257u, 2}, {512u, 2}, {4096u, 2}}) {
        M.EEPROM.SetSize(size);
        EXPECT_EQ(M.EEPROM.AddressWidth, width) << size;
    }
    M.EEPROM.Data[3] = 0;
    M.EEPROM.NextFree = 9;
    M.EEPROM.Highest = 8;
    M.EEPROM.Names.Add({"e", 0, 1, 9});
    M.EEPROM.Reset();
    // 4096 is the size that the loop above left, so byte 3 must have been filled again as well.
    EXPECT_EQ(std::count(M.EEPROM.Data.begin(), M.EEPROM.Data.end(), 0xFF), 4096);
    EXPECT_EQ(M.EEPROM.NextFree, 0u);
    EXPECT_EQ(M.EEPROM.Highest, -1);
    EXPECT_EQ(M.EEPROM.Names.GetCount(), 0);
}

TEST_F(WComponentsTest, BuiltInRegisterNamesAndChipPortNamesSurviveAClear)
{
    std::vector<std::string> names;
    for (const TRegisterNameRecord& r : M.WorkingRegisters.Names) {
        names.push_back(r.Name + "=" + std::to_string(r.Number) + "/" + std::to_string(r.Size));
        EXPECT_EQ(r.Base, 3);
        EXPECT_EQ(r.Signed, 0);
    }
    // A pair has the number of its low register and size 2: X=26/2 covers 26 and 27, which are
    // also XL and XH.
    EXPECT_EQ(names, (std::vector<std::string>{"W=24/2", "WL=24/1", "WH=25/1", "X=26/2", "XL=26/1", "XH=27/1",
                         "Y=28/2", "YL=28/1", "YH=29/1", "Z=30/2", "ZL=30/1", "ZH=31/1"}));

    M.IORegisters.Names.Add({"PORTB", 0x18, 1});
    // The count marks how many leading names belong to the chip. It is set before the program's
    // names are added, because Clear cuts the table back to it.
    M.IORegisters.ChipNameCount = 1;
    M.IOBits.Add({"PB0", 0, 0x18});
    M.ChipIOBitCount = 1;
    M.Interrupts.Add({});
    M.WorkingRegisters.Names.Add({"acc", 16, 1});
    M.WorkingRegisters.NextFree = 17;
    M.IORegisters.Names.Add({"MyPort", 0x19, 1});
    M.IOBits.Add({"Led", 1, 0x18});
    M.Constants.Add({"K", 5});

    M.Clear();
    XStr.SetText("PORTB MyPort pb0 Led acc");
    EXPECT_TRUE(M.FindPortName(XStr));
    XStr.SkipBlanks();
    // MyPort was added behind the chip's count, so Clear has removed it, while PORTB before it is
    // still found.
    EXPECT_FALSE(M.FindPortName(XStr));
    EXPECT_EQ(M.IOBits.GetCount(), 1);
    EXPECT_EQ(M.IOBits.IndexOf("PB0"), 0);
    EXPECT_EQ(M.IOBits.IndexOf("Led"), -1);
    EXPECT_EQ(M.WorkingRegisters.Names.IndexOf("acc"), -1);
    // The allocation of working registers starts over as well; a leftover 17 would keep register
    // 16 taken although its name is gone.
    EXPECT_EQ(M.WorkingRegisters.NextFree, 0);
    EXPECT_EQ(M.Constants.GetCount(), 0);
    EXPECT_EQ(M.Interrupts.GetCount(), 1);
}

// ---------------------------------------------------------------------------
// Name tables

TEST_F(WComponentsTest, NameTableFindsTheFirstEntryAsAWholeWordAndExactNamesLast)
{
    TNameTable<TConstantRecord> t(4);
    t.Add({"Alpha", 1});
    t.Add({"a.b", 2}); // not a plain name: matched by its characters
    t.Add({"ALPHA", 3});
    t.Add({"beta", 4});
    t.Add({"a", 5});
    // An empty name would otherwise fit at any position of a text.
    t.Add({"", 6}); // never matches

    struct TCase {
        const char* Text;
        std::int32_t Position;
        std::int32_t Found;
    };
    // The lowest matching index wins: "ALPHA+1" gives 0 and not 2, and "a.b" gives 1 although "a"
    // would fit too. In "a.bc" the c carries the word on, so "a.b" fails and the plain "a", ended
    // by the dot, is found at 4.
    const TCase cases[] = {
        {"alpha", 0, 0},  {"ALPHA+1", 0, 0}, {"alphax", 0, -1}, {"x alpha", 2, 0}, {"a.b", 0, 1},
        {"A.B.c", 0, 1},  {"a.bc", 0, 4},   {"a.b+", 0, 1},    {"a", 0, 4},       {"a+", 0, 4},
        {"beta", 0, 3},   {"", 0, -1},       {"@", 0, -1},      {"Beta", 1, -1},
    };
    for (const TCase& c : cases) {
        XStr.SetText(c.Text);
        XStr.Position = c.Position;
        EXPECT_EQ(t.Find(XStr), c.Found) << c.Text;
        // Find only reports the index; the position stays put on a hit as well, so moving past the
        // name is up to the caller.
        EXPECT_EQ(XStr.Position, c.Position);
    }
    EXPECT_EQ(t.IndexOf("alpha"), 0);
    EXPECT_EQ(t.IndexOf("A.B"), 1);
    // FindExact respects letter case and so passes over "Alpha" at 0, which IndexOf finds for
    // either spelling.
    EXPECT_EQ(t.FindExact("ALPHA"), 2);
    EXPECT_EQ(t.FindExact("alpha"), -1);

    // Cutting back drops the cut names from the index, keeps earlier ones.
    t.Add({"gamma", 7});
    // This repeats the name of entry 0. Cutting it off again must not take the name out of the
    // index, where it still leads to 0.
    t.Add({"alpha", 8});
    t.SetCount(3);
    EXPECT_EQ(t.IndexOf("gamma"), -1);
    EXPECT_EQ(t.IndexOf("beta"), -1);
    EXPECT_EQ(t.IndexOf("ALPHA"), 0);
    EXPECT_EQ(t.IndexOf("a.b"), 1);
    // The new entry takes place 3, where the old beta stood, so the value 9 is what shows that the
    // new record was reached.
    t.Add({"beta", 9});
    EXPECT_EQ(t.IndexOf("beta"), 3);
    EXPECT_EQ(t[3].Value, 9);
    t.SetCount(0);
    EXPECT_EQ(t.IndexOf("alpha"), -1);
    EXPECT_EQ(t.GetCount(), 0);
}

TEST_F(WComponentsTest, NameTableCutBackAcrossManySteps)
{
    TNameTable<TIOBitRecord> t(4);
    for (int i = 0; i < 40; ++i)
        t.Add({"b" + std::to_string(i), 0, 0});
    t.SetCount(5);
    EXPECT_EQ(t.GetCount(), 5);
    EXPECT_EQ(t.IndexOf("b4"), 4);
    EXPECT_EQ(t.IndexOf("b5"), -1);
    // Counting on from 5 keeps the number in each name equal to its index, so c39 must be found at
    // 39 after the cut and refill.
    for (int i = 5; i < 40; ++i)
        t.Add({"c" + std::to_string(i), 0, 0});
    EXPECT_EQ(t.IndexOf("c39"), 39);
    EXPECT_EQ(t[39].Name, "c39");
}

// Puts one name of each kind into the model, so that a clash can be traced to its table by the
// message. The base constructor has already called Clear, so the names added here stay for the
// whole test.
class TNameCheck : public WComponentsTest {
protected:
    TNameCheck()
    {
        M.IORegisters.Names.Add({"PORTB", 0x18, 1});
        M.IORegisters.ChipNameCount = 1;
        M.IOBits.Add({"PB0", 0, 0x18});
        M.ChipIOBitCount = 1;
        // The two low bytes of 0x160 differ, 0x60 and 0x01, which lets the byte selector tests
        // tell them apart.
        M.SRAM.Names.Add({"Buffer", 0x160, 1, 8});
        M.EEPROM.Names.Add({"Table", 0, 1, 4});
        M.Constants.Add({"Limit", 10});
        TInterruptRecord i;
        i.Name = "INT0";
        M.Interrupts.Add(i);
        Labels.Labels = {{"Loop", 12}};
        M.SetLabels(&Labels);
    }
    TFakeLabels Labels;
};

TEST_F(TNameCheck, EveryTableAndRuleWithItsMessage)
{
    struct TCase {
        const char* Text;
        // Passed on to CheckNewName; when true, the name of a standard interrupt is accepted, as
        // the two INT0 rows show.
        bool InterruptLabel;
        const char* Expected; // null: the name is free
    };
    // Several rows stand on both sides of a limit: with 32 registers R31 is refused and R32 is
    // free, with 64 ports p63 is refused and P64 is free. r#h1F is 31 written in hexadecimal and
    // falls under the same rule. XLx, sleeper, Loops and int00 show that only whole words clash.
    const TCase cases[] = {
        {"", false, "Name expected"},
        {"    ", false, "Name expected"},
        {"// note", false, "Name expected"},
        {"5abc", false, "Name expected"},
        {"@x", false, "Name expected"},
        {"sleep", false, "Reserves word"},
        {"SLEEP", false, "Reserves word"},
        {"Int16", false, "Reserves word"},
        {"dword", false, "Reserves word"},
        {"spm", false, "Reserves word"},
        {"c", false, "Reserves word"},
        {"XL", false, "Name is already declared as register name"},
        {"  zh", false, "Name is already declared as register name"},
        {"portb", false, "Name is already declared as port name"},
        {"Pb0", false, "Name is already declared as I/O register bit name"},
        {"BUFFER", false, "Name is already declared as SRAM addresses name"},
        {"table", false, "Name is already declared as EEPROM addresses name"},
        {"limit", false, "Name is already declared as constant name"},
        {"LOOP", false, "Name is already declared as label name"},
        {"int0", false, "It is standard interrupts name"},
        {"INT0", true, nullptr},
        {"r5", false, "It is standard notification of the register"},
        {"R31", false, "It is standard notification of the register"},
        {"r#h1F", false, "It is standard notification of the register"},
        {"R32", false, nullptr},
        {"Rx", false, nullptr},
        {"P5", false, "It is standard notification of the port"},
        {"p63", false, "It is standard notification of the port"},
        {"P64", false, nullptr},
        {"Pxyz", false, nullptr},
        {"Counter", false, nullptr},
        {"XLx", false, nullptr},
        {"sleeper", false, nullptr},
        {"Loops", false, nullptr},
        {"int00", false, nullptr},
    };
    for (const TCase& c : cases) {
        XStr.SetText(c.Text);
        XStr.Position = 0;
        auto got = Message([&] { M.CheckNewName(XStr, c.InterruptLabel); });
        if (c.Expected)
            EXPECT_EQ(got, std::string(c.Expected)) << c.Text;
        else
            EXPECT_EQ(got, std::nullopt) << c.Text;
    }
}

// The words that a chip's templates spell out are no names either: a name
// spelled like one would be read as an operand where the word stands
// ("NOP" declared as r16 makes the statement NOP a TST). The words come from
// the loaded chip, so they differ by family.
TEST(NotationWords, TheLoadedChipsTemplateWordsAreRefused)
{
    struct TCase {
        const char* Chip;
        const char* Name;
        bool Refused;
    };
    const TCase cases[] = {
        {"ATmega163", "NOP", true},
        {"ATmega163", "nop", true},
        {"ATmega163", "IJMP", true},
        {"ATmega163", "ICALL", true},
        {"ATmega163", "RCALL", true},
        {"ATmega163", "Swap", true},
        {"ATmega163", "PUSH", true},
        {"ATmega163", "POP", true},
        {"ATmega163", "PUSHR", true},
        {"ATmega163", "WordR", true},
        {"ATmega103", "ELPM", true},
        {"AT90S1200", "NOP", true},
        {"AT90S1200", "RCALL", true},
        // Words that a chip's templates lack are free on it.
        {"ATmega163", "ELPM", false},
        {"AT90S1200", "PUSH", false},
        {"AT90S1200", "IJMP", false},
        // Parts of words, and words that merely begin like one, are free.
        {"ATmega163", "NO", false},
        {"ATmega163", "WD", false},
        {"ATmega163", "JM", false},
        {"ATmega163", "IJM", false},
        {"ATmega163", "PUSHED", false},
        {"ATmega163", "NOPE", false},
        {"ATmega163", "count", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Chip) + ": " + c.Name);
        // Each case builds its own model and chip, so no words of the chip before can be left
        // over.
        TRecordingUserServices ui;
        TAVRMessages msgs;
        TAlgorithmMessages algorithmMessages;
        TXStr xstr{ui, algorithmMessages};
        TWComponents model{ui, msgs};
        TChip chip{ui, msgs, &model};
        chip.LoadFromImage(c.Chip, BuiltChipDescription(c.Chip), c.Chip);
        ASSERT_EQ(chip.GetName(), c.Chip);
        // The check runs after a Clear, as before a compilation, so the words taken from the
        // templates must outlast it.
        model.Clear();
        xstr.SetText(c.Name);
        std::optional<std::string> got;
        // A plain TEST has no fixture, so the Message helper is not at hand and the exception is
        // caught here.
        try {
            model.CheckNewName(xstr, false);
        } catch (const EAVRMessage& e) {
            got = e.Message;
        }
        if (c.Refused)
            EXPECT_EQ(got, std::string("Reserves word"));
        else
            EXPECT_EQ(got, std::nullopt);
    }
}

TEST_F(TNameCheck, MessagesFollowTheLanguage)
{
    // The language is switched after M was built, so the texts must be looked up when the message
    // is raised, not when the model is constructed.
    Msgs.SetLanguage('R');
    XStr.SetText("XL");
    auto got = Message([&] { M.CheckNewName(XStr, false); });
    // Built from the message table, so the test does not depend on the wording; the next check
    // proves that the language made a difference.
    EXPECT_EQ(got, Msgs[avAlreadyDeclaredAs] + " " + Msgs[avRegisterName]);
    EXPECT_NE(got, "Name is already declared as register name");
}

// ---------------------------------------------------------------------------
// Operand lookups

TEST_F(WComponentsTest, RegisterAndPortOperands)
{
    M.IORegisters.Names.Add({"SP", 0x3D, 2});

    // The text is walked from left to right by the calls below. A match moves past its word and a
    // miss stays in front of it, so each failed lookup is followed by SkipWord before the next
    // word can be tried.
    XStr.SetText("r16,R#b11 r32 zh Zl ZLx SP p63 P64 Pb");
    ASSERT_TRUE(M.ParseRegisterNumber(XStr));
    EXPECT_EQ(M.WorkingRegisters.Match.Text, "r16");
    EXPECT_EQ(M.WorkingRegisters.Match.Number, 16u);
    // Both positions refer to the whole text: the first character of the match and the one just
    // behind its last.
    EXPECT_EQ(M.WorkingRegisters.Match.TextPosition, 0);
    EXPECT_EQ(M.WorkingRegisters.Match.EndPosition, 3);
    EXPECT_EQ(XStr.Position, 3);
    XStr.SkipSeparators();
    ASSERT_TRUE(M.ParseRegisterNumber(XStr));
    // #b marks binary digits, so R#b11 is register 3.
    EXPECT_EQ(M.WorkingRegisters.Match.Number, 3u);
    XStr.SkipBlanks();
    const std::int32_t r32 = XStr.Position;
    EXPECT_FALSE(M.ParseRegisterNumber(XStr)); // beyond the register count
    EXPECT_EQ(XStr.Position, r32);
    EXPECT_FALSE(M.FindRegisterName(XStr));
    XStr.SkipWord();
    XStr.SkipBlanks();
    ASSERT_TRUE(M.FindRegisterName(XStr));
    // A table lookup gives the name as the table spells it, ZH for the typed zh, while a parsed
    // number keeps the typed text, as r16 above and p63 below.
    EXPECT_EQ(M.WorkingRegisters.Match.Text, "ZH");
    EXPECT_EQ(M.WorkingRegisters.Match.Number, 31u);
    XStr.SkipBlanks();
    ASSERT_TRUE(M.FindRegisterName(XStr));
    EXPECT_EQ(M.WorkingRegisters.Match.Number, 30u);
    EXPECT_EQ(M.WorkingRegisters.Match.Size, 1);
    XStr.SkipBlanks();
    EXPECT_FALSE(M.FindRegisterName(XStr)); // ZLx is another word
    XStr.SkipWord();
    XStr.SkipBlanks();
    ASSERT_TRUE(M.FindPortName(XStr));
    EXPECT_EQ(M.IORegisters.Match.Number, 0x3Du);
    EXPECT_EQ(M.IORegisters.Match.Size, 2);
    XStr.SkipBlanks();
    ASSERT_TRUE(M.ParsePortNumber(XStr));
    EXPECT_EQ(M.IORegisters.Match.Number, 63u);
    EXPECT_EQ(M.IORegisters.Match.Text, "p63");
    XStr.SkipBlanks();
    const std::int32_t p64 = XStr.Position;
    EXPECT_FALSE(M.ParsePortNumber(XStr));
    EXPECT_EQ(XStr.Position, p64);
    XStr.SkipWord();
    XStr.SkipBlanks();
    EXPECT_FALSE(M.ParsePortNumber(XStr));
    // P without a number is no port, and the failed call has not consumed the letter.
    EXPECT_EQ(XStr.Char(), 'P');
}

// ---------------------------------------------------------------------------
// Expression names

TEST_F(TNameCheck, ResolvesVariableAddressesConstantsAndLabelsWithByteSelectors)
{
    M.Constants.Add({"Minus", -2});
    struct TCase {
        const char* Text;
        std::int64_t Value;
        std::int32_t End;
    };
    // The selector picks a byte of the value, 0 being the lowest: 0x160 gives 0x60 and 0x01. As 32
    // bits -2 is 0xFFFFFFFE, so byte 3 is 0xFF, but bytes 4 to 7 are 0 and not filled with the
    // sign. End lies behind the selector, or at the operator, as in @Table+1.
    const TCase cases[] = {
        {"@Buffer", 0x160, 7},
        {"@buffer.0", 0x60, 9},
        {"@Buffer.1", 0x01, 9},
        {"@Buffer.4", 0, 9},
        {"@Buffer.7", 0, 9},
        {"@Table+1", 0, 6},
        {"Limit", 10, 5},
        {"LIMIT.1", 0, 7},
        {"Minus", -2, 5}, // a signed value, so that it fits an 8-bit immediate
        {"Minus.3", 0xFF, 7},
        {"Minus.4", 0, 7},
        {"Loop", 12, 4},
        {"loop.0", 12, 6},
    };
    for (const TCase& c : cases) {
        XStr.SetText(c.Text);
        TNameValue v;
        // Cleared first, so that the check below shows ResolveName itself setting it.
        v.Defined = false;
        ASSERT_TRUE(M.ResolveName(XStr, v)) << c.Text;
        EXPECT_EQ(v.Value, c.Value) << c.Text;
        EXPECT_TRUE(v.Defined);
        EXPECT_EQ(XStr.Position, c.End) << c.Text;
    }

    // The @ decides which tables are searched: with it only variable addresses, without it only
    // constants and labels. So @Limit and Buffer both fail, although each name exists in the other
    // group.
    for (const char* text : {"@Nothing", "@", "Nothing", "@Limit", "Buffer"}) {
        XStr.SetText(text);
        TNameValue v;
        EXPECT_FALSE(M.ResolveName(XStr, v)) << text;
        EXPECT_EQ(XStr.Position, 0) << text;
    }

    // A dot behind a known name demands a number, so these raise a message instead of returning
    // false. 99999999999 does not fit 32 bits and must count as too large, not wrap round to some
    // valid byte number.
    for (auto [text, message] : {std::pair{"@Buffer.8", "Byte number can be from 0 to 7"},
             {"@Buffer.", "Byte number expected"}, {"Limit.x", "Byte number expected"},
             {"Loop.99999999999", "Byte number can be from 0 to 7"}}) {
        XStr.SetText(text);
        TNameValue v;
        EXPECT_EQ(Message([&] { M.ResolveName(XStr, v); }), std::string(message)) << text;
    }
}

TEST_F(TNameCheck, TheEvaluatorReachesTheNamesThroughItsResolver)
{
    TExpression e(XStr, UI, AlgorithmMessages);
    // The expression reaches the tables only through this link; it reads from the same XStr and so
    // leaves the position at the end of what it used.
    e.SetResolver(&M);
    XStr.SetText("@Buffer.1+Limit*2");
    ASSERT_TRUE(e.Evaluate());
    // @Buffer.1 is the second byte of 0x160, which is 1, and Limit is 10, so the result is 21.
    EXPECT_EQ(e.Value, 1 + 10 * 2);
    EXPECT_EQ(XStr.Position, XStr.Length());
}

// ---------------------------------------------------------------------------
// I/O bit accessors

TEST_F(WComponentsTest, IOBitAccessors)
{
    M.IOBits.Add({"CS00", 1, 0x33}); // 0
    M.IOBits.Add({"TOV0", 0, 0x38}); // 1
    // Its data address would be 0x20 + 0x300 = 0x320, past the last byte 0x25F.
    M.IOBits.Add({"Far", 0, 0x300}); // 2: beyond the data space of this chip
    // Bit records hold I/O numbers; the data space address lies PortsOrg, 0x20, higher.
    const std::size_t tccr = 0x20 + 0x33;

    M.SRAM.Data[tccr] = 0xFF;
    M.SRAM.ImplMask[tccr] = 0x7F;
    // Writes a field of two bits that starts at the bit of entry 0, here bits 1 and 2. The byte is
    // then cut by the mask, so 0xFF becomes 0x7F.
    M.SetIOBits(0, 2, 3);
    EXPECT_EQ(M.SRAM.Data[tccr], 0x7F);
    // The value 1 sets bit 1 and clears bit 2, so 0x7F becomes 0x7B. Shifted right by one that is
    // 0x3D, whose low 2, 3 and 8 bits are the results below.
    M.SetIOBits(0, 2, 1);
    EXPECT_EQ(M.SRAM.Data[tccr], 0x7B);
    EXPECT_EQ(M.GetIOBits(0, 2), 1);
    EXPECT_EQ(M.GetIOBits(0, 3), 5);
    EXPECT_EQ(M.GetIOBits(0, 8), 0x3D);

    M.SRAM.ImplMask[0x58] = 0x00; // SetIOBit does not apply the mask
    M.SetIOBit(1, 1);
    EXPECT_EQ(M.SRAM.Data[0x58], 0x01);
    EXPECT_TRUE(M.GetIOBit(1));
    M.SetIOBit(1, 0);
    EXPECT_FALSE(M.GetIOBit(1));

    // Absent bits: ignored, reads give -1 or false.
    const std::vector<std::uint8_t> before = M.SRAM.Data;
    // Below the table, the entry beyond the data space, the first index past the table, and one
    // far past it.
    for (std::int32_t bit : {-1, 2, 3, 1000}) {
        M.SetIOBits(bit, 2, 3);
        M.SetIOBit(bit, 1);
        EXPECT_EQ(M.GetIOBits(bit, 2), -1) << bit;
        EXPECT_FALSE(M.GetIOBit(bit)) << bit;
    }
    EXPECT_EQ(M.SRAM.Data, before);

    M.SRAM.Data[0x20 + 0x0] = 0x12; // I/O register 0
    M.SRAM.Data[0x20 + 0x2C] = 0x34;
    M.SRAM.Data[0x20 + 0x2D] = 0x56;
    EXPECT_EQ(M.GetIOWord(0x2C, -1), 0x34);
    // Register 0 is a real high half; only a negative number means that there is none.
    EXPECT_EQ(M.GetIOWord(0x2C, 0), 0x34 + 256 * 0x12);
    EXPECT_EQ(M.GetIOWord(0x2C, 0x2D), 0x5634);
    EXPECT_EQ(M.GetIOWord(-1, 0x2D), -1);
    M.SetIOWord(0x2C, 0x2D, 0xABCD);
    EXPECT_EQ(M.SRAM.Data[0x20 + 0x2C], 0xCD);
    EXPECT_EQ(M.SRAM.Data[0x20 + 0x2D], 0xAB);
    M.SetIOWord(0x2C, -1, 0x1111);
    EXPECT_EQ(M.SRAM.Data[0x20 + 0x2C], 0x11);
    EXPECT_EQ(M.SRAM.Data[0x20 + 0x2D], 0xAB);
    // Writing treats the halves separately: without a low register the high byte 0x22 is still
    // stored, whereas reading gives -1 in that case.
    M.SetIOWord(-1, 0x2D, 0x2222);
    EXPECT_EQ(M.SRAM.Data[0x20 + 0x2D], 0x22);
}

TEST_F(WComponentsTest, ExactLookupsForThePeripheralDescriptions)
{
    M.IORegisters.Names.Add({"TCNT1L", 0x2C, 1});
    M.IORegisters.Names.Add({"tcnt1l", 0x2D, 1});
    M.IORegisters.Names.Add({"TCNT1L", 0x2E, 1});
    M.IORegisters.ChipNameCount = 3;
    M.IOBits.Add({"SE", 5, 0x35});
    M.IOBits.Add({"SE", 6, 0x35});
    M.ChipIOBitCount = 2;
    M.IOBits.Add({"SE", 7, 0x35}); // the program's own

    // With equal names the last one wins here, unlike in the lookups that ignore letter case.
    // FindExact returns the index, NumberOfExact the register number stored there.
    EXPECT_EQ(M.IORegisters.FindExact("TCNT1L"), 2);
    EXPECT_EQ(M.IORegisters.NumberOfExact("TCNT1L"), 0x2E);
    EXPECT_EQ(M.IORegisters.NumberOfExact("tcnt1l"), 0x2D);
    EXPECT_EQ(M.IORegisters.NumberOfExact("Tcnt1l"), -1);
    EXPECT_EQ(M.FindIOBitExact("SE"), 2);
    // The second argument limits the search to the first ChipIOBitCount entries, so the program's
    // SE at 2 is passed over and the last of the chip's own, 1, is given.
    EXPECT_EQ(M.FindIOBitExact("SE", true), 1);
    EXPECT_EQ(M.FindIOBitExact("se", true), -1);

    TPinRecord pin;
    pin.InputNames = {"AIN0", "AC+", "", "", "", ""};
    M.Pins.Pins.Add(pin);
    EXPECT_TRUE(M.Pins.HasName(0, "AC+"));
    EXPECT_FALSE(M.Pins.HasName(0, "ac+"));
    // The table has one pin, so index 1 is past its end; this and a negative index give false and
    // raise nothing.
    EXPECT_FALSE(M.Pins.HasName(1, "AC+"));
    EXPECT_FALSE(M.Pins.HasName(-1, "AC+"));
}

TEST_F(WComponentsTest, RandomDataSpaceNeverHolds255AndClearsTheIORegisters)
{
    M.RandomizeSRAM();
    EXPECT_EQ(std::count(M.SRAM.Data.begin(), M.SRAM.Data.end(), 0xFF), 0);
    // 0x20 to 0x5F are the 64 I/O registers, which must start at 0 and not at random values.
    EXPECT_TRUE(std::all_of(M.SRAM.Data.begin() + 0x20, M.SRAM.Data.begin() + 0x60, [](auto b) { return b == 0; }));
    // The SRAM proper has 512 bytes, so the bound of 400 leaves ample room for zeros that come up
    // by chance, yet fails if the area was merely cleared.
    EXPECT_GT(std::count_if(M.SRAM.Data.begin() + 0x60, M.SRAM.Data.end(), [](auto b) { return b != 0; }), 400);
}

} // namespace
