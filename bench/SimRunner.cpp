#include "SimRunner.h"

#include "model/_Tools.h"
#include "platform/Files.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string_view>

namespace {

constexpr std::uint16_t SleepWord = 0x9588;
constexpr std::uint8_t IBit = 0x80;

std::string Hex(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

} // namespace

std::string TSimRunner::LoadFile(const std::string& chipName, const std::string& fileName)
{
    std::vector<std::uint8_t> image;
    try {
        const std::vector<std::uint8_t> bytes = ReadFileBytes(fileName);
        image = TTools::ReadHex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const Exception& e) {
        return fileName + ": " + e.Message;
    }
    // Without one, the run would start on an empty program memory.
    if (image.empty())
        return fileName + ": no data record, no program to run";
    // The whole machine is made for the chip by the factory's load, with
    // fresh models; the core alone needs only the processor facts.
    if (WholeMachine) {
        if (!Sim.Load(chipName))
            return Sim.Error;
    } else {
        Chip.LoadFromFile(chipName);
        if (Chip.GetName().empty())
            return UI.Boxes.empty() ? "no chip " + chipName : UI.Boxes.back().Text;
        Processor.SetupForChip(Model, UI);
    }
    const std::size_t words = (image.size() + 1) / 2;
    if (words > Model.Pgm.Words.size())
        return "the program of " + std::to_string(words) + " words does not fit the " +
               std::to_string(Model.Pgm.Words.size()) + " words of " + chipName;
    Model.Pgm.Reset();
    for (std::size_t i = 0; i < image.size(); ++i)
        Model.Pgm.Words[i / 2] = static_cast<std::uint16_t>(Model.Pgm.Words[i / 2] | image[i] << (8 * (i % 2)));
    Model.Pgm.Highest = static_cast<std::int32_t>(words) - 1;
    Restart();
    return "";
}

void TSimRunner::Restart()
{
    std::fill(Model.SRAM.Data.begin(), Model.SRAM.Data.end(), std::uint8_t{0});
    if (WholeMachine)
        Machine.Reset();
    else
        CPU.Reset();
    Error.clear();
}

TSimRunner::TEnd TSimRunner::Run(std::int64_t maxCycles)
{
    const auto start = std::chrono::steady_clock::now();
    TEnd end = TEnd::Limit;
    try {
        if (WholeMachine) {
            TMachine::TRun run;
            run.CycleLimit = maxCycles;
            run.StopAtSleep = true;
            for (;;) {
                run.Steps = 0;
                run.MaxSteps = 1000000;
                const TMachine::TRunEnd e = Machine.Run(run);
                if (e == TMachine::TRunEnd::Slept) {
                    end = TEnd::Slept;
                    break;
                }
                if (e == TMachine::TRunEnd::CycleLimit)
                    break;
            }
        } else {
            while (CPU.CycleCounter < maxCycles) {
                CPU.RunInstructions(maxCycles);
                if (CPU.Opcode == SleepWord && !(CPU.GetSREG() & IBit)) {
                    end = TEnd::Slept;
                    break;
                }
            }
        }
    } catch (const Exception& e) {
        Error = e.Message;
        end = TEnd::Error;
    }
    Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return end;
}

void TSimRunner::Print(std::ostream& out) const
{
    const TCPU& CPU = Core();
    out << "cycles " << Cycles() << "\n";
    // With SE set the core stays on the SLEEP word.
    out << "pc " << Hex(CPU.PC + (CPU.Sleeping ? 1 : 0), 4) << "\n";
    out << "sp " << Hex(CPU.GetSP(), 4) << "\n";
    out << "sreg ";
    for (int bit = 7; bit >= 0; --bit)
        out << ((CPU.GetSREG() >> bit) & 1);
    out << "\nregs";
    const std::vector<std::uint8_t>& data = Model.SRAM.Data;
    const std::size_t base = Model.WorkingRegisters.RegisterBase;
    for (std::size_t r = 0; r < 32; ++r)
        out << " " << Hex(base + r < data.size() ? data[base + r] : 0, 2);
    out << "\n";
    for (std::size_t a = 0; a < data.size(); a += 16) {
        out << "data " << Hex(static_cast<unsigned>(a), 4) << ":";
        for (std::size_t i = a; i < std::min(a + 16, data.size()); ++i)
            out << " " << Hex(data[i], 2);
        out << "\n";
    }
}
