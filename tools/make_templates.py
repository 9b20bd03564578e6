#!/usr/bin/env python3
"""Writes the instruction template lists of every chip family.

The statement notation is defined once, in the table below; each family
takes the entries whose instruction group it has. The output is one text-base
fragment per family, data/chips/templates/<family>.txt: the four lists
"Mnemonics:", "MnemonicsC:", "MnemonicsSkip:" and "MnemonicsISkip:", each
entry as three lines (pattern, four hex digits of opcode, ":" and the option
letters), each list closed by "End.". A chip's text base takes its family's
fragment whole, between "CTCPWM:" and "IORegisters:".

The fragments are Windows-1251 text, like the text bases they go into: the
sign character of the signed forms is byte 0xB1.

Run it after changing the table; tests/compiler/TemplateEncodingTest.cpp holds
every entry of every family to the words avr-as makes of its canonical
statement (tests/data/templates/encodings.txt).

    tools/make_templates.py            write the fragments
    tools/make_templates.py --check    only tell whether they are up to date
"""

import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUT = ROOT / "data" / "chips" / "templates"

# Instruction groups and the families that have them. The split follows the
# instruction sets that binutils gives each -mmcu (the test checks it).
FAMILIES = {
    # No SRAM, no LPM; memory only through Z (the register file).
    "AT90S1200": set(),
    # ATtiny10, 11, 12, 15: as the AT90S1200, plus LPM.
    "ATtiny": {"lpm"},
    # AT90S2313 ... AT90S8535 and ATtiny22: SRAM, all pointer forms, stack.
    "AT90S": {"lpm", "sram"},
    # ATmega603: the classic set plus JMP and CALL (64 KB: no ELPM).
    "ATmega603": {"lpm", "sram", "jmp"},
    # ATmega103: as the ATmega603, plus ELPM for the upper 64 KB.
    "ATmega103": {"lpm", "sram", "jmp", "elpm"},
    # ATmega161, ATmega163: multiplier, MOVW, LPM Rd,Z[+], SPM.
    "ATmega161": {"lpm", "sram", "jmp", "mul", "movw", "lpmx", "spm"},
}

S = "\u00b1"  # the sign character: signed operands and signed relations

# (list, pattern, opcode, option letters, group or "" for every family)
OPS, COND, SKIP, ISKIP = "Mnemonics:", "MnemonicsC:", "MnemonicsSkip:", "MnemonicsISkip:"
PAIRS = {"W": 24, "X": 26, "Y": 28, "Z": 30}

TEMPLATES = [
    # ---- moves
    (OPS, "#->R", 0xE000, "K", ""),            # LDI
    (OPS, "R->R", 0x2C00, "R", ""),            # MOV (source first)
    (OPS, "R->P", 0xB800, "", ""),             # OUT
    (OPS, "P->R", 0xB000, "", ""),             # IN
    (OPS, "WordR->R", 0x0100, "RW", "movw"),   # MOVW
]
TEMPLATES += [
    (OPS, f"{a}->{b}", 0x0100 | (PAIRS[b] // 2) << 4 | PAIRS[a] // 2, "", "movw")
    for a in PAIRS for b in PAIRS if a != b
]
TEMPLATES += [
    # ---- arithmetic; a sign written against a number belongs to it, so
    # "r16-5" and "r16+5" are both register-and-constant ("R#"): subtract
    # the negated constant.
    (OPS, "R+R", 0x0C00, "", ""),              # ADD
    (OPS, "R+R+", 0x1C00, "", ""),             # ADC
    (OPS, "R-R", 0x1800, "", ""),              # SUB
    (OPS, "R-R-", 0x0800, "", ""),             # SBC
    (OPS, "R#", 0x5000, "KM", ""),             # SUBI Rd,-K
    (OPS, "R#-", 0x4000, "KM", ""),            # SBCI Rd,-K
    (OPS, "R+#", 0x5000, "KM", ""),            # "r16 + 5"
    (OPS, "R-#", 0x5000, "K", ""),             # "r16 - 5"
    (OPS, "R-#-", 0x4000, "K", ""),            # "r17 - 5 -"
    (OPS, "R++", 0x9403, "", ""),              # INC
    (OPS, "R--", 0x940A, "", ""),              # DEC
    (OPS, "-R", 0x9401, "", ""),               # NEG
]
for name, reg in PAIRS.items():
    code = 0x9600 | ((reg - 24) // 2) << 4
    TEMPLATES += [
        (OPS, f"{name}#", code, "Q", "sram"),            # "W+5" ADIW, "W-5" SBIW
        (OPS, f"{name}+#", code, "Q", "sram"),           # "W + 5"
        (OPS, f"{name}-#", code | 0x100, "Q", "sram"),   # "W - 5"
    ]
TEMPLATES += [
    (OPS, "R*R", 0x9C00, "", "mul"),                     # MUL
    (OPS, f"{S}R*{S}R", 0x0200, "H", "mul"),             # MULS
    (OPS, f"{S}R*R", 0x0300, "h", "mul"),                # MULSU
    (OPS, "R*R<<", 0x0308, "h", "mul"),                  # FMUL
    (OPS, f"{S}R*{S}R<<", 0x0380, "h", "mul"),           # FMULS
    (OPS, f"{S}R*R<<", 0x0388, "h", "mul"),              # FMULSU
    # ---- comparisons (they set the flags that the conditions test)
    (OPS, "R=R", 0x1400, "", ""),              # CP
    (OPS, "R=R=", 0x0400, "", ""),             # CPC
    (OPS, "R=#", 0x3000, "K", ""),             # CPI
    (OPS, "R", 0x2000, "D", ""),               # TST
    # ---- logic
    (OPS, "R&R", 0x2000, "", ""),              # AND
    (OPS, "R&#", 0x7000, "K", ""),             # ANDI
    (OPS, "R!R", 0x2800, "", ""),              # OR
    (OPS, "R!#", 0x6000, "K", ""),             # ORI
    (OPS, "R^R", 0x2400, "", ""),              # EOR
    (OPS, "-R-", 0x9400, "", ""),              # COM
    (OPS, "SWAPR", 0x9402, "", ""),            # SWAP
    # ---- shifts
    (OPS, "R>>", 0x9406, "", ""),              # LSR
    (OPS, ">R>>", 0x9407, "", ""),             # ROR
    (OPS, f"{S}R>>", 0x9405, "", ""),          # ASR
    (OPS, "<<R", 0x0C00, "D", ""),             # LSL
    (OPS, "<<R<", 0x1C00, "D", ""),            # ROL
    # ---- bits and flags: 0 or 1 picks the clearing or the setting form
    (OPS, "#->P.", 0x9800, "A", ""),           # CBI / SBI
    (OPS, "P.=#", 0x9800, "A", ""),            # CBI / SBI
    (OPS, "R.->T", 0xFA00, "", ""),            # BST
    (OPS, "T->R.", 0xF800, "", ""),            # BLD
]
FLAGS = "CZNVSHTI"  # SREG bits 0 to 7
TEMPLATES += [(OPS, f"{f}=#", 0x9488 | i << 4, "8", "") for i, f in enumerate(FLAGS)]    # BCLR / BSET
TEMPLATES += [(OPS, f"#->{f}", 0x9488 | i << 4, "8", "") for i, f in enumerate(FLAGS)]
TEMPLATES += [
    # ---- jumps and calls
    (OPS, "RJMP", 0xC000, "r", ""),            # to the default constant
    (OPS, "RJMP#", 0xC000, "r", ""),
    (OPS, "RCALL#", 0xD000, "r", ""),
    (OPS, "JMP#", 0x940C, "L", "jmp"),
    (OPS, "CALL#", 0x940E, "L", "jmp"),
    (OPS, "IJMP", 0x9409, "", "sram"),
    (OPS, "ICALL", 0x9509, "", "sram"),
    (OPS, "RET", 0x9508, "", ""),
    (OPS, "RETI", 0x9518, "", ""),
    # ---- memory: data space through pointers
    (OPS, "[Z]->R", 0x8000, "", ""),           # LD Rd,Z
    (OPS, "R->[Z]", 0x8200, "", ""),           # ST Z,Rr
    (OPS, "[X]->R", 0x900C, "", "sram"),
    (OPS, "[X++]->R", 0x900D, "", "sram"),
    (OPS, "[--X]->R", 0x900E, "", "sram"),
    (OPS, "[Y]->R", 0x8008, "", "sram"),
    (OPS, "[Y++]->R", 0x9009, "", "sram"),
    (OPS, "[--Y]->R", 0x900A, "", "sram"),
    (OPS, "[Y#]->R", 0x8008, "q", "sram"),     # LDD Rd,Y+q
    (OPS, "[Y+#]->R", 0x8008, "q", "sram"),
    (OPS, "[Z++]->R", 0x9001, "", "sram"),
    (OPS, "[--Z]->R", 0x9002, "", "sram"),
    (OPS, "[Z#]->R", 0x8000, "q", "sram"),     # LDD Rd,Z+q
    (OPS, "[Z+#]->R", 0x8000, "q", "sram"),
    (OPS, "R->[X]", 0x920C, "", "sram"),
    (OPS, "R->[X++]", 0x920D, "", "sram"),
    (OPS, "R->[--X]", 0x920E, "", "sram"),
    (OPS, "R->[Y]", 0x8208, "", "sram"),
    (OPS, "R->[Y++]", 0x9209, "", "sram"),
    (OPS, "R->[--Y]", 0x920A, "", "sram"),
    (OPS, "R->[Y#]", 0x8208, "q", "sram"),     # STD Y+q,Rr
    (OPS, "R->[Y+#]", 0x8208, "q", "sram"),
    (OPS, "R->[Z++]", 0x9201, "", "sram"),
    (OPS, "R->[--Z]", 0x9202, "", "sram"),
    (OPS, "R->[Z#]", 0x8200, "q", "sram"),     # STD Z+q,Rr
    (OPS, "R->[Z+#]", 0x8200, "q", "sram"),
    # ---- memory: data space at an address, SRAM variables
    (OPS, "VAR->R", 0x9000, "k", "sram"),      # LDS
    (OPS, "R->VAR", 0x9200, "k", "sram"),      # STS
    (OPS, "[#]->R", 0x9000, "k", "sram"),
    (OPS, "R->[#]", 0x9200, "k", "sram"),
    # ---- memory: stack and program memory
    (OPS, "PUSHR", 0x920F, "", "sram"),
    (OPS, "POPR", 0x900F, "", "sram"),
    (OPS, "LPM", 0x95C8, "", "lpm"),           # LPM (r0 := program byte at Z)
    (OPS, "LPM[Z]->R", 0x9004, "", "lpmx"),
    (OPS, "LPM[Z++]->R", 0x9005, "", "lpmx"),
    (OPS, "ELPM", 0x95D8, "", "elpm"),
    (OPS, "SPM", 0x95E8, "", "spm"),
    # ---- special
    (OPS, "NOP", 0x0000, "", ""),
    (OPS, "SLEEP", 0x9588, "", ""),
    (OPS, "WDR", 0x95A8, "", ""),
]

# Conditions that branch to the default constant (the target of the arrow).
# Relations name what the last comparison found; "-=" is "not equal".
RELATIONS = [("=", 0xF001), ("-=", 0xF401), ("<", 0xF000), (">=", 0xF400),
             (f"{S}<", 0xF004), (f"{S}>=", 0xF404)]   # BREQ BRNE BRLO BRSH BRLT BRGE
TEMPLATES += [(COND, p, c, "C", "") for p, c in RELATIONS]
# "Z=1" branches when Z is set (BRBS), "Z=0" when it is clear (BRBC).
TEMPLATES += [(COND, f"{f}=#", 0xF400 | i, "BC", "") for i, f in enumerate(FLAGS)]

# Conditions that skip the next instruction when they hold ...
TEMPLATES += [
    (SKIP, "R=R", 0x1000, "", ""),             # CPSE
    (SKIP, "R.=#", 0xFC00, "A", ""),           # SBRC / SBRS
    (SKIP, "P.=#", 0x9900, "A", ""),           # SBIC / SBIS
]
# ... and when they do not hold.
TEMPLATES += [
    (ISKIP, "R-=R", 0x1000, "", ""),           # CPSE
    (ISKIP, "R.=#", 0xFE00, "A", ""),          # SBRS / SBRC
    (ISKIP, "P.=#", 0x9B00, "A", ""),          # SBIS / SBIC
]

LISTS = [OPS, COND, SKIP, ISKIP]


def fragment(family):
    groups = FAMILIES[family]
    lines = []
    for name in LISTS:
        lines.append(name)
        for lst, pattern, code, options, group in TEMPLATES:
            if lst == name and (not group or group in groups):
                lines += [pattern, f"{code:04X}", ":" + options]
        lines += ["End.", ""]
    return "\n".join(lines).encode("cp1251")


def main():
    check = "--check" in sys.argv[1:]
    seen = set()
    for lst, pattern, *_ in TEMPLATES:
        key = (lst, pattern.upper())
        if key in seen:
            sys.exit(f"pattern {pattern!r} twice in {lst}")
        seen.add(key)
    stale = []
    OUT.mkdir(parents=True, exist_ok=True)
    for family in FAMILIES:
        path = OUT / f"{family}.txt"
        data = fragment(family)
        if path.exists() and path.read_bytes() == data:
            continue
        stale.append(path.name)
        if not check:
            path.write_bytes(data)
    if check and stale:
        sys.exit("out of date: " + ", ".join(stale))
    if not check:
        for name in stale:
            print("wrote", name)


if __name__ == "__main__":
    main()
