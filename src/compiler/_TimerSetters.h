#pragma once
// The setter pages of the stack pointer (kind 0), the timer/counters 0, 1
// and 2 (kinds 1 to 3) and the timer interrupt mask register (kind 4): what
// each finds in the chip, its texts, the statements it compiles a payload
// into and the description the editor shows as the object's hint. The
// dialog's widgets show and store the controls (compiler/qt).
//
// Payloads:
//   SP     N = 0: load the end address of SRAM; N = 3: b1 value low byte,
//          b2 high byte, b3 nothing.
//   timer  N = 16: b1 clock select, b2 compare output A, b3 compare output
//          B, b4 PWM mode (indexes), b5 clear on compare match, b6 input
//          capture noise canceller, b7 capture on the rising edge (else the
//          falling), b8 force output compare A, b9 force B, b10 to b16 0.
//   TIMSK  N = 12: overflow, compare A, compare B and capture enables of
//          timer 0 (b1 to b4), timer 1 (b5 to b8) and timer 2 (b9 to b12).

#include "compiler/_SetterPage.h"
#include "compiler/_SetterPayload.h"
#include "model/_XStr.h"

#include <array>
#include <cstdint>
#include <string>

class TSPSetter : public TCustomPeripherialComponent {
public:
    explicit TSPSetter(const TSetterContext& context) : C(context) {}

    void ChipChanged();
    void SetLanguage(char language);

    // The last address of the data space.
    std::uint32_t EndAddress() const;
    // The value the object loads: the end address when N = 0, else b1 + 256 b2.
    std::uint32_t Value(const TSetterPayload& p) const;
    // "#h" and the value in hexadecimal, upper-case digits, no leading zeros.
    static std::string ValueText(std::uint32_t value);

    // The controls as a payload: the box checked gives N = 0; otherwise the
    // value text is read with the scanner, which raises its line message
    // for characters after the value.
    TSetterPayload Store(bool loadEndAddress, std::string_view valueText, TXStr& xstr) const;

    void Compile(const TSetterPayload& p, TStatements& out) const;
    std::string Describe(const TSetterPayload& p) const;

    std::int32_t StackPointerIndex = -1; // in the I/O register names: "SP" or "SPL"
    std::int32_t SPLIndex = -1;

    char Language = 'E';
    std::string GroupCaption;
    std::string CheckCaption;
    std::string ValueCaption;

private:
    const TSetterContext& C;
};

class TCustomTimerSetter {
public:
    TCustomTimerSetter(const TSetterContext& context, std::int32_t timer) : Timer(timer), C(context) {}

    const TCustomTimer& Description() const { return C.Periphery.Timers[static_cast<std::size_t>(Timer)]; }
    bool Exists() const { return Description().Exists; }

    void SetLanguage(char language);

    // What the page shows on this chip: the fields whose bits lie in one of
    // the timer's control registers (a bit elsewhere is not the page's).
    bool HasCOMA() const { return InControl(Description().COMA0); }
    bool HasCOMB() const { return InControl(Description().COMB0); }
    bool HasPWM() const { return InControl(Description().PWM0); }
    bool HasCTC() const { return InControl(Description().CTC); }
    bool HasICNC() const { return InControl(Description().ICNC); }
    bool HasICES() const { return InControl(Description().ICES); }
    bool HasFOCA() const { return InControl(Description().FOCA); }
    bool HasFOCB() const { return InControl(Description().FOCB); }
    bool InControl(std::int32_t bit) const;
    // The four interrupt-enable bits of the TIMSK page: overflow, compare
    // A, compare B, capture.
    std::array<std::int32_t, 4> TIMSKBits() const;

    const TCaptionList& CSCaptions() const { return Description().CSCaptions; }
    const TCaptionList& PWMCaptions() const { return Description().PWMCaptions; }
    // The compare-output captions for a PWM index (the PWM list when the
    // index is not 0 and the timer has both fields).
    const TCaptionList& COMCaptions(std::int64_t pwmIndex) const { return Description().GetCOMModes(pwmIndex != 0); }

    // Index bytes outside their lists read as 0, as the page shows them.
    TSetterPayload Clamped(const TSetterPayload& p) const;

    // "( )", or the clock period and the overflow period for a clock-select
    // index whose caption begins with "CK".
    std::string PeriodText(std::int64_t csIndex) const;

    void Compile(const TSetterPayload& p, TStatements& out) const;
    std::string Describe(const TSetterPayload& p) const;

    // The 16 payload bytes of the controls.
    static TSetterPayload Store(std::uint16_t kind, std::uint8_t cs, std::uint8_t comA, std::uint8_t comB,
        std::uint8_t pwm, bool ctc, bool icnc, bool risingEdge, bool focA, bool focB);

    std::int32_t Timer;

    std::string GroupCaption;
    std::string TIMSKGroupCaption;
    std::string CSLabel;
    std::string COMALabel;
    std::string COMBLabel;
    std::string PWMLabel;
    std::string CTCCaption;
    std::string ICNCCaption;
    std::string FallingCaption;
    std::string RisingCaption;
    std::string FOCACaption;
    std::string FOCBCaption;
    std::array<std::string, 4> TIMSKCaptions;
    std::string CTCText;
    std::string ICNCText;
    std::string FallingText;
    std::string RisingText;
    std::string PeriodPiece;
    std::string OverflowPiece;
    std::string NsPiece;
    std::string McsPiece;
    std::string HzPiece;

private:
    const TSetterContext& C;
};

class TTimer0Setter : public TCustomTimerSetter {
public:
    explicit TTimer0Setter(const TSetterContext& context) : TCustomTimerSetter(context, 0) {}
};

class TTimer1Setter : public TCustomTimerSetter {
public:
    explicit TTimer1Setter(const TSetterContext& context) : TCustomTimerSetter(context, 1) {}
};

class TTimer2Setter : public TCustomTimerSetter {
public:
    explicit TTimer2Setter(const TSetterContext& context) : TCustomTimerSetter(context, 2) {}
};

class TTIMSKSetter : public TCustomPeripherialComponent {
public:
    TTIMSKSetter(const TSetterContext& context, const std::array<const TCustomTimerSetter*, 3>& timers)
        : C(context), Timers(timers)
    {
    }

    void ChipChanged();
    void SetLanguage(char language);

    void Compile(const TSetterPayload& p, TStatements& out) const;
    std::string Describe(const TSetterPayload& p) const;

    TRegisterSlot TIMSK;

    std::string GroupCaption;
    std::string OverflowWord;
    std::string CompareWord;
    std::string CaptureWord;

private:
    const TSetterContext& C;
    std::array<const TCustomTimerSetter*, 3> Timers;
};
