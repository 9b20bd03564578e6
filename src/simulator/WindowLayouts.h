#pragma once
// The simulator's tool windows as the project's layout file keeps them:
// one block per window, in the order of the window table (DebugWindows.h),
// each the common lines (an
// empty line, the window's name and ":", Left, Top, Width, Height, "Showed"
// or "None", "Minimazed" or "Normal") followed by the lines of its own that
// some windows add: the processor window its clock frequency and stack
// limit, the working registers their rows' display settings, the timers
// their rows' radixes, the EEPROM control window its write cycles, the
// watches their shown names, the stopwatches their settings.
//
// These blocks hold what a window keeps between runs, whether or not the
// window itself exists yet: the windows of the simulator take their
// position and settings from here and give them back.
//
// Blocks are read by position; the texts of the empty and name lines are
// not compared. A number that is no integer, a negative width or height,
// or a file that ends early, fails the read (EDamagedFile); what was read
// before stays applied. The blocks of the UART0 and UART1 windows came
// last and later: a file that ends before them is whole.

#include "platform/TextLines.h"
#include "simulator/DebugWindows.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TChipModels;
class TProcessorState;
class TWindowLayout;

// The window that a block belongs to, once it exists: it gives its
// position, size and state to the block before the block is written, and
// takes them from the block after it was read.
class IWindowLayoutView {
public:
    virtual ~IWindowLayoutView() = default;
    virtual void CaptureLayout(TWindowLayout& block) = 0;
    virtual void ApplyLayout(const TWindowLayout& block) = 0;
};

// A radix index of the windows' value tables: 0 binary, 1 octal, 2
// decimal, 3 hexadecimal.
inline constexpr std::int32_t RadixHex = 3;

class TWindowLayout {
public:
    TWindowLayout(std::string name, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
        bool sizeable, bool showed);
    // The window's row of the table: its name and a new project's values.
    explicit TWindowLayout(const TDebugWindowInfo& window);
    virtual ~TWindowLayout() = default;

    // The common lines, then the window's own.
    virtual void SaveLayout(std::vector<std::string>& lines) const;
    virtual void LoadLayout(TLineReader& in);
    // A new project: what the window keeps for the program's names is
    // dropped (only the register and watch windows keep any).
    virtual void NewProject() {}

    std::string Name; // the window's object name
    std::int32_t Left, Top, Width, Height;
    // A sizeable window takes its width and height from the block; any
    // other keeps its designed size.
    bool Sizeable;
    bool Showed;
    bool Minimized = false;
    // The window of the block; none until the window is made.
    IWindowLayoutView* View = nullptr;
};

// The processor window: the clock frequency and the stack limit, kept in
// the processor facts. A clock frequency of 0 or below is refused: the
// processor gets 4 MHz and the read fails.
class TProcessorLayout : public TWindowLayout {
public:
    explicit TProcessorLayout(TProcessorState& processor);
    void SaveLayout(std::vector<std::string>& lines) const override;
    void LoadLayout(TLineReader& in) override;
    static constexpr std::int32_t DefaultClock = 4000000;

private:
    TProcessorState& Processor;
};

// A row's display: its radix (clamped to 0 .. 3, anything else reads as
// hexadecimal) and whether it is signed.
struct TRowDisplay {
    std::int32_t Base = RadixHex;
    bool Signed = false;
    friend bool operator==(const TRowDisplay&, const TRowDisplay&) = default;
};

struct TNamedDisplay {
    std::string Name;
    TRowDisplay Display;
    friend bool operator==(const TNamedDisplay&, const TNamedDisplay&) = default;
};

// The working registers: r0 to r31 and the multi-byte register variables.
class TWorkingRegistersLayout : public TWindowLayout {
public:
    TWorkingRegistersLayout();
    void SaveLayout(std::vector<std::string>& lines) const override;
    void LoadLayout(TLineReader& in) override;
    void NewProject() override;

    // Up to 32 rows; a register without a row is written as decimal and
    // unsigned.
    std::vector<TRowDisplay> Registers;
    std::vector<TNamedDisplay> Variables;
};

// A timer window: the radixes of its rows 1 to 4.
class TTimerLayout : public TWindowLayout {
public:
    explicit TTimerLayout(const TDebugWindowInfo& window);
    void SaveLayout(std::vector<std::string>& lines) const override;
    void LoadLayout(TLineReader& in) override;

    std::array<std::int32_t, 4> RowBases{RadixHex, RadixHex, RadixHex, RadixHex};
};

// The EEPROM control window: its write cycles. The line is optional: a
// missing one leaves the value, and so does a line that is no number.
class TEEPROMControlLayout : public TWindowLayout {
public:
    explicit TEEPROMControlLayout(const TDebugWindowInfo& window);
    void SaveLayout(std::vector<std::string>& lines) const override;
    void LoadLayout(TLineReader& in) override;

    std::int32_t WriteCycles = 40000;
};

// A watch window: the shown watches by name, with their display.
class TWatchLayout : public TWindowLayout {
public:
    explicit TWatchLayout(const TDebugWindowInfo& window);
    void SaveLayout(std::vector<std::string>& lines) const override;
    void LoadLayout(TLineReader& in) override;
    void NewProject() override { Watches.clear(); }

    std::vector<TNamedDisplay> Watches;
};

struct TStopwatchSettings {
    bool StopEnable = false;
    std::int32_t Limit = 1000;
    bool ClearAfterStop = false;
    friend bool operator==(const TStopwatchSettings&, const TStopwatchSettings&) = default;
};

// The stopwatches window: four stopwatches' settings.
class TProcessTimeLayout : public TWindowLayout {
public:
    explicit TProcessTimeLayout(const TDebugWindowInfo& window);
    void SaveLayout(std::vector<std::string>& lines) const override;
    void LoadLayout(TLineReader& in) override;

    std::array<TStopwatchSettings, 4> Stopwatches{};
};

// The blocks in the layout file's order.
class TWindowLayouts {
public:

    explicit TWindowLayouts(TProcessorState& processor);

    // Each window's state taken into its block first.
    void SaveLayout(std::vector<std::string>& lines) const;
    // Each block in turn, each handed to its window once read (also the
    // part of a block read before a failure); a failure stops the reading
    // there. The blocks after the first RequiredLayoutBlocks are read when
    // the file goes on.
    void LoadLayout(TLineReader& in);
    // Empties the register and watch windows' lists.
    void NewProject();

    // The settings the models keep (the EEPROM's write time, the
    // stopwatches' stops and limits) belong to the machine, not to a
    // window: with the machine's models given, a load puts them into the
    // models and a save takes them from there, whether
    // or not a window shows them.
    TChipModels* Models = nullptr;

    // One block per window.
    std::size_t Count() const { return Blocks.size(); }
    TWindowLayout& operator[](std::size_t i) { return *Blocks[i]; }
    const TWindowLayout& operator[](std::size_t i) const { return *Blocks[i]; }
    // The block of a window.
    TWindowLayout& Block(TDebugWindow window) { return *Blocks[DebugWindowInfo(window).Layout.Block]; }
    const TWindowLayout& Block(TDebugWindow window) const { return *Blocks[DebugWindowInfo(window).Layout.Block]; }

    TProcessorLayout* Processor;
    TWorkingRegistersLayout* WorkingRegisters;
    std::array<TTimerLayout*, 3> Timers;
    TEEPROMControlLayout* EEPROMControl;
    std::array<TWatchLayout*, 3> Watches; // SRAM, EEPROM, program
    TProcessTimeLayout* ProcessTime;

private:
    void GiveToModels() const;
    void TakeFromModels() const;

    std::vector<std::unique_ptr<TWindowLayout>> Blocks;
};
