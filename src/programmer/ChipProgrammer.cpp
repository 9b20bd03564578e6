#include "programmer/ChipProgrammer.h"

#include "chip/_WComponents.h"
#include "platform/Files.h"
#include "platform/PpdevPort.h"
#include "platform/Settings.h"
#include "programmer/ProgrammerTexts.h"

#include <cstdlib>

namespace {
// The simulated port before a chip is selected: nothing on the cable.
struct TEmptyCable : IPortDevice {
    void SetLines(std::uint8_t, std::uint64_t) override {}
    std::uint8_t Status(std::uint64_t) override { return 0x40; }
};
} // namespace

TChipProgrammer::TChipProgrammer(IUserServices& ui, const TAVRMessages& msgs, ISettings& settings, TChip& chip,
                                 TWComponents& model)
    : UI(ui), Messages(msgs), Settings(settings), Chip(chip), Model(model), Port(std::make_unique<TNullPort>()),
      ClockObject(std::make_unique<TSystemClock>())
{
    ReadProgrammerOptions(Settings, Options);
}

TChipProgrammer::~TChipProgrammer()
{
    // The port goes before the chip at its far end.
    Port.reset();
}

void TChipProgrammer::WriteOptions()
{
    try {
        WriteProgrammerOptions(Settings, Options);
    } catch (const ERegistryException&) {
        // Settings that cannot be written keep the options of this session.
    }
}

void TChipProgrammer::OpenPort()
{
    std::string device = TPpdevPort::DefaultDevice;
    try {
        if (Settings.ValueExists(TProgrammerOptions::Key, DeviceValue))
            device = Settings.ReadString(TProgrammerOptions::Key, DeviceValue);
    } catch (const ERegistryException&) {
    }
    if (const char* env = std::getenv(DeviceVariable); env && *env)
        device = env;
    OpenPort(device);
}

void TChipProgrammer::OpenPort(const std::string& device)
{
    DeviceName = device;
    Port.reset();
    SimChip.reset();
    SimFile.clear();
    if (device.rfind(Simulated, 0) == 0) {
        if (device.size() > std::string(Simulated).size() + 1 && device[std::string(Simulated).size()] == ':')
            SimFile = device.substr(std::string(Simulated).size() + 1);
        ClockObject = std::make_unique<TVirtualClock>();
        NoChip = std::make_unique<TEmptyCable>();
        Port = std::make_unique<TSimulatedPort>(*NoChip, *ClockObject);
        MakeSimulatedChip();
        return;
    }
    ClockObject = std::make_unique<TSystemClock>();
    Port = std::make_unique<TPpdevPort>(device);
}

void TChipProgrammer::MakeSimulatedChip()
{
    auto* port = dynamic_cast<TSimulatedPort*>(Port.get());
    if (!port)
        return;
    if (Chip.GetName().empty()) {
        port->SetDevice(*NoChip);
        SimChip.reset();
        return;
    }
    auto chip = std::make_unique<TSerialProgrammingChip>(Chip.Description);
    if (!SimFile.empty()) {
        // Memories kept from an earlier run of the same chip.
        try {
            const std::vector<std::uint8_t> bytes = ReadFileBytes(SimFile);
            if (bytes.size() == chip->Flash.size() * 2 + chip->EEPROM.size()) {
                for (std::size_t i = 0; i < chip->Flash.size(); ++i)
                    chip->Flash[i] = static_cast<std::uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
                std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(chip->Flash.size() * 2), bytes.end(), chip->EEPROM.begin());
            }
        } catch (const Exception&) {
            // No file yet: an erased chip.
        }
    }
    port->SetDevice(*chip);
    SimChip = std::move(chip);
}

void TChipProgrammer::SaveSimulatedChip()
{
    if (!SimChip || SimFile.empty())
        return;
    std::string bytes;
    bytes.reserve(SimChip->Flash.size() * 2 + SimChip->EEPROM.size());
    for (std::uint16_t w : SimChip->Flash) {
        bytes += static_cast<char>(w & 0xFF);
        bytes += static_cast<char>(w >> 8);
    }
    bytes.append(SimChip->EEPROM.begin(), SimChip->EEPROM.end());
    try {
        WriteFileAtomic(SimFile, bytes);
    } catch (const Exception& e) {
        ShowErrorBox(UI, e.Message);
    }
}

void TChipProgrammer::LoadChipBits(const TChipBits& bits)
{
    Bits.LoadChipBits(bits);
    ++BitsGeneration;
}

void TChipProgrammer::ChipChanged() { MakeSimulatedChip(); }

std::string TChipProgrammer::NoPortText(char language) const
{
    if (ActiveHW())
        return {};
    return Port->ErrorText(language) + ProgrammerText(ptChoosePort, language);
}

TProgrammingImages TChipProgrammer::Images() const
{
    TProgrammingImages images;
    images.Program = Model.Pgm.Words;
    images.LastWord = Model.Pgm.Highest;
    images.EEPROM = Model.EEPROM.Data;
    images.LastEEPROM = Model.EEPROM.Highest;
    return images;
}

TProgrammingTarget TChipProgrammer::Target() const
{
    return ProgrammingTargetOf(Chip.GetName(), Chip.Description);
}

void TChipProgrammer::ResetChip(IProgrammerHost& host)
{
    TProgrammerLink link(*Port, *ClockObject, UI, Messages, host);
    link.InvertedSignals = Options.InvertedSignals;
    TPortClaim claim(*Port);
    if (!claim) {
        ShowErrorBox(UI, ProgrammerText(ptPortUnavailable, Language) + Port->ErrorText(Language));
        return;
    }
    try {
        link.ResetChip();
    } catch (const EPortError&) {
        UI.Beep();
        ShowErrorBox(UI, ProgrammerText(ptPortError, Language));
    }
    SaveSimulatedChip();
}
