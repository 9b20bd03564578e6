#include "simulator/WindowLayouts.h"

#include "chip/_ProcessorState.h"
#include "platform/SysUtils.h"
#include "simulator/_ChipModels.h"
#include "simulator/_EEPROMControl.h"
#include "simulator/_Stopwatches.h"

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

TWindowLayout::TWindowLayout(const TDebugWindowInfo& w)
    : TWindowLayout(std::string(w.FormName), w.Layout.Left, w.Layout.Top, w.Layout.Width, w.Layout.Height,
          w.Layout.Sizeable, w.Layout.Showed)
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
    // its position from them once it exists. A negative size is no size.
    const std::int32_t width = in.ReadInteger();
    const std::int32_t height = in.ReadInteger();
    if (width < 0 || height < 0)
        throw EDamagedFile("A window of " + std::to_string(width) + " by " + std::to_string(height) + " pixels");
    Width = width;
    Height = height;
    Showed = in.ReadLine() == "Showed";
    Minimized = in.ReadLine() != "Normal";
}

// ---------------------------------------------------------------- processor

TProcessorLayout::TProcessorLayout(TProcessorState& processor)
    : TWindowLayout(DebugWindowInfo(TDebugWindow::Processor)), Processor(processor)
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
    : TWindowLayout(DebugWindowInfo(TDebugWindow::WorkingRegisters))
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

TTimerLayout::TTimerLayout(const TDebugWindowInfo& window) : TWindowLayout(window) {}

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

TEEPROMControlLayout::TEEPROMControlLayout(const TDebugWindowInfo& window) : TWindowLayout(window) {}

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

TWatchLayout::TWatchLayout(const TDebugWindowInfo& window) : TWindowLayout(window) {}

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

TProcessTimeLayout::TProcessTimeLayout(const TDebugWindowInfo& window) : TWindowLayout(window) {}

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

// ---------------------------------------------------------------- the blocks

TWindowLayouts::TWindowLayouts(TProcessorState& processor)
{
    using L = TLayoutKind;
    std::size_t timers = 0, watches = 0;
    const std::size_t count = DebugWindows().size();
    for (std::size_t b = 0; b < count; ++b) {
        const TDebugWindowInfo& w = DebugWindowInfo(WindowOfBlock(b));
        switch (w.Layout.Kind) {
        case L::Processor:
            Blocks.push_back(std::make_unique<TProcessorLayout>(processor));
            Processor = static_cast<TProcessorLayout*>(Blocks.back().get());
            break;
        case L::WorkingRegisters:
            Blocks.push_back(std::make_unique<TWorkingRegistersLayout>());
            WorkingRegisters = static_cast<TWorkingRegistersLayout*>(Blocks.back().get());
            break;
        case L::Timer:
            Blocks.push_back(std::make_unique<TTimerLayout>(w));
            Timers.at(timers++) = static_cast<TTimerLayout*>(Blocks.back().get());
            break;
        case L::EEPROMControl:
            Blocks.push_back(std::make_unique<TEEPROMControlLayout>(w));
            EEPROMControl = static_cast<TEEPROMControlLayout*>(Blocks.back().get());
            break;
        case L::Watch:
            Blocks.push_back(std::make_unique<TWatchLayout>(w));
            Watches.at(watches++) = static_cast<TWatchLayout*>(Blocks.back().get());
            break;
        case L::ProcessTime:
            Blocks.push_back(std::make_unique<TProcessTimeLayout>(w));
            ProcessTime = static_cast<TProcessTimeLayout*>(Blocks.back().get());
            break;
        case L::Plain:
            Blocks.push_back(std::make_unique<TWindowLayout>(w));
            break;
        }
    }
}

void TWindowLayouts::GiveToModels() const
{
    if (!Models)
        return;
    if (TEEPROMControl* eeprom = Models->Find<TEEPROMControl>())
        eeprom->WriteCycles = EEPROMControl->WriteCycles;
    TStopwatches* stopwatches = Models->Find<TStopwatches>();
    for (std::size_t i = 0; stopwatches && i < TStopwatches::Count && i < ProcessTime->Stopwatches.size(); ++i) {
        TStopwatch& s = stopwatches->Stopwatches[i];
        const TStopwatchSettings& b = ProcessTime->Stopwatches[i];
        s.StopEnable = b.StopEnable;
        s.Limit = b.Limit;
        s.ClearAfterStop = b.ClearAfterStop;
    }
}

void TWindowLayouts::TakeFromModels() const
{
    if (!Models)
        return;
    if (const TEEPROMControl* eeprom = Models->Find<TEEPROMControl>())
        EEPROMControl->WriteCycles = eeprom->WriteCycles;
    const TStopwatches* stopwatches = Models->Find<TStopwatches>();
    for (std::size_t i = 0; stopwatches && i < TStopwatches::Count && i < ProcessTime->Stopwatches.size(); ++i) {
        const TStopwatch& s = stopwatches->Stopwatches[i];
        ProcessTime->Stopwatches[i] = {s.StopEnable, s.Limit, s.ClearAfterStop};
    }
}

void TWindowLayouts::SaveLayout(std::vector<std::string>& lines) const
{
    TakeFromModels();
    for (const auto& block : Blocks) {
        if (block->View)
            block->View->CaptureLayout(*block);
        block->SaveLayout(lines);
    }
}

void TWindowLayouts::LoadLayout(TLineReader& in)
{
    for (std::size_t b = 0; b < Blocks.size(); ++b) {
        const auto& block = Blocks[b];
        if (b >= RequiredLayoutBlocks && in.AtEnd())
            return;
        try {
            block->LoadLayout(in);
        } catch (...) {
            GiveToModels();
            if (block->View)
                block->View->ApplyLayout(*block);
            throw;
        }
        GiveToModels();
        if (block->View)
            block->View->ApplyLayout(*block);
    }
}

void TWindowLayouts::NewProject()
{
    for (const auto& block : Blocks)
        block->NewProject();
}
