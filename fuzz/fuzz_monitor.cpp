// The monitor link's PC side, alone and inside the debugger in monitor
// mode, against a far end that sends garbage: status lines straight from
// the input, or a chip that answers every strobe with bits from the input,
// with or without the synchronisation word among them. Every poll stays
// within its budget of port accesses; a stop report, however garbled,
// ends in a shown state (the stack checks' message when they fail, the
// frame never mapped or written outside the data space); a wait that
// never ends is given up by the harness as a user would, with Reset or
// Close, after a bounded number of accesses. A crash, undefined
// behaviour, a poll beyond its budget, or the debugger left in a state
// that shows no outcome are faults.
//
// Input: byte 0 the set-up (bit 0 the debugger, else the link alone;
// bits 1 and 2 the far end: 0 the status lines from the input, 1 a chip
// answering with the input's bits, 2 the same with the synchronisation
// word after the first N bits; bit 3 the inverting cable, bit 4 the
// inverted-signals option, bit 5 a chip that answers with zeros once the
// input's bits are used up, else it falls silent; bits 6 and 7 the data
// space's size), bytes 1 and 2 N, byte 3 the number of command bytes that
// follow, then the commands, then the bits.

#include "../bench/CompileRun.h"

#include "platform/Clock.h"
#include "platform/ParallelPort.h"
#include "platform/ProgramFolder.h"
#include "simulator/_Debug.h"
#include "simulator/_MonitorLink.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Accesses a run may take before the harness gives its wait up; each reset
// pulse adds its own writes.
constexpr std::uint64_t RunAccesses = 100'000;
constexpr std::uint64_t Slice = 5'000;

// The far end.
class TGarbageChip : public IPortDevice {
public:
    enum TKind { Lines, Answering, AnsweringWithSync };

    TGarbageChip(TKind kind, std::vector<std::uint8_t> bits, bool zerosAfter)
        : Kind(kind), Bits(std::move(bits)), ZerosAfter(zerosAfter)
    {
    }

    void SetLines(std::uint8_t data, std::uint64_t) override
    {
        if (!(data & 0x01)) {
            // Held in reset: the stream starts again with the next start.
            Next = 0;
            Up = false;
            Reset = true;
            return;
        }
        Reset = false;
        const bool offered = !(data & 0x04);
        if (offered && !Up) {
            Up = NextBit(Bit);
        } else if (!offered) {
            Up = false;
        }
    }
    std::uint8_t Status(std::uint64_t) override
    {
        if (Kind == Lines) {
            std::uint8_t bit = 0, second = 0;
            if (!NextBit(bit) || !NextBit(second))
                return 0;
            return static_cast<std::uint8_t>(bit << 7 | second << 6);
        }
        if (Reset || !Up)
            return 0x40;
        return static_cast<std::uint8_t>(0x80 | Bit << 6);
    }

private:
    // The next bit of the stream; false when the chip falls silent.
    bool NextBit(std::uint8_t& bit)
    {
        std::size_t at = Next++;
        if (Kind == AnsweringWithSync) {
            if (at >= SyncAt && at < SyncAt + 32) {
                bit = (TMonitorLink::SyncWord >> (31 - (at - SyncAt))) & 1;
                return true;
            }
            if (at >= SyncAt + 32)
                at -= 32;
        }
        if (at < Bits.size()) {
            bit = Bits[at];
            return true;
        }
        bit = 0;
        return ZerosAfter;
    }

public:
    std::size_t SyncAt = 0;

private:
    TKind Kind;
    std::vector<std::uint8_t> Bits;
    bool ZerosAfter;
    std::size_t Next = 0;
    bool Up = false;
    bool Reset = true;
    std::uint8_t Bit = 0;
};

struct TController : IDebugController {
    void ShowExePoint(std::int32_t, TPg*, bool isError) override
    {
        ++Shown;
        ShownError = isError;
    }
    void SetTraceCommands(bool running) override { Commands = running ? Running : Stopped; }
    void SetResetOnlyCommands() override { Commands = ResetOnly; }
    void SetResetAndStopPointCommands() override { Commands = ResetAndStopPoints; }
    void SetResetAndRunCommands() override { Commands = ResetAndRun; }
    void ScheduleBatches() override {}
    enum { None, Running, Stopped, ResetOnly, ResetAndStopPoints, ResetAndRun } Commands = None;
    int Shown = 0;
    bool ShownError = false;
};

// The chip the mirror is made for: small memories keep a state transfer
// short. Made once.
TCompileRun& Rig(int sizeChoice)
{
    static TCompileRun* rigs[2] = {};
    const char* const chips[2] = {"AT90S2313", "AT90S8515"};
    TCompileRun*& rig = rigs[sizeChoice & 1];
    if (!rig) {
        SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
        rig = new TCompileRun;
        rig->Chip.LoadFromFile(chips[sizeChoice & 1]);
        if (rig->Chip.GetName().empty())
            std::abort();
    }
    return *rig;
}

// Polls the link until its job is done or the run's accesses are used up;
// each poll within its budget. True when nothing is pending.
bool DriveLink(TMonitorLink& link, std::uint64_t& left)
{
    while (link.Busy() && left > 0) {
        const std::uint64_t before = link.Accesses;
        const std::uint64_t budget = std::min(Slice, left);
        link.Poll(budget);
        const std::uint64_t used = link.Accesses - before;
        Check(used <= 2 * budget);
        left -= std::min(left, std::max<std::uint64_t>(used, 1));
    }
    return !link.Busy();
}

// The status text a failed stack check shows starts with entry 102.
void CheckReadOutcome(TMonitorLink& link, TRecordingUserServices& ui, const TAVRMessages& msgs, std::size_t texts)
{
    if (link.StateError) {
        // A stack pointer out of place, or what noise on the cable leaves:
        // a stop the program does not have, a write that reads back other.
        Check(ui.StatusTexts.size() > texts);
        const std::string& said = ui.StatusTexts.back();
        Check(said.rfind(msgs[avStackPointer], 0) == 0 || said.rfind(msgs.Extra(axMonitorUnknownStop), 0) == 0 ||
              said.rfind(msgs.Extra(axMonitorWriteDiffers), 0) == 0);
    }
}

void LinkAlone(TCompileRun& rig, TSimulatedPort& port, bool inverted, const std::uint8_t* commands, std::size_t count)
{
    TMonitorLink link(rig.Model, rig.Processor, rig.UI, rig.AVRMessages);
    link.SetPort(&port);
    link.InvertedSignals = inverted;
    const std::size_t dataSize = rig.Model.SRAM.Data.size(), eepromSize = rig.Model.EEPROM.Data.size();
    std::uint64_t left = RunAccesses;
    link.NewOperation();
    link.WaitForStop();
    link.ReadChipState();
    std::size_t texts = rig.UI.StatusTexts.size();
    if (!DriveLink(link, left))
        return;
    CheckReadOutcome(link, rig.UI, rig.AVRMessages, texts);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t c = commands[i];
        link.NewOperation();
        switch (c & 3) {
        case 0: // continue, then the next stop
            link.ExchangeByte(TMonitorLink::ContinueCommand);
            link.WaitForStop();
            break;
        case 1: // a write with the stack pointer moved by the command's bits
        {
            const std::uint32_t sp = (rig.Model.SRAM.Data[TMonitorLink::SPL] + 256u * rig.Model.SRAM.Data[TMonitorLink::SPH]) +
                                     static_cast<std::uint32_t>(static_cast<std::int8_t>(c) >> 2);
            rig.Model.SRAM.Data[TMonitorLink::SPL] = static_cast<std::uint8_t>(sp);
            rig.Model.SRAM.Data[TMonitorLink::SPH] = static_cast<std::uint8_t>(sp >> 8);
            texts = rig.UI.StatusTexts.size();
            if (!link.WriteChipState()) {
                // Refused: shown, and nothing goes to the chip.
                Check(!link.Busy());
                Check(rig.UI.StatusTexts.size() > texts);
                continue;
            }
            break;
        }
        case 2: // a command byte the monitor ignores
            link.ExchangeByte(c);
            break;
        default:
            break;
        }
        texts = rig.UI.StatusTexts.size();
        link.ReadChipState();
        if (!DriveLink(link, left))
            break;
        CheckReadOutcome(link, rig.UI, rig.AVRMessages, texts);
    }
    link.Abort();
    Check(!link.Busy());
    Check(rig.Model.SRAM.Data.size() == dataSize && rig.Model.EEPROM.Data.size() == eepromSize);
}

// The debugger shows an outcome whenever it is not running: a halted chip
// with Run (or, after an error, the stop points) offered, or only Reset and
// Close.
void CheckShown(TDebug& debug, const TController& controller)
{
    if (debug.Running()) {
        Check(controller.Commands == TController::ResetOnly);
        return;
    }
    if (debug.ChipHalted) {
        Check(controller.Commands == (debug.StoppedByError ? TController::ResetAndStopPoints : TController::ResetAndRun));
        Check(controller.ShownError == debug.StoppedByError);
        Check(debug.StoppedByError == debug.Link.StateError);
    } else {
        Check(controller.Commands == TController::ResetOnly);
    }
}

void DriveDebug(TDebug& debug, const TController& controller, std::uint64_t& left)
{
    while (debug.Running() && left > 0) {
        const std::uint64_t before = debug.Link.Accesses;
        debug.RunBatch();
        const std::uint64_t used = debug.Link.Accesses - before;
        Check(used <= 2 * debug.LinkSlice);
        left -= std::min(left, std::max<std::uint64_t>(used, 1));
        CheckShown(debug, controller);
    }
    CheckShown(debug, controller);
}

void Debugger(TCompileRun& rig, TSimulatedPort& port, bool inverted, const std::uint8_t* commands, std::size_t count)
{
    TController controller;
    TDebug debug(rig.Model, rig.Processor, rig.UI, rig.AVRMessages, controller);
    debug.LinkSlice = Slice;
    debug.Link.InvertedSignals = inverted;
    debug.SetMonitorPort(&port);
    rig.Model.MonitorMode = true;
    rig.Model.StopTable.fill(TStopEntry{});
    std::uint64_t left = RunAccesses + TMonitorLink::ResetWrites + TMonitorLink::ReleaseWrites;
    debug.Start();
    Check(debug.MonitorMode());
    DriveDebug(debug, controller, left);
    // Only what the window offers: Reset always, Run at a stop without an
    // error, edits while the chip is halted and nothing runs (the windows
    // are enabled then); the trace commands and Stop stay disabled in
    // monitor mode.
    for (std::size_t i = 0; i < count && left > 0; ++i) {
        const std::uint8_t c = commands[i];
        const bool editable = debug.ChipHalted && !debug.Running();
        switch (c & 3) {
        case 0:
            if (controller.Commands == TController::ResetAndRun)
                debug.Run();
            break;
        case 1:
            debug.ResetDebug();
            left += TMonitorLink::ResetWrites + TMonitorLink::ReleaseWrites;
            break;
        case 2: // an edit of a byte of the data space or the EEPROM
        {
            if (!editable)
                break;
            std::vector<std::uint8_t>& memory = (c & 4) ? rig.Model.EEPROM.Data : rig.Model.SRAM.Data;
            if (!memory.empty())
                memory[(c * 37u) % memory.size()] ^= static_cast<std::uint8_t>(c | 1);
            debug.Refresh();
            break;
        }
        default: // the stack pointer edited
        {
            if (!editable)
                break;
            std::vector<std::uint8_t>& data = rig.Model.SRAM.Data;
            data[TMonitorLink::SPL] = static_cast<std::uint8_t>(data[TMonitorLink::SPL] + (c >> 3) - 16);
            if (c & 0x04)
                data[TMonitorLink::SPH] = static_cast<std::uint8_t>(c >> 5);
            debug.Refresh();
            break;
        }
        }
        CheckShown(debug, controller);
        DriveDebug(debug, controller, left);
    }
    // Still waiting: the user closes the simulator.
    debug.Finish();
    Check(!debug.Running());
    Check(!debug.Active());
    rig.Model.MonitorMode = false;
    // The debugger's models bound hooks to the shared data space.
    rig.Model.SRAM.ClearActions();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const std::uint8_t setup = data[0];
    const std::size_t syncAt = data[1] | data[2] << 8;
    const std::size_t commandCount = std::min<std::size_t>(data[3], size - 4);
    const std::uint8_t* commands = data + 4;
    std::vector<std::uint8_t> bits;
    for (std::size_t i = 4 + commandCount; i < size; ++i)
        for (int b = 7; b >= 0; --b)
            bits.push_back((data[i] >> b) & 1);

    TCompileRun& rig = Rig(setup >> 6);
    rig.UI.Reset();
    const auto kind = static_cast<TGarbageChip::TKind>(((setup >> 1) & 3) % 3);
    TGarbageChip chip(kind, std::move(bits), (setup & 0x20) != 0);
    chip.SyncAt = syncAt;
    TVirtualClock clock;
    TSimulatedPort port(chip, clock);
    port.InvertingCable = (setup & 0x08) != 0;
    const bool inverted = (setup & 0x10) != 0;
    if (setup & 1)
        Debugger(rig, port, inverted, commands, commandCount);
    else
        LinkAlone(rig, port, inverted, commands, commandCount);
    return 0;
}
