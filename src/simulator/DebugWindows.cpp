#include "simulator/DebugWindows.h"

#include "simulator/_ChipModels.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace {

using W = TDebugWindow;
using R = TMenuRule;
using L = TLayoutKind;
constexpr std::int8_t No = NotInOrder;

// A new project's places (the inside of each window, left and top): on a
// screen of 1280 by 1024 all below the main window's menu and tool bars as
// it first stands (three quarters of the screen, centred), in columns: the
// processor above the working registers, the pins, the timers and the
// other peripherals of one kind, the ports, and the memories below; the
// windows a program's debugging uses together stand beside one another,
// windows of the same kind share a place. The peripherals' windows stand
// with their kinds.
constexpr TDebugWindowInfo CoreWindows[] = {
    {W::PgmMap, "PgmMapForm", "Pgm Map", {"Pgm", 14, R::WhenAvailable},
        {1, 10, 655, 440, 150, true, false}, {2, 4, 3, No}, nullptr},
    {W::SRAMMap, "SRAMMapForm", "SRAM Map", {"SRAM", 12, R::SubMenuFollows},
        {2, 10, 655, 440, 150, true, false}, {4, 5, 2, 1}, nullptr},
    {W::EEPROMMap, "EEPROMMapForm", "EEPROM Map", {"EEPROM", 9, R::SubMenuFollows},
        {3, 10, 655, 440, 150, true, false}, {3, 3, 4, 3}, nullptr},
    {W::IORegistersMap, "IORegistersMapForm", "I/O Map", {"I/O Registers", 2, R::WhenAvailable},
        {4, 10, 655, 440, 150, true, false}, {5, 6, 5, No}, nullptr},
    {W::WorkingRegisters, "WorkingRegistersForm", "Working Registers", {"", 1, R::WhenAvailable},
        {5, 10, 345, 260, 360, false, true, L::WorkingRegisters}, {1, 1, 12, 0}, nullptr},
    {W::Processor, "ProcessorForm", "Processor", {"", 0, R::WhenAvailable},
        {0, 10, 240, 240, 280, false, true, L::Processor}, {12, 0, 1, 5}, nullptr},
    {W::AllInterrupts, "AllInterruptsForm", "All Interrupts", {"Interrupts", 20, R::WhenAvailable},
        {16, 995, 745, 280, 220, true, false}, {17, No, 17, No}, nullptr},
    {W::SRAMWatch, "SRAMWatchForm", "SRAM Watch", {"SRAM", 13, R::WhenAvailable},
        {20, 10, 820, 360, 160, true, false, L::Watch}, {20, 13, 20, 2}, nullptr},
    {W::EEPROMWatch, "EEPROMWatchForm", "EEPROM Watch", {"EEPROM", 10, R::WhenAvailable},
        {21, 10, 820, 360, 160, true, false, L::Watch}, {21, 14, 21, 4}, nullptr},
    {W::PgmWatch, "PgmWatchForm", "Labels", {"Pgm", 15, R::WhenAvailable},
        {22, 10, 820, 360, 160, true, false, L::Watch}, {22, 15, 22, No}, nullptr},
};

std::int8_t PlaceIn(const TOrderPlaces& p, TViewOrder order)
{
    switch (order) {
    case TViewOrder::Setup:
        return p.Setup;
    case TViewOrder::Reset:
        return p.Reset;
    case TViewOrder::Refresh:
        return p.Refresh;
    case TViewOrder::AfterStep:
        return p.AfterStep;
    }
    return No;
}

// True when the places taken are 0 to n - 1, each once.
bool Dense(std::vector<std::size_t> places)
{
    std::sort(places.begin(), places.end());
    for (std::size_t i = 0; i < places.size(); ++i)
        if (places[i] != i)
            return false;
    return true;
}

struct TWindowTable {
    std::vector<TDebugWindowInfo> Rows;
    std::vector<TDebugWindow> ByBlock;
    std::array<std::vector<TDebugWindow>, ViewOrderCount> Orders;

    TWindowTable()
    {
        Rows.assign(std::begin(CoreWindows), std::end(CoreWindows));
        for (const TModelKind* kind : ModelKinds())
            Rows.insert(Rows.end(), kind->Windows.begin(), kind->Windows.end());
        std::sort(Rows.begin(), Rows.end(),
            [](const TDebugWindowInfo& a, const TDebugWindowInfo& b) { return a.Window < b.Window; });
        std::vector<std::size_t> windows, blocks, menu;
        for (const TDebugWindowInfo& w : Rows) {
            windows.push_back(static_cast<std::size_t>(w.Window));
            blocks.push_back(w.Layout.Block);
            menu.push_back(w.Menu.Order);
        }
        bool consistent = Dense(windows) && Dense(blocks) && Dense(menu);
        ByBlock.resize(Rows.size());
        for (const TDebugWindowInfo& w : Rows)
            if (w.Layout.Block < ByBlock.size())
                ByBlock[w.Layout.Block] = w.Window;
        for (std::size_t o = 0; o < ViewOrderCount; ++o) {
            const auto order = static_cast<TViewOrder>(o);
            std::vector<std::pair<std::int8_t, TDebugWindow>> in;
            for (const TDebugWindowInfo& w : Rows)
                if (const std::int8_t p = PlaceIn(w.Orders, order); p != No)
                    in.emplace_back(p, w.Window);
            std::sort(in.begin(), in.end());
            std::vector<std::size_t> places;
            for (const auto& [p, w] : in) {
                places.push_back(static_cast<std::size_t>(p));
                Orders[o].push_back(w);
            }
            consistent = consistent && Dense(places);
        }
        if (!consistent)
            throw std::logic_error(
                "the window rows do not give one window per place of the window order, of each order, of the "
                "menu and of the layout file");
    }
};

const TWindowTable& Table()
{
    static const TWindowTable table;
    return table;
}

} // namespace

std::span<const TDebugWindowInfo> DebugWindows() { return Table().Rows; }

const TDebugWindowInfo& DebugWindowInfo(TDebugWindow window)
{
    return Table().Rows.at(static_cast<std::size_t>(window));
}

TDebugWindow DebugWindowNamed(std::string_view formName)
{
    for (const TDebugWindowInfo& w : Table().Rows)
        if (w.FormName == formName)
            return w.Window;
    throw std::out_of_range("no window " + std::string(formName));
}

const std::vector<TDebugWindow>& DebugWindowOrder(TViewOrder order)
{
    return Table().Orders.at(static_cast<std::size_t>(order));
}

TDebugWindow WindowOfBlock(std::size_t block)
{
    const std::vector<TDebugWindow>& byBlock = Table().ByBlock;
    if (block >= byBlock.size())
        throw std::out_of_range("no such layout block");
    return byBlock[block];
}
