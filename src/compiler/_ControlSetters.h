#pragma once
// The setter pages of the watchdog (kind 5), the ADC (kind 6), the external
// interrupt mask (kind 7), the MCU control register (kind 8) and the analog
// comparator (kind 9): what each finds in the chip, its texts, the
// statements it compiles a payload into and its description.
//
// Payloads:
//   WDTCR  N = 3: b1 period index 0 to 7, b2 enable, b3 turn-off enable.
//   ADC    N = 11: b1 prescaler index, b2 interrupt enable, b3 clear the
//          interrupt flag, b4 free running, b5 start conversion, b6 enable,
//          b7 input index, b8 left-adjust result, b9 reference index,
//          b10 write ADCSR, b11 write ADMUX.
//   GIMSK  N = 2: b1 bit n set: external interrupt n enabled; b2 pin change.
//   MCUCR  N = 9: b1 sleep enable, b2 sleep-mode index, b3 pull-up disable,
//          b4 to b7 the sense-control index of external interrupts 0 to 3,
//          b8 and b9 nothing.
//   ACSR   N = 6: b1 interrupt-mode index, b2 input capture enable,
//          b3 interrupt enable, b4 clear the interrupt flag, b5 bandgap
//          select, b6 comparator disable.

#include "compiler/_SetterPage.h"
#include "compiler/_SetterPayload.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TWDTCRSetter : public TCustomPeripherialComponent {
public:
    TWDTCRSetter(const TSetterContext& context, const TSetterStateWords& words) : C(context), Words(words) {}

    void ChipChanged();
    void SetLanguage(char language);

    // The supply voltage the periods are shown for: 0 "Vcc = 5.0 V",
    // 1 "Vcc = 3.0 V". Part of no payload: the page keeps it.
    static const TCaptionList& VoltageCaptions();
    void SetVoltage(std::int32_t voltage);
    std::int32_t Voltage = 0;
    // The eight period captions at the current voltage.
    const TCaptionList& PeriodCaptions() const;

    bool HasTurnOff() const { return WDTOE >= 0; }

    void Compile(const TSetterPayload& p, TStatements& out) const;
    std::string Describe(const TSetterPayload& p) const;
    static TSetterPayload Store(std::uint8_t period, bool enable, bool turnOff);

    TRegisterSlot WDTCR;
    std::int32_t WDP0 = -1;
    std::int32_t WDE = -1;
    std::int32_t WDTOE = -1;

    std::string GroupCaption;
    std::string PeriodLabel;
    std::string EnableCaption;
    std::string TurnOffCaption;

private:
    const TSetterContext& C;
    const TSetterStateWords& Words;
};

class TADCSetter {
public:
    TADCSetter(const TSetterContext& context, const TSetterStateWords& words) : C(context), Words(words) {}

    const TCustomADC& Description() const { return C.Periphery.ADC; }
    bool Exists() const { return Description().Exists; }

    void SetLanguage(char language);

    // Index bytes outside their lists read as 0 (b1 prescaler, b7 input).
    TSetterPayload Clamped(const TSetterPayload& p) const;

    // " Clock Friquency is " and the ADC clock in kHz for a prescaler
    // index; empty for an invalid prescaler.
    std::string ClockText(std::int64_t prescaler) const;
    // The label beside the prescaler list.
    std::string ClockLabel(std::int64_t prescaler) const;

    void Compile(const TSetterPayload& p, TStatements& out) const;
    std::string Describe(const TSetterPayload& p) const;
    static TSetterPayload Store(std::uint8_t prescaler, bool interrupt, bool clearFlag, bool freeRunning, bool start,
        bool enable, std::uint8_t input, bool leftAdjust, std::uint8_t reference, bool writeADCSR, bool writeADMUX);

    std::string ControlGroupCaption;
    std::string PrescalerLabel;
    std::string RangeNote;
    std::string StartCaption;
    std::string FreeRunningCaption;
    std::string ClearFlagCaption;
    std::string InterruptCaption;
    std::string EnableCaption;
    std::string MuxGroupCaption;
    std::string InputLabel;
    std::string LeftAdjustCaption;
    std::string ReferenceLabel;
    std::string ClockPiece;
    std::string KHzPiece;

private:
    const TSetterContext& C;
    const TSetterStateWords& Words;
};

class TGIMSKSetter : public TCustomPeripherialComponent {
public:
    explicit TGIMSKSetter(const TSetterContext& context) : C(context) {}

    void ChipChanged();
    void SetLanguage(char language);

    bool HasInt(std::int32_t n) const { return INT[static_cast<std::size_t>(n)] >= 0; }
    bool HasPinChange() const { return PCIE >= 0; }

    void Compile(const TSetterPayload& p, TStatements& out) const;
    std::string Describe(const TSetterPayload& p) const;
    // b1 keeps only the interrupts the chip has.
    TSetterPayload Store(const std::array<bool, 8>& ints, bool pinChange) const;

    TRegisterSlot GIMSK;
    TRegisterSlot EIMSK;
    TRegisterSlot Register; // EIMSK when the chip has it, else GIMSK
    std::string Caption = "GIMSK";
    std::array<std::int32_t, 8> INT{-1, -1, -1, -1, -1, -1, -1, -1};
    std::int32_t PCIE = -1;

    std::string GroupCaption;
    std::string PinChangeCaption;

private:
    const TSetterContext& C;
};

class TMCUCRSetter : public TCustomPeripherialComponent {
public:
    TMCUCRSetter(const TSetterContext& context, const TSetterStateWords& words) : C(context), Words(words) {}

    // The sense modes as the external interrupts window lists them for the
    // chip's external-interrupt type; the item index is the ISC value.
    void SetInterruptType(std::uint32_t type);
    void ChipChanged();

    const TCustomSleepMode& Sleep() const { return C.Periphery.SleepMode; }
    bool HasSleepEnable() const { return Sleep().SE >= 0; }
    bool HasSleepMode() const { return Sleep().SM0 >= 0; }
    const TCaptionList& SleepCaptions() const { return Sleep().Captions; }

    void Compile(const TSetterPayload& p, TStatements& out) const;
    std::string Describe(const TSetterPayload& p) const;
    static TSetterPayload Store(bool sleepEnable, std::uint8_t sleepMode, bool pullUpDisable,
        const std::array<std::uint8_t, 4>& senses);

    TRegisterSlot MCUCR;
    // The lowest sense-control bit ISCn0 of external interrupt n, when it
    // lies in MCUCR; -1 otherwise.
    std::array<std::int32_t, 4> ISC{-1, -1, -1, -1};
    // The interrupt numbers of the sense tabs, in the order of the chip's
    // bit table. The tab of interrupt n edits b(4 + n).
    std::vector<std::int32_t> Tabs;
    // The pull-up-disable bit "PUD", in MCUCR or in another register
    // (SFIOR), into which the page then merges it.
    std::int32_t PUD = -1;
    TCaptionList SenseCaptions;

    const std::string GroupCaption = "MCU Control Register";
    const std::string SleepGroupCaption = "Sleep Control";
    const std::string SleepEnableCaption = "Enable";
    const std::string SleepModeLabel = "Mode:";
    const std::string SenseGroupCaption = "Interrupt Sence Control";
    const std::string PullUpCaption = "Pull-up Disable";

private:
    const TSetterContext& C;
    const TSetterStateWords& Words;
};

class TACSRSetter : public TCustomPeripherialComponent {
public:
    explicit TACSRSetter(const TSetterContext& context) : C(context) {}

    void ChipChanged();
    void SetLanguage(char language);

    void Compile(const TSetterPayload& p, TStatements& out) const;
    std::string Describe(const TSetterPayload& p) const;
    static TSetterPayload Store(std::uint8_t mode, bool inputCapture, bool interrupt, bool clearFlag, bool bandgap,
        bool disable);

    // The bits of the five boxes, in payload order b2 to b6.
    std::array<std::int32_t, 5> BoxBits() const { return {ACIC, ACIE, ACI, Bandgap, ACD}; }

    TRegisterSlot ACSR;
    std::int32_t ACIS0 = -1;
    std::int32_t ACIC = -1;
    std::int32_t ACIE = -1;
    std::int32_t ACI = -1;
    std::int32_t Bandgap = -1; // ACBG or AINBG
    std::int32_t ACD = -1;

    std::string GroupCaption;
    std::string ModeLabel;
    // Input capture, interrupt, clear flag, bandgap, disable.
    std::array<std::string, 5> BoxCaptions;
    TCaptionList ModeCaptions;

private:
    const TSetterContext& C;
};
