/*
 * Turns the payloads of the stack pointer, timer and timer interrupt mask pages into statements
 * that load registers through r16, and into hint texts. The stack pointer and mask pages keep
 * register positions found by ChipChanged, which has to run after a chip change and before
 * Compile; the timer pages read their description afresh at each call. SetLanguage supplies the
 * words of the hints, so it has to run before Describe. The mask page has no bit list of its own:
 * it asks the three timers for theirs and matches them to payload bytes by position.
 */
#include "compiler/_TimerSetters.h"

#include "platform/CodePage.h"

#include <cstdio>

// ---------------------------------------------------------------- stack pointer

void TSPSetter::ChipChanged()
{
    // Both are reset first, or a chip without these registers would keep the positions of the chip
    // before it.
    StackPointerIndex = SPLIndex = -1;
    const TIORegisters& io = C.Model.IORegisters;
    for (std::int32_t i = 0; i < io.ChipNameCount; ++i) {
        const std::string& name = io.Names[i].Name;
        // SPL counts for both indexes: it proves that a stack pointer exists, and through SPLIndex
        // it also makes Compile write a high byte. A register named SP sets only the first.
        if (name == "SP" || name == "SPL")
            StackPointerIndex = i;
        if (name == "SPL")
            SPLIndex = i;
    }
    Exists = StackPointerIndex >= 0;
}

void TSPSetter::SetLanguage(char language)
{
    Language = language;
    GroupCaption = LanguageText(language, "Stack Pointer", "Указатель стека");
    CheckCaption = LanguageText(language, "Load End Address of SRAM", "Загрузка конечного адреса SRAM");
    ValueCaption = LanguageText(language, "Value:", "Конкретное значение:");
}

std::uint32_t TSPSetter::EndAddress() const
{
    const std::uint32_t size = C.Model.SRAM.Size;
    // An unsigned 0 - 1 would wrap to 4294967295, so a chip without SRAM gets address 0.
    return size == 0 ? 0 : size - 1;
}

std::uint32_t TSPSetter::Value(const TSetterPayload& p) const
{
    // The empty payload holds no number, so the address is worked out at each call and follows the
    // current chip.
    if (p.Count() == 0)
        return EndAddress();
    return p.B(1) + 256u * p.B(2);
}

std::string TSPSetter::ValueText(std::uint32_t value)
{
    return "#h" + TXStr::FormatValue(3, false, true, 0xFFFFFFFF, value);
}

TSetterPayload TSPSetter::Store(bool loadEndAddress, std::string_view valueText, TXStr& xstr) const
{
    if (loadEndAddress)
        return {skSP, {}};
    const auto value = static_cast<std::uint64_t>(xstr.StrToValue(valueText));
    // Only the low 16 bits are kept: 607 is stored as 95, 2, 0. The third byte carries nothing but
    // brings the count to 3; what tells a given value from the end address is that the count is
    // not 0.
    return {skSP, {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>((value >> 8) & 0xFF), 0}};
}

void TSPSetter::Compile(const TSetterPayload& p, TStatements& out) const
{
    // By I/O number: SPL (or SP) is I/O register 61 and SPH 62 on every
    // chip that has a stack pointer in I/O space.
    const std::uint32_t value = Value(p);
    // With SPL present, 607 becomes 95 into p61, then 2 into p62. Without it the high byte is
    // dropped.
    LoadAndStore(out, value & 0xFF, "p61");
    if (SPLIndex >= 0)
        LoadAndStore(out, (value >> 8) & 0xFF, "p62");
}

std::string TSPSetter::Describe(const TSetterPayload& p) const
{
    const std::string s = ValueText(Value(p));
    const bool endAddress = p.Count() == 0;
    if (Language == 'R')
        return endAddress ? Utf8ToCp1251("Загрузка конечного адреса SRAM (") + s + Utf8ToCp1251(") в указатель стека (SP)")
                          : Utf8ToCp1251("Загрузка ") + s + Utf8ToCp1251(" в указатель стека (SP)");
    return endAddress ? "Load End Address of SRAM (" + s + ")" : "Load " + s;
}

// ---------------------------------------------------------------- timers

void TCustomTimerSetter::SetLanguage(char language)
{
    // The index text and the letters are copied into the captions, so if the description changes
    // them, the captions stay as they were until the next call.
    const TCustomTimer& t = Description();
    const std::string& n = t.IndexText;
    const std::string& a = t.COMLetter;
    const std::string& f = t.FOCLetter;
    const TLanguageTexts text{language};
    GroupCaption = text("Timer\\Counter Control Register", "Управляющий регистр таймера-счетчика");
    TIMSKGroupCaption = text("Timer\\Counter ", "Таймер-счетчик ") + n;
    CSLabel = text("Clock Select", "Источник счета:");
    COMALabel = text("Compare Output Mode ", "Режим выхода компаратора ") + a + ":";
    COMBLabel = text("Compare Output Mode B:", "Режим выхода компаратора B:");
    PWMLabel = text("PWM Mode:", "Режим PWM:");
    CTCCaption = text("Clear on Compare Match", "Сброс по совпадению компаратора");
    ICNCCaption = text("Input Capture Noise Cleaner", "Подавление шумов входа захвата");
    FallingCaption = text("Input Capture on Falling Edge", "Захват по заднему фронту");
    RisingCaption = text("Input Capture on Rising Edge", "Захват по переднему фронту");
    FOCACaption = text("Force Output Compare ", "Форсирование выхода компаратора ") + f;
    FOCBCaption = text("Force Output Compare B", "Форсирование выхода компаратора B");
    // Same order as TIMSKBits: overflow, compare A, compare B, capture.
    TIMSKCaptions = {
        text("Overflow", "Переполнение"),
        language == 'R' ? Utf8ToCp1251("Совпадение компаратора ") + a : "Output Compare " + a + " Match",
        text("Output Compare B Match", "Совпадение компаратора B"),
        text("Input Capture", "Вход захвата"),
    };
    CTCText = text("Clear Timer/Counter on Compare Match", "Сброс таймера/счетчика по компаратору");
    ICNCText = text("Input Capture Noise Cleaner", "Подавление шумов входа захвата");
    FallingText = text("Input Capture on the falling edge", "Захват входа по заднему фронту");
    RisingText = text("Input Capture on the rising edge", "Захват входа по переднему фронту");
    PeriodPiece = text(" Period: ", " Период: ");
    OverflowPiece = text(" Overflow Period: ", " Период переполнения: ");
    NsPiece = text(" ns ", " нс ");
    McsPiece = text(" mcs ", " мкс ");
    HzPiece = text(" Hz ", " Гц ");
}

bool TCustomTimerSetter::InControl(std::int32_t bit) const
{
    const TCustomTimer& t = Description();
    return BitIn(C.Model, bit, t.TCCRA) || BitIn(C.Model, bit, t.TCCRB);
}

std::array<std::int32_t, 4> TCustomTimerSetter::TIMSKBits() const
{
    const TCustomTimer& t = Description();
    // The position in this array is the position of the enable byte within the timer's four
    // payload bytes, so TTIMSKSetter depends on the order.
    return {t.TOIE, t.OCIEA, t.OCIEB, t.TICIE};
}

TSetterPayload TCustomTimerSetter::Clamped(const TSetterPayload& p) const
{
    TSetterPayload q = p;
    // An index equal to the list size is already outside: with 5 captions, 4 stays and 5 becomes
    // 0. For an empty list each value counts as outside, and Set then lengthens a payload that is
    // too short to hold the byte.
    auto clamp = [&q](int n, std::size_t size) {
        if (q.B(n) >= size)
            q.Set(n, 0);
    };
    clamp(1, CSCaptions().size());
    clamp(4, PWMCaptions().size());
    clamp(2, static_cast<std::size_t>(Description().COMCount));
    clamp(3, static_cast<std::size_t>(Description().COMCount));
    return q;
}

namespace {

bool StartsWith(std::string_view text, std::string_view head)
{
    return text.substr(0, head.size()) == head;
}

// The period in nanoseconds of a clock-select caption that begins with
// "CK": "CK", "CK / n" (divided by n) or "CK * n" (multiplied). False when
// an operator is not followed by a decimal number from 1 to 999999999.
bool CaptionPeriod(std::string_view caption, std::int64_t clock, std::int64_t& period)
{
    // Whole nanoseconds, rounded down: 8000000 Hz gives 125 and 3000000 Hz gives 333. The clock
    // must not be 0; PeriodText passes the processor's clock.
    period = 1000000000 / clock;
    if (caption.size() <= 2)
        return true;
    std::size_t i = 2;
    while (i < caption.size() && caption[i] == ' ')
        ++i;
    if (i >= caption.size())
        return true;
    const char op = caption[i++];
    // Text after "CK" that starts with another character is not an operator, and the plain clock
    // period stands.
    if (op != '*' && op != '/')
        return true;
    while (i < caption.size() && caption[i] == ' ')
        ++i;
    std::size_t end = caption.size();
    while (end > i && caption[end - 1] == ' ')
        --end;
    const std::string_view digits = caption.substr(i, end - i);
    // Nine digits at most keep n below 1000000000. As the period is at most 1000000000 for a clock
    // of 1 Hz or more, the product below stays under 10 to the 18th and fits 64 bits.
    if (digits.empty() || digits.size() > 9)
        return false;
    std::int64_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    // Zero would divide by zero in the "*" case and give a period of 0 in the "/" case.
    if (n == 0)
        return false;
    // Dividing the clock lengthens the period and multiplying it shortens it: from 125 ns, "CK /
    // 64" gives 8000 and "CK * 8" gives 15, rounded down.
    period = op == '*' ? period / n : period * n;
    return true;
}

} // namespace

std::string TCustomTimerSetter::PeriodText(std::int64_t csIndex) const
{
    const std::string caption = CaptionAt(CSCaptions(), csIndex);
    // An index outside the list arrives here as an empty caption and ends in the same "( )" as a
    // caption that does not start with "CK".
    if (!StartsWith(caption, "CK"))
        return "( )";
    // 64-bit throughout, and the clock at least 1 Hz: a very slow clock
    // gives long periods, never a division by zero or a wrapped value.
    const std::int64_t clock = C.Processor.ClockHz();
    std::int64_t period = 0;
    if (!CaptionPeriod(caption, clock, period))
        return "( )";
    // An 8-bit counter overflows after 256 counts, and the division by 1000 turns nanoseconds into
    // microseconds: a period of 8000 ns gives 2048.000.
    double overflow = static_cast<double>(period) * 256.0 / 1000.0;
    // A high counter byte means 16 bits, so 65536 counts to an overflow: 8000 ns then gives
    // 524288.000.
    if (Description().TCNTH.Found())
        overflow *= 256.0;
    char fixed[64];
    std::snprintf(fixed, sizeof fixed, "%.3f", overflow);
    return "(" + PeriodPiece + Dec(period) + NsPiece + ";" + OverflowPiece + fixed + McsPiece + "(@" + Dec(clock) +
           HzPiece + ") )";
}

TSetterPayload TCustomTimerSetter::Store(std::uint16_t kind, std::uint8_t cs, std::uint8_t comA, std::uint8_t comB,
    std::uint8_t pwm, bool ctc, bool icnc, bool risingEdge, bool focA, bool focB)
{
    // The full 16 bytes are made at once, so the count is the same for every choice of controls
    // and the bytes after b9 stay 0. The flags are stored as 1 or 0.
    TSetterPayload p(kind, std::vector<std::uint8_t>(16, 0));
    p.Set(1, cs);
    p.Set(2, comA);
    p.Set(3, comB);
    p.Set(4, pwm);
    p.Set(5, ctc);
    p.Set(6, icnc);
    p.Set(7, risingEdge);
    p.Set(8, focA);
    p.Set(9, focB);
    return p;
}

void TCustomTimerSetter::Compile(const TSetterPayload& p, TStatements& out) const
{
    const TCustomTimer& t = Description();
    const TWComponents& m = C.Model;
    std::uint8_t a = 0, b = 0;
    // Flags count by their bit 0.
    const std::pair<std::int32_t, std::uint32_t> fields[] = {
        {t.CS0, p.B(1)},
        {t.COMA0, p.B(2)},
        {t.COMB0, p.B(3)},
        {t.PWM0, p.B(4)},
        {t.CTC, p.B(5) & 1u},
        {t.ICNC, p.B(6) & 1u},
        {t.ICES, p.B(7) & 1u},
        {t.FOCA, p.B(8) & 1u},
        {t.FOCB, p.B(9) & 1u},
    };
    // Each field is offered to both registers, and FieldIn gives 0 for the one that does not hold
    // its lowest bit, so no chip layout has to be known here. With CS0 as bit 0 of TCCRB, index 5
    // adds 5 to b and nothing to a.
    for (const auto& [bit, index] : fields) {
        a |= FieldIn(m, bit, t.TCCRA, index);
        b |= FieldIn(m, bit, t.TCCRB, index);
    }
    // The registers the description found, by their names.
    const bool hasB = t.TCCRB.Found();
    // The fallback name takes its "A" only when there is a second control register: with index
    // text "1" it is "TCCR1A" beside a TCCRB and "TCCR1" alone.
    LoadAndStore(out, a, RegisterName(m, t.TCCRA, "TCCR" + t.IndexText + (hasB ? "A" : "")));
    if (hasB)
        LoadAndStore(out, b, RegisterName(m, t.TCCRB, "TCCR" + t.IndexText + "B"));
}

std::string TCustomTimerSetter::Describe(const TSetterPayload& p) const
{
    const TCustomTimer& t = Description();
    std::string s = "CS = " + CaptionAt(CSCaptions(), p.B(1));
    // Fields without a bit in the timer's control registers get no line, whatever their payload
    // bytes hold. The PWM index in b4 picks the list in which the compare-output index is looked
    // up, so the same b2 can read differently with PWM on.
    if (HasCOMA())
        s += "\r\nCOM" + t.COMLetter + " = " + CaptionAt(COMCaptions(p.B(4)), p.B(2));
    if (HasCOMB())
        s += "\r\nCOMB = " + CaptionAt(COMCaptions(p.B(4)), p.B(3));
    if (HasPWM())
        s += "\r\nPWM = " + CaptionAt(PWMCaptions(), p.B(4));
    if (HasCTC() && p.Flag(5))
        s += "\r\n" + CTCText;
    if (HasICNC() && p.Flag(6))
        s += "\r\n" + ICNCText;
    // Unlike the flags around it, the edge is named in either state, since a clear b7 means the
    // falling edge and not "off".
    if (HasICES())
        s += "\r\n" + (p.Flag(7) ? RisingText : FallingText);
    if (HasFOCA() && p.Flag(8))
        s += "\r\n" + FOCACaption;
    if (HasFOCB() && p.Flag(9))
        s += "\r\n" + FOCBCaption;
    return s;
}

// ---------------------------------------------------------------- timer interrupt mask

void TTIMSKSetter::ChipChanged()
{
    TIMSK = FirstChipRegister(C.Model, "TIMSK");
    Exists = TIMSK.Found();
}

void TTIMSKSetter::SetLanguage(char language)
{
    GroupCaption =
        LanguageText(language, "Timer\\Counter Interrupt Mask Rerister", "Регистр масок прерываний таймеров-счетчиков");
    OverflowWord = LanguageText(language, "Overflow", "Переполнение");
    CompareWord = LanguageText(language, "Compare", "Компаратор");
    CaptureWord = LanguageText(language, "Capture", "Захват");
}

void TTIMSKSetter::Compile(const TSetterPayload& p, TStatements& out) const
{
    std::uint8_t value = 0;
    // Byte number 1 + 4t + k ties timer t and enable k to the payload: compare B of timer 1 (t =
    // 1, k = 2) is b7. The register is stored whole, so enables that are not set, or whose bits
    // lie outside TIMSK, contribute 0.
    for (std::size_t t = 0; t < Timers.size(); ++t) {
        const auto bits = Timers[t]->TIMSKBits();
        for (std::size_t k = 0; k < bits.size(); ++k)
            value |= FlagIn(C.Model, bits[k], TIMSK, p.Flag(static_cast<int>(1 + 4 * t + k)));
    }
    LoadAndStore(out, value, RegisterName(C.Model, TIMSK, "TIMSK"));
}

std::string TTIMSKSetter::Describe(const TSetterPayload& p) const
{
    std::string text;
    for (std::size_t t = 0; t < Timers.size(); ++t) {
        const auto bits = Timers[t]->TIMSKBits();
        const std::string& letter = Timers[t]->Description().COMLetter;
        // The words stand in the order of TIMSKBits, because k indexes both arrays.
        const std::string words[] = {OverflowWord, CompareWord + " " + letter, CompareWord + " B", CaptureWord};
        std::string section;
        // The same register test as FlagIn makes in Compile, so the hint lists just those enables
        // that reach the stored value.
        for (std::size_t k = 0; k < bits.size(); ++k)
            if (BitIn(C.Model, bits[k], TIMSK) && p.Flag(static_cast<int>(1 + 4 * t + k)))
                section += "\r\n   " + words[k];
        // A timer with no enable set gets no heading; if that holds for all three, the text stays
        // empty and "Nothing" is returned.
        if (section.empty())
            continue;
        text += "Timer " + Dec(static_cast<std::int64_t>(t)) + ":" + section;
        if (t < 2)
            text += "\r\n";
    }
    return text.empty() ? "Nothing" : text;
}
