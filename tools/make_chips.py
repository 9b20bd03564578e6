#!/usr/bin/env python3
"""Writes the chip text bases data/chips/<CHIP>.txt of the known chips.

The text bases are the product: users read them, edit them and write their
own. This script is only the maintainer's way to keep the nineteen of them
consistent. Each chip is described below in a few tables (registers with
their bits, interrupts, pins, peripheral captions, programming data); the
I/O register numbers and bit positions are not typed here but taken from
avr-libc's io headers (package avr-libc), so a text base cannot disagree
with the chip's public register map by a typing slip. Where this design
spells a name differently from avr-libc ("OR" for the UART overrun bit,
"UBRRHI", numbered UART bits on the ATmega161), the table says
"OURNAME=HEADERNAME"; a bit the header does not know is written
"NAME@position".

The programming facts (signature, programming mode, the serial
programming times, polling values and the enable echo) are taken from
avrdude's part list, /etc/avrdude.conf (package avrdude), in the same way;
the table PROGRAMMING below names each chip's part, and says why where a
chip has none of its own.

The ATtiny10 is the one-time-programmable twin of the ATtiny11 (avr-libc's
iotn10.h is a later, different chip of that name); the ATmega603 is the
ATmega103 with 64 KB of program memory, and has no header of its own.

Each text base takes its family's template lists whole, from
data/chips/templates/ (tools/make_templates.py writes those).

    tools/make_chips.py            write the text bases
    tools/make_chips.py --check    only tell whether they are up to date
"""

import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUT = ROOT / "data" / "chips"
TEMPLATES = OUT / "templates"
HEADERS = pathlib.Path("/usr/lib/avr/include/avr")
AVRDUDE_CONF = pathlib.Path("/etc/avrdude.conf")


# ---------------------------------------------------------------- headers

class Header:
    """Register numbers and bit positions of one avr-libc io header."""

    def __init__(self, name):
        self.name = name
        self.registers = {}   # name -> (I/O number, 16 bit)
        self.bits = {}        # name -> set of positions (a name may recur)
        self.values = {}      # other plain defines (RAMEND, SIGNATURE_1 ...)
        text = (HEADERS / name).read_text(encoding="latin-1")
        # A name the header undefines is one the chip lacks, even where a
        # block that the headers of a family share defines it again
        # (io1200.h undefines EEMWE: the AT90S1200 writes with EEWE alone).
        self.undefined = set(re.findall(r"^#\s*undef\s+(\w+)", text, re.M))
        for m in re.finditer(r"^#\s*define\s+(\w+)\s+_SFR_(IO|MEM)(8|16)\s*\(\s*(0x[0-9A-Fa-f]+|\d+)\s*\)",
                             text, re.M):
            number = int(m.group(4), 0)
            if m.group(2) == "MEM":
                number -= 0x20
            self.registers[m.group(1)] = (number, m.group(3) == "16")
        for m in re.finditer(r"^#\s*define\s+(\w+)\s+(0x[0-9A-Fa-f]+|\d+)\b", text, re.M):
            value = int(m.group(2), 0)
            self.values[m.group(1)] = value
            if value <= 7:
                self.bits.setdefault(m.group(1), set()).add(value)
        # SREG and the stack pointer live in common.h for every chip.
        self.registers.setdefault("SREG", (0x3F, False))
        self.registers.setdefault("SPL", (0x3D, False))
        self.registers.setdefault("SPH", (0x3E, False))
        self.registers.setdefault("SP", (0x3D, True))

    def register(self, name):
        if name not in self.registers:
            sys.exit(f"{self.name}: no register {name}")
        return self.registers[name][0]

    def bit(self, name, register):
        if name in self.undefined:
            sys.exit(f"{self.name}: the header undefines bit {name} of {register}: the chip has no such bit")
        positions = self.bits.get(name)
        if not positions or len(positions) != 1:
            sys.exit(f"{self.name}: bit {name} of {register} is {positions}; write NAME@position")
        return next(iter(positions))


class AvrdudeConf:
    """The parts of avrdude's part list (package avrdude): each part's
    "key = value;" fields and its memories' fields, values as written
    (quotes removed, list items joined by blanks), a "parent" part's fields
    inherited."""

    def __init__(self, path):
        text = re.sub(r"#[^\n]*", "", path.read_text(encoding="latin-1"))
        self.parts = {}   # id -> (fields, {memory: fields})
        by_desc = {}
        for m in re.finditer(r'^part(?:\s+parent\s+"([^"]+)")?\s*$(.*?)^;', text, re.M | re.S):
            parent, body = m.group(1), m.group(2)
            fields, memories = {}, {}
            if parent:
                pf, pm = self.parts[parent]
                fields = dict(pf)
                memories = {k: dict(v) for k, v in pm.items()}
            for mm in re.finditer(r'^\s*memory\s+"([^"]+)"(.*?)^\s*;', body, re.M | re.S):
                memories.setdefault(mm.group(1), {}).update(self.assignments(mm.group(2)))
            fields.update(self.assignments(re.sub(r'^\s*memory\s+"[^"]+".*?^\s*;', "", body, flags=re.M | re.S)))
            self.parts[fields["id"]] = (fields, memories)
            by_desc[fields.get("desc", "")] = fields["id"]
        self.ids = by_desc

    @staticmethod
    def assignments(body):
        return {k: " ".join(v.replace('"', "").replace(",", " ").split())
                for k, v in re.findall(r"^\s*(\w+)\s*=\s*([^;]*);", body, re.M)}

    def part(self, ident):
        if ident not in self.parts:
            sys.exit(f"{AVRDUDE_CONF}: no part {ident}")
        return self.parts[ident]


SREG_BITS = "C@0 Z@1 N@2 V@3 S@4 H@5 T@6 I@7"


def port_bits(prefix, letter, pins):
    """A port register's bits by avr-libc's names: PB0, DDB0, PINB0."""
    return " ".join(f"{prefix}{letter}{i}" if prefix != "P" else f"P{letter}{i}" for i in pins)


def ports(letter, pins):
    """PORTx, DDRx and PINx of one port, with the pins the package has."""
    return [
        (f"PORT{letter}", port_bits("P", letter, pins)),
        (f"DDR{letter}", port_bits("DD", letter, pins)),
        (f"PIN{letter}", port_bits("PIN", letter, pins)),
    ]


# ---------------------------------------------------------------- pieces
#
# A register is (name, marker): marker "." (all eight bits), ".." (a 16-bit
# pair named at its low address) or a text of bit names in any order, each
# "NAME" (position from the header), "NAME=HEADERNAME" or "NAME@position".
# A register name may also be "NAME=HEADERNAME" for its number.

def port(letter, pins, direction=True, output=True, inputs=True):
    """PORTx, DDRx and PINx with the bits of the pins the package has.

    The pin model finds a pin's bits as "PORT", "DD" and "PIN" followed by
    the port letter and the bit number (PORTB3, DDB3, PINB3)."""
    regs = []
    if output:
        regs.append((f"PORT{letter}", " ".join(f"PORT{letter}{i}@{i}" for i in pins[0])))
    if direction:
        regs.append((f"DDR{letter}", " ".join(f"DD{letter}{i}@{i}" for i in pins[1])))
    if inputs:
        regs.append((f"PIN{letter}", " ".join(f"PIN{letter}{i}@{i}" for i in pins[2])))
    return regs


def full_port(letter, bits=range(8), **kw):
    return port(letter, (bits, bits, bits), **kw)


EEPROM_SMALL = [("EEAR", "."), ("EEDR", "."), ("EECR", "EEMWE EEWE EERE")]
# The AT90S1200 has no master write enable: EEWE alone starts a write.
EEPROM_1200 = [("EEAR", "."), ("EEDR", "."), ("EECR", "EEWE EERE")]
EEPROM_SMALL_IRQ = [("EEAR", "."), ("EEDR", "."), ("EECR", "EERIE EEMWE EEWE EERE")]
EEPROM_LARGE = [("EEAR", ".."), ("EEARL", "."), ("EEARH", "."), ("EEDR", "."),
                ("EECR", "EERIE EEMWE EEWE EERE")]
WATCHDOG = [("WDTCR", "WDTOE WDE WDP2 WDP1 WDP0")]
SPI = [("SPCR", "SPIE SPE DORD MSTR CPOL CPHA SPR1 SPR0"), ("SPSR", "SPIF WCOL"), ("SPDR", ".")]
SPI_2X = [("SPCR", "SPIE SPE DORD MSTR CPOL CPHA SPR1 SPR0"), ("SPSR", "SPIF WCOL SPI2X"), ("SPDR", ".")]
UART = [("UDR", "."), ("USR", "RXC TXC UDRE FE OR=DOR"),
        ("UCR", "RXCIE TXCIE UDRIE RXEN TXEN CHR9 RXB8 TXB8"), ("UBRR", ".")]
TIMER0 = [("TCCR0", "CS02 CS01 CS00"), ("TCNT0", ".")]
# The reset flags where the header names none: the data sheets' MCUSR
# (the other bits are reserved and read 0).
MCUSR_2 = ("MCUSR", "EXTRF@1 PORF@0")
MCUSR_4 = ("MCUSR", "WDRF@3 BORF@2 EXTRF@1 PORF@0")
SP8 = [("SP=SPL", ".")]
SP16 = [("SP", ".."), ("SPL", "."), ("SPH", ".")]


def pair(name):
    """A 16-bit register: the pair and its two bytes."""
    return [(name, ".."), (name + "L", "."), (name + "H", ".")]


# Clock-source captions as the timer model reads them.
STOPPED, CK = "Stopped", "CK"
FALLING, RISING = "External pin T, falling adge", "External pin T, rising adge"


def ck(*dividers):
    return [f"CK / {d}" for d in dividers]


CLOCK_SYNC = [STOPPED, CK] + ck(8, 64, 256, 1024) + [FALLING, RISING]
CLOCK_ASYNC = [STOPPED, CK] + ck(8, 32, 64, 128, 256, 1024)
# The ATtiny15's timer 1 runs from the 16-times PLL clock: PCK = CK * 16.
CLOCK_PLL = [STOPPED, "CK * 16", "CK * 8", "CK * 4", "CK * 2", CK] + ck(2, 4, 8, 16, 32, 64, 128, 256, 512, 1024)

SLEEP_1 = ["Idle", "Power Down"]


def irq(vector, name, enable, flag, kind="+IO"):
    return (vector, enable, kind, flag, name)


def pin(number, second="", inputs=(), output=""):
    return (str(number), second, list(inputs), output)


# ---------------------------------------------------------------- programming
#
# Serial programming instructions as 39-character patterns: four bytes, most
# significant bit first, nibbles apart by a blank, bytes by "|"; a lock or
# fuse bit stands as its code character at its bit. Lock bits take A
# (LockBit1), B (LockBit2) and 3 to 6 (the boot lock bits); each fuse bit a
# character of its own, so that no character names two bits.

LOCKS_2 = [("A", "LockBit1"), ("B", "LockBit2")]
LOCKS_6 = LOCKS_2 + [("3", "BootLockBit01"), ("4", "BootLockBit02"), ("5", "BootLockBit11"),
                     ("6", "BootLockBit12")]
WRITE_LOCK = "1010 1100|1111 1BA1|xxxx xxxx|xxxx xxxx"
READ_LOCK = "0101 1000|xxxx xxxx|xxxx xxxx|xxxx xBAx"


# ---------------------------------------------------------------- the chips
#
# Vectors are program word addresses: one word per vector on the AT90S and
# ATtiny chips (RJMP), two on the ATmega chips (JMP). Interrupt names are the
# names users give their interrupt labels, so none may equal a register or
# bit name of the chip (hence EXT_INT0, not INT0). "+IO": a flag bit that is
# 1 while the interrupt is pending; "-IO": pending while the bit reads 0 (the
# EEPROM is ready while EEWE is clear); "-PIN": a low level on the pin with
# that input function (external interrupts without a flag bit).

EE_LARGE_NOIRQ = [("EEAR", ".."), ("EEARL", "."), ("EEARH", "."), ("EEDR", "."), ("EECR", "EEMWE EEWE EERE")]


def timer1_single():
    """Timer 1 with one compare register (AT90S2313, 2333, 4433)."""
    return [("TCCR1A", "COM1A1 COM1A0 PWM11 PWM10"), ("TCCR1B", "ICNC1 ICES1 CTC1 CS12 CS11 CS10")] + \
        pair("TCNT1") + pair("OCR1A") + pair("ICR1")


def timer1_dual(foc=False):
    a = "COM1A1 COM1A0 COM1B1 COM1B0 " + ("FOC1A FOC1B " if foc else "") + "PWM11 PWM10"
    return [("TCCR1A", a), ("TCCR1B", "ICNC1 ICES1 CTC1 CS12 CS11 CS10")] + \
        pair("TCNT1") + pair("OCR1A") + pair("OCR1B") + pair("ICR1")


def timer2(foc=False):
    return [("TCCR2", ("FOC2 " if foc else "") + "PWM2 COM21 COM20 CTC2 CS22 CS21 CS20"), ("TCNT2", "."),
            ("OCR2", "."), ("ASSR", "AS2 TCN2UB OCR2UB TCR2UB")]


def adc(mux):
    return [("ADMUX", mux), ("ADCSR", "ADEN ADSC ADFR ADIF ADIE ADPS2 ADPS1 ADPS0")] + \
        [("ADCW", ".."), ("ADCL", "."), ("ADCH", ".")]


def uart_numbered(s):
    """A UART of the ATmega161: every bit carries the UART's number."""
    return [(f"UDR{s}", "."),
            (f"UCSR{s}A", " ".join(f"{b}{s}={h}" for b, h in
                                   [("RXC", "RXC"), ("TXC", "TXC"), ("UDRE", "UDRE"), ("FE", "FE"), ("OR", "DOR"),
                                    ("U2X", "U2X"), ("MPCM", "MPCM")])),
            (f"UCSR{s}B", " ".join(f"{b}{s}={b}" for b in
                                   ["RXCIE", "TXCIE", "UDRIE", "RXEN", "TXEN", "CHR9", "RXB8", "TXB8"])),
            (f"UBRR{s}", ".")]


UART_A = [("UDR", "."), ("UCSRA", "RXC TXC UDRE FE OR=DOR MPCM"),
          ("UCSRB", "RXCIE TXCIE UDRIE RXEN TXEN CHR9 RXB8 TXB8"), ("UBRR", ".")]
UART_A2X = [("UDR", "."), ("UCSRA", "RXC TXC UDRE FE OR=DOR U2X MPCM"),
            ("UCSRB", "RXCIE TXCIE UDRIE RXEN TXEN CHR9 RXB8 TXB8"), ("UBRR", ".")]
# The high baud-rate bits 8 to 11: the UART model takes UBRR8 and the three
# bits above it.
UBRRHI_ONE = [("UBRRHI", "UBRR8@0 UBRR9@1 UBRR10@2 UBRR11@3")]

ACSR_BASIC = [("ACSR", "ACD ACO ACI ACIE ACIS1 ACIS0")]
ACSR_IC = [("ACSR", "ACD ACO ACI ACIE ACIC ACIS1 ACIS0")]
ACSR_BG_IC = [("ACSR", "ACD AINBG ACO ACI ACIE ACIC ACIS1 ACIS0")]


def irqs_uart(first, step=1, s=""):
    rx, udre, tx = first, first + step, first + 2 * step
    return [irq(rx, f"UART{s}_RX", f"RXCIE{s}", f"RXC{s}"), irq(udre, f"UART{s}_UDRE", f"UDRIE{s}", f"UDRE{s}"),
            irq(tx, f"UART{s}_TX", f"TXCIE{s}", f"TXC{s}")]


def connection(mosi, sck, miso):
    return [f"MOSI - {mosi}", f"SCK - {sck}", f"MISO - {miso}"]


NOT_SERIAL = ["Not programmable through the serial interface"] * 3


def dip40_8515(icp_pin=31, oc1b_pin=29):
    """AT90S4414 and AT90S8515 (PDIP 40)."""
    return [pin(1, "PB0", ["T0"]), pin(2, "PB1", ["T1"]), pin(3, "PB2", ["AC+"]), pin(4, "PB3", ["AC-"]),
            pin(5, "PB4", ["SS"]), pin(6, "PB5", ["MOSI"]), pin(7, "PB6", [], "MISO"), pin(8, "PB7", ["SCK"]),
            pin(10, "PD0", ["RXD"]), pin(11, "PD1", [], "TXD"), pin(12, "PD2", ["INT0"]), pin(13, "PD3", ["INT1"]),
            pin(14, "PD4"), pin(15, "PD5", [], "OC1A"), pin(16, "PD6"), pin(17, "PD7")] + \
        [pin(21 + i, f"PC{i}") for i in range(8)] + \
        [pin(oc1b_pin, "", [], "OC1B"), pin(icp_pin, "", ["ICP1"])] + \
        [pin(39 - i, f"PA{i}") for i in range(8)]


def dip40_8535(twi=False):
    """AT90S4434, AT90S8535 and ATmega163 (PDIP 40)."""
    return [pin(1, "PB0", ["T0"]), pin(2, "PB1", ["T1"]), pin(3, "PB2", ["AC+"]), pin(4, "PB3", ["AC-"]),
            pin(5, "PB4", ["SS"]), pin(6, "PB5", ["MOSI"]), pin(7, "PB6", [], "MISO"), pin(8, "PB7", ["SCK"]),
            pin(14, "PD0", ["RXD"]), pin(15, "PD1", [], "TXD"), pin(16, "PD2", ["INT0"]), pin(17, "PD3", ["INT1"]),
            pin(18, "PD4", [], "OC1B"), pin(19, "PD5", [], "OC1A"), pin(20, "PD6", ["ICP1"]),
            pin(21, "PD7", [], "OC2A")] + \
        [pin(22 + i, f"PC{i}", ["T2"] if i == 6 else []) for i in range(8)] + \
        [pin(40 - i, f"PA{i}", [f"ADC{i}"]) for i in range(8)]


# MOSI, SCK and MISO of the 8-pin AT90S chips: PB0, PB2 and PB1.
PDIP8_SPI_PINS = "PB0 (pin 5)", "PB2 (pin 7)", "PB1 (pin 6)"

CHIPS = {}


def chip(name, **facts):
    CHIPS[name] = facts


chip("AT90S1200", header="io1200.h", family="AT90S1200", ext=0,
     registers=[("SREG", SREG_BITS), ("GIMSK", "INT0"), ("TIMSK", "TOIE0"), ("TIFR", "TOV0"),
                ("MCUCR", "SE SM ISC01 ISC00")] + TIMER0 + [("WDTCR", "WDE WDP2 WDP1 WDP0")] +
               EEPROM_1200 + full_port("B") + full_port("D", range(7)) + ACSR_BASIC,
     clocks=[CLOCK_SYNC, [], []], sleep=SLEEP_1, adc=[], adps=0,
     interrupts=[irq(1, "EXT_INT0", "INT0", "INT0", "-PIN"), irq(2, "TIMER0_OVF", "TOIE0", "TOV0"),
                 irq(3, "ANA_COMP", "ACIE", "ACI")],
     pins=[pin(2, "PD0"), pin(3, "PD1"), pin(6, "PD2", ["INT0"]), pin(7, "PD3"), pin(8, "PD4", ["T0"]),
           pin(9, "PD5"), pin(11, "PD6"), pin(12, "PB0", ["AC+"]), pin(13, "PB1", ["AC-"])] +
          [pin(12 + i, f"PB{i}") for i in range(2, 8)],
     locks=LOCKS_2, fuses=[], write=[WRITE_LOCK], read=[],
     connection=connection("PB5 (pin 17)", "PB7 (pin 19)", "PB6 (pin 18)"))

chip("AT90S2313", header="io2313.h", family="AT90S", ext=0,
     registers=[("SREG", SREG_BITS)] + SP8 +
               [("GIMSK", "INT1 INT0"), ("GIFR", "INTF1 INTF0"), ("TIMSK", "TOIE1 OCIE1A TICIE1 TOIE0"),
                ("TIFR", "TOV1 OCF1A ICF1 TOV0"), ("MCUCR", "SE SM ISC11 ISC10 ISC01 ISC00")] + TIMER0 +
               [("TCCR1A", "COM1A1 COM1A0 PWM11 PWM10"), ("TCCR1B", "ICNC1 ICES1 CTC1 CS12 CS11 CS10")] +
               pair("TCNT1") + pair("OCR1A") + pair("ICR1") + WATCHDOG + EEPROM_SMALL +
               full_port("B") + full_port("D", range(7)) + UART + ACSR_IC,
     clocks=[CLOCK_SYNC, CLOCK_SYNC, []], sleep=SLEEP_1, adc=[], adps=0,
     interrupts=[irq(1, "EXT_INT0", "INT0", "INTF0"), irq(2, "EXT_INT1", "INT1", "INTF1"),
                 irq(3, "TIMER1_CAPT", "TICIE1", "ICF1"), irq(4, "TIMER1_COMP", "OCIE1A", "OCF1A"),
                 irq(5, "TIMER1_OVF", "TOIE1", "TOV1"), irq(6, "TIMER0_OVF", "TOIE0", "TOV0")] +
                irqs_uart(7) + [irq(10, "ANA_COMP", "ACIE", "ACI")],
     pins=[pin(2, "PD0", ["RXD"]), pin(3, "PD1", [], "TXD"), pin(6, "PD2", ["INT0"]), pin(7, "PD3", ["INT1"]),
           pin(8, "PD4", ["T0"]), pin(9, "PD5", ["T1"]), pin(11, "PD6", ["ICP1"]), pin(12, "PB0", ["AC+"]),
           pin(13, "PB1", ["AC-"]), pin(14, "PB2"), pin(15, "PB3", [], "OC1A"), pin(16, "PB4"), pin(17, "PB5"),
           pin(18, "PB6"), pin(19, "PB7")],
     locks=LOCKS_2, fuses=[], write=["1010 1100|111x xBAx|xxxx xxxx|xxxx xxxx"], read=[],
     connection=connection("PB5 (pin 17)", "PB7 (pin 19)", "PB6 (pin 18)"))

# AT90S2323 and AT90S2343: one timer, no comparator; the AT90S2343 runs from
# its internal RC oscillator when RCEN is programmed, the AT90S2323 needs a
# crystal (FSTRT: short start-up). The ATtiny22 is the AT90S2343's twin.
for name, header, osc, package in [
        ("AT90S2323", "io2323.h", "FSTRT", [pin(5, "PB0"), pin(6, "PB1", ["INT0"]), pin(7, "PB2", ["T0"])]),
        ("AT90S2343", "io2343.h", "RCEN",
         [pin(2, "PB3"), pin(3, "PB4"), pin(5, "PB0"), pin(6, "PB1", ["INT0"]), pin(7, "PB2", ["T0"])]),
        ("ATtiny22", "iotn22.h", "RCEN",
         [pin(2, "PB3"), pin(3, "PB4"), pin(5, "PB0"), pin(6, "PB1", ["INT0"]), pin(7, "PB2", ["T0"])])]:
    bits = range(3) if name == "AT90S2323" else range(5)
    c = "F" if osc == "FSTRT" else "R"
    chip(name, header=header, family="AT90S", ext=0,
         registers=[("SREG", SREG_BITS)] + SP8 +
                   [("GIMSK", "INT0"), ("GIFR", "INTF0"), ("TIMSK", "TOIE0"), ("TIFR", "TOV0"),
                    ("MCUCR", "SE SM ISC01 ISC00"), MCUSR_2] + TIMER0 + WATCHDOG + EEPROM_SMALL +
                   full_port("B", bits),
         clocks=[CLOCK_SYNC, [], []], sleep=SLEEP_1, adc=[], adps=0,
         interrupts=[irq(1, "EXT_INT0", "INT0", "INTF0"), irq(2, "TIMER0_OVF", "TOIE0", "TOV0")],
         pins=package,
         locks=LOCKS_2, fuses=[("S", "SPIEN"), (c, osc)],
         write=[WRITE_LOCK, f"1010 1100|1011 111{c}|xxxx xxxx|xxxx xxxx"],
         read=[f"0101 1000|xxxx xxxx|xxxx xxxx|ABSx xxx{c}"],
         connection=connection(*PDIP8_SPI_PINS))

# AT90S2333 and AT90S4433: the AT90S4433's pin-out, ADC and fuses; the
# AT90S2333 is the same chip with half the program memory.
for name, header in [("AT90S2333", "io2333.h"), ("AT90S4433", "io4433.h")]:
    chip(name, header=header, family="AT90S", ext=0,
         registers=[("SREG", SREG_BITS)] + SP8 +
                   [("GIMSK", "INT1 INT0"), ("GIFR", "INTF1 INTF0"), ("TIMSK", "TOIE1 OCIE1 TICIE1 TOIE0"),
                    ("TIFR", "TOV1 OCF1 ICF1 TOV0"), ("MCUCR", "SE SM ISC11 ISC10 ISC01 ISC00"),
                    ("MCUSR", "WDRF BORF EXTRF PORF")] + TIMER0 +
                   [("TCCR1A", "COM11 COM10 PWM11 PWM10"), ("TCCR1B", "ICNC1 ICES1 CTC1 CS12 CS11 CS10")] +
                   pair("TCNT1") + [("OCR1", ".."), ("OCR1AL=OCR1L", "."), ("OCR1AH=OCR1H", ".")] + pair("ICR1") +
                   WATCHDOG + EEPROM_SMALL_IRQ + full_port("B", range(6)) + full_port("C", range(6)) +
                   full_port("D") + SPI + UART_A + [("UBRRHI=UBRRH", "UBRR8@0 UBRR9@1 UBRR10@2 UBRR11@3")] +
                   [("ACSR", "ACD AINBG ACO ACI ACIE ACIC ACIS1 ACIS0")] + adc("ACDBG MUX2 MUX1 MUX0"),
         clocks=[CLOCK_SYNC, CLOCK_SYNC, []], sleep=SLEEP_1,
         adc=[f"ADC{i}" for i in range(6)] + ["Reserved", "Reserved"], adps=0,
         interrupts=[irq(1, "EXT_INT0", "INT0", "INTF0"), irq(2, "EXT_INT1", "INT1", "INTF1"),
                     irq(3, "TIMER1_CAPT", "TICIE1", "ICF1"), irq(4, "TIMER1_COMP", "OCIE1", "OCF1"),
                     irq(5, "TIMER1_OVF", "TOIE1", "TOV1"), irq(6, "TIMER0_OVF", "TOIE0", "TOV0"),
                     irq(7, "SPI_STC", "SPIE", "SPIF")] + irqs_uart(8) +
                    [irq(11, "ADC", "ADIE", "ADIF"), irq(12, "EE_RDY", "EERIE", "EEWE", "-IO"),
                     irq(13, "ANA_COMP", "ACIE", "ACI")],
         pins=[pin(2, "PD0", ["RXD"]), pin(3, "PD1", [], "TXD"), pin(4, "PD2", ["INT0"]), pin(5, "PD3", ["INT1"]),
               pin(6, "PD4", ["T0"]), pin(11, "PD5", ["T1"]), pin(12, "PD6", ["AC+"]), pin(13, "PD7", ["AC-"]),
               pin(14, "PB0", ["ICP1"]), pin(15, "PB1", [], "OC1A"), pin(16, "PB2", ["SS"]),
               pin(17, "PB3", ["MOSI"]), pin(18, "PB4", [], "MISO"), pin(19, "PB5", ["SCK"])] +
              [pin(23 + i, f"PC{i}", [f"ADC{i}"]) for i in range(6)],
         locks=LOCKS_2,
         fuses=[("S", "SPIEN"), ("E", "BODLEVEL"), ("D", "BODEN"), ("9", "CKSEL2"), ("8", "CKSEL1"),
                ("7", "CKSEL0")],
         write=[WRITE_LOCK, "1010 1100|101E D987|xxxx xxxx|xxxx xxxx"],
         read=[READ_LOCK, "0101 0000|xxxx xxxx|xxxx xxxx|xxSE D987"],
         connection=connection("PB3 (pin 17)", "PB5 (pin 19)", "PB4 (pin 18)"))

# AT90S4414 and AT90S8515: external memory interface, two timers, SPI, UART.
for name, header, eeprom in [("AT90S4414", "io4414.h", EEPROM_SMALL), ("AT90S8515", "io8515.h", EE_LARGE_NOIRQ)]:
    chip(name, header=header, family="AT90S", ext=0,
         registers=[("SREG", SREG_BITS)] + SP16 +
                   [("GIMSK", "INT1 INT0"), ("GIFR", "INTF1 INTF0"),
                    ("TIMSK", "TOIE1 OCIE1A OCIE1B TICIE1 TOIE0"), ("TIFR", "TOV1 OCF1A OCF1B ICF1 TOV0"),
                    ("MCUCR", "SRE SRW SE SM ISC11 ISC10 ISC01 ISC00")] + TIMER0 + timer1_dual() +
                   WATCHDOG + eeprom + full_port("A") + full_port("B") + full_port("C") + full_port("D") +
                   SPI + UART + ACSR_IC,
         clocks=[CLOCK_SYNC, CLOCK_SYNC, []], sleep=SLEEP_1, adc=[], adps=0,
         interrupts=[irq(1, "EXT_INT0", "INT0", "INTF0"), irq(2, "EXT_INT1", "INT1", "INTF1"),
                     irq(3, "TIMER1_CAPT", "TICIE1", "ICF1"), irq(4, "TIMER1_COMPA", "OCIE1A", "OCF1A"),
                     irq(5, "TIMER1_COMPB", "OCIE1B", "OCF1B"), irq(6, "TIMER1_OVF", "TOIE1", "TOV1"),
                     irq(7, "TIMER0_OVF", "TOIE0", "TOV0"), irq(8, "SPI_STC", "SPIE", "SPIF")] + irqs_uart(9) +
                    [irq(12, "ANA_COMP", "ACIE", "ACI")],
         pins=dip40_8515(), locks=LOCKS_2, fuses=[], write=[WRITE_LOCK], read=[],
         connection=connection("PB5 (pin 6)", "PB7 (pin 8)", "PB6 (pin 7)"))

# AT90S4434 and AT90S8535: the AT90S8515 with an ADC and an asynchronous
# timer 2 instead of the external memory interface.
for name, header, eeprom in [("AT90S4434", "io4434.h", EEPROM_SMALL_IRQ), ("AT90S8535", "io8535.h", EEPROM_LARGE)]:
    chip(name, header=header, family="AT90S", ext=0,
         registers=[("SREG", SREG_BITS)] + SP16 +
                   [("GIMSK", "INT1 INT0"), ("GIFR", "INTF1 INTF0"),
                    ("TIMSK", "OCIE2 TOIE2 TICIE1 OCIE1A OCIE1B TOIE1 TOIE0"),
                    ("TIFR", "OCF2 TOV2 ICF1 OCF1A OCF1B TOV1 TOV0"),
                    ("MCUCR", "SE SM1 SM0 ISC11 ISC10 ISC01 ISC00"), ("MCUSR", "EXTRF PORF")] + TIMER0 +
                   timer1_dual() + timer2() + WATCHDOG + eeprom + full_port("A") + full_port("B") +
                   full_port("C") + full_port("D") + SPI + UART + ACSR_IC + adc("MUX2 MUX1 MUX0"),
         clocks=[CLOCK_SYNC, CLOCK_SYNC, CLOCK_ASYNC], sleep=["Idle", "Reserved", "Power Down", "Power Save"],
         adc=[f"ADC{i}" for i in range(8)], adps=0,
         interrupts=[irq(1, "EXT_INT0", "INT0", "INTF0"), irq(2, "EXT_INT1", "INT1", "INTF1"),
                     irq(3, "TIMER2_COMP", "OCIE2", "OCF2"), irq(4, "TIMER2_OVF", "TOIE2", "TOV2"),
                     irq(5, "TIMER1_CAPT", "TICIE1", "ICF1"), irq(6, "TIMER1_COMPA", "OCIE1A", "OCF1A"),
                     irq(7, "TIMER1_COMPB", "OCIE1B", "OCF1B"), irq(8, "TIMER1_OVF", "TOIE1", "TOV1"),
                     irq(9, "TIMER0_OVF", "TOIE0", "TOV0"), irq(10, "SPI_STC", "SPIE", "SPIF")] + irqs_uart(11) +
                    [irq(14, "ADC", "ADIE", "ADIF"), irq(15, "EE_RDY", "EERIE", "EEWE", "-IO"),
                     irq(16, "ANA_COMP", "ACIE", "ACI")],
         pins=dip40_8535(), locks=LOCKS_2, fuses=[("S", "SPIEN"), ("F", "FSTRT")],
         write=[WRITE_LOCK, "1010 1100|1011 111F|xxxx xxxx|xxxx xxxx"],
         read=["0101 1000|xxxx xxxx|xxxx xxxx|ABSx xxxF"],
         connection=connection("PB5 (pin 6)", "PB7 (pin 8)", "PB6 (pin 7)"))

# ATtiny10 and ATtiny11: no EEPROM, no serial programming (the ATtiny10 is
# one-time programmable, the ATtiny11 takes high-voltage programming only).
# PB5 is the reset pin, an input when the reset is disabled.
TINY_PORT_B = port("B", (range(5), range(5), range(6)))
TINY11_PINS = [pin(1, "PB5"), pin(2, "PB3"), pin(3, "PB4"), pin(5, "PB0", ["AC+"]), pin(6, "PB1", ["AC-", "INT0"]),
               pin(7, "PB2", ["T0"])]
for name in ["ATtiny10", "ATtiny11"]:
    chip(name, header="iotn11.h", family="ATtiny", ext=1,
         registers=[("SREG", SREG_BITS), ("GIMSK", "INT0 PCIE"), ("GIFR", "INTF0 PCIF"), ("TIMSK", "TOIE0"),
                    ("TIFR", "TOV0"), ("MCUCR", "SE SM ISC01 ISC00"), MCUSR_2] + TIMER0 + WATCHDOG +
                   TINY_PORT_B + ACSR_BASIC,
         clocks=[CLOCK_SYNC, [], []], sleep=SLEEP_1, adc=[], adps=0,
         interrupts=[irq(1, "EXT_INT0", "INT0", "INTF0"), irq(2, "PIN_CHANGE", "PCIE", "PCIF"),
                     irq(3, "TIMER0_OVF", "TOIE0", "TOV0"), irq(4, "ANA_COMP", "ACIE", "ACI")],
         pins=TINY11_PINS, locks=[], fuses=[], write=[], read=[], connection=NOT_SERIAL)

chip("ATtiny12", header="iotn12.h", family="ATtiny", ext=1,
     registers=[("SREG", SREG_BITS), ("GIMSK", "INT0 PCIE"), ("GIFR", "INTF0 PCIF"), ("TIMSK", "TOIE0"),
                ("TIFR", "TOV0"), ("MCUCR", "PUD SE SM ISC01 ISC00"), MCUSR_4, ("OSCCAL", ".")] +
               TIMER0 + WATCHDOG + EEPROM_SMALL_IRQ + port("B", (range(5), range(6), range(6))) +
               [("ACSR", "ACD AINBG ACO ACI ACIE ACIS1 ACIS0")],
     clocks=[CLOCK_SYNC, [], []], sleep=SLEEP_1, adc=[], adps=0,
     interrupts=[irq(1, "EXT_INT0", "INT0", "INTF0"), irq(2, "PIN_CHANGE", "PCIE", "PCIF"),
                 irq(3, "TIMER0_OVF", "TOIE0", "TOV0"), irq(4, "EE_RDY", "EERIE", "EEWE", "-IO"),
                 irq(5, "ANA_COMP", "ACIE", "ACI")],
     pins=TINY11_PINS,
     locks=LOCKS_2,
     fuses=[("E", "BODLEVEL"), ("D", "BODEN"), ("S", "SPIEN"), ("F", "RSTDISBL"), ("C", "CKSEL3"),
            ("9", "CKSEL2"), ("8", "CKSEL1"), ("7", "CKSEL0")],
     write=[WRITE_LOCK, "1010 1100|101x xxxx|xxxx xxxx|EDSF C987"],
     read=[READ_LOCK, "0101 0000|xxxx xxxx|xxxx xxxx|EDSF C987"],
     connection=connection("PB0 (pin 5)", "PB2 (pin 7)", "PB1 (pin 6)"))

chip("ATtiny15", header="iotn15.h", family="ATtiny", ext=1,
     registers=[("SREG", SREG_BITS), ("GIMSK", "INT0 PCIE"), ("GIFR", "INTF0 PCIF"),
                ("TIMSK", "OCIE1 TOIE1 TOIE0"), ("TIFR", "OCF1 TOV1 TOV0"), ("MCUCR", "PUD SE SM1 SM0 ISC01 ISC00"),
                ("MCUSR", "WDRF BORF EXTRF PORF"), ("OSCCAL", ".")] + TIMER0 +
               [("TCCR1", "CTC1 PWM1 COM1A1 COM1A0 CS13 CS12 CS11 CS10"), ("TCNT1", "."), ("OCR1A", "."),
                ("OCR1B", "."), ("SFIOR", "FOC1A PSR1 PSR0")] + WATCHDOG + EEPROM_SMALL_IRQ +
               port("B", (range(5), range(5), range(6))) +
               [("ACSR", "ACD AINBG=GREF ACO ACI ACIE ACIS1 ACIS0")] + adc("REFS1 REFS0 ADLAR MUX2 MUX1 MUX0"),
     clocks=[CLOCK_SYNC, CLOCK_PLL, []], sleep=["Idle", "ADC Noise Reduction", "Power Down", "Reserved"],
     adc=["ADC0", "ADC1", "ADC2", "ADC3", "ADC2 - ADC2 (x1)", "ADC2 - ADC2 (x20)", "ADC2 - ADC3 (x1)",
          "ADC2 - ADC3 (x20)"], adps=0,
     interrupts=[irq(1, "EXT_INT0", "INT0", "INTF0"), irq(2, "PIN_CHANGE", "PCIE", "PCIF"),
                 irq(3, "TIMER1_COMP", "OCIE1", "OCF1"), irq(4, "TIMER1_OVF", "TOIE1", "TOV1"),
                 irq(5, "TIMER0_OVF", "TOIE0", "TOV0"), irq(6, "EE_RDY", "EERIE", "EEWE", "-IO"),
                 irq(7, "ANA_COMP", "ACIE", "ACI"), irq(8, "ADC", "ADIE", "ADIF")],
     # AREF is PB0's: the ADC takes its reference captions from there.
     pins=[pin(1, "PB5", ["ADC0"]), pin(2, "PB4", ["ADC3"]), pin(3, "PB3", ["ADC2"]), pin(5, "PB0", ["AC+", "AREF"]),
           pin(6, "PB1", ["AC-"], "OC1A"), pin(7, "PB2", ["ADC1", "T0", "INT0"])],
     locks=LOCKS_2,
     fuses=[("E", "BODLEVEL"), ("D", "BODEN"), ("S", "SPIEN"), ("F", "RSTDISBL"), ("8", "CKSEL1"),
            ("7", "CKSEL0")],
     write=[WRITE_LOCK, "1010 1100|101x xxxx|xxxx xxxx|EDSF 1187"],
     read=[READ_LOCK, "0101 0000|xxxx xxxx|xxxx xxxx|EDSF xx87"],
     connection=connection("PB0 (pin 5)", "PB2 (pin 7)", "PB1 (pin 6)"))

chip("ATmega161", header="iom161.h", family="ATmega161", ext=1, ctcpwm=1,
     registers=[("SREG", SREG_BITS)] + SP16 +
               [("GIMSK", "INT1 INT0 INT2"), ("GIFR", "INTF1 INTF0 INTF2"),
                ("TIMSK", "TOIE1 OCIE1A OCIE1B TOIE2 TICIE1 OCIE2 TOIE0 OCIE0"),
                ("TIFR", "TOV1 OCF1A OCF1B TOV2 ICF1 OCF2 TOV0 OCF0"),
                ("MCUCR", "SRE SRW10 SE SM1 ISC11 ISC10 ISC01 ISC00"),
                ("EMCUCR", "SM0 SRL2 SRL1 SRL0 SRW01 SRW00 SRW11 ISC2"), MCUSR_4,
                ("SPMCR", "BLBSET PGWRT PGERS SPMEN"), ("SFIOR", "PSR2 PSR10"),
                ("TCCR0", "FOC0 PWM0 COM01 COM00 CTC0 CS02 CS01 CS00"), ("TCNT0", "."), ("OCR0", ".")] +
               timer2(foc=True) + timer1_dual(foc=True) + WATCHDOG + EEPROM_LARGE +
               full_port("A") + full_port("B") + full_port("C") + full_port("D") + full_port("E", range(3)) +
               SPI_2X + uart_numbered("0") + uart_numbered("1") +
               # One register holds baud-rate bits 8 to 11 of both UARTs.
               [("UBRRHI=UBRRH", "UBRR08@0 UBRR09@1 UBRR010@2 UBRR011@3 UBRR18@4 UBRR19@5 UBRR110@6 UBRR111@7")] +
               ACSR_BG_IC,
     clocks=[CLOCK_SYNC, CLOCK_SYNC, CLOCK_ASYNC], sleep=["Idle", "Reserved", "Power Down", "Power Save"],
     adc=[], adps=0,
     interrupts=[irq(2, "EXT_INT0", "INT0", "INTF0"), irq(4, "EXT_INT1", "INT1", "INTF1"),
                 irq(6, "EXT_INT2", "INT2", "INTF2"), irq(8, "TIMER2_COMP", "OCIE2", "OCF2"),
                 irq(10, "TIMER2_OVF", "TOIE2", "TOV2"), irq(12, "TIMER1_CAPT", "TICIE1", "ICF1"),
                 irq(14, "TIMER1_COMPA", "OCIE1A", "OCF1A"), irq(16, "TIMER1_COMPB", "OCIE1B", "OCF1B"),
                 irq(18, "TIMER1_OVF", "TOIE1", "TOV1"), irq(20, "TIMER0_COMP", "OCIE0", "OCF0"),
                 irq(22, "TIMER0_OVF", "TOIE0", "TOV0"), irq(24, "SPI_STC", "SPIE", "SPIF"),
                 irq(26, "UART0_RX", "RXCIE0", "RXC0"), irq(28, "UART1_RX", "RXCIE1", "RXC1"),
                 irq(30, "UART0_UDRE", "UDRIE0", "UDRE0"), irq(32, "UART1_UDRE", "UDRIE1", "UDRE1"),
                 irq(34, "UART0_TX", "TXCIE0", "TXC0"), irq(36, "UART1_TX", "TXCIE1", "TXC1"),
                 irq(38, "EE_RDY", "EERIE", "EEWE", "-IO"), irq(40, "ANA_COMP", "ACIE", "ACI")],
     pins=[pin(1, "PB0", ["T0"], "OC0A"), pin(2, "PB1", ["T1"], "OC2A"), pin(3, "PB2", ["AC+", "RXD1"]),
           pin(4, "PB3", ["AC-"], "TXD1"), pin(5, "PB4", ["SS"]), pin(6, "PB5", ["MOSI"]), pin(7, "PB6", [], "MISO"),
           pin(8, "PB7", ["SCK"]), pin(10, "PD0", ["RXD0"]), pin(11, "PD1", [], "TXD0"), pin(12, "PD2", ["INT0"]),
           pin(13, "PD3", ["INT1"]), pin(14, "PD4", ["T2"]), pin(15, "PD5", [], "OC1A"), pin(16, "PD6"),
           pin(17, "PD7")] +
          [pin(21 + i, f"PC{i}") for i in range(8)] +
          [pin(29, "PE2", [], "OC1B"), pin(30, "PE1"), pin(31, "PE0", ["ICP1", "INT2"])] +
          [pin(39 - i, f"PA{i}") for i in range(8)],
     locks=LOCKS_6,
     fuses=[("F", "BOOTRST"), ("D", "SUT0"), ("C", "CKSEL3"), ("9", "CKSEL2"), ("8", "CKSEL1"), ("7", "CKSEL0")],
     write=["1010 1100|111x xxxx|xxxx xxxx|1165 43BA", "1010 1100|101x xxxx|xxxx xxxx|1F1D C987"],
     read=["0101 1000|0000 0000|xxxx xxxx|xx65 43BA", "0101 0000|xxxx xxxx|xxxx xxxx|xFxD C987"],
     connection=connection("PB5 (pin 6)", "PB7 (pin 8)", "PB6 (pin 7)"))

chip("ATmega163", header="iom163.h", family="ATmega161", ext=1, ctcpwm=1,
     registers=[("SREG", SREG_BITS)] + SP16 +
               [("GIMSK", "INT1 INT0"), ("GIFR", "INTF1 INTF0"),
                ("TIMSK", "OCIE2 TOIE2 TICIE1 OCIE1A OCIE1B TOIE1 TOIE0"),
                ("TIFR", "OCF2 TOV2 ICF1 OCF1A OCF1B TOV1 TOV0"), ("MCUCR", "SE SM1 SM0 ISC11 ISC10 ISC01 ISC00"),
                ("MCUSR", "WDRF BORF EXTRF PORF"), ("SFIOR", "ACME PUD PSR2 PSR10"),
                ("SPMCR", "ASB ASRE BLBSET PGWRT PGERS SPMEN"), ("OSCCAL", "."),
                ("TWCR", "TWINT TWEA TWSTA TWSTO TWWC TWEN TWIE"), ("TWDR", "."), ("TWAR", "."), ("TWSR", "."),
                ("TWBR", ".")] + TIMER0 + timer2(foc=True) + timer1_dual(foc=True) + WATCHDOG + EEPROM_LARGE +
               full_port("A") + full_port("B") + full_port("C") + full_port("D") + SPI_2X + UART_A2X +
               UBRRHI_ONE + ACSR_BG_IC + adc("REFS1 REFS0 ADLAR MUX4 MUX3 MUX2 MUX1 MUX0"),
     clocks=[CLOCK_SYNC, CLOCK_SYNC, CLOCK_ASYNC],
     sleep=["Idle", "ADC Noise Reduction", "Power Down", "Power Save"],
     adc=[f"ADC{i}" for i in range(8)] + ["Reserved"] * 22 + ["1.22 V (VBG)", "0 V (GND)"], adps=1,
     interrupts=[irq(2, "EXT_INT0", "INT0", "INTF0"), irq(4, "EXT_INT1", "INT1", "INTF1"),
                 irq(6, "TIMER2_COMP", "OCIE2", "OCF2"), irq(8, "TIMER2_OVF", "TOIE2", "TOV2"),
                 irq(10, "TIMER1_CAPT", "TICIE1", "ICF1"), irq(12, "TIMER1_COMPA", "OCIE1A", "OCF1A"),
                 irq(14, "TIMER1_COMPB", "OCIE1B", "OCF1B"), irq(16, "TIMER1_OVF", "TOIE1", "TOV1"),
                 irq(18, "TIMER0_OVF", "TOIE0", "TOV0"), irq(20, "SPI_STC", "SPIE", "SPIF")] + irqs_uart(22, 2) +
                [irq(28, "ADC", "ADIE", "ADIF"), irq(30, "EE_RDY", "EERIE", "EEWE", "-IO"),
                 irq(32, "ANA_COMP", "ACIE", "ACI"), irq(34, "TWI", "TWIE", "TWINT")],
     pins=dip40_8535(),
     locks=LOCKS_6,
     fuses=[("E", "BODLEVEL"), ("D", "BODEN"), ("C", "CKSEL3"), ("9", "CKSEL2"), ("8", "CKSEL1"), ("7", "CKSEL0"),
            ("b", "BOOTSZ1"), ("a", "BOOTSZ0"), ("F", "BOOTRST")],
     write=["1010 1100|111x xxxx|xxxx xxxx|1165 43BA", "1010 1100|1010 0000|xxxx xxxx|ED11 C987",
            "1010 1100|1010 1000|xxxx xxxx|1111 1baF"],
     read=["0101 1000|0000 0000|xxxx 0xxx|xx65 43BA", "0101 0000|0000 0000|xxxx xxxx|EDxx C987",
           "0101 1000|0000 1000|xxxx xxxx|xxxx 1baF"],
     connection=connection("PB5 (pin 6)", "PB7 (pin 8)", "PB6 (pin 7)"))

# ATmega103 and ATmega603 (TQFP 64). Port C is output only, port F input
# only; INT0 to INT3 are level interrupts without a flag bit.
MEGA103_PINS = \
    [pin(2, "PE0", ["RXD"]), pin(3, "PE1", [], "TXD"), pin(4, "PE2", ["AC+"]), pin(5, "PE3", ["AC-"])] + \
    [pin(2 + i, f"PE{i}", [f"INT{i}"]) for i in range(4, 8)] + \
    [pin(10, "PB0", ["SS"]), pin(11, "PB1", ["SCK"]), pin(12, "PB2", ["MOSI"]), pin(13, "PB3", [], "MISO"),
     pin(14, "PB4", [], "OC0A"), pin(15, "PB5", [], "OC1A"), pin(16, "PB6", [], "OC1B"), pin(17, "PB7", [], "OC2A"),
     pin(19, "", ["T0"])] + \
    [pin(25 + i, f"PD{i}", [f"INT{i}"]) for i in range(4)] + \
    [pin(29, "PD4", ["ICP1"]), pin(30, "PD5"), pin(31, "PD6", ["T1"]), pin(32, "PD7", ["T2"])] + \
    [pin(35 + i, f"PC{i}") for i in range(8)] + \
    [pin(51 - i, f"PA{i}") for i in range(8)] + \
    [pin(61 - i, f"PF{i}", [f"ADC{i}"]) for i in range(8)]
for name, ramp in [("ATmega103", True), ("ATmega603", False)]:
    chip(name, header="iom103.h", family=name, ext=0,
         program=0x10000 if ramp else 0x8000, eeprom=0x1000 if ramp else 0x800,
         registers=[("SREG", SREG_BITS)] + SP16 +
                   [("EIMSK", "INT7 INT6 INT5 INT4 INT3 INT2 INT1 INT0"), ("EIFR", "INTF7 INTF6 INTF5 INTF4"),
                    ("EICR", "ISC71 ISC70 ISC61 ISC60 ISC51 ISC50 ISC41 ISC40"),
                    ("TIMSK", "OCIE2 TOIE2 TICIE1 OCIE1A OCIE1B TOIE1 OCIE0 TOIE0"),
                    ("TIFR", "OCF2 TOV2 ICF1 OCF1A OCF1B TOV1 OCF0 TOV0"), ("MCUCR", "SRE SRW SE SM1 SM0"),
                    ("MCUSR", "EXTRF PORF"), ("XDIV", "XDIVEN XDIV6 XDIV5 XDIV4 XDIV3 XDIV2 XDIV1 XDIV0")] +
                   ([("RAMPZ", "RAMPZ0")] if ramp else []) +
                   [("TCCR0", "PWM0 COM01 COM00 CTC0 CS02 CS01 CS00"), ("TCNT0", "."), ("OCR0", "."),
                    ("ASSR", "AS0 TCN0UB OCR0UB TCR0UB"),
                    ("TCCR2", "PWM2 COM21 COM20 CTC2 CS22 CS21 CS20"), ("TCNT2", "."), ("OCR2", ".")] +
                   timer1_dual() + WATCHDOG + EEPROM_LARGE + full_port("A") + full_port("B") +
                   full_port("C", direction=False, inputs=False) + full_port("D") + full_port("E") +
                   full_port("F", direction=False, output=False) + SPI + UART + ACSR_IC + adc("MUX2 MUX1 MUX0"),
         clocks=[CLOCK_ASYNC, CLOCK_SYNC, CLOCK_SYNC], sleep=["Idle", "Reserved", "Power Down", "Power Save"],
         adc=[f"ADC{i}" for i in range(8)], adps=0,
         interrupts=[irq(2 * (i + 1), f"EXT_INT{i}", f"INT{i}", f"INT{i}", "-PIN") for i in range(4)] +
                    [irq(2 * (i + 1), f"EXT_INT{i}", f"INT{i}", f"INTF{i}") for i in range(4, 8)] +
                    [irq(18, "TIMER2_COMP", "OCIE2", "OCF2"), irq(20, "TIMER2_OVF", "TOIE2", "TOV2"),
                     irq(22, "TIMER1_CAPT", "TICIE1", "ICF1"), irq(24, "TIMER1_COMPA", "OCIE1A", "OCF1A"),
                     irq(26, "TIMER1_COMPB", "OCIE1B", "OCF1B"), irq(28, "TIMER1_OVF", "TOIE1", "TOV1"),
                     irq(30, "TIMER0_COMP", "OCIE0", "OCF0"), irq(32, "TIMER0_OVF", "TOIE0", "TOV0"),
                     irq(34, "SPI_STC", "SPIE", "SPIF")] + irqs_uart(36, 2) +
                    [irq(42, "ADC", "ADIE", "ADIF"), irq(44, "EE_RDY", "EERIE", "EEWE", "-IO"),
                     irq(46, "ANA_COMP", "ACIE", "ACI")],
         pins=MEGA103_PINS, locks=LOCKS_2,
         fuses=[("S", "SPIEN"), ("5", "EESAVE"), ("4", "SUT1"), ("3", "SUT0")],
         write=[WRITE_LOCK, "1010 1100|1011 5143|xxxx xxxx|xxxx xxxx"],
         read=[READ_LOCK, "0101 0000|xxxx xxxx|xxxx xxxx|xxSx 5143"],
         connection=connection("PE0 (pin 2)", "PB1 (pin 11)", "PE1 (pin 3)"))


# ---------------------------------------------------------------- programming
#
# The signature, the programming mode (bytes, or pages of 128 or 64 words)
# and the serial programming times are avrdude's (its part of the chip),
# except where this table says otherwise and why. A chip whose part has no
# write times gets no "Serial Programming:" section: the programmer then
# waits the longest time any chip needs, without polling.

PROGRAMMING = {
    # One data sheet with the AT90S2343: its programming; avrdude.conf has
    # no part of either, so the signature is the header's.
    "AT90S2323": dict(part="2343", signature="header"),
    "ATtiny22": dict(part="2343", signature="header"),
    # The ATmega103 with 64 KB of program memory (one data sheet); neither
    # avrdude.conf nor avr-libc has it, so its signature stands here.
    "ATmega603": dict(part="m103", code=0x0196),
    # The one-time-programmable twin of the ATtiny11, programmed in parallel
    # only, like it; avrdude's "t10" is a later chip of that name, so the
    # signature stands here (its data sheet's).
    "ATtiny10": dict(part="t11", code=0x0390),
    # avrdude's own part for each of the others.
    "AT90S1200": dict(part="1200"), "AT90S2313": dict(part="2313"), "AT90S2333": dict(part="2333"),
    "AT90S2343": dict(part="2343"), "AT90S4414": dict(part="4414"), "AT90S4433": dict(part="4433"),
    "AT90S4434": dict(part="4434"), "AT90S8515": dict(part="8515"), "AT90S8535": dict(part="8535"),
    "ATtiny11": dict(part="t11"), "ATtiny12": dict(part="t12"), "ATtiny15": dict(part="t15"),
    "ATmega103": dict(part="m103"), "ATmega161": dict(part="m161"), "ATmega163": dict(part="m163"),
}

_AVRDUDE = None


def avrdude():
    global _AVRDUDE
    if _AVRDUDE is None:
        _AVRDUDE = AvrdudeConf(AVRDUDE_CONF)
    return _AVRDUDE


def programming(name, c, h):
    """Chip code, programmer mode and the serial programming section's
    values (None without write times) of a chip."""
    t = PROGRAMMING[name]
    fields, memories = avrdude().part(t["part"])
    if "code" in t:
        code = t["code"]
    elif t.get("signature") == "header":
        code = h.values["SIGNATURE_1"] | h.values["SIGNATURE_2"] << 8
    else:
        sig = [int(b, 0) for b in fields["signature"].split()]
        if sig[0] != 0x1E:
            sys.exit(f"{name}: avrdude's signature {fields['signature']} is not the maker's")
        code = sig[1] | sig[2] << 8
    flash = memories["flash"]
    if "PM_ISP" not in fields.get("prog_modes", ""):
        mode = -1
    elif flash.get("paged") == "yes":
        mode = {256: 1, 128: 2}.get(int(flash["page_size"], 0))
        if mode is None:
            sys.exit(f"{name}: avrdude's flash page of {flash['page_size']} bytes is no programmer mode")
    else:
        mode = 0

    def write(memory, polled):
        m = memories.get(memory, {})
        if "max_write_delay" not in m:
            return None
        times = [int(m["min_write_delay"]), int(m["max_write_delay"])]
        if polled:
            times += [int(b, 0) for b in m["readback"].split()]
        return times

    flash_write = write("flash", True)
    if mode < 0 or flash_write is None:
        return code, mode, None
    fuse = write("fuse", False) or write("lfuse", False) or [0, 0]
    power_cycle = any(memories.get(m, {}).get("pwroff_after_write") == "yes" for m in ("fuse", "lfuse", "hfuse"))
    return code, mode, [("Flash Write:", flash_write), ("EEPROM Write:", write("eeprom", True)),
                        ("Chip Erase:", [int(fields["chip_erase_delay"])]), ("Fuse Write:", fuse),
                        ("Lock Write:", write("lock", False)),
                        ("Fuses After Power Cycle:", [int(power_cycle)]),
                        ("Enable Echo:", [int(fields.get("is_at90s1200") != "yes")])]


# ---------------------------------------------------------------- writing

PACKAGES = {
    "AT90S1200": "20-pin DIP", "AT90S2313": "20-pin DIP", "AT90S2323": "8-pin DIP", "AT90S2343": "8-pin DIP",
    "AT90S2333": "28-pin DIP", "AT90S4433": "28-pin DIP", "AT90S4414": "40-pin DIP", "AT90S8515": "40-pin DIP",
    "AT90S4434": "40-pin DIP", "AT90S8535": "40-pin DIP", "ATtiny10": "8-pin DIP", "ATtiny11": "8-pin DIP",
    "ATtiny12": "8-pin DIP", "ATtiny15": "8-pin DIP", "ATtiny22": "8-pin DIP", "ATmega161": "40-pin DIP",
    "ATmega163": "40-pin DIP", "ATmega103": "64-pin TQFP", "ATmega603": "64-pin TQFP",
}

NOTE = """{name}: {summary}

Sizes: {words} words of program memory; a data space of {space} bytes
(32 working registers at 0, 64 I/O registers at 20h{sram}); {eeprom}.

I/O register and bit numbers, vector numbers and the signature are those of
the chip's data sheet{header_note}; registers and bits are named
as this environment's peripheral models look them up. The template lists
are those of the {family} family (data/chips/templates/{family}.txt).

Nothing after the line that closes the programmer connection is read, so
this note can stand here. Convert this file into {name}.Chp with the
Generate chip command, or the chipgen tool.
"""


def hexline(value):
    return f"{value & 0xFFFFFFFF:X}"


def resolve_bits(h, register, marker):
    names = [None] * 8
    for token in marker.split():
        if "@" in token:
            name, position = token.split("@")
            position = int(position)
        elif "=" in token:
            name, other = token.split("=")
            position = h.bit(other, register)
        else:
            name, position = token, h.bit(token, register)
        if names[position] is not None:
            sys.exit(f"{h.name}: {register} bit {position} is both {names[position]} and {name}")
        names[position] = name
    return [n or "-" for n in names]


def sizes(c, h):
    """Program words, data-space bytes, SRAM bytes and EEPROM bytes. A chip
    without SRAM has a data space of the registers and I/O registers only."""
    has_sram = h.values["RAMEND"] >= 0x60
    words = c.get("program", (h.values["FLASHEND"] + 1) // 2)
    space = h.values["RAMEND"] + 1 if has_sram else 0x60
    has_eeprom = any(r[0] == "EECR" for r in c["registers"])
    eeprom = c.get("eeprom", h.values["E2END"] + 1 if has_eeprom else 0)
    return words, space, space - 0x60, eeprom


def address_bits(prefix, first, highest):
    """The bits of an address register that the addresses up to highest
    need, named prefix + bit number from first (SP8 ...): the others are
    unused and read 0. All eight: "." as for any whole byte."""
    n = max(0, max(highest, 0).bit_length() - first)
    return "." if n >= 8 else " ".join(f"{prefix}{first + i}@{i}" for i in range(n))


def address_registers(registers, h, eeprom):
    """SPH, EEAR and EEARH with the bits the chip's memories need: the
    stack pointer reaches the data space's end (the external memory's on
    the chips with an interface for it), the EEPROM address its last
    byte."""
    stack_end = max(h.values["RAMEND"], h.values.get("XRAMEND", 0))
    out = []
    for reg, marker in registers:
        if marker == "." and reg == "SPH":
            marker = address_bits("SP", 8, stack_end)
        elif marker == "." and reg == "EEAR":
            marker = address_bits("EEAR", 0, eeprom - 1)
        elif marker == "." and reg == "EEARH":
            marker = address_bits("EEAR", 8, eeprom - 1)
        out.append((reg, marker))
    return out


def text_base(name, c):
    h = Header(c["header"])
    lines = []
    add = lines.append

    words, space, sram, eeprom = sizes(c, h)
    c["code"], c["mode"], serial = programming(name, c, h)
    for key, value in [("Program Size:", words), ("SRAM Size:", space), ("SRAM Org:", 0x60),
                       ("EEPROM Size:", eeprom), ("Registers Size:", 0x20), ("Registers Org:", 0),
                       ("Ports Size:", 0x40), ("Ports Org:", 0x20), ("Programmer Mode:", c["mode"]),
                       ("Chip Code:", c["code"]), ("ExternalInterruptsType:", c["ext"]),
                       ("CTCPWM:", c.get("ctcpwm", 0))]:
        add(key)
        add(hexline(value))
    add("")
    fragment = (TEMPLATES / f"{c['family']}.txt").read_bytes().decode("cp1251")
    lines.extend(fragment.rstrip("\n").split("\n"))
    add("")

    # I/O registers, highest number first, as the data sheets list them.
    add("IORegisters:")
    registers = []
    for reg, marker in address_registers(c["registers"], h, eeprom):
        ours, _, theirs = reg.partition("=")
        number = h.register(theirs or ours)
        registers.append((number, ours, marker))
    registers.sort(key=lambda r: (-r[0], r[2] != ".."))
    bit_names, register_names = {}, set()
    for i, (number, reg, marker) in enumerate(registers):
        if reg in register_names:
            sys.exit(f"{name}: register {reg} twice")
        register_names.add(reg)
        add(f"{number:02X}")
        add(reg)
        if marker in (".", ".."):
            add(marker)
        else:
            add(":")
            for position, bit in enumerate(resolve_bits(h, reg, marker)):
                add(bit)
                if bit != "-":
                    if bit in bit_names:
                        sys.exit(f"{name}: bit {bit} in {bit_names[bit]} and {reg}")
                    bit_names[bit] = reg
        add("End." if i == len(registers) - 1 else "")
    add("")

    add("ADC MUX:")
    lines.extend(c["adc"])
    add("End.")
    add("ADPS_000:")
    add(hexline(c["adps"]))
    add("")
    for n, captions in enumerate(c["clocks"]):
        add(f"Timer{n} Clock Source:")
        lines.extend(captions)
        add("End.")
        add("")
    add("SleepModes:")
    lines.extend(c["sleep"])
    add("End.")
    add("")

    inputs = {f for p in c["pins"] for f in p[2]}
    add("Interrupts:")
    # Entry 0 is the reset: it has no enable or flag bit, and the interrupt
    # controller passes over it.
    interrupts = [irq(0, "RESET", "RESET", "RESET", "-PIN")] + c["interrupts"]
    for i, (vector, enable, kind, flag, label) in enumerate(interrupts):
        if i == 0:
            add(f"{vector:X}\n{enable}\n{kind}\n{flag}\n{label}\n")
            continue
        if label in bit_names or label in register_names:
            sys.exit(f"{name}: interrupt {label} is a register or bit name")
        if enable not in bit_names:
            sys.exit(f"{name}: interrupt {label}: no enable bit {enable}")
        if kind.endswith("PIN") and flag not in inputs:
            sys.exit(f"{name}: interrupt {label}: no pin with input {flag}")
        if kind.endswith("IO") and flag not in bit_names:
            sys.exit(f"{name}: interrupt {label}: no flag bit {flag}")
        add(f"{vector:X}")
        add(enable)
        add(kind)
        add(flag)
        add(label)
        add("End." if i == len(interrupts) - 1 else "")
    add("")

    add("Pins:")
    pins = sorted(c["pins"], key=lambda p: int(p[0]))
    for i, (number, second, ins, out) in enumerate(pins):
        last = i == len(pins) - 1
        if second:
            letter_bit = second[1:]
            for prefix in ("PORT", "DD", "PIN"):
                if prefix + letter_bit in bit_names:
                    break
            else:
                sys.exit(f"{name}: pin {second} has no port bits")
        add(number)
        if second:
            add(second)
        if ins:
            add(":in")
            lines.extend(ins)
        if out:
            add(":out")
            add(out)
        if not second and not ins and not out:
            sys.exit(f"{name}: pin {number} carries nothing")
        add("End." if last else "")
    add("")

    for key, bits in [("Lock Bits:", c["locks"]), ("Fuse Bits:", c["fuses"])]:
        add(key)
        lines.extend(f"{char} {bit}" for char, bit in bits)
        add("End.")
        add("")
    for key, patterns in [("Write Bits:", c["write"]), ("Read Bits:", c["read"])]:
        add(key)
        for p in patterns:
            if len(p) != 39:
                sys.exit(f"{name}: pattern {p!r} is not 39 characters long")
        lines.extend(patterns)
        add("End.")
        add("")
    if serial:
        add("Serial Programming:")
        for key, values in serial:
            add(key)
            add(" ".join(hexline(v) for v in values))
        add("End.")
        add("")
    # Each connection text names a port bit and the pin that carries it.
    carried = {p[0]: p[1] for p in c["pins"]}
    for text in c["connection"]:
        m = re.fullmatch(r"(MOSI|SCK|MISO) - (P[A-G][0-7]) \(pin (\d+)\)", text)
        if m is None:
            if c["connection"] != NOT_SERIAL:
                sys.exit(f"{name}: connection text {text!r} names no port bit and pin")
            continue
        if carried.get(m.group(3)) != m.group(2):
            sys.exit(f"{name}: {m.group(1)} is {m.group(2)} at pin {m.group(3)}, "
                     f"but pin {m.group(3)} carries {carried.get(m.group(3)) or 'no port bit'}")
    add("Programmer Connection:")
    lines.extend(c["connection"])
    add("End.")
    add("")

    sram_text = f", {sram} bytes of SRAM at 60h" if sram else ", no SRAM"
    eeprom_text = f"{eeprom} bytes of EEPROM" if eeprom else "no EEPROM"
    header_note = f" and of avr-libc's {c['header']}" if c["header"] else ""
    if name == "ATtiny10":
        header_note = (" (the ATtiny11's, whose one-time-programmable twin it is; avr-libc's iotn10.h is a\n"
                       "later, different chip of that name)")
    if name == "ATmega603":
        header_note = " (the ATmega103's, with 64 KB of program memory,\nno RAMPZ and 2 KB of EEPROM)"
    package = PACKAGES[name]
    summary = f"the chip in its {package} package;\npins are named by their numbers there."
    lines.extend(NOTE.format(name=name, summary=summary,
                             words=words, space=space, sram=sram_text, eeprom=eeprom_text,
                             header_note=header_note, family=c["family"]).rstrip("\n").split("\n"))
    return ("\n".join(lines) + "\n").encode("cp1251")


# ---------------------------------------------------------------- the help page

HELP = ROOT / "data" / "help"

HELP_TEXT = {
    "en": {
        "title": "# Supported chips",
        "intro": """Each chip below has its chip description, converted at build time from
its text base in `data/chips/` (a readable text file you can copy and edit
to describe a chip of your own; convert it with the Generate chip command).
The instruction forms a chip understands are those of its family (see the
statement notation); the family also decides whether the program starts
with RJMP (AT90S, ATtiny) or JMP (ATmega) vectors.""",
        "head": "| Chip | Family | Program | SRAM | EEPROM | Pins (ports) | Peripherals | Programming |",
        "words": "{w} words", "bytes": "{b} bytes", "none": "none",
        "timer": "timer {n}", "timers": "timers {n}", "spi": "SPI", "uart": "UART", "uarts": "UARTs 0 and 1",
        "adc": "ADC ({n} inputs)", "ac": "analog comparator", "wdt": "watchdog",
        "ext": "{n} external interrupts", "ext1": "1 external interrupt", "pcint": "pin change interrupt",
        "serial": "serial, byte by byte", "page128": "serial, pages of 128 words",
        "page64": "serial, pages of 64 words", "noserial": "not through the serial interface",
        "notes": """- The ATtiny10 is the one-time-programmable version of the ATtiny11; both
  can be simulated, neither can be programmed through the serial interface.
- The ATmega603 is the ATmega103 with 64 KB of program memory and 2 KB of
  EEPROM, without ELPM.
- Program sizes are in 16-bit words; SRAM is the internal SRAM from address
  60h.
- The last word of program memory takes no instruction: code fills at most
  one word less than the size given (511 of the AT90S1200's 512 words;
  "Program address: 512, out of limit: 511" for one more), and the size
  report counts the free words before that last one. Only a data list
  (`DB:`, `DW:`) may fill the last word too.
- Interrupt labels take the names of the chip's interrupts: RESET, EXT_INT0,
  EXT_INT1, ..., TIMER0_OVF, TIMER1_CAPT, TIMER1_COMPA (TIMER1_COMP on chips
  with one compare register), TIMER1_COMPB, TIMER1_OVF, TIMER2_COMP,
  TIMER2_OVF, SPI_STC, UART_RX, UART_UDRE, UART_TX (UART0_... and UART1_...
  on the ATmega161), ADC, EE_RDY, ANA_COMP, PIN_CHANGE and TWI.
- Register and bit names are the data sheets', with these exceptions, which
  the simulator's peripheral models expect: the UART overrun bit is OR; the
  high baud-rate register is UBRRHI, its bits UBRR8 to UBRR11 (UBRR08 to
  UBRR011 and UBRR18 to UBRR111 on the ATmega161); the ATmega161's UART
  bits carry the UART's number (RXC0, RXC1, ...); port bits are named
  PORTB3, DDB3 and PINB3; the 8-bit stack pointer is SP; 16-bit registers
  have a name for the pair (TCNT1, ADCW, EEAR, SP) besides their two bytes;
  the analog comparator inputs are the pins AC+ and AC-, and compare outputs
  are OC0A, OC1A, OC1B and OC2A.""",
    },
    "ru": {
        "title": "# Поддерживаемые кристаллы",
        "intro": """Для каждого кристалла ниже есть описание, которое при сборке получается из
его текстовой базы в `data/chips/`. Текстовая база — обычный текстовый
файл: его можно скопировать и исправить, чтобы описать свой кристалл, а
затем преобразовать командой **Файл / Generate Chip**. Формы команд,
которые понимает кристалл, определяются его семейством (см.
[Запись операторов](notation.md)); от семейства зависит и то, начинается
ли программа с векторов RJMP (AT90S, ATtiny) или JMP (ATmega).""",
        "head": "| Кристалл | Семейство | Программа | SRAM | EEPROM | Выводы (порты) | Периферия | Программирование |",
        "words": lambda w: f"{w} " + russian_plural(w, "слово", "слова", "слов"),
        "bytes": lambda b: f"{b} " + russian_plural(b, "байт", "байта", "байт"),
        "none": "нет",
        "timer": "таймер {n}", "timers": "таймеры {n}", "spi": "SPI", "uart": "UART", "uarts": "UART 0 и 1",
        "adc": lambda n: f"АЦП ({n} " + russian_plural(n, "вход", "входа", "входов") + ")",
        "ac": "аналоговый компаратор", "wdt": "сторожевой таймер",
        "ext": lambda n: f"{n} " + russian_plural(n, "внешнее прерывание", "внешних прерывания",
                                                   "внешних прерываний"),
        "ext1": "1 внешнее прерывание",
        "pcint": "прерывание по изменению состояния выводов",
        "serial": "последовательно, побайтно", "page128": "последовательно, страницами по 128 слов",
        "page64": "последовательно, страницами по 64 слова", "noserial": "через последовательный интерфейс нельзя",
        "notes": """- ATtiny10 — однократно программируемый вариант ATtiny11; оба кристалла
  можно моделировать, но ни один из них нельзя запрограммировать через
  последовательный интерфейс.
- ATmega603 — это ATmega103 с 64 КБ памяти программ и 2 КБ EEPROM, без
  команды ELPM.
- Объём программы указан в 16-битных словах; SRAM — внутренняя SRAM,
  начиная с адреса 60h.
- Последнее слово памяти программ команды не занимают: код заполняет не
  больше чем на одно слово меньше указанного объёма (511 из 512 слов
  AT90S1200; на одно слово больше — «Адрес программы: 512, выходит за предел:
  511»), и отчёт о размерах считает свободные слова до этого последнего.
  Только список данных (`DB:`, `DW:`) может заполнить и последнее слово.
- Метки прерываний носят имена прерываний кристалла: RESET, EXT_INT0,
  EXT_INT1, ..., TIMER0_OVF, TIMER1_CAPT, TIMER1_COMPA (TIMER1_COMP у
  кристаллов с одним регистром сравнения), TIMER1_COMPB, TIMER1_OVF,
  TIMER2_COMP, TIMER2_OVF, SPI_STC, UART_RX, UART_UDRE, UART_TX (UART0_... и
  UART1_... у ATmega161), ADC, EE_RDY, ANA_COMP, PIN_CHANGE и TWI.
- Имена регистров и битов — как в документации на кристаллы, за
  исключением следующих, на которые рассчитаны модели периферии
  симулятора: бит переполнения UART называется OR; старший регистр
  скорости UART — UBRRHI, его биты — UBRR8 … UBRR11 (UBRR08 … UBRR011 и
  UBRR18 … UBRR111 у ATmega161); биты UART кристалла ATmega161 содержат
  номер UART (RXC0, RXC1, ...); биты портов называются PORTB3, DDB3 и
  PINB3; 8-битный указатель стека — SP; у 16-битных регистров кроме имён
  байтов есть имя для пары (TCNT1, ADCW, EEAR, SP); входы аналогового
  компаратора — выводы AC+ и AC-, выходы сравнения — OC0A, OC1A, OC1B и
  OC2A.""",
    },
}


def russian_plural(n, one, few, many):
    """The form of a Russian noun after the number n: 1, 21 ... one; 2-4,
    22-24 ... few; 5-20, 25-30 ... many."""
    if n % 10 == 1 and n % 100 != 11:
        return one
    if 2 <= n % 10 <= 4 and not 12 <= n % 100 <= 14:
        return few
    return many


def text(T, key, **values):
    """A help text with its number: a format text, or a function of the
    number where the words change with it."""
    t = T[key]
    return t(*values.values()) if callable(t) else t.format(**values)


def chip_summary(c):
    words, _, sram, eeprom = sizes(c, Header(c["header"]))
    regs = {r[0].partition("=")[0]: r[1] for r in c["registers"]}
    bits = " ".join(m for m in regs.values() if m not in (".", ".."))
    facts = {
        "words": words,
        "sram": sram,
        "eeprom": eeprom,
        "timers": [n for n in range(3) if f"TCNT{n}" in regs],
        "spi": "SPDR" in regs,
        "uarts": 2 if "UDR1" in regs else 1 if "UDR" in regs else 0,
        "adc": sum(1 for p in c["pins"] for f in p[2] if f.startswith("ADC")) if "ADCL" in regs else 0,
        "ac": "ACSR" in regs,
        "wdt": "WDTCR" in regs,
        "ext": len([i for i in c["interrupts"] if i[4].startswith("EXT_INT")]),
        "pcint": "PCIE" in bits.split(),
        "pins": len(c["pins"]),
        "ports": "".join(sorted({p[1][1] for p in c["pins"] if p[1]})),
    }
    return facts


def help_page(lang):
    T = HELP_TEXT[lang]
    out = [T["title"], "", T["intro"], "", T["head"], "|---|---|---|---|---|---|---|---|"]
    for name, c in CHIPS.items():
        f = chip_summary(c)
        per = []
        if f["timers"]:
            per.append(text(T, "timers" if len(f["timers"]) > 1 else "timer",
                            n=", ".join(str(n) for n in f["timers"])))
        if f["spi"]:
            per.append(T["spi"])
        if f["uarts"]:
            per.append(T["uarts"] if f["uarts"] == 2 else T["uart"])
        if f["adc"]:
            per.append(text(T, "adc", n=f["adc"]))
        if f["ac"]:
            per.append(T["ac"])
        if f["wdt"]:
            per.append(T["wdt"])
        if f["ext"]:
            per.append(T["ext1"] if f["ext"] == 1 else text(T, "ext", n=f["ext"]))
        if f["pcint"]:
            per.append(T["pcint"])
        mode = {0: "serial", 1: "page128", 2: "page64"}.get(c["mode"], "noserial")
        size = lambda b: text(T, "bytes", b=b) if b else T["none"]
        out.append(f"| {name} | {c['family']} | {text(T, 'words', w=f['words'])} | {size(f['sram'])} | "
                   f"{size(f['eeprom'])} | {f['pins']} ({', '.join(f['ports'])}) | {', '.join(per)} | {T[mode]} |")
    out += ["", T["notes"], ""]
    return "\n".join(out).encode("utf-8")


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    outputs = [(OUT / f"{name}.txt", text_base(name, c)) for name, c in CHIPS.items()]
    outputs += [(HELP / lang / "chips.md", help_page(lang)) for lang in ("en", "ru")]
    for path, data in outputs:
        if path.exists() and path.read_bytes() == data:
            continue
        stale.append(path.name)
        if not check:
            path.write_bytes(data)
    if check and stale:
        print("out of date: " + " ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
