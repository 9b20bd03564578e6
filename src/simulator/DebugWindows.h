#pragma once
// The simulator windows, one row each: the window's place in the window
// order, its object name, its View-menu caption and place, its block of
// the project's layout file with the values a new project starts with, its
// places in the debugger's orders, and the model of the chip it shows. The
// windows of the memories, the core and the program's names have their
// rows here; a peripheral's windows have theirs with the peripheral's kind
// (TModelKind), so that a peripheral is added in its own files and one
// list of kinds. The debugger's orders, the layout file's blocks, the
// windows made with the main window and the View menu are all taken from
// the rows.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

class TChipModels;
class TPeripheralModel;

// A window: its place in the window order, used for showing, closing and
// enabling. The windows without a model are named here; a peripheral's
// window is found by its object name (DebugWindowNamed).
enum class TDebugWindow : std::uint8_t {
    PgmMap = 0, SRAMMap = 1, EEPROMMap = 2, IORegistersMap = 3, WorkingRegisters = 4,
    Processor = 11, AllInterrupts = 16, SRAMWatch = 20, EEPROMWatch = 21, PgmWatch = 22,
};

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

// What a layout block holds beyond the window's place and size.
enum class TLayoutKind : std::uint8_t { Plain, Processor, WorkingRegisters, Timer, EEPROMControl, Watch, ProcessTime };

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
    TLayoutKind Kind = TLayoutKind::Plain;
};

// The debugger's orders over the windows.
enum class TViewOrder : std::uint8_t { Setup, Reset, Refresh, AfterStep };
inline constexpr std::size_t ViewOrderCount = 4;
// A window's place in each order, from 0; NotInOrder where the debugger
// does not call the window in that order.
inline constexpr std::int8_t NotInOrder = -1;
struct TOrderPlaces {
    std::int8_t Setup, Reset, Refresh, AfterStep;
};

struct TDebugWindowInfo {
    TDebugWindow Window;
    std::string_view FormName; // "ProcessorForm"
    std::string_view Caption;  // the View menu's caption, "Processor"
    TMenuPlace Menu;
    TLayoutPlace Layout;
    TOrderPlaces Orders;
    // The model the window shows among the machine's models; null for the
    // windows of the memories, the core and the program's names.
    TPeripheralModel* (*Model)(TChipModels& models);
};

// The rows in the window order: the rows of this file and of every kind of
// model, checked once (one row per place of the window order, of each
// order, of the menu and of the layout file).
std::span<const TDebugWindowInfo> DebugWindows();
const TDebugWindowInfo& DebugWindowInfo(TDebugWindow window);
// The window of the object name; std::out_of_range for none.
TDebugWindow DebugWindowNamed(std::string_view formName);
// The windows of an order.
const std::vector<TDebugWindow>& DebugWindowOrder(TViewOrder order);

// The layout file's blocks: one per window; every file has the first 28
// (the last two were added later and may be missing).
inline constexpr std::size_t RequiredLayoutBlocks = 28;
// The window of a block.
TDebugWindow WindowOfBlock(std::size_t block);
