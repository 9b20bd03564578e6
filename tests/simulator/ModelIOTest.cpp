// What the models declare of the chip, as the machine resolves it for
// every chip: each pin a model found is hooked to that model in the pin
// model (driven, claimed, watched as declared), the UARTs' data flags stay
// set through their interrupts' entry, and a pin missing from a numbered
// UART is reported by its numbered name.

#include "support/AllModels.h"
#include "support/ChipList.h"
#include "support/ChipMachineRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

bool Watches(const TPinModel& pins, std::int32_t pin, const TPeripheralModel& model)
{
    const std::vector<TPeripheralModel*>& w = pins.Entry(pin).Watchers;
    return std::find(w.begin(), w.end(), &model) != w.end();
}

struct TPinUse {
    const char* What;
    std::int32_t Pin;
    bool Drives, Claims, Watched;
};

// Checks each use against the pin model; counts the pins found.
void ExpectHooked(const TPinModel& pins, const TPeripheralModel& model, const std::string& where,
    const std::vector<TPinUse>& uses, int& found)
{
    for (const TPinUse& u : uses) {
        SCOPED_TRACE(where + " " + u.What);
        if (!pins.Valid(u.Pin))
            continue;
        ++found;
        const TPinEntry& e = pins.Entry(u.Pin);
        // A pin may serve two functions of the model (the ATmega161's T0
        // and OC0): only what this one declares is asked.
        if (u.Drives)
            EXPECT_TRUE(e.OutputGetter.Self == &model && e.InputSetter.Self == &model);
        if (u.Claims)
            EXPECT_EQ(e.InputClaim.Self, &model);
        if (u.Watched)
            EXPECT_TRUE(Watches(pins, u.Pin, model));
        if (u.Drives || u.Claims)
            EXPECT_EQ(e.Driver, &model);
    }
}

} // namespace

TEST(ModelIO, EveryChipsDeclaredPinsAreHookedToTheirModels)
{
    int found = 0;
    for (const std::string& chip : EveryChipName()) {
        TChipMachineRig r(chip);
        ASSERT_TRUE(r.Chip.Loaded()) << chip;
        const TPinModel& pins = r.Models.Get<TPinModel>();
        for (std::size_t i = 0; const TUARTModel* u = r.Models.Find<TUARTModel>(i); ++i)
            if (u->Available)
                ExpectHooked(pins, *u, chip + " UART" + u->Suffix,
                    {{"RXD", u->RXDPin, false, true, true}, {"TXD", u->TXDPin, true, false, false}}, found);
        if (const TSPIModel& s = r.Models.Get<TSPIModel>(); s.Available)
            ExpectHooked(pins, s, chip + " SPI",
                {{"SS", s.SSPin, false, true, true}, {"SCK", s.SCKPin, true, true, true},
                    {"MOSI", s.MOSIPin, true, true, true}, {"MISO", s.MISOPin, true, true, true}},
                found);
        for (std::size_t i = 0; const TTimerModel* t = r.Models.Find<TTimerModel>(i); ++i)
            if (t->Available)
                ExpectHooked(pins, *t, chip + " Timer" + std::to_string(t->TimerNumber),
                    {{"OCA", t->OcAPin, true, false, false}, {"OCB", t->OcBPin, true, false, false},
                        {"T", t->TPin, false, false, true}, {"ICP", t->IcpPin, false, false, true}},
                    found);
    }
    // 19 chips: the UARTs', SPIs' and timers' pins of those that have them.
    EXPECT_GT(found, 100);
}

// The UART's RXC and UDRE follow its data register: entering their
// interrupts leaves them set; TXC is cleared by its entry.
TEST(ModelIO, EveryUartsDataFlagsStayThroughTheirInterruptsEntry)
{
    int checked = 0;
    for (const std::string& chip : EveryChipName()) {
        TChipMachineRig r(chip);
        ASSERT_TRUE(r.Chip.Loaded()) << chip;
        for (std::size_t n = 0; const TUARTModel* u = r.Models.Find<TUARTModel>(n); ++n) {
            if (!u->Available)
                continue;
            for (const char* flag : {"RXC", "UDRE", "TXC"}) {
                const std::string name = flag + u->Suffix;
                SCOPED_TRACE(chip + " " + name);
                std::int32_t entry = -1;
                for (std::int32_t i = 1; i < r.Chip.Model.Interrupts.GetCount() && entry < 0; ++i)
                    if (r.Chip.Model.Interrupts[i].FlagBitName == name)
                        entry = i;
                ASSERT_GE(entry, 1);
                r.Load({0x0000});
                r.Machine.CPU.SetSP(static_cast<std::uint32_t>(r.Chip.Model.SRAM.Data.size() - 1));
                TInterruptController& ic = r.Machine.Interrupts;
                ic.SetEnabled(entry, true);
                ic.SetFlag(entry, true);
                ic.SetInterruptsEnabled(true);
                r.Machine.Step();
                ASSERT_TRUE(r.Machine.InterruptEntered);
                EXPECT_EQ(ic.Flag(entry), std::string(flag) != "TXC");
                ++checked;
            }
        }
    }
    EXPECT_GE(checked, 3 * 10);
}

TEST(ModelIO, PinsMissingFromANumberedUartAreReportedByTheirNames)
{
    TChipMachineRig r("ATmega161");
    ASSERT_TRUE(r.Chip.Loaded());
    for (std::size_t i : {1u, 2u})
        r.Models.Get<TUARTModel>(i).Pins = nullptr;
    r.Chip.UI.Boxes.clear();
    r.Machine.SetupForChip();
    std::vector<std::string> texts;
    for (const auto& box : r.Chip.UI.Boxes)
        texts.push_back(box.Text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Can not autodetect \"RXD0\" pin", "Can not autodetect \"TXD0\" pin",
                         "Can not autodetect \"RXD1\" pin", "Can not autodetect \"TXD1\" pin"}));
    EXPECT_EQ(r.Models.Get<TUARTModel>(1).RXDPin, -1);
    EXPECT_EQ(r.Models.Get<TUARTModel>(2).TXDPin, -1);
}
