// The whole simulated machine over arbitrary programs on every chip, run
// two ways: in runs of the lengths the input gives, and one step at a time,
// with the same levels and analog values set on the pins from outside
// between the runs. A message of the simulated program may stop both; a
// crash, undefined behaviour, a hang, or the two ending apart (data space,
// EEPROM, core and model state, or the message) are faults.
//
// Input: byte 0 picks the chip, bytes 1 and 2 the number of program words
// that follow; after the words, pairs of bytes, each a run's length and
// what is set from outside before it.

#include "platform/ProgramFolder.h"
#include "simulator/ChipMachine.h"
#include "support/MachineState.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const Chips[] = {"AT90S1200", "AT90S2313", "AT90S2323", "AT90S2333", "AT90S2343", "AT90S4414",
    "AT90S4433", "AT90S4434", "AT90S8515", "AT90S8535", "ATmega103", "ATmega161", "ATmega163", "ATmega603",
    "ATtiny10", "ATtiny11", "ATtiny12", "ATtiny15", "ATtiny22"};
constexpr std::size_t ChipCount = sizeof Chips / sizeof Chips[0];
constexpr std::int64_t StepBudget = 20000;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// One chip per name, loaded once: every input starts from its reset.
struct TPair {
    std::unique_ptr<TChipMachine> Run, Stepped;
};

TPair& Machines(std::size_t chip)
{
    static TPair pairs[ChipCount];
    TPair& p = pairs[chip];
    if (!p.Run) {
        SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
        p.Run = std::make_unique<TChipMachine>(Chips[chip]);
        p.Stepped = std::make_unique<TChipMachine>(Chips[chip]);
        SetProgramFolderForTests("");
        Check(p.Run->Loaded() && p.Stepped->Loaded());
    }
    return p;
}

void Outside(TChipMachine& m, std::uint8_t what)
{
    TPinModel& pins = m.Models.Pins;
    if (pins.Count() == 0 || what < 128)
        return;
    const std::int32_t pin = what % pins.Count();
    if (what & 0x40)
        pins.SetPinAnalog(pin, (what & 0x3F) * 16);
    else
        pins.SetPinLevel(pin, (what & 1) != 0);
}

std::string Steps(TChipMachine& m, std::int64_t n, bool inRuns, std::int64_t& done)
{
    done = 0;
    TMachine::TRun run;
    run.MaxSteps = n;
    std::string error;
    try {
        if (inRuns)
            m.Machine.Run(run);
        else
            for (; done < n; ++done)
                m.Machine.Step();
    } catch (const Exception& e) {
        error = e.Message.empty() ? "(no message)" : e.Message;
    }
    if (inRuns)
        done = run.Steps;
    return error;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    TPair& p = Machines(data[0] % ChipCount);
    std::size_t words = static_cast<std::size_t>(data[1] | data[2] << 8) % 1024;
    std::size_t at = 3;
    std::vector<std::uint16_t> program;
    for (; words > 0 && at + 1 < size; --words, at += 2)
        program.push_back(static_cast<std::uint16_t>(data[at] | data[at + 1] << 8));
    for (TChipMachine* m : {p.Run.get(), p.Stepped.get()}) {
        m->UI.Boxes.clear();
        std::fill(m->Model.EEPROM.Data.begin(), m->Model.EEPROM.Data.end(), std::uint8_t{0xFF});
        std::fill(m->Model.SRAM.Data.begin(), m->Model.SRAM.Data.end(), std::uint8_t{0});
        m->Models.EEPROM.WriteCycles = 100;
        m->LoadProgram(program);
    }
    std::int64_t total = 0;
    for (; at + 1 < size && total < StepBudget; at += 2) {
        Outside(*p.Run, data[at + 1]);
        Outside(*p.Stepped, data[at + 1]);
        const std::int64_t n = 1 + data[at] * 4;
        std::int64_t a = 0, b = 0;
        const std::string runError = Steps(*p.Run, n, true, a);
        const std::string stepError = Steps(*p.Stepped, a + (runError.empty() ? 0 : 1), false, b);
        total += a;
        Check(runError == stepError);
        Check(MachineState(*p.Run) == MachineState(*p.Stepped));
        Check(p.Run->Model.SRAM.Data == p.Stepped->Model.SRAM.Data);
        Check(p.Run->Model.EEPROM.Data == p.Stepped->Model.EEPROM.Data);
        if (!runError.empty())
            break;
    }
    return 0;
}
