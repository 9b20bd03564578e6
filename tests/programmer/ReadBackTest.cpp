// The read-back after the last write: a bit flipped on a line sends a later
// write to a word or byte that was already written and read back; only
// the final read of everything written finds it. Line noise on many runs
// of every programmable chip never leaves a chip reported verified that
// differs from the image. A chip in lock mode 3 gives no contents to read.

#include "platform/CodePage.h"
#include "programmer/ProgrammerTexts.h"
#include "support/ProgrammerRig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>

namespace {

std::vector<std::uint16_t> Words(std::size_t n, unsigned seed)
{
    std::mt19937 g(seed);
    std::vector<std::uint16_t> w(n);
    for (auto& x : w)
        x = static_cast<std::uint16_t>(g() & 0x7F7F); // never 0xFF: every byte is written
    return w;
}

std::vector<std::uint8_t> Bytes(std::size_t n, unsigned seed)
{
    std::mt19937 g(seed);
    std::vector<std::uint8_t> b(n);
    for (auto& x : b)
        x = static_cast<std::uint8_t>(g() & 0x7F);
    return b;
}

// The chip's memories as far as the images reach, equal to them.
bool Holds(const TSerialProgrammingChip& chip, const std::vector<std::uint16_t>& words, const std::vector<std::uint8_t>& bytes)
{
    return std::equal(words.begin(), words.end(), chip.Flash.begin()) && std::equal(bytes.begin(), bytes.end(), chip.EEPROM.begin());
}

// ---------------------------------------------------------------------------
// One flipped bit

struct TFlipCase {
    const char* Name;
    const char* Chip;
    std::size_t Words;
    std::size_t Bytes;
    // The instruction whose bit is flipped, as a clean run sends it.
    std::function<bool(const std::array<std::uint8_t, 4>&)> Instruction;
    TSerialProgrammingChip::TLineFault::TLine Line;
    int Byte;
    int Bit;
    bool Program;        // the difference is in program memory, else in EEPROM
    std::uint32_t Where; // its address
};

void PrintTo(const TFlipCase& c, std::ostream* os) { *os << c.Name; }

class FlippedBit : public ::testing::TestWithParam<TFlipCase> {};

TEST_P(FlippedBit, SendsALaterWriteToAWrittenPlaceAndTheReadBackFailsTheRun)
{
    const TFlipCase& c = GetParam();
    const auto words = Words(c.Words, 1);
    const auto bytes = Bytes(c.Bytes, 2);
    std::uint64_t at = 0;
    {
        TProgrammerRig clean(c.Chip);
        clean.Device.LogInstructions = true;
        ASSERT_EQ(clean.Program(words, bytes), TRunOutcome::Succeeded) << clean.Run.Outcome;
        ASSERT_TRUE(Holds(clean.Device, words, bytes));
        const auto& log = clean.Device.Log;
        const auto found = std::find_if(log.begin(), log.end(), c.Instruction);
        ASSERT_NE(found, log.end());
        at = static_cast<std::uint64_t>(found - log.begin());
    }
    TProgrammerRig rig(c.Chip);
    rig.Device.LineFaults.push_back({c.Line, at, c.Byte, c.Bit});
    EXPECT_EQ(rig.Program(words, bytes), TRunOutcome::Failed) << rig.Run.Outcome;
    // The write went astray and was made good at its own place; the place
    // it went to had been written and read back before.
    std::string box;
    if (c.Program) {
        const std::uint16_t image = words[c.Where], read = rig.Device.Flash[c.Where];
        ASSERT_NE(read, image);
        EXPECT_TRUE(std::equal(words.begin(), words.begin() + c.Where, rig.Device.Flash.begin())) << "the first difference";
        box = "Verification failed: program memory word " + HexText(c.Where, 4) + " reads " + HexText(read, 4) +
              ", the image has " + HexText(image, 4);
    } else {
        const std::uint8_t image = bytes[c.Where], read = rig.Device.EEPROM[c.Where];
        ASSERT_NE(read, image);
        EXPECT_TRUE(std::equal(words.begin(), words.end(), rig.Device.Flash.begin()));
        box = "Verification failed: EEPROM byte " + HexText(c.Where, 4) + " reads " + HexText(read, 2) + ", the image has " +
              HexText(image, 2);
    }
    ASSERT_EQ(rig.UI.Boxes.size(), 1u);
    EXPECT_EQ(rig.UI.Boxes[0].Text, box);
    EXPECT_EQ(rig.UI.Boxes[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(rig.UI.StatusTexts.back(), "Programming failed: " + box);
    EXPECT_TRUE(rig.Device.Running);
}

bool Is(const std::array<std::uint8_t, 4>& i, std::uint8_t c1, std::uint8_t c2, std::uint8_t c3)
{
    return i[0] == c1 && i[1] == c2 && i[2] == c3;
}

using TLine = TSerialProgrammingChip::TLineFault;

INSTANTIATE_TEST_SUITE_P(
    Runs, FlippedBit,
    ::testing::Values(
        // Word C0's low byte written with the address sent as C0, taken as 80.
        TFlipCase{"MOSIInAByteAddress", "AT90S8515", 0x100, 0, [](const auto& i) { return Is(i, 0x40, 0x00, 0xC0); },
                  TLine::MOSI, 2, 6, true, 0x80},
        TFlipCase{"MOSIInTheAT90S2313sHighByteAddress", "AT90S2313", 0x100, 0,
                  [](const auto& i) { return Is(i, 0x48, 0x00, 0xC0); }, TLine::MOSI, 2, 6, true, 0x80},
        // An SCK glitch in the last bit of the address's high byte: the
        // chip is a bit ahead, takes the low byte as 0x41 >> 1 and writes
        // word 0x20; the link re-enters after the failed reads.
        TFlipCase{"SCKGlitchInAByteAddress", "AT90S8515", 0x100, 0, [](const auto& i) { return Is(i, 0x40, 0x00, 0x41); },
                  TLine::SCK, 1, 0, true, 0x20},
        // The ATmega163's page at 0x80 written over the page at 0.
        TFlipCase{"MOSIInAPageAddress", "ATmega163", 0xC0, 0, [](const auto& i) { return Is(i, 0x4C, 0x00, 0x80); },
                  TLine::MOSI, 2, 7, true, 0x00},
        // EEPROM byte 0x25 written at 0x05.
        TFlipCase{"MOSIInAnEEPROMAddress", "AT90S8515", 0x10, 0x30, [](const auto& i) { return Is(i, 0xC0, 0x00, 0x25); },
                  TLine::MOSI, 2, 5, false, 0x05}),
    [](const auto& info) { return std::string(info.param.Name); });

// Both languages name the memory and the address.
TEST(FlippedBit, IsReportedInRussianToo)
{
    const auto words = Words(0x100, 1);
    TProgrammerRig clean("AT90S8515");
    clean.Device.LogInstructions = true;
    ASSERT_EQ(clean.Program(words, {}), TRunOutcome::Succeeded);
    const auto& log = clean.Device.Log;
    const auto at = std::find_if(log.begin(), log.end(), [](const auto& i) { return Is(i, 0x40, 0x00, 0xC0); }) - log.begin();
    TProgrammerRig rig("AT90S8515");
    rig.Link.Language = 'R';
    rig.Device.LineFaults.push_back({TLine::MOSI, static_cast<std::uint64_t>(at), 2, 6});
    EXPECT_EQ(rig.Program(words, {}), TRunOutcome::Failed);
    ASSERT_EQ(rig.UI.Boxes.size(), 1u);
    EXPECT_EQ(rig.UI.Boxes[0].Text, ProgrammerText(ptVerifyProgram, 'R') + "0080" + ProgrammerText(ptVerifyReads, 'R') +
                                        HexText(rig.Device.Flash[0x80], 4) + ProgrammerText(ptVerifyImage, 'R') +
                                        HexText(words[0x80], 4));
    EXPECT_EQ(rig.UI.Boxes[0].Text.rfind(Utf8ToCp1251("Проверка не прошла: слово памяти программы 0080"), 0), 0u);
}

// ---------------------------------------------------------------------------
// Noise

// Runs spread over every programmable chip, each a fresh chip with random
// images and noise on SCK and MOSI. TRELMIX_NOISE_RUNS sets the number.
TEST(LineNoise, NeverLeavesAChipReportedVerifiedThatDiffersFromTheImage)
{
    int runs = 1000;
    if (const char* n = std::getenv("TRELMIX_NOISE_RUNS"))
        runs = std::max(1, std::atoi(n));
    const std::vector<std::string> chips = ProgrammableChipNames();
    std::mt19937 g(52);
    int verified = 0, caught = 0, failed = 0, hits = 0;
    for (int run = 0; run < runs; ++run) {
        const std::string& chip = chips[static_cast<std::size_t>(run) % chips.size()];
        TProgrammerRig rig(chip);
        const std::size_t nWords = 1 + g() % std::min<std::size_t>(300, rig.Device.Flash.size());
        const std::size_t nBytes = rig.Device.EEPROM.empty() ? 0 : g() % std::min<std::size_t>(40, rig.Device.EEPROM.size() + 1);
        const auto words = Words(nWords, static_cast<unsigned>(g()));
        const auto bytes = Bytes(nBytes, static_cast<unsigned>(g()));
        rig.Device.SetWriteTimes(std::uniform_real_distribution<double>(0, 1)(g));
        rig.Device.SetNoise(50000, static_cast<std::uint32_t>(g()));
        const TRunOutcome outcome = rig.Program(words, bytes);
        hits += rig.Device.NoiseHits;
        if (outcome == TRunOutcome::Succeeded) {
            ++verified;
            ASSERT_TRUE(Holds(rig.Device, words, bytes)) << "run " << run << " on the " << chip << ": " << rig.Run.Outcome;
        } else {
            ++failed;
            if (rig.Run.Outcome.find("Verification failed") != std::string::npos)
                ++caught;
        }
    }
    // The noise reaches the fault, and most runs still get through.
    EXPECT_GT(caught, 0);
    EXPECT_GT(verified, runs / 2);
    std::printf("%d runs, %d levels inverted: %d verified, %d failed, %d of them by the read-back\n", runs, hits, verified,
                failed, caught);
}

// ---------------------------------------------------------------------------
// Lock mode 3

class LockMode3 : public ::testing::TestWithParam<std::string> {};

// Programmed again without an erase, with the device check and without:
// the run fails as on a real chip; with the check, the AT90S2333, AT90S4414,
// AT90S4433 and AT90S8515 give 00 01 02 for their signature and are not
// erased.
TEST_P(LockMode3, GivesNoContentsSoProgrammingAgainWithoutEraseFails)
{
    const auto words = Words(100, 3);
    const auto bytes = Bytes(10, 4);
    TProgrammerRig rig(GetParam());
    ASSERT_TRUE(rig.Bits.HasMemoryLock());
    rig.Bits.MemoryLock = 2; // further programming and verify disabled
    TProgrammingChoices lock;
    lock.WriteLockBits = true;
    ASSERT_EQ(rig.Program(words, bytes, lock), TRunOutcome::Succeeded) << rig.Run.Outcome;
    ASSERT_EQ(rig.Device.CellOf("LockBit1"), 0);
    ASSERT_EQ(rig.Device.CellOf("LockBit2"), 0);
    const bool hidesSignature = GetParam() == "AT90S4414" || GetParam() == "AT90S8515" ||
                                GetParam() == "AT90S2333" || GetParam() == "AT90S4433";
    EXPECT_EQ(rig.Device.SignatureLocked, hidesSignature);
    const std::string lockedSignature = ProgrammerText(ptLockedSignature, 'E');

    for (const bool check : {true, false}) {
        SCOPED_TRACE(check ? "with the device check" : "without the device check");
        rig.UI.Boxes.clear();
        TProgrammingChoices again;
        again.ChipErase = false;
        again.CheckDevice = check;
        EXPECT_EQ(rig.Program(words, bytes, again), TRunOutcome::Failed);
        ASSERT_EQ(rig.UI.Boxes.size(), 1u);
        EXPECT_EQ(rig.UI.Boxes[0].Type, TMsgDlgType::mtError);
        EXPECT_EQ(rig.UI.Boxes[0].Text == lockedSignature, check && hidesSignature) << rig.UI.Boxes[0].Text;
        EXPECT_EQ(rig.Run.Outcome.find("Chip programmed and verified"), std::string::npos);
        EXPECT_TRUE(Holds(rig.Device, words, bytes)) << "the contents stay";
    }
    if (hidesSignature) {
        // Not erased while the chip is unknown.
        rig.UI.Boxes.clear();
        EXPECT_EQ(rig.Program(words, bytes), TRunOutcome::Failed);
        ASSERT_EQ(rig.UI.Boxes.size(), 1u);
        EXPECT_EQ(rig.UI.Boxes[0].Text, lockedSignature);
        EXPECT_EQ(rig.Device.Erases, 1);
    }

    // A chip erase opens it again.
    rig.UI.Boxes.clear();
    TProgrammingChoices erase;
    erase.CheckDevice = false;
    EXPECT_EQ(rig.Program(words, bytes, erase), TRunOutcome::Succeeded) << rig.Run.Outcome;
    EXPECT_EQ(rig.Device.CellOf("LockBit2"), 1);
    EXPECT_TRUE(Holds(rig.Device, words, bytes));
}

INSTANTIATE_TEST_SUITE_P(Chips, LockMode3, ::testing::ValuesIn(ProgrammableChipNames()),
                         [](const auto& info) { return info.param; });

} // namespace
