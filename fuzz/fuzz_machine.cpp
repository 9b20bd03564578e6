// The whole simulated machine over arbitrary programs on every chip, run
// three ways: in runs of the lengths the input gives, one step at a time,
// and one step at a time with every model advanced one cycle at a time
// (the reference), with the same levels and analog values set on the pins
// from outside between the runs. A message of the simulated program may
// stop them all; a crash, undefined behaviour, a hang, or two of them
// ending apart (data space, EEPROM, core and model state, or the message)
// are faults.
//
// Input: byte 0 picks the chip, bytes 1 and 2 the number of program words
// that follow; after the words, pairs of bytes, each a run's length and
// what is set from outside before it.

#include "platform/ProgramFolder.h"
#include "simulator/ChipMachine.h"
#include "simulator/_EEPROMControl.h"
#include "simulator/_PinModel.h"
#include "support/MachineCompare.h"
#include "support/AllModels.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t StepBudget = 20000;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// One chip per name, loaded once: every input starts from its reset.
struct TThree {
    std::unique_ptr<TChipMachine> Run, Stepped, Reference;
};

TThree& Machines(std::size_t chip)
{
    static std::vector<TThree> machines(EveryChip.size());
    TThree& p = machines[chip];
    if (!p.Run) {
        SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
        p.Run = std::make_unique<TChipMachine>(EveryChip[chip]);
        p.Stepped = std::make_unique<TChipMachine>(EveryChip[chip]);
        p.Reference = std::make_unique<TChipMachine>(EveryChip[chip]);
        SetProgramFolderForTests("");
        Check(p.Run->Loaded() && p.Stepped->Loaded() && p.Reference->Loaded());
        p.Reference->Machine.OneCycleAtATime = true;
    }
    return p;
}

void Outside(TChipMachine& m, std::uint8_t what)
{
    TPinModel& pins = m.Models.Get<TPinModel>();
    if (pins.Count() == 0 || what < 128)
        return;
    const std::int32_t pin = what % pins.Count();
    if (what & 0x40)
        pins.SetPinAnalog(pin, (what & 0x3F) * 16);
    else
        pins.SetPinLevel(pin, (what & 1) != 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    TThree& p = Machines(data[0] % EveryChip.size());
    TChipMachine* const all[] = {p.Run.get(), p.Stepped.get(), p.Reference.get()};
    std::size_t words = static_cast<std::size_t>(data[1] | data[2] << 8) % 1024;
    std::size_t at = 3;
    std::vector<std::uint16_t> program;
    for (; words > 0 && at + 1 < size; --words, at += 2)
        program.push_back(static_cast<std::uint16_t>(data[at] | data[at + 1] << 8));
    for (TChipMachine* m : all) {
        m->UI.Boxes.clear();
        std::fill(m->Model.EEPROM.Data.begin(), m->Model.EEPROM.Data.end(), std::uint8_t{0xFF});
        std::fill(m->Model.SRAM.Data.begin(), m->Model.SRAM.Data.end(), std::uint8_t{0});
        // A fresh set-up: nothing of the previous input survives.
        m->LoadProgram(program);
        m->Machine.SetupForChip();
        m->Models.Get<TEEPROMControl>().WriteCycles = 100;
        m->Machine.Reset();
    }
    std::int64_t total = 0;
    for (; at + 1 < size && total < StepBudget; at += 2) {
        for (TChipMachine* m : all)
            Outside(*m, data[at + 1]);
        const std::int64_t n = 1 + data[at] * 4;
        const TStepsOutcome a = TakeSteps(*p.Run, n, true);
        const std::int64_t taken = a.Steps + (a.Error.empty() ? 0 : 1);
        const TStepsOutcome b = TakeSteps(*p.Stepped, taken, false);
        const TStepsOutcome r = TakeSteps(*p.Reference, taken, false);
        total += a.Steps;
        Check(Difference(*p.Run, a, *p.Stepped, b).empty());
        Check(Difference(*p.Run, a, *p.Reference, r).empty());
        if (!a.Error.empty())
            break;
    }
    return 0;
}
