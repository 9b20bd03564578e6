/*
 * Finds which timers, serial units, converter, comparator and sleep control a chip has by looking
 * up register, bit and pin names, and keeps the captions and dividers for their settings.
 * TPeripherialComponents owns the unit objects, and its AutoDetect runs their Detect methods in
 * turn. A Detect clears its slots, scans the names, decides Exists from one key register or bit,
 * then reports missing required items in error boxes and carries on. The look-ups go through
 * IPeripheryChipNames, which TWComponentsChipNames answers from a chip's component tables. Slots
 * beyond the key one are meaningful only while Exists is true.
 */
#include "chip/_Periphery.h"

#include <initializer_list>
#include <utility>

namespace {

// One name that fills a register slot. A slot may have several names (the
// chips spell the same register differently); each of them fills it.
struct TRegisterName {
    std::string Name;
    // Not owned; points into the unit object being detected, and several entries of one scan may
    // point to the same slot.
    TRegisterSlot* Slot;
};

// One name that fills a bit slot; Letter, when given, records the unit
// letter that the winning name carries.
struct TBitName {
    std::string Name;
    std::int32_t* Slot;
    // Left null for bits whose spelling carries no unit letter worth keeping.
    std::string* Letter = nullptr;
    const char* LetterValue = "";
};

// Slots start at -1 and each name's look-up gives the last entry so named,
// so keeping the greater index makes the name latest in the table win.
void ScanRegisters(const IPeripheryChipNames& names, std::initializer_list<TRegisterName> slots)
{
    for (const TRegisterName& s : slots) {
        const TRegisterSlot found = names.FindIORegister(s.Name);
        // The comparison is by table index, not by position in the slot list. With TCCR1 at index
        // 5 and TCCR1A at index 9, TCCRA ends at 9 whichever is scanned first. A name that is not
        // found leaves the slot as it was.
        if (found.Index >= 0 && found.Index > s.Slot->Index)
            *s.Slot = found;
    }
}

void ScanBits(const IPeripheryChipNames& names, std::initializer_list<TBitName> slots)
{
    for (const TBitName& s : slots) {
        const std::int32_t found = names.FindChipIOBit(s.Name);
        if (found >= 0 && found > *s.Slot) {
            *s.Slot = found;
            // The letter changes only together with the slot, so it belongs to the name that won
            // and not to the one scanned last.
            if (s.Letter)
                *s.Letter = s.LetterValue;
        }
    }
}

std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

} // namespace

// ---------------------------------------------------------------- timers

TCustomTimer::TCustomTimer(std::int32_t index)
    : Index(index),
      IndexText(std::to_string(index)),
      COMCaptions{"Disconnected", "Toggle the output line", "Clear output line", "Set output line"},
      PWMCOMCaptions{"Not connected", "Not connected", "Non-Inverted PWM", "Inverted PWM"}
{
}

void TCustomTimer::Detect(IUserServices& ui, const IPeripheryChipNames& names)
{
    // The number of clock-select bits is the base-2 logarithm of the number of choices: 8 choices
    // need 3 bits. Zero is accepted without complaint. This runs before the Exists test, so a bad
    // count is reported even for a timer the chip lacks.
    switch (CSCount()) {
    case 0: CSBitCount = 0; break;
    case 4: CSBitCount = 2; break;
    case 8: CSBitCount = 3; break;
    case 16: CSBitCount = 4; break;
    case 32: CSBitCount = 5; break;
    case 64: CSBitCount = 6; break;
    default: ShowErrorBox(ui, "Bad CSCount in CustomTimer" + IndexText); break;
    }

    // The scans only ever raise a slot's index, so without this reset a higher index from an
    // earlier Detect would survive and point into the wrong chip's table.
    for (TRegisterSlot* r : {&TCNT, &TCNTH, &TCCRA, &TCCRB, &OCRA, &OCRAH, &OCRB, &OCRBH, &ICR, &ICRH})
        *r = TRegisterSlot{};
    for (std::int32_t* b : {&CS0, &CTC, &ICES, &ICNC, &PWM0, &PWM1, &COMA0, &COMB0, &FOCA, &FOCB, &TOIE, &OCIEA,
                            &OCIEB, &TICIE, &TOV, &OCFA, &OCFB, &ICF, &AS, &TCNUB, &OCRUB, &TCRUB})
        *b = NoSlot;
    PWMBitCount = 0;
    COMCount = 4;
    COMLetter.clear();
    FOCLetter.clear();

    const std::string& n = IndexText;
    // A plain name and its low-byte name share a slot, while the high byte has its own. For timer
    // 1, TCNT1 and TCNT1L both fill TCNT and TCNT1H fills TCNTH; where no high-byte name is
    // listed, the H slot stays unfound.
    ScanRegisters(names, {
                             {"TCNT" + n, &TCNT},
                             {"TCNT" + n + "L", &TCNT},
                             {"TCNT" + n + "H", &TCNTH},
                             {"TCCR" + n, &TCCRA},
                             {"TCCR" + n + "A", &TCCRA},
                             {"TCCR" + n + "B", &TCCRB},
                             {"OCR" + n, &OCRA},
                             {"OCR" + n + "A", &OCRA},
                             {"OCR" + n + "AL", &OCRA},
                             {"OCR" + n + "AH", &OCRAH},
                             {"OCR" + n + "B", &OCRB},
                             {"OCR" + n + "BL", &OCRB},
                             {"OCR" + n + "BH", &OCRBH},
                             {"ICR" + n, &ICR},
                             {"ICR" + n + "L", &ICR},
                             {"ICR" + n + "H", &ICRH},
                         });
    // The counter register alone decides whether the timer exists. A missing TCCRA is reported,
    // yet detection continues with the bits.
    Exists = TCNT.Found();
    if (!Exists)
        return;
    if (!TCCRA.Found())
        ShowErrorBox(ui, "Can not detect TCCRA" + n);

    // The timer number sits inside many names, so each is assembled here: for timer 1 the entries
    // include COM1A0, OCIE1A and TCN1UB. The lettered COM and FOC spellings also record the letter
    // A, which tells later users which spelling the chip has.
    ScanBits(names, {
                        {"CS" + n + "0", &CS0},
                        {"CTC" + n, &CTC},
                        {"ICES" + n, &ICES},
                        {"ICNC" + n, &ICNC},
                        {"PWM" + n, &PWM0},
                        {"PWM" + n + "0", &PWM0},
                        {"PWM" + n + "1", &PWM1},
                        {"COM" + n + "0", &COMA0, &COMLetter, ""},
                        {"COM" + n + "A0", &COMA0, &COMLetter, "A"},
                        {"COM" + n + "B0", &COMB0},
                        {"FOC" + n, &FOCA, &FOCLetter, ""},
                        {"FOC" + n + "A", &FOCA, &FOCLetter, "A"},
                        {"FOC" + n + "B", &FOCB},
                        {"TOIE" + n, &TOIE},
                        {"OCIE" + n, &OCIEA},
                        {"OCIE" + n + "A", &OCIEA},
                        {"OCIE" + n + "B", &OCIEB},
                        {"TICIE" + n, &TICIE},
                        {"TOV" + n, &TOV},
                        {"OCF" + n, &OCFA},
                        {"OCF" + n + "A", &OCFA},
                        {"OCF" + n + "B", &OCFB},
                        {"ICF" + n, &ICF},
                        {"AS" + n, &AS},
                        {"TCN" + n + "UB", &TCNUB},
                        {"OCR" + n + "UB", &OCRUB},
                        {"TCR" + n + "UB", &TCRUB},
                    });

    // PWM1 is tested first because its presence means a two-bit mode field; testing PWM0 first
    // would take such a timer for a one-bit one.
    if (PWM1 != NoSlot)
        PWMBitCount = 2;
    else if (PWM0 != NoSlot)
        PWMBitCount = 1;
    // Two bits give 4 modes and one bit gives 2, matching the number of captions that FillPWMModes
    // builds. Without PWM bits the count is 0 and not 1.
    PWMCount = PWMBitCount == 2 ? 4 : PWMBitCount == 1 ? 2 : 0;
    // Has to follow the choice of PWMBitCount, which is its only input.
    FillPWMModes();
}

// The PWM captions apply only when PWM is on and the timer has both a compare-output field and a
// PWM bit; otherwise the plain ones do. The result refers to a member, so it must not outlive the
// timer.
const TCaptionList& TCustomTimer::GetCOMModes(bool pwmOn) const
{
    if (COMA0 != NoSlot && PWM0 != NoSlot && pwmOn)
        return PWMCOMCaptions;
    return COMCaptions;
}

// Replaces the caller's list with a copy and keeps the selection where it still fits. With four
// captions, 0 to 3 and -1 stay as they are, while 4 or -2 becomes -1.
void TCustomTimer::FillCOMModes(TCaptionList& items, std::int32_t& itemIndex, bool pwmOn) const
{
    items = GetCOMModes(pwmOn);
    // A selection that no longer exists reads as none, as in a combo box.
    if (itemIndex < -1 || itemIndex >= static_cast<std::int32_t>(items.size()))
        itemIndex = -1;
}

void TCustomTimer::FillPWMModes()
{
    // Cleared first so that a timer without PWM bits ends with an empty list rather than the modes
    // of an earlier chip.
    PWMCaptions.clear();
    if (PWMBitCount == 1)
        PWMCaptions = {"Disable", "Enable"};
    else if (PWMBitCount == 2)
        PWMCaptions = {"Disable", "8 - bit", "9 - bit", "10 - bit"};
}

// ---------------------------------------------------------------- SPI

TCustomSPI::TCustomSPI()
{
    // Gives the dividers and captions usable values before the first Detect.
    FillPrescalers(false);
}

void TCustomSPI::Detect(IUserServices& ui, const IPeripheryChipNames& names)
{
    for (TRegisterSlot* r : {&SPCR, &SPSR, &SPDR})
        *r = TRegisterSlot{};
    for (std::int32_t* b : {&SPR0, &SPR1, &CPHA, &CPOL, &MSTR, &DORD, &SPE, &SPIE, &SPI2X, &WCOL, &SPIF})
        *b = NoSlot;

    ScanRegisters(names, {{"SPCR", &SPCR}, {"SPSR", &SPSR}, {"SPDR", &SPDR}});
    // The data register decides existence; missing control or status registers are only reported.
    Exists = SPDR.Found();
    if (!Exists)
        return;
    if (!SPCR.Found())
        ShowErrorBox(ui, "Can not Autodetect SPCR in TCustomSPI");
    if (!SPSR.Found())
        ShowErrorBox(ui, "Can not Autodetect SPSR in TCustomSPI");

    ScanBits(names, {
                        {"SPR0", &SPR0},
                        {"SPR1", &SPR1},
                        {"CPHA", &CPHA},
                        {"CPOL", &CPOL},
                        {"MSTR", &MSTR},
                        {"DORD", &DORD},
                        {"SPE", &SPE},
                        {"SPIE", &SPIE},
                        {"SPI2X", &SPI2X},
                        {"WCOL", &WCOL},
                        {"SPIF", &SPIF},
                    });
    // Refilled at normal speed, so a double-speed choice made before detection does not carry over
    // to the new chip.
    FillPrescalers(false);
}

namespace {

// Both tables are indexed by the two-bit rate value, 0 to 3, so their order must not change. Each
// double-speed entry is half of its normal-speed neighbour.
constexpr std::array<std::int32_t, 4> SPIDividers{4, 16, 64, 128};
constexpr std::array<std::int32_t, 4> SPIDoubleSpeedDividers{2, 8, 32, 64};

} // namespace

// Double speed takes effect only when the chip has the SPI2X bit; otherwise the request is
// ignored. RateCaptions is not touched here, so use FillPrescalers where the captions must follow.
void TCustomSPI::SelectPrescalers(bool doubleSpeed)
{
    Dividers = SPI2X != NoSlot && doubleSpeed ? SPIDoubleSpeedDividers : SPIDividers;
}

// Answers for a given speed without changing the selected Dividers. Only the low two bits of the
// rate count: 5 is read as 1, giving 16 at normal speed or 8 at double speed. The mask also keeps
// the index inside the table.
std::int32_t TCustomSPI::DividerFor(bool doubleSpeed, std::int32_t rate) const
{
    const auto& table = SPI2X != NoSlot && doubleSpeed ? SPIDoubleSpeedDividers : SPIDividers;
    return table[static_cast<std::size_t>(rate & 3)];
}

void TCustomSPI::FillPrescalers(bool doubleSpeed)
{
    SelectPrescalers(doubleSpeed);
    // Captions are built from the dividers just selected, so the two lists agree index by index: 4
    // becomes "CK/4".
    RateCaptions.clear();
    for (std::int32_t d : Dividers)
        RateCaptions.push_back("CK/" + std::to_string(d));
}

// ---------------------------------------------------------------- ADC

TCustomADC::TCustomADC()
    : PrescalerCaptions{"Invalid", "CK/2", "CK/4", "CK/8", "CK/16", "CK/32", "CK/64", "CK/128"},
      ReferenceCaptions(SeparateAREFReferences())
{
}

TCaptionList TCustomADC::SeparateAREFReferences()
{
    // "Reserved" holds its place so that the internal reference stays at index 3.
    return {"AREF", "AVCC", "Reserved", "Internal 2.56 V"};
}

// Used when AREF is a function of an ordinary pin. Port "PB0" gives "AREF (PB0)", and the same
// text ends the last caption; an empty port name leaves plain "AREF".
TCaptionList TCustomADC::PortPinAREFReferences(const std::string& port)
{
    const std::string aref = port.empty() ? "AREF" : "AREF (" + port + ")";
    return {"VCC", aref, "Internal 2.56 V", "Internal 2.56 V, capacitor on " + aref};
}

// Entry 0 of the captions and of the dividers must change together. Any nonzero argument makes it
// CK/2 with divider 2; zero makes it "Invalid" with divider 0, which a user of Dividers must not
// divide by. Detect leaves this setting alone.
void TCustomADC::SetFirstPrescaler(std::uint32_t adps000)
{
    ADPS000 = adps000;
    if (adps000 != 0) {
        PrescalerCaptions[0] = "CK/2";
        Dividers[0] = 2;
    } else {
        PrescalerCaptions[0] = "Invalid";
        Dividers[0] = 0;
    }
}

void TCustomADC::Detect(IUserServices& ui, const IPeripheryChipNames& names)
{
    for (TRegisterSlot* r : {&ADCL, &ADCH, &ADCSR, &ADMUX})
        *r = TRegisterSlot{};
    for (std::int32_t* b : {&MUX0, &MUX4, &ADPS0, &ADIE, &ADIF, &ADFR, &ADSC, &ADEN, &ADLAR, &REFS0})
        *b = NoSlot;

    ScanRegisters(names, {{"ADCL", &ADCL}, {"ADCH", &ADCH}, {"ADCSR", &ADCSR}, {"ADMUX", &ADMUX}});
    // Reset ahead of the Exists test, so a chip without the converter does not keep the AREF pin
    // and reference captions of an earlier one.
    AREFPin = NoSlot;
    ReferenceCaptions = SeparateAREFReferences();
    Exists = ADCL.Found();
    if (!Exists)
        return;
    if (!ADCH.Found())
        ShowErrorBox(ui, "Can not detect ADCH");
    if (!ADCSR.Found())
        ShowErrorBox(ui, "Can not detect ADSCR");
    if (!ADMUX.Found())
        ShowErrorBox(ui, "Can not detect ADMUX");

    ScanBits(names, {
                        {"MUX0", &MUX0},
                        {"MUX4", &MUX4},
                        {"ADPS0", &ADPS0},
                        {"ADIE", &ADIE},
                        {"ADIF", &ADIF},
                        {"ADFR", &ADFR},
                        {"ADSC", &ADSC},
                        {"ADEN", &ADEN},
                        {"ADLAR", &ADLAR},
                        {"REFS0", &REFS0},
                    });
    // MUX4, ADFR, ADLAR and REFS0 are missing on some chips by design.
    const std::pair<const char*, std::int32_t> required[] = {
        {"MUX", MUX0}, {"ADPS", ADPS0}, {"ADIE", ADIE}, {"ADIF", ADIF}, {"ADSC", ADSC}, {"ADEN", ADEN},
    };
    // Each missing bit gets its own box, and none of them clears Exists.
    for (const auto& [word, slot] : required)
        if (slot == NoSlot)
            ShowErrorBox(ui, "Can not Autodetect " + Quoted(word));

    // Finding a pin with the AREF function switches the reference list to the variant that names
    // the port; otherwise the separate-AREF list set above stays.
    AREFPin = names.FindPinFunction("AREF");
    if (AREFPin != NoSlot)
        ReferenceCaptions = PortPinAREFReferences(names.PinPortName(AREFPin));

    // MUX4 is the fifth selector bit, so its presence means a 5-bit field with 32 values; without
    // it the field has 3 bits and 8 values.
    MuxBitCount = MUX4 != NoSlot ? 5 : 3;
    ConversionCount = 1;
}

// ---------------------------------------------------------------- UART

TCustomUART::TCustomUART(std::int32_t index) : Index(index), Suffix(index < 0 ? "" : std::to_string(index)) {}

void TCustomUART::Detect(IUserServices& ui, const IPeripheryChipNames& names)
{
    for (TRegisterSlot* r : {&UDR, &UBRR, &UBRRHI, &UCR, &USR, &UCSRA, &UCSRB})
        *r = TRegisterSlot{};
    for (std::int32_t* b : {&UBRR8, &MPCM, &U2X, &OR, &FE, &UDRE, &TXC, &RXC, &TXB8, &RXB8, &CHR9, &TXEN, &RXEN,
                            &UDRIE, &TXCIE, &RXCIE})
        *b = NoSlot;

    const std::string& s = Suffix;
    // The unit number goes before a trailing register letter: UART 0 looks for UDR0 and UCSR0A.
    ScanRegisters(names, {
                             {"UDR" + s, &UDR},
                             {"UBRR" + s, &UBRR},
                             {"UBRRHI", &UBRRHI},
                             {"UCR" + s, &UCR},
                             {"USR" + s, &USR},
                             {"UCSR" + s + "A", &UCSRA},
                             {"UCSR" + s + "B", &UCSRB},
                         });
    Exists = UDR.Found();
    if (!Exists)
        return;
    // A UART has either the old pair UCR/USR or the pair UCSRnA/UCSRnB.
    if (UCR.Found() && !USR.Found())
        ShowErrorBox(ui, "Can not detect USR");
    if (USR.Found() && !UCR.Found())
        ShowErrorBox(ui, "Can not detect UCR");
    // UCR stands for the old pair here, so a chip that has it is not asked for UCSRA or UCSRB.
    // With neither pair present, both of these boxes appear.
    if (!UCR.Found() && !UCSRA.Found())
        ShowErrorBox(ui, "Can not detect UCSRA");
    if (!UCR.Found() && !UCSRB.Found())
        ShowErrorBox(ui, "Can not detect UCSRB");

    ScanBits(names, {
                        {"UBRR" + s + "8", &UBRR8},
                        {"MPCM" + s, &MPCM},
                        {"U2X" + s, &U2X},
                        {"OR" + s, &OR},
                        {"FE" + s, &FE},
                        {"UDRE" + s, &UDRE},
                        {"TXC" + s, &TXC},
                        {"RXC" + s, &RXC},
                        {"TXB8" + s, &TXB8},
                        {"RXB8" + s, &RXB8},
                        {"CHR9" + s, &CHR9},
                        {"TXEN" + s, &TXEN},
                        {"RXEN" + s, &RXEN},
                        {"UDRIE" + s, &UDRIE},
                        {"TXCIE" + s, &TXCIE},
                        {"RXCIE" + s, &RXCIE},
                    });
    // MPCM, U2X, CHR9 and UDRIE are missing on some chips by design.
    const std::pair<const char*, std::int32_t> required[] = {
        {"OR", OR},     {"FE", FE},     {"UDRE", UDRE}, {"TXC", TXC},     {"RXC", RXC},     {"TXB8", TXB8},
        {"RXB8", RXB8}, {"TXEN", TXEN}, {"RXEN", RXEN}, {"TXCIE", TXCIE}, {"RXCIE", RXCIE},
    };
    for (const auto& [bit, slot] : required)
        if (slot == NoSlot)
            ShowErrorBox(ui, std::string("Can not detect ") + bit);
    // A high baud-rate register is of use only with UBRR8, because BaudRate ignores the high byte
    // when that bit is not found.
    if (UBRRHI.Found() && UBRR8 == NoSlot)
        ShowErrorBox(ui, "Can not detect UBRR8");
}

// Computes clock / ((divisor + 1) * factor), rounded down. At 4000000 Hz with low 25 and high 0,
// normal speed gives 4000000 / (26 * 16) = 9615, and double speed gives 4000000 / (26 * 8) =
// 19230. The double-speed request is ignored on a chip without U2X.
std::int32_t TCustomUART::BaudRate(std::int32_t low, std::int32_t high, bool doubleSpeed,
                                   std::int32_t clockFrequency) const
{
    // The sum is done in 64 bits so that no int32 arguments can overflow it. Low 1 with high 1
    // makes 257.
    const std::int64_t divisor = UBRR8 != NoSlot ? std::int64_t{low} + std::int64_t{high} * 256 : std::int64_t{low};
    const std::int64_t factor = U2X != NoSlot && doubleSpeed ? 8 : 16;
    const std::int64_t denominator = (divisor + 1) * factor;
    // Callers pass register bytes; a value that would make the divisor
    // vanish has no rate to show.
    if (denominator == 0)
        return 0;
    // The narrowing loses nothing: a nonzero denominator is at least 8 in size, so the quotient is
    // smaller than the clock value.
    return static_cast<std::int32_t>(std::int64_t{clockFrequency} / denominator);
}

// ---------------------------------------------------------------- analog comparator

void TCustomAC::Detect(IUserServices& ui, const IPeripheryChipNames& names)
{
    ACSR = TRegisterSlot{};
    // The two pins are cleared with the bits, since their look-up is skipped when the chip has no
    // comparator.
    for (std::int32_t* b : {&ACIS0, &ACIC, &ACIE, &ACI, &ACO, &ACD, &PositivePin, &NegativePin})
        *b = NoSlot;

    ScanRegisters(names, {{"ACSR", &ACSR}});
    Exists = ACSR.Found();
    if (!Exists)
        return;

    ScanBits(names, {
                        {"ACIS0", &ACIS0},
                        {"ACIC", &ACIC},
                        {"ACIE", &ACIE},
                        {"ACI", &ACI},
                        {"ACO", &ACO},
                        {"ACD", &ACD},
                    });
    // ACIC (input capture from the comparator) is missing on some chips.
    const std::pair<const char*, std::int32_t> required[] = {
        {"ACIS", ACIS0}, {"ACIE", ACIE}, {"ACI", ACI}, {"ACO", ACO}, {"ACD", ACD},
    };
    for (const auto& [word, slot] : required)
        if (slot == NoSlot)
            ShowErrorBox(ui, std::string("Can not detect ") + word);

    // The inputs are found by pin function and not by bit name; a missing one is reported and
    // stays NoSlot.
    PositivePin = names.FindPinFunction("AC+");
    if (PositivePin == NoSlot)
        ShowErrorBox(ui, "Can not detect pin " + Quoted("AC+"));
    NegativePin = names.FindPinFunction("AC-");
    if (NegativePin == NoSlot)
        ShowErrorBox(ui, "Can not detect pin " + Quoted("AC-"));
}

// ---------------------------------------------------------------- sleep mode

void TCustomSleepMode::Detect(IUserServices& ui, const IPeripheryChipNames& names)
{
    SE = SM = SM0 = SM1 = NoSlot;
    ScanBits(names, {{"SE", &SE}, {"SM", &SM}, {"SM0", &SM0}, {"SM1", &SM1}});
    // Existence hangs on a bit here, as this unit has no register slot of its own.
    Exists = SE != NoSlot;
    if (!Exists)
        return;
    if (SM == NoSlot && SM0 == NoSlot)
        ShowErrorBox(ui, "Can not find " + Quoted("SM") + " or " + Quoted("SM0") + " in CustomSleepMode");
    // Chips with a single mode bit name it SM. Copying it lets users read the lowest mode bit from
    // SM0 on either kind of chip; if both are missing, SM0 stays NoSlot.
    if (SM0 == NoSlot)
        SM0 = SM;
}

// ---------------------------------------------------------------- look-ups

TRegisterSlot TWComponentsChipNames::FindIORegister(std::string_view name) const
{
    const TIORegisters& io = Components.IORegisters;
    const std::int32_t i = io.FindExact(name);
    if (i < 0)
        return {};
    // The list index comes first because ScanRegisters compares it to pick the winner; the
    // register's number travels with it.
    return {i, static_cast<std::int32_t>(io.Names[i].Number)};
}

std::int32_t TWComponentsChipNames::FindChipIOBit(std::string_view name) const
{
    return Components.FindIOBitExact(name, true);
}

std::int32_t TWComponentsChipNames::FindPinFunction(std::string_view name) const
{
    const TPins& pins = Components.Pins;
    // Searching from the end makes the last matching pin win, in line with the rule for registers
    // and bits. An empty pin list skips the loop.
    for (std::int32_t i = pins.Pins.GetCount() - 1; i >= 0; --i)
        if (pins.HasName(i, name))
            return i;
    return NoSlot;
}

std::string TWComponentsChipNames::PinPortName(std::int32_t pin) const
{
    const TPins& pins = Components.Pins;
    // An index out of range, including a negative one, gives an empty name, which
    // PortPinAREFReferences turns into a caption without a port.
    if (pin < 0 || pin >= pins.Pins.GetCount())
        return {};
    return pins.Pins[pin].SecondName;
}

// ---------------------------------------------------------------- owner

TPeripherialComponents::TPeripherialComponents(IUserServices& ui, const IPeripheryChipNames& names)
    : Timers{TCustomTimer(0), TCustomTimer(1), TCustomTimer(2)}, UART(-1), UART0(0), UART1(1), UI(ui), Names(names)
{
}

// Builds its own look-up adapter and binds Names to it. Members are initialised in declaration
// order, so OwnNames has to be declared before Names, and it must live as long as this object.
TPeripherialComponents::TPeripherialComponents(IUserServices& ui, const TWComponents& components)
    : Timers{TCustomTimer(0), TCustomTimer(1), TCustomTimer(2)},
      UART(-1),
      UART0(0),
      UART1(1),
      UI(ui),
      OwnNames(std::make_unique<TWComponentsChipNames>(components)),
      Names(*OwnNames)
{
}

// May be run again, because each Detect resets its slots first. All three UART objects are probed
// whatever the chip; one whose data register is not found returns before showing a box. The order
// of the calls is the order in which error boxes appear.
void TPeripherialComponents::AutoDetect()
{
    for (TCustomTimer& t : Timers)
        t.Detect(UI, Names);
    SPI.Detect(UI, Names);
    ADC.Detect(UI, Names);
    UART.Detect(UI, Names);
    UART0.Detect(UI, Names);
    UART1.Detect(UI, Names);
    AC.Detect(UI, Names);
    SleepMode.Detect(UI, Names);
}

// Replaces the whole list. ADC detection does not touch it, so it may be set before or after
// AutoDetect.
void TPeripherialComponents::SetADCMux(const std::vector<std::string>& captions)
{
    ADC.MuxCaptions.assign(captions.begin(), captions.end());
}

void TPeripherialComponents::SetFirstPrescaler(std::uint32_t adps000)
{
    ADC.SetFirstPrescaler(adps000);
}

// A timer number outside the array is silently ignored. Only the captions change here; CSBitCount
// is worked out in the timer's Detect.
void TPeripherialComponents::SetTimerClockSources(std::int32_t timer, const std::vector<std::string>& captions)
{
    if (timer < 0 || timer >= static_cast<std::int32_t>(Timers.size()))
        return;
    Timers[static_cast<std::size_t>(timer)].CSCaptions.assign(captions.begin(), captions.end());
}

// Detection leaves these captions alone, so the order relative to AutoDetect does not matter.
void TPeripherialComponents::SetSleepModes(const std::vector<std::string>& captions)
{
    SleepMode.Captions.assign(captions.begin(), captions.end());
}
