// Every I/O register of every chip written with 00 and with FF by the
// program (the data space's write, as OUT makes it), one cycle passed,
// and read back (as IN reads it), against the register summaries of the
// chips' data sheets: a read-only bit keeps its value whatever is
// written, an unused bit reads 0, a read/write bit reads what was
// written. The registers whose write does more than store (a flag cleared
// by writing 1, a strobe that reads 0, a data register that sends, a
// 16-bit register's TEMP, a read-only register) have rows of their own.
// The address registers hold the bits their memories need: SPH up to the
// data space's end (the external memory's on the chips that have its
// interface), EEAR and EEARH up to the EEPROM's last byte, as avr-libc's
// RAMEND, XRAMEND and E2END give them.

#include "support/ChipList.h"
#include "support/ChipMachineRig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The registers all of whose bits are read/write or unused: each with the
// bits a write of FF leaves (a write of 00 leaves 00).
const std::map<std::string, std::string> Plain = {
    {"AT90S1200", "SREG:FF GIMSK:40 TIMSK:02 MCUCR:33 TCCR0:07 TCNT0:FF EEAR:3F EEDR:FF PORTB:FF DDRB:FF PORTD:7F "
                  "DDRD:7F"},
    {"AT90S2313", "SREG:FF SP:FF GIMSK:C0 TIMSK:CA MCUCR:3F TCCR0:07 TCNT0:FF TCCR1A:C3 TCCR1B:CF TCNT1L:FF "
                  "OCR1AL:FF EEAR:7F EEDR:FF PORTB:FF DDRB:FF PORTD:7F DDRD:7F UBRR:FF"},
    {"AT90S2323", "SREG:FF SP:FF GIMSK:40 TIMSK:02 MCUCR:33 MCUSR:03 TCCR0:07 TCNT0:FF EEAR:7F EEDR:FF PORTB:07 "
                  "DDRB:07"},
    {"AT90S2333", "SREG:FF SP:FF GIMSK:C0 TIMSK:CA MCUCR:3F MCUSR:0F TCCR0:07 TCNT0:FF TCCR1A:C3 TCCR1B:CF "
                  "TCNT1L:FF OCR1AL:FF EEAR:7F EEDR:FF PORTB:3F DDRB:3F PORTC:3F DDRC:3F PORTD:FF DDRD:FF UBRR:FF "
                  "ADMUX:47 UBRRHI:0F"},
    {"AT90S2343", "SREG:FF SP:FF GIMSK:40 TIMSK:02 MCUCR:33 MCUSR:03 TCCR0:07 TCNT0:FF EEAR:7F EEDR:FF PORTB:1F "
                  "DDRB:1F"},
    {"AT90S4414", "SREG:FF SPH:FF SPL:FF GIMSK:C0 TIMSK:EA MCUCR:FF TCCR0:07 TCNT0:FF TCCR1A:F3 TCCR1B:CF "
                  "TCNT1L:FF OCR1AL:FF OCR1BL:FF EEAR:FF EEDR:FF PORTA:FF DDRA:FF PORTB:FF DDRB:FF PORTC:FF DDRC:FF "
                  "PORTD:FF DDRD:FF UBRR:FF"},
    {"AT90S4433", "SREG:FF SP:FF GIMSK:C0 TIMSK:CA MCUCR:3F MCUSR:0F TCCR0:07 TCNT0:FF TCCR1A:C3 TCCR1B:CF "
                  "TCNT1L:FF OCR1AL:FF EEAR:FF EEDR:FF PORTB:3F DDRB:3F PORTC:3F DDRC:3F PORTD:FF DDRD:FF UBRR:FF "
                  "ADMUX:47 UBRRHI:0F"},
    {"AT90S4434", "SREG:FF SPH:01 SPL:FF GIMSK:C0 TIMSK:FD MCUCR:7F MCUSR:03 TCCR0:07 TCNT0:FF TCCR1A:F3 "
                  "TCCR1B:CF TCNT1L:FF OCR1AL:FF OCR1BL:FF TCCR2:7F TCNT2:FF OCR2:FF EEAR:FF EEDR:FF PORTA:FF "
                  "DDRA:FF PORTB:FF DDRB:FF PORTC:FF DDRC:FF PORTD:FF DDRD:FF UBRR:FF ADMUX:07"},
    {"AT90S8515", "SREG:FF SPH:FF SPL:FF GIMSK:C0 TIMSK:EA MCUCR:FF TCCR0:07 TCNT0:FF TCCR1A:F3 TCCR1B:CF "
                  "TCNT1L:FF OCR1AL:FF OCR1BL:FF EEARH:01 EEARL:FF EEDR:FF PORTA:FF DDRA:FF PORTB:FF DDRB:FF "
                  "PORTC:FF DDRC:FF PORTD:FF DDRD:FF UBRR:FF"},
    {"AT90S8535", "SREG:FF SPH:03 SPL:FF GIMSK:C0 TIMSK:FD MCUCR:7F MCUSR:03 TCCR0:07 TCNT0:FF TCCR1A:F3 "
                  "TCCR1B:CF TCNT1L:FF OCR1AL:FF OCR1BL:FF TCCR2:7F TCNT2:FF OCR2:FF EEARH:01 EEARL:FF EEDR:FF "
                  "PORTA:FF DDRA:FF PORTB:FF DDRB:FF PORTC:FF DDRC:FF PORTD:FF DDRD:FF UBRR:FF ADMUX:07"},
    {"ATmega103", "SREG:FF SPH:FF SPL:FF XDIV:FF RAMPZ:01 EICR:FF EIMSK:FF TIMSK:FF MCUCR:F8 MCUSR:03 TCCR0:7F "
                  "TCNT0:FF OCR0:FF TCCR1A:F3 TCCR1B:CF TCNT1L:FF OCR1AL:FF OCR1BL:FF TCCR2:7F TCNT2:FF OCR2:FF "
                  "EEARH:0F EEARL:FF EEDR:FF PORTA:FF DDRA:FF PORTB:FF DDRB:FF PORTC:FF PORTD:FF DDRD:FF UBRR:FF "
                  "ADMUX:07 PORTE:FF DDRE:FF"},
    {"ATmega161", "SREG:FF SPH:FF SPL:FF GIMSK:E0 TIMSK:FF SPMCR:0F EMCUCR:FF MCUCR:FF MCUSR:0F TCNT0:FF OCR0:FF "
                  "TCCR1B:CF TCNT1L:FF OCR1AL:FF OCR1BL:FF TCNT2:FF OCR2:FF UBRRHI:FF EEARH:01 EEARL:FF EEDR:FF "
                  "PORTA:FF DDRA:FF PORTB:FF DDRB:FF PORTC:FF DDRC:FF PORTD:FF DDRD:FF UBRR0:FF PORTE:07 DDRE:07 "
                  "UBRR1:FF"},
    {"ATmega163", "SREG:FF SPH:07 SPL:FF GIMSK:C0 TIMSK:FD MCUCR:7F MCUSR:0F TCCR0:07 TCNT0:FF OSCCAL:FF "
                  "TCCR1B:CF TCNT1L:FF OCR1AL:FF OCR1BL:FF TCNT2:FF OCR2:FF UBRRHI:0F EEARH:01 EEARL:FF EEDR:FF "
                  "PORTA:FF DDRA:FF PORTB:FF DDRB:FF PORTC:FF DDRC:FF PORTD:FF DDRD:FF UBRR:FF ADMUX:FF TWDR:FF "
                  "TWAR:FF TWBR:FF"},
    {"ATmega603", "SREG:FF SPH:FF SPL:FF XDIV:FF EICR:FF EIMSK:FF TIMSK:FF MCUCR:F8 MCUSR:03 TCCR0:7F TCNT0:FF "
                  "OCR0:FF TCCR1A:F3 TCCR1B:CF TCNT1L:FF OCR1AL:FF OCR1BL:FF TCCR2:7F TCNT2:FF OCR2:FF EEARH:07 "
                  "EEARL:FF EEDR:FF PORTA:FF DDRA:FF PORTB:FF DDRB:FF PORTC:FF PORTD:FF DDRD:FF UBRR:FF ADMUX:07 "
                  "PORTE:FF DDRE:FF"},
    {"ATtiny10", "SREG:FF GIMSK:60 TIMSK:02 MCUCR:33 MCUSR:03 TCCR0:07 TCNT0:FF PORTB:1F DDRB:1F"},
    {"ATtiny11", "SREG:FF GIMSK:60 TIMSK:02 MCUCR:33 MCUSR:03 TCCR0:07 TCNT0:FF PORTB:1F DDRB:1F"},
    {"ATtiny12", "SREG:FF GIMSK:60 TIMSK:02 MCUCR:73 MCUSR:0F TCCR0:07 TCNT0:FF OSCCAL:FF EEAR:3F EEDR:FF "
                 "PORTB:1F DDRB:3F"},
    {"ATtiny15", "SREG:FF GIMSK:60 TIMSK:46 MCUCR:7B MCUSR:0F TCCR0:07 TCNT0:FF OSCCAL:FF TCCR1:FF TCNT1:FF "
                 "OCR1A:FF OCR1B:FF EEAR:3F EEDR:FF PORTB:1F DDRB:1F ADMUX:E7"},
    {"ATtiny22", "SREG:FF SP:FF GIMSK:40 TIMSK:02 MCUCR:33 MCUSR:03 TCCR0:07 TCNT0:FF EEAR:7F EEDR:FF PORTB:1F "
                 "DDRB:1F"},
};

// The registers whose write does more than store: what a write of 00 and
// of FF leave, on the chips listed.
struct TSpecialRow {
    const char* Register;
    const char* After00;
    const char* AfterFF;
    const char* Chips;
    const char* Why;
};

const char* const Every = "*";

const TSpecialRow Special[] = {
    {"TIFR", "00", "00", Every, "timer flags: a 1 clears, a 0 leaves"},
    {"GIFR", "00", "00", Every, "external interrupt flags: a 1 clears"},
    {"EIFR", "00", "00", Every, "external interrupt flags: a 1 clears"},
    {"ACSR", "00", "8B", "AT90S1200 ATtiny10 ATtiny11", "ACO read-only (the inputs are low), ACI: a 1 clears"},
    {"ACSR", "00", "8F", "AT90S2313 AT90S4414 AT90S4434 AT90S8515 AT90S8535 ATmega103 ATmega603",
        "ACO read-only, ACI: a 1 clears"},
    {"ACSR", "00", "CB", "ATtiny12 ATtiny15", "ACO read-only, ACI: a 1 clears"},
    {"ACSR", "00", "CF", "AT90S2333 AT90S4433 ATmega161 ATmega163", "ACO read-only, ACI: a 1 clears"},
    {"ADCL", "00", "00", Every, "the result: read-only"},
    {"ADCH", "00", "00", Every, "the result: read-only"},
    {"ADCSR", "00", "EF", Every, "ADSC starts a conversion and reads 1 while it runs; ADIF: a 1 clears"},
    {"ASSR", "00", "08", Every, "the update busy bits are read-only"},
    {"EECR", "00", "00", "AT90S2313 AT90S2323 AT90S2343 AT90S4414 AT90S8515 ATtiny22",
        "EERE reads at once; EEMWE and EEWE in one write start nothing"},
    {"EECR", "00", "02", "AT90S1200", "EERE reads at once; EEWE alone starts a write and reads 1 while it runs"},
    {"EECR", "00", "08",
        "AT90S2333 AT90S4433 AT90S4434 AT90S8535 ATmega103 ATmega161 ATmega163 ATmega603 ATtiny12 ATtiny15",
        "EERE reads at once; EEMWE and EEWE in one write start nothing; EERIE read/write"},
    {"ICR1L", "00", "00", Every, "the capture register is read-only"},
    {"ICR1H", "00", "00", Every, "the capture register is read-only"},
    {"TCNT1H", "00", "FF", Every, "the write goes to TEMP, which a read of the high byte alone gives"},
    {"OCR1AH", "00", "00", Every, "the write goes to TEMP; the register takes it with the low byte"},
    {"OCR1BH", "00", "00", Every, "the write goes to TEMP; the register takes it with the low byte"},
    {"SPCR", "00", "EF", Every, "MSTR with SS an input at 0: the mode fault clears MSTR"},
    {"SPSR", "00", "00", "AT90S2333 AT90S4414 AT90S4433 AT90S4434 AT90S8515 AT90S8535 ATmega103 ATmega603",
        "SPIF and WCOL read-only"},
    {"SPSR", "00", "01", "ATmega161 ATmega163", "SPIF and WCOL read-only, SPI2X read/write"},
    {"SPDR", "00", "00", Every, "the write is sent; the read gives the byte received"},
    {"UDR", "00", "00", Every, "the write is sent; the read gives the byte received"},
    {"UDR0", "00", "00", Every, "the write is sent; the read gives the byte received"},
    {"UDR1", "00", "00", Every, "the write is sent; the read gives the byte received"},
    {"USR", "20", "20", Every, "RXC, UDRE, FE and OR read-only (UDRE 1: the transmitter is empty), TXC: a 1 clears"},
    {"UCSRA", "20", "21", "AT90S2333 AT90S4433", "as USR; MPCM read/write"},
    {"UCSRA", "20", "23", "ATmega163", "as USR; U2X and MPCM read/write"},
    {"UCSR0A", "20", "23", Every, "as USR; U2X and MPCM read/write"},
    {"UCSR1A", "20", "23", Every, "as USR; U2X and MPCM read/write"},
    {"UCR", "00", "FD", Every, "RXB8 read-only"},
    {"UCSRB", "00", "FD", Every, "RXB8 read-only"},
    {"UCSR0B", "00", "FD", Every, "RXB8 read-only"},
    {"UCSR1B", "00", "FD", Every, "RXB8 read-only"},
    {"WDTCR", "00", "0F", "AT90S1200", "WDE and WDP read/write (no WDTOE)"},
    {"WDTCR", "00", "1F", Every, "WDTOE opens the four cycles in which WDE may be cleared"},
    {"TCCR0", "00", "7F", "ATmega161", "FOC0 is a strobe and reads 0"},
    {"TCCR1A", "00", "F3", "ATmega161 ATmega163", "FOC1A and FOC1B are strobes and read 0"},
    {"TCCR2", "00", "7F", "ATmega161 ATmega163", "FOC2 is a strobe and reads 0"},
    {"SFIOR", "00", "00", "ATmega161 ATtiny15", "the prescaler resets (and the ATtiny15's FOC1A) read 0"},
    {"SFIOR", "00", "0C", "ATmega163", "PSR2 and PSR10 read 0; ACME and PUD read/write"},
    // The PIN registers are read-only and give the pins' levels: the
    // UART's RXD idles high (PD0, the ATmega103's PE0, the ATmega161's
    // PD0 and PB2).
    {"PINA", "00", "00", Every, "read-only: the pins' levels"},
    {"PINB", "04", "04", "ATmega161", "read-only: the pins' levels"},
    {"PINB", "00", "00", Every, "read-only: the pins' levels"},
    {"PINC", "00", "00", Every, "read-only: the pins' levels"},
    {"PIND", "00", "00", "AT90S1200 ATmega103 ATmega603", "read-only: the pins' levels"},
    {"PIND", "01", "01", Every, "read-only: the pins' levels"},
    {"PINE", "00", "00", "ATmega161", "read-only: the pins' levels"},
    {"PINE", "01", "01", Every, "read-only: the pins' levels"},
    {"PINF", "00", "00", Every, "read-only: the pins' levels"},
};

// Registers of peripherals the environment does not simulate: the
// ATmega163's two-wire interface (TWCR's TWWC and all of TWSR are
// read-only, TWSR starts at F8) and its self-programming (SPMCR's ASB is
// read-only). They store what is written.
const std::set<std::pair<std::string, std::string>> NotSimulated = {
    {"ATmega163", "TWCR"}, {"ATmega163", "TWSR"}, {"ATmega163", "SPMCR"}};

bool Lists(const char* chips, const std::string& chip)
{
    if (std::string(chips) == Every)
        return true;
    std::istringstream in(chips);
    for (std::string c; in >> c;)
        if (c == chip)
            return true;
    return false;
}

std::string Hex(unsigned v)
{
    char b[8];
    std::snprintf(b, sizeof b, "%02X", v & 0xFF);
    return b;
}

// What the register reads after the program wrote value and one cycle
// passed, on a machine fresh from its reset.
std::string ReadBack(const std::string& chip, std::uint32_t number, std::uint8_t value)
{
    TChipMachineRig r(chip);
    r.Load(std::vector<std::uint16_t>(64, 0x0000));
    const std::uint32_t a = r.Model.IORegisters.IOBase + number;
    r.Write(a, value);
    r.Tick();
    return Hex(r.Read(a));
}

class RegisterBits : public ::testing::TestWithParam<std::string> {};

TEST_P(RegisterBits, ReadAsTheRegisterSummarySays)
{
    const std::string& chip = GetParam();
    TChipMachineRig probe(chip);
    ASSERT_TRUE(probe.Chip.Loaded());
    ASSERT_TRUE(Plain.count(chip)) << "no row of " << chip;
    std::map<std::string, std::string> plain;
    {
        std::istringstream in(Plain.at(chip));
        for (std::string item; in >> item;)
            plain[item.substr(0, item.find(':'))] = item.substr(item.find(':') + 1);
    }
    std::set<std::string> seen;
    for (std::int32_t i = 0; i < probe.Model.IORegisters.Names.GetCount(); ++i) {
        const TPortNameRecord& n = probe.Model.IORegisters.Names[i];
        if (n.Size != 1)
            continue;
        seen.insert(n.Name);
        if (NotSimulated.count({chip, n.Name}))
            continue;
        std::string after00 = "00", afterFF;
        if (plain.count(n.Name)) {
            afterFF = plain[n.Name];
        } else {
            const TSpecialRow* row = nullptr;
            for (const TSpecialRow& s : Special)
                if (n.Name == s.Register && Lists(s.Chips, chip)) {
                    row = &s;
                    break;
                }
            if (!row) {
                ADD_FAILURE() << chip << " " << n.Name << ": in no row";
                continue;
            }
            after00 = row->After00;
            afterFF = row->AfterFF;
        }
        EXPECT_EQ(ReadBack(chip, n.Number, 0x00), after00) << chip << " " << n.Name << " written 00";
        EXPECT_EQ(ReadBack(chip, n.Number, 0xFF), afterFF) << chip << " " << n.Name << " written FF";
    }
    for (const auto& [name, mask] : plain)
        EXPECT_TRUE(seen.count(name)) << chip << " has no register " << name;
}

INSTANTIATE_TEST_SUITE_P(EveryChip, RegisterBits, ::testing::ValuesIn(EveryChipName()),
    [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

} // namespace
