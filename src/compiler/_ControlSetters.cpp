#include "compiler/_ControlSetters.h"

#include "platform/CodePage.h"

#include <algorithm>
#include <map>

// ---------------------------------------------------------------- watchdog

void TWDTCRSetter::ChipChanged()
{
    WDTCR = FirstChipRegister(C.Model, "WDTCR");
    Exists = WDTCR.Found();
    WDP0 = WDE = WDTOE = -1;
    if (!Exists)
        return;
    WDP0 = ChipBitIn(C.Model, "WDP0", WDTCR);
    WDE = ChipBitIn(C.Model, "WDE", WDTCR);
    WDTOE = ChipBitIn(C.Model, "WDTOE", WDTCR);
    Voltage = 0;
}

void TWDTCRSetter::SetLanguage(char language)
{
    GroupCaption = LanguageText(language, "Watch Dog Timer Control Register", "Управляющий регистр сторожевого таймера");
    PeriodLabel = LanguageText(language, "Period:", "Период:");
    EnableCaption = LanguageText(language, "Enable", "Включен");
    TurnOffCaption = LanguageText(language, "Turn Off Enable", "Разрешение отключения");
}

const TCaptionList& TWDTCRSetter::VoltageCaptions()
{
    static const TCaptionList captions{"Vcc = 5.0 V", "Vcc = 3.0 V"};
    return captions;
}

void TWDTCRSetter::SetVoltage(std::int32_t voltage)
{
    Voltage = voltage == 1 ? 1 : 0;
}

const TCaptionList& TWDTCRSetter::PeriodCaptions() const
{
    static const TCaptionList at5V{"15 ms", "30 ms", "60 ms", "0.12 s", "0.24 s", "0.49 s", "0.97 s", "1.9 s"};
    static const TCaptionList at3V{"47 ms", "94 ms", "0.19 s", "0.38 s", "0.75 s", "1.5 s", "3.0 s", "6.0 s"};
    return Voltage == 1 ? at3V : at5V;
}

void TWDTCRSetter::Compile(const TSetterPayload& p, TStatements& out) const
{
    const TWComponents& m = C.Model;
    const std::string reg = RegisterName(m, WDTCR, "WDTCR");
    const std::uint8_t period = FieldIn(m, WDP0, WDTCR, p.B(1));
    // Turning a running watchdog off: the chip takes WDE 0 only within
    // four cycles after a write of WDTOE and WDE both 1, which the second
    // store, two cycles after the first, is. WDTOE alone would leave the
    // watchdog running.
    if (!p.Flag(2) && p.Flag(3) && BitIn(m, WDTOE, WDTCR) && BitIn(m, WDE, WDTCR)) {
        LoadAndStore(out, period | Weight(m, WDTOE) | Weight(m, WDE), reg);
        LoadAndStore(out, period, reg);
        return;
    }
    LoadAndStore(out, period | FlagIn(m, WDE, WDTCR, p.Flag(2)) | FlagIn(m, WDTOE, WDTCR, p.Flag(3)), reg);
}

std::string TWDTCRSetter::Describe(const TSetterPayload& p) const
{
    std::string s =
        PeriodLabel + " " + CaptionAt(PeriodCaptions(), p.B(1)) + " (@" + VoltageCaptions()[Voltage] + ")";
    if (WDE >= 0)
        s += "\r\n" + Words.Of(p.Flag(2));
    if (WDTOE >= 0 && p.Flag(3))
        s += "\r\n" + TurnOffCaption;
    return s;
}

TSetterPayload TWDTCRSetter::Store(std::uint8_t period, bool enable, bool turnOff)
{
    return {skWDTCR, {period, enable, turnOff}};
}

// ---------------------------------------------------------------- ADC

void TADCSetter::SetLanguage(char language)
{
    const TLanguageTexts text{language};
    ControlGroupCaption = text("ADC Control and Status Register", "Регистр управления и статуса АЦП");
    PrescalerLabel = text("Division Facror", "Фактор деления частоты");
    RangeNote = text("( Must be between 50 and 200 kHz )", "( Должна быть между 50 и 200 кГц )");
    StartCaption = text("Start Conversion", "Старт преобразования");
    FreeRunningCaption = text("Free Runing", "Автономный режим");
    ClearFlagCaption = text("Clear Interrupt Flag", "Сброс флага прерывания");
    InterruptCaption = text("Interrupt Enable", "Разрешение прерывания");
    EnableCaption = text("Enabled", "Включен");
    MuxGroupCaption = text("ADC Multiplexer Selection Register", "Регистр выбора мультипрексора АЦП");
    InputLabel = text("Input:", "Вход:");
    LeftAdjustCaption = text("Left Ajust Result", "Привязка результата влево");
    ReferenceLabel = text("Reference:", "Опора:");
    ClockPiece = text(" Clock Friquency is ", " Входная частота: ");
    KHzPiece = text(" kHz", " кГц");
}

TSetterPayload TADCSetter::Clamped(const TSetterPayload& p) const
{
    TSetterPayload q = p;
    if (q.B(1) >= Description().PrescalerCaptions.size())
        q.Set(1, 0);
    if (q.B(7) >= Description().MuxCaptions.size())
        q.Set(7, 0);
    return q;
}

std::string TADCSetter::ClockText(std::int64_t prescaler) const
{
    const auto& dividers = Description().Dividers;
    if (prescaler < 0 || prescaler >= static_cast<std::int64_t>(dividers.size()))
        return {};
    const std::int64_t divider = dividers[static_cast<std::size_t>(prescaler)];
    if (divider == 0)
        return {};
    return ClockPiece + Dec(C.Processor.ClockHz() / divider / 1000) + KHzPiece;
}

std::string TADCSetter::ClockLabel(std::int64_t prescaler) const
{
    return "( " + ClockText(prescaler) + " (@" + Dec(C.Processor.ClockHz() / 1000) + KHzPiece + ") )";
}

void TADCSetter::Compile(const TSetterPayload& p, TStatements& out) const
{
    const TCustomADC& d = Description();
    const TWComponents& m = C.Model;
    // The input first: a conversion that the ADCSR store starts reads the
    // new input.
    if (p.Flag(11)) {
        const std::uint8_t value =
            FieldIn(m, d.MUX0, d.ADMUX, p.B(7)) | FlagIn(m, d.ADLAR, d.ADMUX, p.Flag(8)) | FieldIn(m, d.REFS0, d.ADMUX, p.B(9));
        // A bit of ADMUX that the page does not offer (the band-gap select
        // of the AT90S2333 and AT90S4433) keeps its state.
        const std::uint32_t muxField = (1u << d.MuxBitCount) - 1;
        const auto offered = static_cast<std::uint8_t>(
            FieldIn(m, d.MUX0, d.ADMUX, muxField) | FlagIn(m, d.ADLAR, d.ADMUX, true) | FieldIn(m, d.REFS0, d.ADMUX, 3));
        const auto kept = static_cast<std::uint8_t>(NamedBits(m, d.ADMUX) & ~offered);
        StoreKeeping(out, value, RegisterName(m, d.ADMUX, "ADMUX"), kept);
    }
    if (p.Flag(10)) {
        const std::uint8_t value = FieldIn(m, d.ADPS0, d.ADCSR, p.B(1)) | FlagIn(m, d.ADIE, d.ADCSR, p.Flag(2)) |
                                   FlagIn(m, d.ADIF, d.ADCSR, p.Flag(3)) | FlagIn(m, d.ADFR, d.ADCSR, p.Flag(4)) |
                                   FlagIn(m, d.ADSC, d.ADCSR, p.Flag(5)) | FlagIn(m, d.ADEN, d.ADCSR, p.Flag(6));
        LoadAndStore(out, value, RegisterName(m, d.ADCSR, "ADCSR"));
    }
}

std::string TADCSetter::Describe(const TSetterPayload& p) const
{
    const TCustomADC& d = Description();
    std::string s;
    if (p.Flag(10)) {
        s = "ADCSR :\r\n  " + ClockText(p.B(1)) + "\r\n   " + Words.Of(p.Flag(6));
        const std::pair<std::int32_t, int> boxes[] = {{d.ADSC, 5}, {d.ADFR, 4}, {d.ADIF, 3}, {d.ADIE, 2}};
        const std::string* captions[] = {&StartCaption, &FreeRunningCaption, &ClearFlagCaption, &InterruptCaption};
        for (std::size_t i = 0; i < std::size(boxes); ++i)
            if (boxes[i].first >= 0 && p.Flag(boxes[i].second))
                s += "\r\n   " + *captions[i];
    }
    if (p.Flag(11)) {
        if (!s.empty())
            s += "\r\n";
        s += "ADMUX :\r\n   Input: " + CaptionAt(d.MuxCaptions, p.B(7));
        if (d.REFS0 >= 0)
            s += "\r\n   Reference: " + CaptionAt(d.ReferenceCaptions, p.B(9));
        if (d.ADLAR >= 0 && p.Flag(8))
            s += "\r\n   " + LeftAdjustCaption;
    }
    return s;
}

TSetterPayload TADCSetter::Store(std::uint8_t prescaler, bool interrupt, bool clearFlag, bool freeRunning, bool start,
    bool enable, std::uint8_t input, bool leftAdjust, std::uint8_t reference, bool writeADCSR, bool writeADMUX)
{
    return {skADC, {prescaler, interrupt, clearFlag, freeRunning, start, enable, input, leftAdjust, reference,
                       writeADCSR, writeADMUX}};
}

// ---------------------------------------------------------------- external interrupt mask

void TGIMSKSetter::ChipChanged()
{
    GIMSK = LastChipRegister(C.Model, "GIMSK");
    EIMSK = LastChipRegister(C.Model, "EIMSK");
    Register = EIMSK.Found() ? EIMSK : GIMSK;
    Caption = EIMSK.Found() ? "EIMSK" : "GIMSK";
    Exists = Register.Found();
    INT.fill(-1);
    PCIE = -1;
    if (!Exists)
        return;
    for (std::size_t n = 0; n < INT.size(); ++n)
        INT[n] = ChipBitIn(C.Model, "INT" + Dec(static_cast<std::int64_t>(n)), Register);
    PCIE = ChipBitIn(C.Model, "PCIE", Register);
}

void TGIMSKSetter::SetLanguage(char language)
{
    GroupCaption = LanguageText(language, "General Interrupt Mask Register", "Регистр маски внешних прерываний");
    PinChangeCaption = LanguageText(language, "Pin Change", "Изменение на любом из входов");
}

void TGIMSKSetter::Compile(const TSetterPayload& p, TStatements& out) const
{
    std::uint8_t value = 0;
    for (std::size_t n = 0; n < INT.size(); ++n)
        value |= FlagIn(C.Model, INT[n], Register, (p.B(1) >> n) & 1u);
    value |= FlagIn(C.Model, PCIE, Register, p.Flag(2));
    LoadAndStore(out, value, Caption);
}

std::string TGIMSKSetter::Describe(const TSetterPayload& p) const
{
    std::string s;
    if (p.B(1) != 0) {
        s = "Int:";
        for (std::size_t n = 0; n < INT.size(); ++n)
            if (INT[n] >= 0 && ((p.B(1) >> n) & 1u))
                s += " " + Dec(static_cast<std::int64_t>(n)) + ",";
    }
    if (PCIE >= 0 && p.Flag(2))
        s += "\r\n" + PinChangeCaption;
    return s;
}

TSetterPayload TGIMSKSetter::Store(const std::array<bool, 8>& ints, bool pinChange) const
{
    std::uint8_t mask = 0;
    for (std::size_t n = 0; n < ints.size(); ++n)
        if (INT[n] >= 0 && ints[n])
            mask = static_cast<std::uint8_t>(mask | (1u << n));
    return {skGIMSK, {mask, pinChange}};
}

// ---------------------------------------------------------------- MCU control

void TMCUCRSetter::SetInterruptType(std::uint32_t type)
{
    // Item index = ISC value; a type the window does not know leaves its
    // place empty rather than shifting the edges onto the wrong values.
    SenseCaptions = {"The low level", type == 0 ? "Disabled" : type == 1 ? "Any logical change" : "",
        "The falling edge", "The rising edge"};
}

void TMCUCRSetter::ChipChanged()
{
    MCUCR = FirstChipRegister(C.Model, "MCUCR");
    Exists = MCUCR.Found();
    ISC.fill(-1);
    Tabs.clear();
    PUD = -1;
    if (!Exists)
        return;
    // A sense field of another register (EICR, EMCUCR) is not this page's:
    // its bits would land on unrelated bits of MCUCR.
    const TWComponents& m = C.Model;
    for (std::int32_t i = 0; i < m.ChipIOBitCount; ++i)
        for (std::int32_t n = 0; n < 4; ++n)
            if (m.IOBits[i].Name == "ISC" + Dec(n) + "0" && BitIn(m, i, MCUCR) && ISC[static_cast<std::size_t>(n)] < 0) {
                ISC[static_cast<std::size_t>(n)] = i;
                Tabs.push_back(n);
            }
    // Pull-up disable lies in MCUCR on the ATtiny12 and ATtiny15, in SFIOR
    // on the ATmega163.
    PUD = ChipBit(m, "PUD");
}

void TMCUCRSetter::Compile(const TSetterPayload& p, TStatements& out) const
{
    const TWComponents& m = C.Model;
    const TCustomSleepMode& sleep = Sleep();

    // What the page writes into MCUCR: the value and the bits it offers.
    std::uint8_t value = 0;
    std::uint8_t offered = 0;
    // A bit the page offers may lie in another register (the ATmega161's
    // SM0 in EMCUCR, the ATmega163's PUD in SFIOR); it is merged into that
    // register, keeping the register's other bits.
    struct TMerge {
        std::uint8_t Mask = 0;
        std::uint8_t Value = 0;
    };
    std::map<std::int32_t, TMerge> others; // by I/O register number
    const auto put = [&](std::int32_t bit, bool set) {
        if (bit < 0)
            return;
        const std::uint8_t w = Weight(m, bit);
        if (BitIn(m, bit, MCUCR)) {
            offered |= w;
            value |= set ? w : 0;
        } else {
            TMerge& merge = others[static_cast<std::int32_t>(m.IOBits[bit].Register)];
            merge.Mask |= w;
            merge.Value |= set ? w : 0;
        }
    };

    if (BitIn(m, sleep.SE, MCUCR))
        put(sleep.SE, p.Flag(1));
    // The sleep-mode bits one by one: bit j of the index goes to SMj.
    const std::int32_t fieldBits[2] = {sleep.SM0, sleep.SM1 != sleep.SM0 ? sleep.SM1 : -1};
    for (std::int32_t j = 0; j < 2; ++j)
        put(fieldBits[j], (p.B(2) >> j) & 1u);
    put(PUD, p.Flag(3));
    for (std::size_t n = 0; n < ISC.size(); ++n) {
        value |= FieldIn(m, ISC[n], MCUCR, p.B(static_cast<int>(4 + n)));
        offered |= FieldIn(m, ISC[n], MCUCR, 3);
    }
    // The bits the page does not offer (the external-memory bits SRE and
    // SRW) keep their state: a sense or sleep setting must not turn the
    // external SRAM interface off under data or a stack that lives there.
    const auto kept = static_cast<std::uint8_t>(NamedBits(m, MCUCR) & ~offered);
    StoreKeeping(out, value, RegisterName(m, MCUCR, "MCUCR"), kept);

    for (const auto& [number, merge] : others) {
        std::string name;
        for (std::int32_t i = 0; i < m.IORegisters.ChipNameCount && name.empty(); ++i)
            if (m.IORegisters.Names[i].Number == static_cast<std::uint32_t>(number))
                name = m.IORegisters.Names[i].Name;
        if (name.empty())
            name = "p" + Dec(number);
        // Also with nothing to set: the bits are cleared when the object
        // says so.
        StoreKeeping(out, merge.Value, name, static_cast<std::uint8_t>(~merge.Mask));
    }
}

std::string TMCUCRSetter::Describe(const TSetterPayload& p) const
{
    if (!HasSleepEnable())
        return {};
    std::string s = "Sleep:\r\n   " + Words.Of(p.Flag(1)) + "\r\n   Mode: " + CaptionAt(SleepCaptions(), p.B(2));
    if (p.Flag(3))
        s += "\r\nPull-up disabled";
    for (std::size_t n = 0; n < ISC.size(); ++n)
        if (ISC[n] >= 0)
            s += "\r\nExternal Interrupt " + Dec(static_cast<std::int64_t>(n)) +
                 " Sence: " + CaptionAt(SenseCaptions, p.B(static_cast<int>(4 + n)));
    return s;
}

TSetterPayload TMCUCRSetter::Store(bool sleepEnable, std::uint8_t sleepMode, bool pullUpDisable,
    const std::array<std::uint8_t, 4>& senses)
{
    return {skMCUCR, {sleepEnable, sleepMode, pullUpDisable, senses[0], senses[1], senses[2], senses[3], 0, 0}};
}

// ---------------------------------------------------------------- analog comparator

void TACSRSetter::ChipChanged()
{
    ACSR = FirstChipRegister(C.Model, "ACSR");
    Exists = ACSR.Found();
    ACIS0 = ACIC = ACIE = ACI = Bandgap = ACD = -1;
    if (!Exists)
        return;
    const TWComponents& m = C.Model;
    ACIS0 = ChipBitIn(m, "ACIS0", ACSR);
    ACIC = ChipBitIn(m, "ACIC", ACSR);
    ACIE = ChipBitIn(m, "ACIE", ACSR);
    ACI = ChipBitIn(m, "ACI", ACSR);
    // Either name is the bandgap bit; the one later in the table wins.
    Bandgap = std::max(ChipBitIn(m, "ACBG", ACSR), ChipBitIn(m, "AINBG", ACSR));
    ACD = ChipBitIn(m, "ACD", ACSR);
}

void TACSRSetter::SetLanguage(char language)
{
    const TLanguageTexts text{language};
    GroupCaption = text("Analog Comparator Control and Status Register", "Управляющий и статусный регистр аналогого компаратора");
    ModeLabel = text("Interrupt Mode:", "Режим прерывания:");
    BoxCaptions = {text("Input Capture Enable", "Захват включен"), text("Interrupt Enable", "Прерывание включено"),
        text("Clear Interrupt Flag", "Сброс флага прерывания"), text("Bandgup Select", "Внутренняя опора"),
        text("Disable", "Отключен")};
    ModeCaptions = {text("On Output Toggle", "По измнении выхода"), text("Reserved", "Не используется"),
        text("On Falling Output Edge", "По заднему фронту выхода"),
        text("On Rising Output Edge", "По переднему фронту выхода")};
}

void TACSRSetter::Compile(const TSetterPayload& p, TStatements& out) const
{
    std::uint8_t value = FieldIn(C.Model, ACIS0, ACSR, p.B(1));
    const auto bits = BoxBits();
    for (std::size_t i = 0; i < bits.size(); ++i)
        value |= FlagIn(C.Model, bits[i], ACSR, p.Flag(static_cast<int>(2 + i)));
    LoadAndStore(out, value, RegisterName(C.Model, ACSR, "ACSR"));
}

std::string TACSRSetter::Describe(const TSetterPayload& p) const
{
    std::string s = ModeLabel + " " + CaptionAt(ModeCaptions, p.B(1));
    const auto bits = BoxBits();
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i] >= 0 && p.Flag(static_cast<int>(2 + i)))
            s += "\r\n" + BoxCaptions[i];
    return s;
}

TSetterPayload TACSRSetter::Store(std::uint8_t mode, bool inputCapture, bool interrupt, bool clearFlag, bool bandgap,
    bool disable)
{
    return {skACSR, {mode, inputCapture, interrupt, clearFlag, bandgap, disable}};
}
