#pragma once
// The simulator windows, one row each: the window's place in the window
// order (the enum), its object name, its View-menu caption and place, its
// block of the project's layout file with the values a new project starts
// with, and the model of the chip it shows. The debugger's orders, the
// layout file's blocks, the windows made with the main window and the View
// menu are all taken from this table, so that a window is added in one
// place.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

class TChipModels;
class TPeripheralModel;

// The window order, used for showing, closing and enabling.
enum class TDebugWindow : std::uint8_t {
    PgmMap, SRAMMap, EEPROMMap, IORegistersMap, WorkingRegisters,
    PortA, PortB, PortC, PortD, PortE, PortF,
    Processor, Timer0, Timer1, Timer2, EEPROMControl, AllInterrupts, ExternalInterrupts, WatchDogTimer, Pins,
    SRAMWatch, EEPROMWatch, PgmWatch, AnalogComparator, ADC, SPI, UART, UART0, UART1, ProcessTime,
};
inline constexpr std::size_t DebugWindowCount = 30;

// When the View menu offers a window's item.
enum class TMenuRule : std::uint8_t {
    // Enabled while the window is available for the chip.
    WhenAvailable,
    // Always enabled: the window tells itself what the chip lacks.
    Always,
    // Shown only while the window is available.
    HiddenUnless,
    // Enabled while available; the item's sub-menu is shown only while a
    // window of such an item is available.
    SubMenuFollows,
};

struct TMenuPlace {
    // The sub-menu's caption; empty for an item of the View menu itself.
    std::string_view SubMenu;
    // The item's place among the simulator items, from 0; a sub-menu
    // stands where its first item does.
    std::uint8_t Order;
    TMenuRule Rule;
};

// A window's block of the layout file and what it holds before any file
// is read.
struct TLayoutPlace {
    // The block's place in the file, from 0.
    std::uint8_t Block;
    std::int32_t Left, Top, Width, Height;
    // The block restores the window's width and height.
    bool Sizeable;
    // Shown at the first start of debugging.
    bool Showed;
};

struct TDebugWindowInfo {
    TDebugWindow Window;
    std::string_view FormName; // "ProcessorForm"
    std::string_view Caption;  // the View menu's caption, "Processor"
    TMenuPlace Menu;
    TLayoutPlace Layout;
    // The model the window shows among the machine's models; null for the
    // windows of the memories, the core and the program's names.
    TPeripheralModel* (*Model)(TChipModels& models);
};

// The rows in the window order.
const std::array<TDebugWindowInfo, DebugWindowCount>& DebugWindows();
const TDebugWindowInfo& DebugWindowInfo(TDebugWindow window);

// The layout file's blocks: every file has the first 28 (the last two,
// of the UART0 and UART1 windows, were added later and may be missing).
inline constexpr std::size_t LayoutBlockCount = DebugWindowCount;
inline constexpr std::size_t RequiredLayoutBlocks = 28;
// The window of a block.
TDebugWindow WindowOfBlock(std::size_t block);
