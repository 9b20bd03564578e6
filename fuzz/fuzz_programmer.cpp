// The programming run over every chip against a far end the program must
// not trust: MISO answers garbage (the input's bits), or a simulated chip
// whose answers the input garbles now and then; the data register's
// read-back fails where the input says; the images, the operations, the
// options, the fuse boxes and lock lists and a Cancel come from the input
// too. Every run ends within a bounded number of port accesses, with its
// outcome in the status bar (and, when it failed, an error box).

#include "chip/_Chip.h"
#include "model/_AVRMessages.h"
#include "platform/Clock.h"
#include "platform/ParallelPort.h"
#include "platform/ProgramFolder.h"
#include "platform/RecordingUserServices.h"
#include "programmer/ProgrammerBits.h"
#include "programmer/ProgrammerTexts.h"
#include "programmer/ProgrammingRun.h"
#include "programmer/SerialProgrammingChip.h"
#include "support/ChipList.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TChips {
    std::vector<std::string> Names;
    std::vector<TChipDescription> Descriptions;
};

const TChips& Chips()
{
    static const TChips chips = [] {
        TChips c;
        TRecordingUserServices ui;
        TAVRMessages msgs;
        SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
        for (const std::string& name : EveryChipName()) {
            TChip chip(ui, msgs);
            chip.LoadFromFile(name);
            if (chip.GetName().empty())
                std::abort();
            c.Names.push_back(name);
            c.Descriptions.push_back(chip.Description);
        }
        SetProgramFolderForTests("");
        return c;
    }();
    return chips;
}

// The input, byte by byte and bit by bit; zeros once it is used up.
class TInput {
public:
    TInput(const std::uint8_t* data, std::size_t size) : Data(data), Size(size) {}
    std::uint8_t Byte() { return Pos < Size ? Data[Pos++] : 0; }
    std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | Byte() << 8); }
    bool Bit() { return (Byte() & 1) != 0; }
    // The rest, for the far end's bits.
    std::vector<std::uint8_t> Rest() { return {Data + std::min(Pos, Size), Data + Size}; }

private:
    const std::uint8_t* Data;
    std::size_t Size;
    std::size_t Pos = 0;
};

// Bits from the input, over and over; a fixed pattern when there are none.
class TBitStream {
public:
    explicit TBitStream(std::vector<std::uint8_t> bytes) : Bytes(std::move(bytes))
    {
        if (Bytes.empty())
            Bytes = {0xA5};
    }
    bool Next()
    {
        const bool bit = (Bytes[Index / 8 % Bytes.size()] >> (Index % 8)) & 1;
        ++Index;
        return bit;
    }

private:
    std::vector<std::uint8_t> Bytes;
    std::uint64_t Index = 0;
};

// MISO: the garbage itself, or the chip's answer flipped where a rare
// pattern of the garbage says.
class TGarbledEnd : public IPortDevice {
public:
    TGarbledEnd(TSerialProgrammingChip* chip, TBitStream& bits, bool noise) : Chip(chip), Bits(bits), Noise(noise) {}
    void SetLines(std::uint8_t data, std::uint64_t now) override
    {
        if (Chip)
            Chip->SetLines(data, now);
    }
    std::uint8_t Status(std::uint64_t now) override
    {
        if (!Chip)
            return Bits.Next() ? 0x40 : 0x00;
        std::uint8_t s = Chip->Status(now);
        // One status read in 64 at most is flipped.
        if (Noise && Bits.Next() && Bits.Next() && Bits.Next() && Bits.Next() && Bits.Next() && Bits.Next())
            s ^= 0x40;
        return s;
    }

private:
    TSerialProgrammingChip* Chip;
    TBitStream& Bits;
    bool Noise;
};

// Counts every access; a data read-back fails where the input says; a run
// that goes past its bound is a fault.
class TCountingPort : public IParallelPort {
public:
    TCountingPort(IParallelPort& inner, TBitStream& bits, bool faults, std::uint64_t bound)
        : Inner(inner), Bits(bits), Faults(faults), Bound(bound)
    {
    }
    bool ActiveHW() const override { return true; }
    void writeData(std::uint8_t value) override
    {
        Count();
        Inner.writeData(value);
        Last = value;
    }
    std::uint8_t readData() override
    {
        Count();
        const std::uint8_t v = Inner.readData();
        // One read-back in 256 at most fails.
        if (Faults && Bits.Next() && Bits.Next() && Bits.Next() && Bits.Next() && Bits.Next() && Bits.Next() && Bits.Next() &&
            Bits.Next())
            return static_cast<std::uint8_t>(v ^ 0x80);
        return v;
    }
    std::uint8_t readStatus() override
    {
        Count();
        return Inner.readStatus();
    }
    std::uint64_t Accesses = 0;
    std::uint8_t Last = 0;

private:
    void Count()
    {
        if (++Accesses > Bound)
            std::abort();
    }
    IParallelPort& Inner;
    TBitStream& Bits;
    bool Faults;
    std::uint64_t Bound;
};

struct TCancelHost : IProgrammerHost {
    bool CancelRequested() override { return ++Polls == CancelAt; }
    int Polls = 0;
    int CancelAt = 0;
};

// The most port accesses a run can take: every phase at its retry limits.
std::uint64_t AccessBound(const TChipDescription& d, const TProgrammingDelays& delays, std::size_t words, std::size_t bytes,
                          const TProgrammerBits& bits, bool lowerSpeed)
{
    const std::uint64_t k = lowerSpeed ? 50 : 1;
    const std::uint64_t perInstruction = 4 * (1 + 8 * (3 * k + 1));
    const std::uint64_t restarts = TProgrammingRun::PortErrorLimit + 2;
    auto polls = [](const TWriteDelay& w) { return (w.Max - w.Min) / TProgrammerLink::PollStep + 2; };
    // Entries: the first, the erase's, the program phase's with its
    // restarts, the bit transfers' with theirs.
    const std::uint64_t entries = 2 + restarts + 3 * restarts;
    std::uint64_t instructions = entries * TProgrammerLink::EnableTries + 3 + 1 + TProgrammerLink::EnableTries;
    const std::int32_t page = TProgrammingRun::PageSize(d.ProgrammerMode);
    const std::uint64_t programPass = page > 0 ? words * 4 + (words + static_cast<std::size_t>(page) - 1) / static_cast<std::size_t>(page)
                                               : words * 2 * (1 + polls(delays.Flash));
    instructions += restarts * programPass;
    instructions += bytes * TProgrammerLink::EEPROMTries * (1 + polls(delays.EEPROM));
    instructions += 3 * restarts * (bits.WriteInstructions.size() + bits.ReadInstructions.size());
    // Entries (3 writes, 2 checks), programming enable's re-synchronising
    // pulses (2 checked writes), the releases.
    return instructions * perInstruction + entries * 5 + entries * TProgrammerLink::EnableTries * 4 + 16;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const TChips& chips = Chips();
    TInput in(data, size);
    const std::size_t index = in.Byte() % chips.Names.size();
    const std::string& name = chips.Names[index];
    const TChipDescription& d = chips.Descriptions[index];
    const std::uint8_t flags = in.Byte();
    const bool garbageOnly = flags & 1;
    const bool portFaults = flags & 2;
    const bool inverted = flags & 4;
    const bool lowerSpeed = (flags & 0x38) == 0x38;
    const bool noise = flags & 0x40;
    const std::uint8_t ops = in.Byte();
    TProgrammingChoices choices;
    choices.CheckDevice = ops & 1;
    choices.ChipErase = ops & 2;
    choices.WriteProgram = ops & 4;
    choices.WriteEEPROM = ops & 8;
    choices.WriteFuseBits = ops & 16;
    choices.WriteLockBits = ops & 32;
    const bool fusesKnown = ops & 64;
    const double writeTimes = in.Byte() / 255.0;

    const std::size_t maxWords = lowerSpeed ? 8 : 300, maxBytes = lowerSpeed ? 4 : 40;
    std::vector<std::uint16_t> words(std::min<std::size_t>(in.Word() % (maxWords + 1), d.Sizes.ProgramSize));
    for (auto& w : words)
        w = in.Word();
    std::vector<std::uint8_t> eeprom(std::min<std::size_t>(in.Byte() % (maxBytes + 1), d.Sizes.EEPROMSize));
    for (auto& b : eeprom)
        b = in.Byte();

    TRecordingUserServices ui;
    TAVRMessages msgs;
    TProgrammerBits bits;
    bits.LoadChipBits(d.Bits);
    for (TProgrammerBit& b : bits.FuseBits)
        b.Checked = in.Bit();
    bits.FusesKnown = fusesKnown;
    bits.MemoryLock = in.Byte() % 3;
    bits.BootLock0 = in.Byte() % 4;
    bits.BootLock1 = in.Byte() % 4;
    TCancelHost host;
    host.CancelAt = in.Byte() % 8;
    ui.Answers.push_back(in.Bit() ? TModalResult::mrOk : TModalResult::mrNo);

    TBitStream stream(in.Rest());
    TSerialProgrammingChip chip(d);
    chip.SetWriteTimes(writeTimes);
    TGarbledEnd end(garbageOnly ? nullptr : &chip, stream, noise);
    TVirtualClock clock;
    TSimulatedPort simulated(end, clock);
    simulated.InvertingCable = inverted;
    const std::uint64_t bound = AccessBound(d, ProgrammingDelaysOf(d), words.size(), eeprom.size(), bits, lowerSpeed);
    TCountingPort port(simulated, stream, portFaults, bound);
    TProgrammerLink link(port, clock, ui, msgs, host);
    link.InvertedSignals = inverted;
    link.LowerSpeed = lowerSpeed;
    TProgrammingRun run(link, bits, port);
    const TProgrammingImages images{words, static_cast<std::int32_t>(words.size()) - 1, eeprom,
                                    static_cast<std::int32_t>(eeprom.size()) - 1};
    const TRunOutcome outcome = run.Run(images, choices, ProgrammingTargetOf(name, d));

    // The outcome is shown, in the status bar on one line; a failure and a
    // success have their box; the lines are released.
    if (run.Outcome.empty() || ui.StatusTexts.empty() ||
        ui.StatusTexts.back() != TProgrammingRun::StatusLine(run.Outcome))
        std::abort();
    if ((outcome == TRunOutcome::Failed || outcome == TRunOutcome::Succeeded) && ui.Boxes.empty())
        std::abort();
    if (outcome == TRunOutcome::Cancelled && run.Outcome != ProgrammerText(ptCancelled, 'E'))
        std::abort();
    if (port.Last != link.Levels().Release)
        std::abort();
    // A run that says the chip is programmed and verified, over a line
    // that garbles nothing, left a chip that holds the images, with no
    // write cut short or sent while another ran.
    if (outcome == TRunOutcome::Succeeded && !garbageOnly && !noise) {
        if (chip.WritesWhileBusy != 0 || chip.AbortedWrites != 0)
            std::abort();
        if (choices.ChipErase && choices.WriteProgram && d.ProgrammerMode >= 0 && d.ProgrammerMode <= 2)
            for (std::size_t i = 0; i < words.size(); ++i)
                if (chip.Flash[i] != words[i])
                    std::abort();
        if (choices.ChipErase && choices.WriteEEPROM)
            for (std::size_t i = 0; i < eeprom.size(); ++i)
                if (chip.EEPROM[i] != eeprom[i])
                    std::abort();
    }
    return 0;
}
