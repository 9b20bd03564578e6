// The analog comparator as Timer 1's capture input: with ACIC set an
// edge of the comparator's output captures as an edge of the ICP pin
// does, with the edge select and the noise canceller, on every chip that
// has the bit. The comparator looks after each instruction; the timer
// samples its output from the next cycle on. Each case also runs with
// the machine advancing every model one cycle at a time, the reference
// the counting in one go is held to, with and without the capture
// interrupt enabled.

#include "support/ChipMachineRig.h"
#include "support/AllModels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

class TRig : public TChipMachineRig {
public:
    using TChipMachineRig::TChipMachineRig;
    bool Get(const char* bit) { return Bit(bit).Get(Model.SRAM.Data.data()); }
    unsigned Capture() { return Data(Reg("ICR1H")) * 256u + Data(Reg("ICR1L")); }
};

enum class TEdge { ComparatorRise, ComparatorFall, PinRise };

struct TCaptureCase {
    std::string Name;
    const char* Chip;
    bool Acic, RisingSelected, NoiseCanceller;
    TEdge Edge;
    int Delay; // capture this many cycles after the edge's instruction; -1: none
};
void PrintTo(const TCaptureCase& c, std::ostream* os) { *os << c.Name; }

class ComparatorCapture : public ::testing::TestWithParam<TCaptureCase> {};

struct TOutcome {
    bool Flag = false;
    unsigned Icr = 0, Edge = 0;
};

// After the edge, eleven NOPs in single steps or in one run.
TOutcome RunCase(const TCaptureCase& c, bool reference, bool interrupt, bool oneRun)
{
    TRig r(c.Chip);
    EXPECT_TRUE(r.Chip.Loaded());
    r.Load(std::vector<std::uint16_t>(64, 0x0000)); // NOPs
    r.Machine.OneCycleAtATime = reference;
    TAnalogComparatorModel& ac = r.Models.Get<TAnalogComparatorModel>();
    const std::int32_t icp = r.Models.Get<TTimerModel>(1).IcpPin;
    EXPECT_GE(icp, 0);
    // Timer 1 at CK from cycle 0: TCNT1 reads the cycle.
    r.Set("CS10");
    if (c.RisingSelected)
        r.Set("ICES1");
    if (c.NoiseCanceller)
        r.Set("ICNC1");
    if (c.Acic)
        r.Set("ACIC");
    if (interrupt)
        r.Set("TICIE1");
    const bool fall = c.Edge == TEdge::ComparatorFall;
    r.Models.Get<TPinModel>().SetPinAnalog(ac.PositivePin, fall ? 700 : 300);
    r.Models.Get<TPinModel>().SetPinAnalog(ac.NegativePin, 500);
    r.Models.Get<TPinModel>().SetPinLevel(icp, false);
    for (int i = 0; i < 6; ++i)
        r.Machine.Step();
    // The capture that the first look of a falling case starts from.
    r.Bit("ICF1").Set(r.Model.SRAM.Data.data(), false);
    if (c.Edge == TEdge::PinRise)
        r.Models.Get<TPinModel>().SetPinLevel(icp, true);
    else
        r.Models.Get<TPinModel>().SetPinAnalog(ac.PositivePin, fall ? 300 : 700);
    TOutcome o;
    o.Edge = static_cast<unsigned>(r.Machine.CPU.CycleCounter) + 1;
    if (oneRun) {
        TMachine::TRun run;
        run.MaxSteps = 11;
        r.Machine.Run(run);
    } else {
        for (int i = 0; i < 11; ++i)
            r.Machine.Step();
    }
    o.Flag = r.Get("ICF1");
    o.Icr = r.Capture();
    return o;
}

TEST_P(ComparatorCapture, AsTheCapturePinDoes)
{
    const TCaptureCase& c = GetParam();
    for (const bool interrupt : {false, true})
        for (const bool oneRun : {false, true}) {
            const TOutcome o = RunCase(c, false, interrupt, oneRun);
            const std::string with = std::string(interrupt ? "with the interrupt enabled" : "without the interrupt") +
                                     (oneRun ? ", one run" : ", single steps");
            EXPECT_EQ(o.Flag, c.Delay >= 0) << with;
            if (c.Delay >= 0) {
                EXPECT_EQ(o.Icr, o.Edge + static_cast<unsigned>(c.Delay)) << with;
            }
            const TOutcome ref = RunCase(c, true, interrupt, oneRun);
            EXPECT_EQ(o.Flag, ref.Flag) << "against the reference, " << with;
            EXPECT_EQ(o.Icr, ref.Icr) << "against the reference, " << with;
        }
}

std::vector<TCaptureCase> Cases()
{
    std::vector<TCaptureCase> cases;
    for (const char* chip : {"ATmega163", "AT90S8515", "AT90S2313", "AT90S4433", "AT90S8535"}) {
        auto add = [&](const char* what, bool acic, bool rising, bool icnc, TEdge edge, int delay) {
            cases.push_back({std::string(chip) + what, chip, acic, rising, icnc, edge, delay});
        };
        add("RisingEdgeCaptures", true, true, false, TEdge::ComparatorRise, 1);
        add("FallingEdgeCaptures", true, false, false, TEdge::ComparatorFall, 1);
        add("NoiseCancellerTakesFourSamples", true, true, true, TEdge::ComparatorRise, 4);
        add("OtherEdgeDoesNotCapture", true, true, false, TEdge::ComparatorFall, -1);
        add("NoCaptureWithoutAcic", false, true, false, TEdge::ComparatorRise, -1);
        add("CapturePinLeftAsideWithAcic", true, true, false, TEdge::PinRise, -1);
        // A pin set from outside is sampled in the instruction's own cycle.
        add("CapturePinWithoutAcic", false, true, false, TEdge::PinRise, 0);
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Chips, ComparatorCapture, ::testing::ValuesIn(Cases()),
    [](const ::testing::TestParamInfo<TCaptureCase>& i) { return i.param.Name; });

} // namespace
