#pragma once
// The programmer as the environment holds it: the parallel port (chosen at
// start-up), its options, the selected chip's fuse and lock bits and
// connection texts, the images of the last compile, and the main window's
// Reset Chip. The programming window (qt/_ProgrammerForm) runs the
// programming over it.
//
// The port is the ppdev device of the setting "Port Device" (default
// /dev/parport0). The value "simulated", or "simulated:FILE", puts a
// simulated chip in serial-programming mode on a simulated port instead
// (for trying the programmer without hardware, and for tests); the chip
// is the selected one, and with a file its memories are kept there
// between runs, as a real chip keeps them. The environment variable
// TRELMIX_PARPORT, when set, takes the setting's place.

#include "chip/_Chip.h"
#include "model/_AVRMessages.h"
#include "platform/Clock.h"
#include "platform/ParallelPort.h"
#include "platform/UserServices.h"
#include "programmer/ProgrammerBits.h"
#include "programmer/ProgrammingRun.h"
#include "programmer/SerialProgrammingChip.h"

#include <array>
#include <memory>
#include <string>

class ISettings;
class TWComponents;

class TChipProgrammer : public IChipListener {
public:
    static constexpr const char* DeviceValue = "Port Device";
    static constexpr const char* DeviceVariable = "TRELMIX_PARPORT";
    static constexpr const char* Simulated = "simulated";

    TChipProgrammer(IUserServices& ui, const TAVRMessages& msgs, ISettings& settings, TChip& chip, TWComponents& model);
    ~TChipProgrammer() override;

    // Opens the port the environment variable or the setting names; the
    // options are read from the settings.
    void OpenPort();
    // Opens a given port description ("/dev/parport1", "simulated:FILE").
    void OpenPort(const std::string& device);
    bool ActiveHW() const { return Port && Port->ActiveHW(); }
    IParallelPort& ParallelPort() { return *Port; }
    IClock& Clock() { return *ClockObject; }
    const std::string& Device() const { return DeviceName; }
    // The simulated chip, when the port is the simulated one.
    TSerialProgrammingChip* SimulatedChip() { return SimChip.get(); }

    // The main window's Reset Chip; a port error shows "Parallel port
    // error".
    void ResetChip(IProgrammerHost& host);
    // Without a port: why, and how to choose another (the port tried and
    // its reason, the setting "Port Device" and TRELMIX_PARPORT). Empty
    // when the port is active.
    std::string NoPortText(char language) const;
    // After a run or a reset on the simulated port: its memories saved.
    void SaveSimulatedChip();

    TProgrammingImages Images() const;
    TProgrammingTarget Target() const;
    const std::string& ChipName() const { return Chip.GetName(); }

    void WriteOptions();

    // IChipListener
    void LoadChipBits(const TChipBits& bits) override;
    void SetProgrammerConnection(const std::array<std::string, 3>& texts) override { PinNames = texts; }
    void ChipChanged() override;

    IUserServices& UI;
    const TAVRMessages& Messages;
    TProgrammerOptions Options;
    TProgrammerBits Bits;
    std::array<std::string, 3> PinNames;
    // 'E' or 'R', with the window.
    char Language = 'E';
    // Counts the chip loads, so the window knows when to rebuild its boxes.
    int BitsGeneration = 0;

private:
    void MakeSimulatedChip();

    ISettings& Settings;
    TChip& Chip;
    TWComponents& Model;
    std::unique_ptr<IParallelPort> Port;
    std::unique_ptr<IClock> ClockObject;
    std::unique_ptr<TSerialProgrammingChip> SimChip;
    std::unique_ptr<IPortDevice> NoChip;
    std::string DeviceName;
    std::string SimFile;
};
