// The monitor pieces the build assembles from data/monitor/ (the .mnt files
// in the program folder), read back with avr-objdump: every word the
// compiler patches is the instruction it patches, with a zero field; a
// compile with the pieces puts the stop numbers, the monitor's entries and
// the memory ends where avr-objdump reads them; the call piece and the
// monitor's halt together push the 20-byte register frame in its order.
// And the chips that can not host the monitor are refused.

#include "support/AvrTools.h"
#include "support/CompilerRig.h"

#include "platform/Files.h"
#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct TPieceCase {
    const char* Chip;
    const char* Arch; // avr-objdump's machine
    int Family;
    const char* Call;
    const char* Monitor;
};

void PrintTo(const TPieceCase& c, std::ostream* out) { *out << c.Chip; }

std::string Hex2(unsigned v)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", v & 0xFF);
    return text;
}

std::string Piece(const char* name) { return std::string(TRELMIX_PROGRAM_DIR) + "/" + name; }

// objdump's text of word w, "" when it has none there.
std::string At(const std::map<std::uint32_t, std::string>& words, std::uint32_t w)
{
    const auto it = words.find(2 * w);
    return it == words.end() ? "" : it->second;
}

// The call piece's patched instructions, with the stop number s and the
// word addresses of the monitor's halt and resume entries.
std::map<std::uint32_t, std::string> CallPatched(int family, unsigned s, unsigned halt, unsigned resume)
{
    std::map<std::uint32_t, std::string> expected{{5, "ldi r26, " + Hex2(s)}, {9, "ldi r26, " + Hex2(s)}};
    if (family == 1) {
        expected[6] = "ldi r30, " + Hex2(halt);
        expected[7] = "ldi r31, " + Hex2(halt >> 8);
        expected[10] = "ldi r30, " + Hex2(resume);
        expected[11] = "ldi r31, " + Hex2(resume >> 8);
    } else {
        const auto call = [](unsigned target) {
            char text[32];
            std::snprintf(text, sizeof text, "call 0x%x", 2 * target);
            return target == 0 ? std::string("call 0") : std::string(text);
        };
        expected[6] = call(halt);
        expected[10] = call(resume);
    }
    return expected;
}

// The monitor's patched instructions for the data space's and the
// EEPROM's last addresses.
std::map<std::uint32_t, std::string> MonitorPatched(unsigned sramLast, unsigned eepromLast)
{
    return {{56, "ldi r26, " + Hex2(sramLast)}, {57, "ldi r27, " + Hex2(sramLast >> 8)},
        {75, "ldi r26, " + Hex2(sramLast)}, {76, "ldi r27, " + Hex2(sramLast >> 8)},
        {62, "ldi r26, " + Hex2(eepromLast)}, {63, "ldi r27, " + Hex2(eepromLast >> 8)},
        {101, "ldi r26, " + Hex2(eepromLast)}, {102, "ldi r27, " + Hex2(eepromLast >> 8)}};
}

class MonitorPieces : public ::testing::TestWithParam<TPieceCase> {
protected:
    void SetUp() override
    {
        if (!AvrAssemblerFound())
            GTEST_SKIP() << "binutils-avr is not installed";
        SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
    }
};

} // namespace

TEST_P(MonitorPieces, PatchedWordsHoldZeroFields)
{
    const TPieceCase& p = GetParam();
    std::string errors;
    const auto call = ObjdumpImage(Piece(p.Call), p.Arch, &errors);
    ASSERT_FALSE(call.empty()) << errors;
    for (const auto& [word, text] : CallPatched(p.Family, 0, 0, 0))
        EXPECT_EQ(At(call, word), text) << p.Call << " word " << word;
    const auto monitor = ObjdumpImage(Piece(p.Monitor), p.Arch, &errors);
    ASSERT_FALSE(monitor.empty()) << errors;
    for (const auto& [word, text] : MonitorPatched(0, 0))
        EXPECT_EQ(At(monitor, word), text) << p.Monitor << " word " << word;
    // Room for the compiler's patches: the pieces are not shorter than
    // the words it patches.
    EXPECT_GE(ReadFileBytes(Piece(p.Call)).size() / 2, std::size_t{TCompiler::CallMonitorWords});
    EXPECT_GE(ReadFileBytes(Piece(p.Monitor)).size() / 2, std::size_t{TCompiler::SubMonitorWords});
}

// The pushes of the call piece, the halt call's return address and the
// monitor's pushes from its halt entry (word 3), followed in the code:
// which data-space address lands at which frame byte.
TEST_P(MonitorPieces, CallAndHaltPushTheRegisterFrame)
{
    const TPieceCase& p = GetParam();
    const auto call = ObjdumpImage(Piece(p.Call), p.Arch);
    const auto monitor = ObjdumpImage(Piece(p.Monitor), p.Arch);
    ASSERT_FALSE(call.empty());
    ASSERT_FALSE(monitor.empty());

    constexpr int ReturnAddress = -1, StandIn = -2;
    std::vector<int> pushed; // data-space addresses, in push order
    auto registerOf = [](const std::string& text, std::size_t at) { return std::stoi(text.substr(at)); };
    for (std::uint32_t w = 0; w < 5; ++w)
        if (At(call, w).rfind("push r", 0) == 0)
            pushed.push_back(registerOf(At(call, w), 6));
    pushed.push_back(ReturnAddress);
    pushed.push_back(ReturnAddress);
    int r27 = 27; // what r27 holds: itself, an I/O register loaded into it, or a stand-in
    for (std::uint32_t w = 3; pushed.size() < 20 && w < 64; ++w) {
        const std::string text = At(monitor, w);
        if (text.rfind("in r27, ", 0) == 0)
            r27 = 0x20 + std::stoi(text.substr(8), nullptr, 16);
        else if (text == "ldi r27, 0x00")
            r27 = StandIn;
        else if (text == "push r27")
            pushed.push_back(r27);
        else if (text.rfind("push r", 0) == 0)
            pushed.push_back(registerOf(text, 6));
    }
    ASSERT_EQ(pushed.size(), 20u);

    // Frame byte SP + k holds the k-th entry from the end of the pushes.
    const std::map<int, int> frame{{1, 0x1D}, {2, 0x1C}, {3, 0x3C}, {4, 0x3D}, {5, 0x3F}, {6, 0x3E}, {7, 0x23},
        {8, 0x22}, {9, 0x38}, {10, 0x37}, {11, 0x2A}, {12, 0x2D}, {13, 0x41}, {14, 0x5F}, {15, 0x1B},
        {16, ReturnAddress}, {17, ReturnAddress}, {18, 0x1F}, {19, 0x1E}, {20, 0x1A}};
    for (const auto& [k, address] : frame) {
        const int got = pushed[static_cast<std::size_t>(20 - k)];
        // On the ATmegas I/O 0x03 may be a receive data register, which a
        // read would empty: the frame keeps a stand-in there.
        if (p.Family == 2 && address == 0x23)
            EXPECT_EQ(got, StandIn) << "SP + " << k;
        else
            EXPECT_EQ(got, address) << "SP + " << k;
    }
}

// A project with three stop points compiled with the shipped pieces: each
// call piece passes its own stop number and calls the monitor's halt and
// resume entries where the monitor really lies; the monitor's loops start
// at the chip's last data-space and EEPROM addresses.
TEST_P(MonitorPieces, CompilePatchesThePiecesWhereObjdumpReadsThem)
{
    const TPieceCase& p = GetParam();
    TCompilerRig c(p.Chip);
    ASSERT_TRUE(c.Loaded());
    c.SetProject("V 2 2 \"Top\"\nF \"NOP\" flags=0x80\nF \"r16 ++\" flags=0x80\nJ to=\"Top\" flags=0x80\n");
    ASSERT_EQ(c.Run(true), "");
    ASSERT_EQ(c.Model.StopCount, 3);
    const std::vector<std::uint16_t> words = c.Words();
    const auto code = ObjdumpWords(words, p.Arch);
    const auto entry = static_cast<unsigned>(c.Model.MonitorEntry);
    ASSERT_GT(entry, 0u);

    const std::size_t callWords = ReadFileBytes(Piece(p.Call)).size() / 2;
    // The pieces follow the vector table (one word, the reset jump, or two
    // on the ATmegas) and each other with one object between them.
    std::vector<unsigned> pieces;
    for (std::uint32_t w = 0; w + callWords <= entry; ++w)
        if (At(code, w).rfind("brie", 0) == 0 && At(code, w + 1) == "push r26" && At(code, w + 2) == "push r30")
            pieces.push_back(w);
    ASSERT_EQ(pieces.size(), 3u);
    for (unsigned s = 0; s < 3; ++s)
        for (const auto& [word, text] : CallPatched(p.Family, s, entry + 3, entry))
            EXPECT_EQ(At(code, pieces[s] + word), text) << "stop " << s << ", piece word " << word;
    const unsigned sramLast = static_cast<unsigned>(c.Model.SRAM.Size) - 1;
    const unsigned eepromLast = static_cast<unsigned>(c.Model.EEPROM.Size) - 1;
    for (const auto& [word, text] : MonitorPatched(sramLast, eepromLast))
        EXPECT_EQ(At(code, entry + word), text) << "monitor word " << word;
}

INSTANTIATE_TEST_SUITE_P(Families, MonitorPieces,
    ::testing::Values(TPieceCase{"AT90S8515", "avr:2", 1, "CallMonitor90.mnt", "SubMonitor90.mnt"},
        TPieceCase{"ATmega163", "avr:5", 2, "CallMonitorMega.mnt", "SubMonitorMega.mnt"}),
    [](const auto& info) { return std::string(info.param.Chip); });

// A chip with SRAM whose description names no SPL: the monitor could not
// report its stack.
TEST(MonitorHosts, ChipWithoutStackPointerIsRefused)
{
    std::string text = ReadTextFile(TRELMIX_TEST_DATA "/../../data/chips/AT90S8515.txt");
    for (const std::string block : {"3D\nSP\n..\n\n", "3D\nSPL\n.\n\n"}) {
        const std::size_t at = text.find(block);
        ASSERT_NE(at, std::string::npos) << block;
        text.erase(at, block.size());
    }
    TCompilerRig c;
    ASSERT_TRUE(c.LoadText("AT90S8515", text));
    SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
    c.SetProject("V 2 2\nF \"NOP\" flags=0x80\n");
    EXPECT_EQ(c.Run(true), "The monitor program needs a chip with a stack pointer in SPL");
    EXPECT_EQ(c.Place(), nullptr);
    EXPECT_EQ(c.Run(false), "");
}
