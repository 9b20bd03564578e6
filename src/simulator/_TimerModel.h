#pragma once
// One timer/counter of the chip, from the chip's timer description: the
// clock source chosen by the clock-select field (the system clock divided
// or multiplied, an edge of the T pin, or on a timer with an AS bit the
// prescaled clock or the T pin's rising edges), counting up, or up and
// down in phase-correct PWM, to the top value the PWM mode gives; the
// overflow flag; clear on compare match; two compare units with their
// output modes driving the OCnA / OCnB pins (double-buffered compare
// values in PWM while the timer runs); input capture with noise canceller
// and edge select; forced compare. The registers live in the data space.
// Interrupts are the interrupt controller's: it reads the flags through
// the chip's table.
//
// The prescaler of a synchronous timer is free running (one origin, see
// SharedOrigin); that of a timer with an AS bit counts its own clock while
// the timer runs.
//
// Tick is the rule of one clock cycle. AdvanceTo runs it at every cycle
// where it may do more than count (an overflow, a compare value, the top,
// an edge of the T pin, the samples of the capture pin after a change, a
// forced compare) and counts the cycles in between in one go.
//
// A compare is made once per count of the counter, whatever the clock
// source, so that a counter standing past its compare value (an external
// clock between edges) does not match again every cycle. With clear on
// compare the count that leaves the compare value gives 0 and makes the
// match, so that a period lasts the compare value + 1 counts, as on the
// chips.
//
// Timer 1 of the AT90S chips matches otherwise outside PWM: the match is
// the count that reaches a compare value (a program's write of the
// counter or of the compare value makes none), and it acts in the CPU
// clock cycle after that count: the flag, the output, and with clear on
// compare A the counter reset to 0 (that cycle's count, at CK, is lost).
// So at CK a period lasts the compare value + 1 cycles, at CK/N the
// compare value times N.

#include "simulator/_IORefs.h"
#include "simulator/_Machine.h"
#include "simulator/_PinModel.h"

#include <array>
#include <cstdint>
#include <string>

class TChip;
class TCustomAC;
class TCustomTimer;
template <class M, class D>
struct TIOItem;

struct TClockSource {
    char Kind = 0; // 'C' system clock, 'T' external pin; 0 when not recognised
    char Op = 0;   // with 'C': '*' or '/'; with 'T': '+' rising, '-' falling edge
    std::int32_t Factor = 0;
};

class TTimerModel : public TPeripheralModel {
public:
    explicit TTimerModel(std::int32_t number) : TimerNumber(number) {}

    // Bound by the owner before the set-up: the chip's description of this
    // timer (none: the timer is absent), the chip, whose CTCPWM tells at
    // set-up whether its PWM with CTC set is fast PWM (none: never), and
    // the pin model (none: no pins).
    const TCustomTimer* Description = nullptr;
    const TChip* Chip = nullptr;
    TPinModel* Pins = nullptr;
    std::uint32_t CTCPWM = 0;
    // Bound by the owner: the chip's analog comparator, whose output the
    // capture unit samples instead of the ICP pin while ACIC is set (none,
    // or a timer without capture: never).
    const TCustomAC* Comparator = nullptr;
    TIOBitRef Acic, Aco;

    void Join(TChipModels& models, const TPeripherialComponents* periphery, TChip* chip) override;
    void SetupForChip(TMachine& machine) override;
    void Reset() override;
    void Resume() override;
    void AdvanceTo(std::int64_t cycle) override;
    std::int64_t NextEvent() override;
    void Accessed(std::uint32_t address, bool write) override;
    bool WatchesPin(std::int32_t pin) const override;

    // One clock cycle of the timer.
    void Tick();
    // Before a write of a 16-bit register's high byte: the byte as it
    // stands, which the write leaves (it goes to TEMP).
    void BringUpFor(std::uint32_t address, std::int64_t cycle) override;

    // The 16-bit registers' temporary byte: a read of a low byte takes the
    // high byte into it, and the read of the high byte gives it; a write of
    // a high byte goes into it, and the write of the low byte writes both
    // bytes at once, as on the chips.
    std::uint8_t Temp = 0;

    // The clock-select captions decoded; an unknown caption gives the error
    // box and leaves its entry as it was. At most 16 are read.
    void DecodeClockSources(IUserServices& ui, const std::vector<std::string>& captions);

    const std::int32_t TimerNumber;
    std::array<TClockSource, 16> ClockSources{};
    std::int32_t CounterWidth = 1;
    std::int32_t Top = 255;
    std::int32_t ClockSelect = 0, PwmMode = 0, ComA = 0, ComB = 0, PrevComA = 0, PrevComB = 0;
    std::int32_t OcrA = 0, OcrB = 0, OcrALatch = 0, OcrBLatch = 0;
    std::int32_t Counter = 0;
    std::int32_t Direction = 1;
    std::int32_t PrescalerCount = 0;
    std::int32_t TPin = -1, IcpPin = -1;
    std::int32_t OcAPin = -1, OcBPin = -1;
    std::uint8_t TLevel = 0, TLevelPrev = 0;
    std::uint8_t CaptureHistory = 0;
    std::uint8_t OutputA = 0, OutputB = 0;
    // The compare matches act in the cycle after the count that reaches
    // the compare value (the AT90S chips' Timer 1); the matches waiting
    // for that cycle.
    bool MatchAfterCount = false;
    bool PendingA = false, PendingB = false;
    // The bit whose write of 1 resets the timer's prescaler and reads 0
    // after (SFIOR's PSR10 of Timers 0 and 1, PSR2, the ATtiny15's PSR0
    // and PSR1); PsrClears: this timer clears it (PSR10: Timer 1, which
    // comes after Timer 0).
    TIOBitRef Psr;
    bool PsrClears = false;
    // The prescaler of a timer without an AS bit runs free from the
    // system clock, whatever the clock select: from the cycle in its
    // origin (the reset, a prescaler reset's write) a divided clock counts
    // at every whole number of its periods, so that a timer started
    // between two of them counts first after less than a period, and
    // timers that share the prescaler count in the same cycles. The
    // origin the timers without an own prescaler reset bit share (bound by
    // the owner; none: each timer its own).
    std::int64_t* SharedOrigin = nullptr;
    // The update busy bits of a timer with an AS bit (TCNnUB, OCRnUB,
    // TCRnUB: the counter, the compare value, the control register).
    // Written while the clock is asynchronous, a register is taken over
    // at the second rising edge of that clock after the write, and its bit
    // reads 1 until then (the value itself is taken at once). The edges
    // each still waits for (0: none).
    std::array<std::int8_t, 3> UpdateEdges{};

private:
    void ReadRegisters(const std::uint8_t* data);
    // hold: the counter was reset by a match in this cycle and does not
    // count.
    void Prescale(std::uint8_t* data, bool hold);
    // The matches of the count of the previous cycle (MatchAfterCount);
    // true when the counter was reset.
    bool PendingMatches(std::uint8_t* data);
    void Increment(std::uint8_t* data);
    void Compare(std::uint8_t* data);
    void InputCapture(std::uint8_t* data);
    void ForceCompare(std::uint8_t* data);
    // edges: the T pin's edges counted in this cycle.
    void WriteBack(std::uint8_t* data, bool edges);
    // The update busy bits: a write of an owned register, an edge of the
    // asynchronous clock, the bits shown as they stand.
    bool Updating() const { return (UpdateEdges[0] | UpdateEdges[1] | UpdateEdges[2]) != 0; }
    void UpdateWritten(std::int32_t address, std::uint8_t* data);
    void UpdateEdge(std::uint8_t* data);
    void ShowUpdates(std::uint8_t* data) const;
    // A prescaler reset written: the prescaler starts again.
    void TakePrescalerReset(std::uint8_t* data);
    static void OutputAction(std::int32_t mode, std::uint8_t& output);
    void Drive(TPinDrive& drive, const TIOFieldRef& com, std::uint8_t output) const;
    // The compare outputs' pin hooks.
    void OutputADrive(TPinDrive& drive) const;
    void OutputBDrive(TPinDrive& drive) const;
    void OutputASet(bool level);
    void OutputBSet(bool level);

    static const TIOItem<TTimerModel, TCustomTimer> Declared[];
    void SetOutput(std::uint8_t& output, std::uint8_t level, std::int32_t pin);

    // ---- counting in one go
    // The clock source of the registers as they stand: its entry, or null
    // when the counter stands (stopped, an unknown entry).
    const TClockSource* Source(const std::uint8_t* data) const;
    // The cycles per count of the source (1 or more), the counts per cycle
    // of a multiplied clock (as a negative number), 0 when nothing counts.
    std::int64_t Divider(const TClockSource& s) const;
    // The counts from the counter as it stands that only move it (no top,
    // no bottom, no compare value near): 0 when the next count may do more.
    std::int64_t PlainCounts(const std::uint8_t* data) const;
    // The next cycle whose tick may do more than count; Never when none.
    std::int64_t NextExactTick(const std::uint8_t* data) const;
    // The cycles from Now + 1 to cycle, none of which does more than
    // count, passed in one go.
    void PassTo(std::int64_t cycle, std::uint8_t* data);
    // The capture samples after a tick with the pin at level and the clock
    // as it stands, once they no longer change.
    std::uint8_t SettledHistory(const std::uint8_t* data) const;
    // The capture unit has an input (the ICP pin, the comparator); the
    // level it samples.
    bool HasCaptureInput() const { return IcpPin >= 0 || Acic.Exists(); }
    std::uint8_t CaptureInput(const std::uint8_t* data) const;
    bool CaptureSettled(const std::uint8_t* data) const;
    // The counter counts the T pin's edges (with an AS bit, while it is
    // set; the edges are watched too while an update is busy); whether it
    // did at the last access of its registers.
    bool CountsEdges(const std::uint8_t* data) const;
    bool CountedEdges = false;
    // Something the timer does may be seen at once: an interrupt it can
    // raise, an output a model watches.
    bool Seen(const std::uint8_t* data) const;

    // The TEMP accesses (the data space's hooks of a 16-bit timer).
    std::uint8_t ReadCounterLow();
    std::uint8_t ReadCaptureLow();
    std::uint8_t ReadHigh() { return Temp; }
    void WriteHigh(std::uint8_t value);
    void WriteCounterLow(std::uint8_t value);
    void WriteOcrALow(std::uint8_t value);
    void WriteOcrBLow(std::uint8_t value);
    void BindTemp(TWComponents& m);
    // The high byte being written and its value before the write.
    std::int32_t SavedAddress = -1;
    std::uint8_t SavedByte = 0;

    TMachine* Machine = nullptr;
    bool HasAS = false;
    // The free-running prescaler's origin (SharedOrigin or OwnOrigin);
    // the PrescalerCount last computed from it, so that a window's edit
    // of the count is seen and moves the origin.
    std::int64_t OwnOrigin = 0;
    std::int64_t* Origin = &OwnOrigin;
    std::int32_t PrescalerShown = 0;
    // The cycles since the last count of a divided clock of factor
    // cycles at cycle (at or after the origin).
    std::int64_t Phase(std::int64_t cycle, std::int64_t factor) const { return (cycle - *Origin) % factor; }
    // A count happened this cycle (the compare looks only then); the value
    // a clear on compare took the counter from this cycle (-1: none).
    bool Counted = false;
    std::int32_t ClearedFrom = -1;
    // The cycle at which a forced compare written by the program acts;
    // the cycle of the tick being made.
    std::int64_t ForceAt = Never;
    std::int64_t TickAt = 0;
    TIOWordRef Tcnt, OcrARef, OcrBRef, Icr;
    TIOFieldRef Cs, Pwm, ComARef, ComBRef;
    TIOBitRef Ctc, Ices, Icnc, FocA, FocB, Tov, OcfA, OcfB, Icf, As;
    std::array<TIOBitRef, 3> UpdateBusy;
    // The enable bits of the interrupts of TOV, OCFA, OCFB and ICF.
    TInterruptController::TEnableBit TovEnable, OcfAEnable, OcfBEnable, IcfEnable;
};

// The kind: its models and their windows.
struct TModelKind;
extern const TModelKind TimerModelKind;
