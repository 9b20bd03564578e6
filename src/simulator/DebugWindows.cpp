#include "simulator/DebugWindows.h"

#include "simulator/_ChipModels.h"

#include <stdexcept>

namespace {

using W = TDebugWindow;
using R = TMenuRule;

// Models by where the machine's set keeps them.
template <auto Member>
TPeripheralModel* ModelAt(TChipModels& m)
{
    return &(m.*Member);
}
template <auto Member, std::size_t I>
TPeripheralModel* ModelAt(TChipModels& m)
{
    return &(m.*Member)[I];
}

// A new project's places (the inside of each window, left and top): on a
// screen of 1280 by 1024 all below the main window's menu and tool bars as
// it first stands (three quarters of the screen, centred), in columns: the
// processor above the working registers, the pins, the timers and the
// other peripherals of one kind, the ports, and the memories below; the
// windows a program's debugging uses together stand beside one another,
// windows of the same kind share a place.
constexpr std::array<TDebugWindowInfo, DebugWindowCount> Table = {{
    {W::PgmMap, "PgmMapForm", "Pgm Map", {"Pgm", 14, R::WhenAvailable},
        {1, 10, 655, 440, 150, true, false}, nullptr},
    {W::SRAMMap, "SRAMMapForm", "SRAM Map", {"SRAM", 12, R::SubMenuFollows},
        {2, 10, 655, 440, 150, true, false}, nullptr},
    {W::EEPROMMap, "EEPROMMapForm", "EEPROM Map", {"EEPROM", 9, R::SubMenuFollows},
        {3, 10, 655, 440, 150, true, false}, nullptr},
    {W::IORegistersMap, "IORegistersMapForm", "I/O Map", {"I/O Registers", 2, R::WhenAvailable},
        {4, 10, 655, 440, 150, true, false}, nullptr},
    {W::WorkingRegisters, "WorkingRegistersForm", "Working Registers", {"", 1, R::WhenAvailable},
        {5, 10, 345, 260, 360, false, true}, nullptr},
    {W::PortA, "PortAForm", "Port A", {"I/O Registers", 3, R::HiddenUnless},
        {6, 995, 240, 260, 130, false, false}, ModelAt<&TChipModels::Ports, 0>},
    {W::PortB, "PortBForm", "Port B", {"I/O Registers", 4, R::HiddenUnless},
        {7, 995, 324, 260, 130, false, false}, ModelAt<&TChipModels::Ports, 1>},
    {W::PortC, "PortCForm", "Port C", {"I/O Registers", 5, R::HiddenUnless},
        {8, 995, 408, 260, 130, false, false}, ModelAt<&TChipModels::Ports, 2>},
    {W::PortD, "PortDForm", "Port D", {"I/O Registers", 6, R::HiddenUnless},
        {9, 995, 492, 260, 130, false, false}, ModelAt<&TChipModels::Ports, 3>},
    {W::PortE, "PortEForm", "Port E", {"I/O Registers", 7, R::HiddenUnless},
        {10, 995, 576, 260, 130, false, false}, ModelAt<&TChipModels::Ports, 4>},
    {W::PortF, "PortFForm", "Port F", {"I/O Registers", 8, R::HiddenUnless},
        {11, 995, 660, 260, 130, false, false}, ModelAt<&TChipModels::Ports, 5>},
    {W::Processor, "ProcessorForm", "Processor", {"", 0, R::WhenAvailable},
        {0, 10, 240, 240, 280, false, true}, nullptr},
    {W::Timer0, "Timer0Form", "Timer 0", {"Timers", 16, R::HiddenUnless},
        {12, 615, 240, 340, 280, false, false}, ModelAt<&TChipModels::Timers, 0>},
    {W::Timer1, "Timer1Form", "Timer 1", {"Timers", 17, R::HiddenUnless},
        {13, 615, 475, 340, 280, false, false}, ModelAt<&TChipModels::Timers, 1>},
    {W::Timer2, "Timer2Form", "Timer 2", {"Timers", 18, R::HiddenUnless},
        {14, 615, 710, 340, 280, false, false}, ModelAt<&TChipModels::Timers, 2>},
    {W::EEPROMControl, "EEPROMControlForm", "EEPROM Control", {"EEPROM", 11, R::WhenAvailable},
        {15, 995, 745, 260, 220, false, false}, ModelAt<&TChipModels::EEPROM>},
    {W::AllInterrupts, "AllInterruptsForm", "All Interrupts", {"Interrupts", 20, R::WhenAvailable},
        {16, 995, 745, 280, 220, true, false}, nullptr},
    {W::ExternalInterrupts, "ExternalInterruptsForm", "External Interrupts", {"Interrupts", 21, R::Always},
        {17, 995, 745, 260, 160, false, false}, ModelAt<&TChipModels::ExternalInterrupts>},
    {W::WatchDogTimer, "WatchDogTimerForm", "Watchdog Timer", {"Timers", 19, R::WhenAvailable},
        {18, 995, 905, 260, 160, false, false}, ModelAt<&TChipModels::Watchdog>},
    {W::Pins, "PinsForm", "Pins", {"", 22, R::WhenAvailable},
        {19, 250, 240, 360, 400, true, false}, ModelAt<&TChipModels::Pins>},
    {W::SRAMWatch, "SRAMWatchForm", "SRAM Watch", {"SRAM", 13, R::WhenAvailable},
        {20, 10, 820, 360, 160, true, false}, nullptr},
    {W::EEPROMWatch, "EEPROMWatchForm", "EEPROM Watch", {"EEPROM", 10, R::WhenAvailable},
        {21, 10, 820, 360, 160, true, false}, nullptr},
    {W::PgmWatch, "PgmWatchForm", "Labels", {"Pgm", 15, R::WhenAvailable},
        {22, 10, 820, 360, 160, true, false}, nullptr},
    {W::AnalogComparator, "AnalogComparatorForm", "Analog Comparator", {"", 23, R::Always},
        {23, 615, 710, 260, 160, false, false}, ModelAt<&TChipModels::AnalogComparator>},
    {W::ADC, "ADCForm", "AD Convertor", {"", 24, R::HiddenUnless},
        {24, 615, 240, 320, 220, false, false}, ModelAt<&TChipModels::ADC>},
    {W::SPI, "SPIForm", "SPI", {"", 25, R::HiddenUnless},
        {25, 615, 240, 260, 220, false, false}, ModelAt<&TChipModels::SPI>},
    {W::UART, "UARTForm", "UART", {"", 26, R::HiddenUnless},
        {26, 615, 240, 320, 260, false, false}, ModelAt<&TChipModels::UARTs, 0>},
    {W::UART0, "UART0Form", "UART0", {"UARTs", 27, R::SubMenuFollows},
        {28, 615, 240, 320, 260, false, false}, ModelAt<&TChipModels::UARTs, 1>},
    {W::UART1, "UART1Form", "UART1", {"UARTs", 28, R::SubMenuFollows},
        {29, 615, 475, 320, 260, false, false}, ModelAt<&TChipModels::UARTs, 2>},
    {W::ProcessTime, "ProcessTimeForm", "Process Time", {"", 29, R::WhenAvailable},
        {27, 615, 710, 300, 210, false, false}, ModelAt<&TChipModels::Stopwatches>},
}};

// The table is in the window order and every block has one window.
constexpr bool Consistent()
{
    std::array<bool, LayoutBlockCount> blocks{};
    std::array<bool, DebugWindowCount> orders{};
    for (std::size_t i = 0; i < Table.size(); ++i) {
        const TDebugWindowInfo& w = Table[i];
        if (static_cast<std::size_t>(w.Window) != i || w.Layout.Block >= LayoutBlockCount || blocks[w.Layout.Block] ||
            w.Menu.Order >= DebugWindowCount || orders[w.Menu.Order])
            return false;
        blocks[w.Layout.Block] = true;
        orders[w.Menu.Order] = true;
    }
    return true;
}

constexpr std::array<TDebugWindow, LayoutBlockCount> BlockWindows()
{
    std::array<TDebugWindow, LayoutBlockCount> windows{};
    for (const TDebugWindowInfo& w : Table)
        windows[w.Layout.Block] = w.Window;
    return windows;
}

constexpr std::array<TDebugWindow, LayoutBlockCount> ByBlock = BlockWindows();

} // namespace

const std::array<TDebugWindowInfo, DebugWindowCount>& DebugWindows()
{
    static_assert(Consistent(), "one row per window, in the window order; one window per block and menu place");
    return Table;
}

const TDebugWindowInfo& DebugWindowInfo(TDebugWindow window) { return Table.at(static_cast<std::size_t>(window)); }

TDebugWindow WindowOfBlock(std::size_t block)
{
    if (block >= ByBlock.size())
        throw std::out_of_range("no such layout block");
    return ByBlock[block];
}
