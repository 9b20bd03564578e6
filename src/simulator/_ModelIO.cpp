#include "simulator/_ModelIO.h"

namespace ModelIO {

namespace {

// The text with each mark replaced by with.
std::string Replaced(const char* text, char mark, const std::string& with)
{
    std::string s;
    for (const char* c = text ? text : ""; *c; ++c)
        if (*c == mark)
            s += with;
        else
            s += *c;
    return s;
}

} // namespace

std::string Named(const char* name, const std::string& number) { return Replaced(name, '#', number); }

void ShowMissing(IUserServices& ui, const char* text, const std::string& name)
{
    ui.MessageDlg(Replaced(text, '%', name), TMsgDlgType::mtError, mbOK);
}

std::int32_t FindPin(const TPinModel& pins, const std::string& name, TPinFound found)
{
    switch (found) {
    case TPinFound::LastByInput:
        return pins.FindLastByInputName(name);
    case TPinFound::LastByOutput:
        return pins.FindLastByOutputName(name);
    case TPinFound::FirstByOutput:
        return pins.FindByOutputName(name);
    }
    return -1;
}

void KeepFlagOnEntry(TMachine& machine, const std::string& flagName)
{
    const TWComponents& m = machine.Model;
    for (std::int32_t i = 1; i < m.Interrupts.GetCount(); ++i)
        if (m.Interrupts[i].FlagBitName == flagName) {
            machine.Interrupts.SetClearOnEntry(i, false);
            return;
        }
}

void MarkReadOnly(TMachine& machine, TPeripheralModel& model, std::int32_t address, std::uint8_t mask)
{
    TSRAM& sram = machine.Model.SRAM;
    if (address < 0 || static_cast<std::size_t>(address) >= sram.ReadOnlyMask.size())
        return;
    sram.ReadOnlyMask[static_cast<std::size_t>(address)] |= mask;
    machine.Own(address, model, OwnWrites);
}

} // namespace ModelIO
