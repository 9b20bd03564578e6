// Monitor linking with small fixture pieces written here in AVR assembly:
// each piece is assembled once with zeros in the fields the compiler
// patches (the .mnt file) and once, inside the whole expected program,
// with the values the compiler must patch in; the compiled image must
// equal avr-gcc's build of that program word for word, so every patched
// bit of the stop number, the monitor's address and the memory ends is
// checked against the assembler's own encoding.

#include "support/CompilerRig.h"

#include "platform/Files.h"
#include "support/AvrTools.h"
#include "support/ChipList.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using TWords = std::vector<std::uint16_t>;

// The call piece: words 5 and 9 take the stop number, words 6 and 7 (ldi
// pair, family 1) or the CALL at 6 (family 2) the monitor's entry + 3,
// words 10 and 11 or the JMP at 10 the entry. The targets are given as
// byte addresses.
struct TTargets {
    std::string Entry3; // the entry + 3, in bytes
    std::string Entry;
};

std::string CallPiece(int family, const std::string& stop, const TTargets& t)
{
    const auto low = [](const std::string& a) { return a == "0" ? a : "pm_lo8(" + a + ")"; };
    const auto high = [](const std::string& a) { return a == "0" ? a : "pm_hi8(" + a + ")"; };
    std::ostringstream s;
    s << "  push r16\n  in r16, 0x3F\n  push r16\n  push r30\n  push r31\n"; // 0-4
    s << "  ldi r16, " << stop << "\n";                                      // 5
    if (family == 1)
        s << "  ldi r30, " << low(t.Entry3) << "\n  ldi r31, " << high(t.Entry3) << "\n"; // 6, 7
    else
        s << "  call " << t.Entry3 << "\n"; // 6, 7
    s << "  push r16\n";                     // 8
    s << "  ldi r17, " << stop << "\n";      // 9
    if (family == 1)
        s << "  ldi r30, " << low(t.Entry) << "\n  ldi r31, " << high(t.Entry) << "\n  icall\n"; // 10-12
    else
        s << "  jmp " << t.Entry << "\n"; // 10, 11
    s << "  pop r31\n  pop r30\n  pop r16\n  out 0x3F, r16\n  pop r16\n";
    return s.str();
}

const TTargets Zeros{"0", "0"};
const TTargets AtMonitor{"Mon+6", "Mon"};

// The monitor program: the K fields of words 56 and 75 / 57 and 76 take
// the low / high byte of the data space's last address, of 62 and 101 /
// 63 and 102 those of the EEPROM's last address.
std::string SubMonitor(const std::string& sram, const std::string& eeprom)
{
    std::ostringstream s;
    for (int w = 0; w < 106; ++w) {
        if (w == 56 || w == 75)
            s << "  ldi r26, lo8(" << sram << ")\n";
        else if (w == 57 || w == 76)
            s << "  ldi r27, hi8(" << sram << ")\n";
        else if (w == 62 || w == 101)
            s << "  ldi r28, lo8(" << eeprom << ")\n";
        else if (w == 63 || w == 102)
            s << "  ldi r29, hi8(" << eeprom << ")\n";
        else if (w == 105)
            s << "  ret\n";
        else
            s << "  nop\n";
    }
    return s.str();
}

// The pieces with zeros where the compiler patches, as .mnt files.
bool WritePieces(const std::string& folder, int family, const std::string& mcu)
{
    const TAssembly call = AssembleAvr(".text\n" + CallPiece(family, "0", Zeros), mcu);
    const TAssembly sub = AssembleAvr(".text\n" + SubMonitor("0", "0"), mcu);
    if (!call.Ok || !sub.Ok)
        return false;
    auto write = [&](const char* name, const TWords& words) {
        std::ofstream out(folder + "/" + name, std::ios::binary);
        for (std::uint16_t w : words)
            out.put(static_cast<char>(w & 0xFF)).put(static_cast<char>(w >> 8));
    };
    write(family == 1 ? TCompiler::CallMonitor90 : TCompiler::CallMonitorMega, call.Words);
    write(family == 1 ? TCompiler::SubMonitor90 : TCompiler::SubMonitorMega, sub.Words);
    return true;
}



// Stop points on an operation, a condition and a jump vector get a call
// piece; those on a label, a text line and a disabled operation do not.
constexpr const char* Project = R"(
V 2 2 "Top"
F "NOP" flags=0x80
F "r16 ++"
C "Z = 1" to="Top" flags=0x80
J to="Top" flags=0x80
L "Lbl" flags=0x80
F "NOP" flags=0xC0
Y 20 "// text" flags=0x80
)";

struct TFamilyCase {
    const char* Chip;
    const char* Mcu;
    int Family;
    std::uint32_t SRAMLast;
    std::uint32_t EEPROMLast;
};

class MonitorLink : public ::testing::TestWithParam<TFamilyCase> {};

} // namespace

TEST_P(MonitorLink, PiecesPatchedAsTheAssemblerEncodes)
{
    if (!AvrCompilerFound())
        GTEST_SKIP() << "gcc-avr is not installed";
    const TFamilyCase& f = GetParam();
    TCompilerRig c(f.Chip);
    ASSERT_TRUE(c.Loaded());
    TTempDir pieces;
    ASSERT_TRUE(WritePieces(pieces.Path(), f.Family, f.Mcu));
    SetProgramFolderForTests(pieces.Path());

    TPg& page = c.SetProject(Project);
    ASSERT_EQ(c.Run(true), "");

    std::ostringstream expected;
    expected << ".text\nTop:\n" << CallPiece(f.Family, "0", AtMonitor) << "  nop\n  inc r16\n"
             << CallPiece(f.Family, "1", AtMonitor) << "  breq Top\n"
             << CallPiece(f.Family, "2", AtMonitor) << "  rjmp Top\nLbl:\nMon:\n"
             << SubMonitor(std::to_string(f.SRAMLast), std::to_string(f.EEPROMLast));
    const TAvrBuild build =
        BuildAvr("t.S", expected.str(), f.Mcu, {"-nostartfiles", "-nostdlib", "-Wl,--no-relax"});
    ASSERT_TRUE(build.Ok) << build.Errors;
    EXPECT_EQ(c.Words(), FlashWords(build.Flash));

    const std::int32_t pieceWords = static_cast<std::int32_t>(c.Model.MonitorCall.size() / 2);
    EXPECT_EQ(c.Model.MonitorEntry, 3 * pieceWords + 4);
    EXPECT_EQ(c.Model.StopCount, 3);
    const int records[] = {1, 3, 4};
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(TCompilerRig::RecordIndex(&page, c.Model.StopTable[static_cast<std::size_t>(s)].ObjectLink), records[s]) << s;
        EXPECT_EQ(c.Model.StopTable[static_cast<std::size_t>(s)].PageLink, &page);
    }
    // The pieces' words link to no object: the stop table does.
    EXPECT_EQ(c.Model.Pgm.ObjectLinks[0], NoObject);
    EXPECT_EQ(c.Model.Pgm.PageLinks[0], nullptr);
    EXPECT_EQ(TCompilerRig::RecordIndex(&page, c.Model.Pgm.ObjectLinks[static_cast<std::size_t>(pieceWords)]), 1);
    EXPECT_TRUE(c.Model.MonitorMode);

    // Without the monitor no piece is read: the image is that of the
    // project without stop points.
    SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
    ASSERT_EQ(c.Run(false), "");
    EXPECT_EQ(c.Words(), (TWords{0x0000, 0x9503, 0xF3E9, 0xCFFC}));
    EXPECT_FALSE(c.Model.MonitorMode);
}

INSTANTIATE_TEST_SUITE_P(Families, MonitorLink,
    ::testing::Values(TFamilyCase{"AT90S2313", "at90s2313", 1, 0xDF, 0x7F},
        TFamilyCase{"ATmega163", "atmega163", 2, 0x45F, 0x1FF}),
    [](const auto& info) { return std::string(info.param.Chip); });

TEST(MonitorLinking, StopPointsUpTo256)
{
    if (!AvrAssemblerFound())
        GTEST_SKIP() << "binutils-avr is not installed";
    TCompilerRig c("ATmega103");
    ASSERT_TRUE(c.Loaded());
    TTempDir pieces;
    ASSERT_TRUE(WritePieces(pieces.Path(), 2, "atmega103"));
    SetProgramFolderForTests(pieces.Path());
    std::string lines = "V 2 2\n";
    for (int i = 0; i < 256; ++i)
        lines += "F \"NOP\" flags=0x80\n";
    c.SetProject(lines);
    ASSERT_EQ(c.Run(true), "");
    EXPECT_EQ(c.Model.StopCount, 256);
    c.SetProject(lines + "F \"NOP\" flags=0x80\n");
    EXPECT_EQ(c.Run(true), "Too many breakpoints for monitor");
    ASSERT_NE(c.Place(), nullptr);

    // Without stop points the monitor program still goes at the end.
    c.SetProject("V 2 2\nF \"NOP\"\n");
    ASSERT_EQ(c.Run(true), "");
    EXPECT_EQ(c.Model.MonitorEntry, 1);
    EXPECT_EQ(c.Model.Pgm.Highest, 106);
}

TEST(MonitorLinking, MissingPiecesAndChipsWithoutMemory)
{
    TCompilerRig c("AT90S2313");
    ASSERT_TRUE(c.Loaded());
    TTempDir pieces;
    SetProgramFolderForTests(pieces.Path());
    c.SetProject("V 2 2\nF \"NOP\" flags=0x80\n");

    // No call piece: before any pass, so no place is shown.
    const std::string call = pieces.Path() + "/CallMonitor90.mnt";
    EXPECT_EQ(c.Run(true), "File \" " + call + " \" not found");
    EXPECT_EQ(c.Place(), nullptr);
    EXPECT_EQ(Utf8(c.UI.StatusTexts.back()), "File \" " + call + " \" not found");

    // No monitor program: at the end of the pass, shown there.
    if (AvrAssemblerFound()) {
        ASSERT_TRUE(WritePieces(pieces.Path(), 1, "at90s2313"));
        std::filesystem::remove(pieces.Path() + "/SubMonitor90.mnt");
        EXPECT_EQ(c.Run(true), "Can not load file  \"" + pieces.Path() + "/SubMonitor90.mnt\"");
        EXPECT_NE(c.Place(), nullptr);
        // A piece too short for its patches is refused as unreadable.
        std::ofstream(pieces.Path() + "/CallMonitor90.mnt", std::ios::binary) << "\x01\x02";
        EXPECT_EQ(c.Run(true), "File \" " + call + " \" not found");
    }

    // A chip without SRAM can not take the monitor.
    TCompilerRig tiny("AT90S1200");
    ASSERT_TRUE(tiny.Loaded());
    tiny.SetProject("V 2 2\nF \"NOP\" flags=0x80\n");
    EXPECT_EQ(tiny.Run(true), "The monitor program needs a chip with SRAM");
    EXPECT_EQ(tiny.Place(), nullptr);
    EXPECT_EQ(tiny.Run(false), "");
}

TEST(MonitorLinking, ChipWithoutEEPROMPatchesZero)
{
    if (!AvrAssemblerFound())
        GTEST_SKIP() << "binutils-avr is not installed";
    std::string base = ReadTextFile(std::string(TRELMIX_TEST_DATA) + "/../../data/chips/AT90S2313.txt");
    const std::string size = "EEPROM Size:\n80\n";
    ASSERT_NE(base.find(size), std::string::npos);
    base.replace(base.find(size), size.size(), "EEPROM Size:\n0\n");
    TCompilerRig c;
    ASSERT_TRUE(c.LoadText("AT90S2313", base));
    TTempDir pieces;
    ASSERT_TRUE(WritePieces(pieces.Path(), 1, "at90s2313"));
    SetProgramFolderForTests(pieces.Path());
    c.SetProject("V 2 2\nF \"NOP\"\n");
    ASSERT_EQ(c.Run(true), "");
    const std::int32_t entry = c.Model.MonitorEntry;
    for (int w : {62, 63, 101, 102})
        EXPECT_EQ(c.Model.Pgm.Words[static_cast<std::size_t>(entry + w)] & 0x0F0F, 0) << w;
    EXPECT_EQ(c.Model.Pgm.Words[static_cast<std::size_t>(entry + 56)], 0xEDAF); // ldi r26, 0xDF
}

// Which chips a compile with the monitor accepts: a chip needs SRAM for the
// monitor's stack, SPL, and the port pins PB4 to PB7 of its link to the PC.
// The 8-pin chips have no PB5 to PB7 and the AT90S2333 and AT90S4433 no
// PB6 and PB7: refused before any pass, as a chip without SPL is, while
// the compile without the monitor goes on as before.
namespace {
struct THostCase {
    const char* Chip;
    const char* Refusal; // empty: accepted
};
void PrintTo(const THostCase& c, std::ostream* out) { *out << c.Chip; }
class MonitorHosts : public ::testing::TestWithParam<THostCase> {};

constexpr const char* NoSRAM = "The monitor program needs a chip with SRAM";
constexpr const char* NoLinkPins =
    "The monitor program needs a chip with the pins PB4, PB5, PB6 and PB7 for its link to the PC";
} // namespace

TEST_P(MonitorHosts, AcceptedOnlyWithSRAMAndTheLinkPins)
{
    if (!AvrAssemblerFound())
        GTEST_SKIP() << "binutils-avr is not installed";
    const THostCase& h = GetParam();
    TCompilerRig c(h.Chip);
    ASSERT_TRUE(c.Loaded());
    SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
    c.SetProject("V 2 2\nF \"NOP\" flags=0x80\n");
    EXPECT_EQ(c.Run(true), h.Refusal);
    if (*h.Refusal) {
        EXPECT_EQ(c.Place(), nullptr);
        EXPECT_EQ(Utf8(c.UI.StatusTexts.back()), h.Refusal);
    } else {
        EXPECT_EQ(c.Model.StopCount, 1);
        EXPECT_GT(c.Model.MonitorEntry, 0);
    }
    EXPECT_EQ(c.Run(false), "");
}

// Every chip, each with what the monitor's host check says of it.
const THostCase HostCases[] = {{"AT90S1200", NoSRAM}, {"AT90S2313", ""}, {"AT90S2323", NoLinkPins},
    {"AT90S2333", NoLinkPins}, {"AT90S2343", NoLinkPins}, {"AT90S4414", ""}, {"AT90S4433", NoLinkPins},
    {"AT90S4434", ""}, {"AT90S8515", ""}, {"AT90S8535", ""}, {"ATmega103", ""}, {"ATmega161", ""},
    {"ATmega163", ""}, {"ATmega603", ""}, {"ATtiny10", NoSRAM}, {"ATtiny11", NoSRAM}, {"ATtiny12", NoSRAM},
    {"ATtiny15", NoSRAM}, {"ATtiny22", NoLinkPins}};

INSTANTIATE_TEST_SUITE_P(EveryChip, MonitorHosts, ::testing::ValuesIn(HostCases),
    [](const auto& info) { return std::string(info.param.Chip); });

TEST(MonitorHostsTable, HoldsEveryChip)
{
    std::vector<std::string> chips;
    for (const THostCase& c : HostCases)
        chips.emplace_back(c.Chip);
    EXPECT_EQ(chips, EveryChipName());
}

// The refusal in Russian.
TEST(MonitorLinking, RefusalOfTheLinkPinsInRussian)
{
    TCompilerRig c("ATtiny22");
    ASSERT_TRUE(c.Loaded());
    c.AVRMessages.SetLanguage('R');
    c.SetProject("V 2 2\nF \"NOP\" flags=0x80\n");
    EXPECT_EQ(c.Run(true),
        "Программе монитора нужен кристалл с выводами PB4, PB5, PB6 и PB7 для связи с компьютером");
}
