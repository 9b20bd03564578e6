#pragma once
// Machines held to one another: the chips whose machines the checks make,
// a number of steps taken in one run or one by one, and the first place
// where two machines differ after them.

#include "support/ChipList.h"
#include "support/MachineState.h"

#include "simulator/ChipMachine.h"
#include "support/AllModels.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

// Every chip (support/ChipList.h), as the checks' case tables keep a chip.
inline const std::vector<const char*> EveryChip = [] {
    std::vector<const char*> names;
    for (const std::string& name : EveryChipName())
        names.push_back(name.c_str());
    return names;
}();

struct TStepsOutcome {
    std::int64_t Steps = 0;
    std::string Error;
};

// n steps on the machine, in one run or one by one; the program's error
// ends them (a step that failed is not counted).
inline TStepsOutcome TakeSteps(TChipMachine& m, std::int64_t n, bool inRun)
{
    TStepsOutcome o;
    TMachine::TRun run;
    run.MaxSteps = n;
    try {
        if (inRun)
            m.Machine.Run(run);
        else
            for (; o.Steps < n; ++o.Steps)
                m.Machine.Step();
    } catch (const Exception& e) {
        o.Error = e.Message.empty() ? "(no message)" : e.Message;
    }
    if (inRun)
        o.Steps = run.Steps;
    return o;
}

// Empty when the two machines ended alike: the error, every line of the
// state of the core and the models that differs, else the first byte of
// the data space that does, else the EEPROM.
inline std::string Difference(TChipMachine& a, const TStepsOutcome& oa, TChipMachine& b, const TStepsOutcome& ob)
{
    if (oa.Error != ob.Error)
        return "error \"" + oa.Error + "\" against \"" + ob.Error + "\"";
    if (oa.Steps != ob.Steps)
        return "steps " + std::to_string(oa.Steps) + " against " + std::to_string(ob.Steps);
    std::istringstream sa(MachineState(a)), sb(MachineState(b));
    std::string lines;
    for (std::string la, lb; std::getline(sa, la) && std::getline(sb, lb);)
        if (la != lb)
            lines += (lines.empty() ? "state: " : "; ") + la + " against " + lb;
    if (!lines.empty())
        return lines;
    for (std::size_t i = 0; i < a.Model.SRAM.Data.size() && i < b.Model.SRAM.Data.size(); ++i)
        if (a.Model.SRAM.Data[i] != b.Model.SRAM.Data[i]) {
            std::ostringstream s;
            s << "data 0x" << std::hex << i << ": " << int(a.Model.SRAM.Data[i]) << " against "
              << int(b.Model.SRAM.Data[i]);
            return s.str();
        }
    if (a.Model.EEPROM.Data != b.Model.EEPROM.Data)
        return "EEPROM";
    return {};
}
