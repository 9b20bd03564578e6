/*
 * Translates the settings of the SPI and UART pages to and from payload bytes, and payloads into
 * the statements that set up the registers and a readable description. Store packs the choices of
 * a page into numbered payload bytes; Compile and Describe read them back by the same numbers, so
 * these methods must change together. The chip's description decides which registers and bits take
 * part, and optional ones are tested before use. For a UART, three payload flags choose which
 * register groups are written, and Describe follows the same flags.
 */
#include "compiler/_SerialSetters.h"

#include <limits>

// ---------------------------------------------------------------- SPI

void TSPISetter::SetLanguage(char language)
{
    const TLanguageTexts text{language};
    GroupCaption = text("Serial Peripherial Interface", "Последовательный переферийный интерфейс");
    RateLabel = text("Clock Rate", "Задающая частота:");
    // The order is that of BoxBits and of payload bytes b2 to b8; a caption moved here would label
    // another bit.
    BoxCaptions = {text("Clock Phase", "Фаза задающей частоты"), text("Clock Polatity", "Полярность задающей частоты"),
        text("Master/Slave", "Ведущий/Ведомый"), text("Data Order", "Направление передачи"), text("Enable", "Включен"),
        text("Interrupt Enable", "Разрешение прерывания"), text("Double Speed", "Двойная скорость")};
}

std::array<std::int32_t, 7> TSPISetter::BoxBits() const
{
    const TCustomSPI& d = Description();
    return {d.CPHA, d.CPOL, d.MSTR, d.DORD, d.SPE, d.SPIE, d.SPI2X};
}

TCaptionList TSPISetter::RateCaptions(bool doubleSpeed) const
{
    // Both conditions matter: a payload with double speed set, used on a chip without that bit,
    // still gets the normal rates. Index 1 is CK/8 at double speed and CK/16 otherwise.
    if (HasDoubleSpeed() && doubleSpeed)
        return {"CK/2", "CK/8", "CK/32", "CK/64"};
    return {"CK/4", "CK/16", "CK/64", "CK/128"};
}

void TSPISetter::Compile(const TSetterPayload& p, TStatements& out) const
{
    const TCustomSPI& d = Description();
    const TWComponents& m = C.Model;
    // The rate index goes in at SPR0, then box i is taken from payload byte 2 + i, so CPHA comes
    // from b2 and SPIE from b7.
    std::uint8_t value = FieldIn(m, d.SPR0, d.SPCR, p.B(1));
    const auto bits = BoxBits();
    for (std::size_t i = 0; i < 6; ++i) // SPI2X lies in SPSR
        value |= FlagIn(m, bits[i], d.SPCR, p.Flag(static_cast<int>(2 + i)));
    LoadAndStore(out, value, RegisterName(m, d.SPCR, "SPCR"));
    // Written as a single bit in both states, so an unset b8 clears double speed instead of
    // leaving it as it was.
    if (HasDoubleSpeed())
        out.push_back(std::string(p.Flag(8) ? "1" : "0") + "->" + BitName(m, d.SPI2X, "SPI2X"));
}

std::string TSPISetter::Describe(const TSetterPayload& p) const
{
    static const char* const names[] = {"CPHA", "CPOL", "MSTR", "DORD", "SPE", "SPIE"};
    // Double speed has no line of its own; it shows in the rate text, which already depends on b8.
    std::string s = "SPR = " + CaptionAt(RateCaptions(p.Flag(8)), p.B(1));
    const auto bits = BoxBits();
    for (std::size_t i = 0; i < 6; ++i)
        if (bits[i] >= 0)
            s += "\r\n" + std::string(names[i]) + " = " + Dec(p.B(static_cast<int>(2 + i)));
    return s;
}

TSetterPayload TSPISetter::Store(std::uint8_t rate, const std::array<bool, 7>& boxes)
{
    TSetterPayload p(skSPI, {rate});
    for (std::size_t i = 0; i < boxes.size(); ++i)
        p.Set(static_cast<int>(2 + i), boxes[i]);
    return p;
}

// ---------------------------------------------------------------- UARTs

void TControlUARTTabSheet::SetLanguage(char language)
{
    const TLanguageTexts text{language};
    ReceiverCaption = text("Receiver", "Приемник");
    TransmitterCaption = text("Transmitter", "Передатчик");
    EnableCaption = text("Enable", "Включен");
    CompleteCaption = text("Complete Interrupt Enable", "Прерывание по завершении");
    DataBit8Caption = text("Data Bit 8", "8-й бит данных");
    EmptyCaption = text("Data Register Empty Interrupt Enable", "Прерывание по освобождении регистра данных");
    NineBitCaption = text("9 Bit Characters", "9 символов");
    DoubleSpeedCaption = text("Double Speed", "Двойная скорость");
}

const TCustomUART& TCustomUARTSetter::Description() const
{
    const TPeripherialComponents& p = C.Periphery;
    // Any kind other than UART0 and UART1 falls to the plain UART.
    return Kind == skUART0 ? p.UART0 : Kind == skUART1 ? p.UART1 : p.UART;
}

std::string TCustomUARTSetter::ControlCaption() const
{
    const TCustomUART& d = Description();
    // UCR is preferred over UCSRB, the same choice Compile makes for the control register.
    if (d.UCR.Found())
        return "UCR";
    if (d.UCSRB.Found())
        return "UCSRB";
    return {};
}

std::uint32_t TCustomUARTSetter::Number(const TSetterPayload& p) const
{
    // b11 counts only when the chip has the high register: b10 = 64 and b11 = 1 give 320 with it
    // and 64 without.
    return p.B(10) + (HasUBRRHI() ? 256u * p.B(11) : 0u);
}

std::string TCustomUARTSetter::BaudRateText(std::uint32_t number, bool doubleSpeed) const
{
    const std::int64_t clock = C.Processor.ClockHz();
    const std::int64_t d = HasU2X() && doubleSpeed ? 8 : 16;
    // With an 8 MHz clock, number 51 and divisor 16 this is 8000000 / 832 = 9615, the fraction cut
    // off. Widening the number before adding 1 keeps the largest value from wrapping to 0 and
    // dividing by zero.
    return "( Baud Rate = " + Dec(clock / ((std::int64_t{number} + 1) * d)) + "\r\n @CK = " + Dec(clock) + " Hz )";
}

void TCustomUARTSetter::Compile(const TSetterPayload& p, TStatements& out) const
{
    const TCustomUART& d = Description();
    const TWComponents& m = C.Model;
    const std::string& s = d.Suffix;

    if (p.Flag(9)) {
        const TRegisterSlot control = d.UCR.Found() ? d.UCR : d.UCSRB;
        // The order is that of payload bytes b1 to b8, so entry i is read from b(1 + i).
        const std::int32_t bits[] = {d.RXEN, d.RXCIE, d.RXB8, d.TXEN, d.TXCIE, d.TXB8, d.UDRIE, d.CHR9};
        std::uint8_t value = 0;
        for (std::size_t i = 0; i < std::size(bits); ++i)
            value |= FlagIn(m, bits[i], control, p.Flag(static_cast<int>(1 + i)));
        // The suffix goes inside the newer name but after the older one: suffix 0 gives UCSR0B.
        LoadAndStore(out, value, RegisterName(m, control, d.UCR.Found() ? "UCR" + s : "UCSR" + s + "B"));
    }

    if (p.Flag(12)) {
        // The high bits first: writing the low register is what loads the
        // whole divisor into the baud-rate generator. UBRRHI may hold the
        // high bits of two UARTs, so this UART's four bits are merged in.
        if (HasUBRRHI()) {
            const std::string hi = RegisterName(m, d.UBRRHI, "UBRRHI");
            const std::uint32_t high = p.B(11) & 0x0Fu;
            // UBRR8 is the lowest of the four high bits, so its position tells which half of the
            // register belongs to this UART. The test for a missing bit comes first because -1
            // must not index IOBits.
            const bool atBit0 = d.UBRR8 >= 0 && m.IOBits[d.UBRR8].Bit == 0;
            out.push_back(hi + "->r16");
            // The mask keeps the other half and clears this UART's own. For high bits of 2 the
            // statements are r16&#hF0 and r16!2 in the lower half, r16&#h0F and r16!32 in the
            // upper. The sequence overwrites r16.
            out.push_back(std::string("r16&") + (atBit0 ? "#hF0" : "#h0F"));
            out.push_back("r16!" + Dec(atBit0 ? high : (high << 4) & 0xFF));
            out.push_back("r16->" + hi);
        }
        LoadAndStore(out, p.B(10), RegisterName(m, d.UBRR, "UBRR" + s));
    }

    // b14 decides whether the bit is written, b13 what is written, so double speed can also be
    // switched off explicitly.
    if (HasU2X() && p.Flag(14))
        out.push_back(std::string(p.Flag(13) ? "1" : "0") + "->" + BitName(m, d.U2X, "U2X" + s));
}

std::string TCustomUARTSetter::Describe(const TSetterPayload& p) const
{
    const TControlUARTTabSheet& t = Panel;
    std::string s;
    if (p.Flag(9)) {
        s = t.ReceiverCaption + ":\r\n   " + Words.Of(p.Flag(1));
        if (p.Flag(2))
            s += "\r\n   " + t.CompleteCaption;
        if (p.Flag(3))
            s += "\r\n   " + t.DataBit8Caption;
        s += "\r\r" + t.TransmitterCaption + ":\r\n   " + Words.Of(p.Flag(4));
        if (p.Flag(5))
            s += "\r\n   " + t.CompleteCaption;
        if (p.Flag(6))
            s += "\r\n   " + t.DataBit8Caption;
        if (p.Flag(7))
            s += "\r\n   " + t.EmptyCaption;
        s += "\r\n";
        if (p.Flag(8))
            s += "\r\n" + t.NineBitCaption;
    }
    if (p.Flag(12)) {
        if (!s.empty())
            s += "\r\n";
        const std::int64_t clock = C.Processor.ClockHz();
        // BaudRate is given a 32-bit clock; a larger one is held at the maximum instead of
        // wrapping.
        const auto clock32 = static_cast<std::int32_t>(std::min<std::int64_t>(clock, std::numeric_limits<std::int32_t>::max()));
        s += "UBRR = " + Dec(Number(p)) + "\r\n  ( Baud Rate = " +
             Dec(Description().BaudRate(p.B(10), p.B(11), p.Flag(13), clock32)) + " )";
    }
    // Only double speed switched on is mentioned; a payload that clears the bit adds no text,
    // though Compile writes it.
    if (HasU2X() && p.Flag(14) && p.Flag(13)) {
        if (!s.empty())
            s += "\r\n";
        s += t.DoubleSpeedCaption;
    }
    return s;
}

TSetterPayload TCustomUARTSetter::Store(const std::array<bool, 9>& flags, std::uint32_t number, bool writeUBRR,
    bool doubleSpeed, bool writeUCSRA) const
{
    // All 20 bytes exist from the start; the 14 set below leave the rest at 0.
    TSetterPayload p(Kind, std::vector<std::uint8_t>(20, 0));
    for (std::size_t i = 0; i < flags.size(); ++i)
        p.Set(static_cast<int>(1 + i), flags[i]);
    p.Set(10, static_cast<std::uint8_t>(number & 0xFF));
    // Only four high bits are kept, so the number is cut to 12 bits: 0x1234 is stored as 0x34 in
    // b10 and 0x02 in b11.
    p.Set(11, static_cast<std::uint8_t>((number / 256) & 0x0F));
    p.Set(12, writeUBRR);
    p.Set(13, doubleSpeed);
    p.Set(14, writeUCSRA);
    return p;
}
