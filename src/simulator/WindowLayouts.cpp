#include "simulator/WindowLayouts.h"

#include "chip/_ProcessorState.h"
#include "platform/SysUtils.h"

namespace {

std::int32_t ClampRadix(std::int32_t base)
{
    return base < 0 || base > RadixHex ? RadixHex : base;
}

const char* SignText(bool s) { return s ? "Signed" : "Unsigned"; }

const char* BoolText(bool b) { return b ? "True" : "False"; }

void SaveDisplays(std::vector<std::string>& lines, const std::vector<TNamedDisplay>& rows)
{
    for (const TNamedDisplay& row : rows) {
        lines.push_back(row.Name);
        lines.push_back(std::to_string(row.Display.Base));
        lines.push_back(SignText(row.Display.Signed));
    }
    lines.emplace_back();
}

} // namespace

// ---------------------------------------------------------------- the common block

TWindowLayout::TWindowLayout(std::string name, std::int32_t left, std::int32_t top, std::int32_t width,
    std::int32_t height, bool sizeable, bool showed)
    : Name(std::move(name)), Left(left), Top(top), Width(width), Height(height), Sizeable(sizeable), Showed(showed)
{
}

void TWindowLayout::SaveLayout(std::vector<std::string>& lines) const
{
    lines.emplace_back();
    lines.push_back(Name + ":");
    lines.push_back(std::to_string(Left));
    lines.push_back(std::to_string(Top));
    lines.push_back(std::to_string(Width));
    lines.push_back(std::to_string(Height));
    lines.push_back(Showed ? "Showed" : "None");
    lines.push_back(Minimized ? "Minimazed" : "Normal");
}

void TWindowLayout::LoadLayout(TLineReader& in)
{
    in.ReadLine(); // the empty line
    in.ReadLine(); // the name: blocks are taken by position
    Left = in.ReadInteger();
    Top = in.ReadInteger();
    // Kept as the file has them: a window that is not sizeable takes only
    // its position from them once it exists.
    Width = in.ReadInteger();
    Height = in.ReadInteger();
    Showed = in.ReadLine() == "Showed";
    Minimized = in.ReadLine() != "Normal";
}

// ---------------------------------------------------------------- processor

TProcessorLayout::TProcessorLayout(TProcessorState& processor)
    : TWindowLayout("ProcessorForm", 40, 40, 240, 280, false, true), Processor(processor)
{
}

void TProcessorLayout::SaveLayout(std::vector<std::string>& lines) const
{
    TWindowLayout::SaveLayout(lines);
    lines.push_back(std::to_string(Processor.ClockFrequency));
    lines.push_back(std::to_string(Processor.StackLimit));
}

void TProcessorLayout::LoadLayout(TLineReader& in)
{
    TWindowLayout::LoadLayout(in);
    const std::int32_t clock = in.ReadInteger();
    if (clock <= 0) {
        // Every model that divides by the clock would divide by nothing.
        Processor.ClockFrequency = DefaultClock;
        throw EDamagedFile("A clock frequency of " + std::to_string(clock) + " Hz");
    }
    Processor.ClockFrequency = clock;
    Processor.StackLimit = in.ReadInteger();
}

// ---------------------------------------------------------------- working registers

TWorkingRegistersLayout::TWorkingRegistersLayout()
    : TWindowLayout("WorkingRegistersForm", 300, 40, 260, 360, false, true)
{
}

void TWorkingRegistersLayout::SaveLayout(std::vector<std::string>& lines) const
{
    TWindowLayout::SaveLayout(lines);
    for (std::size_t n = 0; n < 32; ++n) {
        if (n < Registers.size()) {
            lines.push_back(std::to_string(Registers[n].Base));
            lines.push_back(SignText(Registers[n].Signed));
        } else {
            lines.emplace_back("2");
            lines.emplace_back("Unsigned");
        }
    }
    SaveDisplays(lines, Variables);
}

void TWorkingRegistersLayout::LoadLayout(TLineReader& in)
{
    TWindowLayout::LoadLayout(in);
    Registers.clear();
    for (int n = 0; n < 32; ++n) {
        const std::string& line = in.ReadLine();
        if (line.empty())
            break;
        std::int32_t base = 0;
        if (!ParseInt32(line, base))
            throw EDamagedFile("Not an integer: " + line);
        const bool sign = in.ReadLine() == "Signed";
        Registers.push_back({ClampRadix(base), sign});
    }
    Variables.clear();
    for (;;) {
        const std::string name = in.ReadLine();
        if (name.empty())
            break;
        const std::int32_t base = ClampRadix(in.ReadInteger());
        const bool sign = in.ReadLine() == "Signed";
        Variables.push_back({name, {base, sign}});
    }
}

void TWorkingRegistersLayout::NewProject()
{
    Registers.clear();
    Variables.clear();
}

// ---------------------------------------------------------------- timers

TTimerLayout::TTimerLayout(std::string name, std::int32_t left, std::int32_t top)
    : TWindowLayout(std::move(name), left, top, 340, 280, false, false)
{
}

void TTimerLayout::SaveLayout(std::vector<std::string>& lines) const
{
    TWindowLayout::SaveLayout(lines);
    for (std::int32_t base : RowBases)
        lines.push_back(std::to_string(base));
}

void TTimerLayout::LoadLayout(TLineReader& in)
{
    TWindowLayout::LoadLayout(in);
    std::array<std::int32_t, 4> bases{};
    for (std::int32_t& base : bases)
        base = ClampRadix(in.ReadInteger());
    RowBases = bases;
}

// ---------------------------------------------------------------- EEPROM control

TEEPROMControlLayout::TEEPROMControlLayout() : TWindowLayout("EEPROMControlForm", 360, 200, 260, 220, false, false) {}

void TEEPROMControlLayout::SaveLayout(std::vector<std::string>& lines) const
{
    TWindowLayout::SaveLayout(lines);
    lines.push_back(std::to_string(WriteCycles));
}

void TEEPROMControlLayout::LoadLayout(TLineReader& in)
{
    TWindowLayout::LoadLayout(in);
    // Older files have no such line: the empty line of the next block (or
    // the end) is left for the next block to read.
    const std::string* line = in.Peek();
    if (!line || line->empty())
        return;
    in.Skip();
    ParseInt32(*line, WriteCycles);
}

// ---------------------------------------------------------------- watches

TWatchLayout::TWatchLayout(std::string name, std::int32_t left, std::int32_t top)
    : TWindowLayout(std::move(name), left, top, 360, 160, true, false)
{
}

void TWatchLayout::SaveLayout(std::vector<std::string>& lines) const
{
    TWindowLayout::SaveLayout(lines);
    SaveDisplays(lines, Watches);
}

void TWatchLayout::LoadLayout(TLineReader& in)
{
    TWindowLayout::LoadLayout(in);
    Watches.clear();
    for (;;) {
        const std::string name = in.ReadLine();
        if (name.empty())
            return;
        // A triple cut by the end of the file is dropped; the next block
        // then finds the end.
        if (in.AtEnd())
            return;
        const std::int32_t base = ClampRadix(in.ReadInteger());
        if (in.AtEnd())
            return;
        const bool sign = in.ReadLine() == "Signed";
        Watches.push_back({name, {base, sign}});
    }
}

// ---------------------------------------------------------------- stopwatches

TProcessTimeLayout::TProcessTimeLayout() : TWindowLayout("ProcessTimeForm", 420, 260, 300, 210, false, false) {}

void TProcessTimeLayout::SaveLayout(std::vector<std::string>& lines) const
{
    TWindowLayout::SaveLayout(lines);
    for (const TStopwatchSettings& s : Stopwatches) {
        lines.push_back(BoolText(s.StopEnable));
        lines.push_back(std::to_string(s.Limit));
        lines.push_back(BoolText(s.ClearAfterStop));
    }
}

void TProcessTimeLayout::LoadLayout(TLineReader& in)
{
    TWindowLayout::LoadLayout(in);
    for (TStopwatchSettings& s : Stopwatches) {
        s.StopEnable = in.ReadLine() == "True";
        s.Limit = in.ReadInteger();
        s.ClearAfterStop = in.ReadLine() == "True";
    }
}

// ---------------------------------------------------------------- the 28 blocks

TWindowLayouts::TWindowLayouts(TProcessorState& processor)
{
    auto add = [this](auto block) {
        auto* raw = block.get();
        Blocks.push_back(std::move(block));
        return raw;
    };
    auto plain = [&](const char* name, std::int32_t left, std::int32_t top, std::int32_t width,
                     std::int32_t height, bool sizeable) {
        add(std::make_unique<TWindowLayout>(name, left, top, width, height, sizeable, false));
    };
    Processor = add(std::make_unique<TProcessorLayout>(processor));
    plain("PgmMapForm", 60, 360, 440, 150, true);
    plain("SRAMMapForm", 80, 380, 440, 150, true);
    plain("EEPROMMapForm", 100, 400, 440, 150, true);
    plain("IORegistersMapForm", 120, 420, 440, 150, true);
    WorkingRegisters = add(std::make_unique<TWorkingRegistersLayout>());
    const char* const ports[] = {"PortAForm", "PortBForm", "PortCForm", "PortDForm", "PortEForm", "PortFForm"};
    for (int i = 0; i < 6; ++i)
        plain(ports[i], 580, 40 + 30 * i, 260, 130, false);
    const char* const timers[] = {"Timer0Form", "Timer1Form", "Timer2Form"};
    for (int i = 0; i < 3; ++i)
        Timers[static_cast<std::size_t>(i)] = add(std::make_unique<TTimerLayout>(timers[i], 320 + 30 * i, 80 + 30 * i));
    EEPROMControl = add(std::make_unique<TEEPROMControlLayout>());
    plain("AllInterruptsForm", 140, 200, 320, 220, true);
    plain("ExternalInterruptsForm", 160, 220, 260, 160, false);
    plain("WatchDogTimerForm", 180, 240, 260, 160, false);
    plain("PinsForm", 600, 240, 320, 320, true);
    const char* const watches[] = {"SRAMWatchForm", "EEPROMWatchForm", "PgmWatchForm"};
    for (int i = 0; i < 3; ++i)
        Watches[static_cast<std::size_t>(i)] = add(std::make_unique<TWatchLayout>(watches[i], 200 + 30 * i, 300 + 30 * i));
    plain("AnalogComparatorForm", 240, 120, 260, 160, false);
    plain("ADCForm", 260, 140, 320, 220, false);
    plain("SPIForm", 280, 160, 260, 220, false);
    plain("UARTForm", 300, 180, 320, 260, false);
    ProcessTime = add(std::make_unique<TProcessTimeLayout>());
}

void TWindowLayouts::SaveLayout(std::vector<std::string>& lines) const
{
    for (const auto& block : Blocks) {
        if (block->View)
            block->View->CaptureLayout(*block);
        block->SaveLayout(lines);
    }
}

void TWindowLayouts::LoadLayout(TLineReader& in)
{
    for (const auto& block : Blocks) {
        try {
            block->LoadLayout(in);
        } catch (...) {
            if (block->View)
                block->View->ApplyLayout(*block);
            throw;
        }
        if (block->View)
            block->View->ApplyLayout(*block);
    }
}

void TWindowLayouts::NewProject()
{
    for (const auto& block : Blocks)
        block->NewProject();
}
